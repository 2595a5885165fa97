#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/FakeFont.h"
#include "support/RecordingImage.h"
#include "kavo/graphics/Graphics.h"

namespace {

using Kavo::Color;
using Kavo::Graphics;
using Kavo::Rect;
using kavo_test::FakeFont;
using kavo_test::RecordingImage;
using Calls = std::vector<std::string>;

// Every character advances 10 pixels; ascent 8, padding 1, height 12,
// line spacing 14, descent 4.
struct TextFixture : ::testing::Test {
    RecordingImage dest{200, 200};
    Graphics g{&dest};
    Calls text;
    FakeFont font{10, &text};

    void SetUp() override {
        g.SetFont(&font);
        g.SetColor(Color(0, 0, 255, 128));
    }
};

TEST_F(TextFixture, ColourCodes) {
    struct Case {
        const wchar_t* input;
        int width;
        Calls drawn;
    };
    const Case cases[] = {
        {L"ab^FF0000^cd", 40, {"Text(5,7 \"ab\" #800000FF)", "Text(25,7 \"cd\" #80FF0000)"}},
        {L"a^^b", 30, {"Text(5,7 \"a^b\" #800000FF)"}},
        {L"ab^FF00", 20, {"Text(5,7 \"ab\" #800000FF)"}},  // code cut short: dropped
        {L"x^oops00^y", 20, {"Text(5,7 \"x\" #800000FF)", "Text(15,7 \"y\" #80000000)"}},
        {L"^GG0000^z", 10, {"Text(5,7 \"\" #800000FF)", "Text(5,7 \"z\" #80000000)"}},
        {L"^00ff7F.q", 10, {"Text(5,7 \"\" #800000FF)", "Text(5,7 \"q\" #8000FF7F)"}},
    };
    for (const Case& c : cases) {
        text.clear();
        g.SetColor(Color(0, 0, 255, 128));
        EXPECT_EQ(g.DrawColoredString(c.input, 5, 7, 0, -1), c.width) << FakeFont::Narrow(c.input);
        EXPECT_EQ(text, c.drawn) << FakeFont::Narrow(c.input);
    }
    // The colour of the last code stays in the context.
    g.SetColor(Color(0, 0, 255, 128));
    g.DrawColoredString(L"ab^FF0000^cd", 0, 0, 0, -1);
    EXPECT_EQ(g.GetColor(), Color(255, 0, 0, 128));
}

TEST_F(TextFixture, OldColourCode) {
    g.SetColor(Color(1, 2, 3, 255));
    g.DrawColoredString(L"x^00FF00^y^oldclr^z", 0, 0, 0, -1);
    const Calls expected = {
        "Text(0,0 \"x\" #FF010203)",
        "Text(10,0 \"y\" #FF00FF00)",
        "Text(20,0 \"z\" #FF010203)",
    };
    EXPECT_EQ(text, expected);

    text.clear();
    g.DrawColoredString(L"^oldclr^w", 0, 0, 0, -1, true, 0, -1, 0x00A0B0C0u);
    EXPECT_EQ(text.back(), "Text(0,0 \"w\" #FFA0B0C0)");
}

TEST_F(TextFixture, CodesOffDrawCaretsAsCharacters) {
    g.mWriteColoredString = false;
    EXPECT_EQ(g.DrawColoredString(L"a^b", 0, 0, 0, -1), 30);
    EXPECT_EQ(text, Calls{"Text(0,0 \"a^b\" #800000FF)"});
}

TEST_F(TextFixture, JustificationMeasuresFirst) {
    font.advances[L'W'] = 31;
    g.DrawColoredString(L"W", 10, 0, 100, Graphics::JUSTIFY_CENTER);   // 10 + 69 / 2
    g.DrawColoredString(L"ab", 10, 0, 100, Graphics::JUSTIFY_RIGHT);   // 10 + 80
    g.DrawColoredString(L"ab^FF0000^c", 0, 0, 40, Graphics::JUSTIFY_CENTER);  // codes take no width
    const Calls expected = {
        "Text(44,0 \"W\" #800000FF)",
        "Text(90,0 \"ab\" #800000FF)",
        "Text(5,0 \"ab\" #800000FF)",
        "Text(25,0 \"c\" #80FF0000)",
    };
    EXPECT_EQ(text, expected);
}

TEST_F(TextFixture, RangesAndOffsets) {
    EXPECT_EQ(g.DrawColoredString(L"abcdef", 0, 0, 0, -1, false, 2, 3), 30);  // "cde", measured only
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(g.DrawColoredString(L"abc", 0, 0, 0, -1, true, 1, 50), 20);     // clipped to the end
    EXPECT_EQ(g.DrawColoredStringRange(L"abcdef", 0, 0, 0, -1, true, 1, 4, 0xFFFFFFFFu, 3), 20);
    EXPECT_EQ(g.DrawColoredStringRange(L"abcdef", 0, 0, 0, -1, true, 3, 2, 0xFFFFFFFFu, 3), -1);
    const Calls expected = {"Text(0,0 \"bc\" #800000FF)", "Text(0,0 \"bc\" #800000FF)"};
    EXPECT_EQ(text, expected);
}

TEST_F(TextFixture, WrappingAtBlanksAndInsideWords) {
    struct Case {
        const wchar_t* input;
        int areaWidth;
        int height;
        Calls lines;
    };
    // Lines sit at y = 20 + 7 + k * 14; k lines are 11 + (k - 1) * 14 high.
    const Case cases[] = {
        {L"aaa bbb", 50, 25, {"Text(10,27 \"aaa\" #800000FF)", "Text(10,41 \"bbb\" #800000FF)"}},
        {L"aaa   bbb", 50, 25, {"Text(10,27 \"aaa  \" #800000FF)", "Text(10,41 \"bbb\" #800000FF)"}},
        {L"abcdefgh", 35, 39,
         {"Text(10,27 \"abc\" #800000FF)", "Text(10,41 \"def\" #800000FF)", "Text(10,55 \"gh\" #800000FF)"}},
        {L"ab", 5, 25, {"Text(10,27 \"a\" #800000FF)", "Text(10,41 \"b\" #800000FF)"}},
        {L"abc\n", 100, 25, {"Text(10,27 \"abc\" #800000FF)"}},
        {L"ab\ncd", 100, 25, {"Text(10,27 \"ab\" #800000FF)", "Text(10,41 \"cd\" #800000FF)"}},
        {L"", 100, -3, {}},
        {L"a^FF0000^bc de", 30, 25,
         {"Text(10,27 \"a\" #800000FF)", "Text(20,27 \"bc\" #80FF0000)", "Text(10,41 \"de\" #80FF0000)"}},  // the code's colour carries on
    };
    for (const Case& c : cases) {
        text.clear();
        const int height = g.DrawWrappedText(Rect(10, 20, c.areaWidth, 100), c.input);
        EXPECT_EQ(height, c.height) << FakeFont::Narrow(c.input);
        EXPECT_EQ(text, c.lines) << FakeFont::Narrow(c.input);
        EXPECT_EQ(g.GetColor(), Color(0, 0, 255, 128)) << "colour restored";
        EXPECT_EQ(g.MeasureWrappedText(c.areaWidth, c.input), c.height) << FakeFont::Narrow(c.input);
    }
}

TEST_F(TextFixture, WrappedTextLimitsAndRunningWidth) {
    // The character limit cuts the text: the broken word's second line starts
    // at the limit and ends the walk.
    EXPECT_EQ(g.DrawWrappedText(Rect(0, 0, 35, 100), L"abcdefgh", -1, -1, nullptr, 4), 25);
    const Calls limited = {"Text(0,7 \"abc\" #800000FF)", "Text(0,21 \"d\" #800000FF)"};
    EXPECT_EQ(text, limited);

    // Text continuing after 20 pixels already drawn on the first line.
    text.clear();
    int running = 20;
    int widest = -1;
    g.DrawWrappedText(Rect(0, 0, 50, 100), L"ab cd", -1, -1, &widest, -1, &running);
    const Calls continued = {"Text(20,7 \"ab\" #800000FF)", "Text(0,21 \"cd\" #800000FF)"};
    EXPECT_EQ(text, continued);
    EXPECT_EQ(running, 20);
    EXPECT_EQ(widest, 20);

    int measuredWidest = 0;
    EXPECT_EQ(g.MeasureWrappedText(1000, L"abc\nabcde\nab", 20, &measuredWidest), 11 + 2 * 20);
    EXPECT_EQ(measuredWidest, 50);
}

TEST_F(TextFixture, LinesOutsideTheClipAreSkipped) {
    g.ClipRect(0, 0, 200, 10);
    // Line tops at 7, 21, 35: a line is drawn while its y is below clip bottom + spacing (24).
    g.DrawWrappedText(Rect(0, 0, 30, 100), L"aa bb cc dd");
    const Calls expected = {"Text(0,7 \"aa\" #800000FF)", "Text(0,21 \"bb\" #800000FF)",
                            "Text(0,49 \"dd\" #800000FF)"};  // the last line has no clip test
    EXPECT_EQ(text, expected);
}

TEST(GraphicsText, NoFontMeasuresZeroAndDrawsNothing) {
    RecordingImage dest(50, 50);
    Graphics g(&dest);
    EXPECT_EQ(g.DrawColoredString(L"abc", 0, 0, 10, 0), 0);
    int widest = 7;
    EXPECT_EQ(g.DrawWrappedText(Rect(0, 0, 10, 10), L"abc", -1, -1, &widest), 0);
    EXPECT_EQ(widest, 0);
    EXPECT_EQ(g.MeasureWrappedText(10, L"abc def"), 0);
    EXPECT_TRUE(dest.calls.empty());
}

TEST(NinePatch, TwoByTwoSourceTiledIntoSevenBySeven) {
    RecordingImage dest(100, 100);
    Graphics g(&dest);
    Kavo::Image box = kavo_test::MakeSourceImage(2, 2, "box");
    g.DrawNinePatch(Rect(10, 20, 7, 7), &box);
    // Corners and edges are 0 wide or high and draw nothing; the centre is
    // 4 x 4 tiles, the last column and row cut to one pixel.
    ASSERT_EQ(dest.calls.size(), 16u);
    EXPECT_EQ(dest.calls[0], "BlitImage(box 10,20 src=(0,0,2,2) #FFFFFFFF m0)");
    EXPECT_EQ(dest.calls[3], "BlitImage(box 10,26 src=(0,0,2,1) #FFFFFFFF m0)");
    EXPECT_EQ(dest.calls[12], "BlitImage(box 16,20 src=(0,0,1,2) #FFFFFFFF m0)");
    EXPECT_EQ(dest.calls[15], "BlitImage(box 16,26 src=(0,0,1,1) #FFFFFFFF m0)");
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 100, 100));  // the context is unchanged
}

TEST(NinePatch, PiecesInOrder) {
    RecordingImage dest(100, 100);
    Graphics g(&dest);
    Kavo::Image frame = kavo_test::MakeSourceImage(12, 6, "f");
    g.Translate(1, 1);
    const Calls expected = {
        // corners
        "BlitImage(f 11,11 src=(6,0,2,2) #FFFFFFFF m0)",
        "BlitImage(f 17,11 src=(10,0,2,2) #FFFFFFFF m0)",
        "BlitImage(f 11,15 src=(6,4,2,2) #FFFFFFFF m0)",
        "BlitImage(f 17,15 src=(10,4,2,2) #FFFFFFFF m0)",
        // top and bottom: two tiles over 4 pixels
        "BlitImage(f 13,11 src=(8,0,2,2) #FFFFFFFF m0)",
        "BlitImage(f 13,15 src=(8,4,2,2) #FFFFFFFF m0)",
        "BlitImage(f 15,11 src=(8,0,2,2) #FFFFFFFF m0)",
        "BlitImage(f 15,15 src=(8,4,2,2) #FFFFFFFF m0)",
        // sides: one tile over 2 pixels
        "BlitImage(f 11,13 src=(6,2,2,2) #FFFFFFFF m0)",
        "BlitImage(f 17,13 src=(10,2,2,2) #FFFFFFFF m0)",
        // centre
        "BlitImage(f 13,13 src=(8,2,2,2) #FFFFFFFF m0)",
        "BlitImage(f 15,13 src=(8,2,2,2) #FFFFFFFF m0)",
    };
    g.DrawNinePatch(Rect(6, 0, 6, 6), Rect(10, 10, 8, 6), &frame);  // the sheet's right half
    EXPECT_EQ(dest.calls, expected);

    // A destination narrower than two corners: corners overlap, no edge tiles across.
    dest.Clear();
    g.DrawNinePatch(Rect(0, 0, 6, 6), Rect(0, 0, 3, 6), &frame);
    EXPECT_EQ(dest.calls.size(), 6u);  // four corners and the two side pieces

    dest.Clear();
    g.DrawNinePatch(Rect(0, 0, 0, 6), Rect(0, 0, 30, 30), &frame);  // empty source
    EXPECT_TRUE(dest.calls.empty());
}

}  // namespace

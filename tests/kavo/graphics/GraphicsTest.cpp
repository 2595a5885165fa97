/*
 * Tests the drawing context against a recording image that logs each call it receives as a string
 * of its arguments, its colour as #AARRGGBB and its draw mode, and compares those logs with
 * expected lists. The context translates coordinates, clips to its clip rectangle, skips fills
 * whose colour has zero alpha, picks a plain, mirrored, stretched, rotated or matrix blit from the
 * transform, and keeps a stack of saved states; text goes to the font instead of the image.
 */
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
using Kavo::Transform2D;
using kavo_test::MakeSourceImage;
using kavo_test::RecordingImage;
using Calls = std::vector<std::string>;

// dest is declared first so it is built before g is made on it; g's clip starts as dest's full 100
// by 100 area.
struct GraphicsFixture : ::testing::Test {
    RecordingImage dest{100, 100};
    Graphics g{&dest};
};

TEST_F(GraphicsFixture, NewContextDefaults) {
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 100, 100));
    EXPECT_EQ(g.GetColor(), Color(0, 0, 0, 255));
    EXPECT_EQ(g.GetDrawMode(), 0);
    EXPECT_EQ(g.GetFont(), nullptr);
    EXPECT_FALSE(g.GetTintImages());
    EXPECT_TRUE(g.mWriteColoredString);

    // A context made without a destination draws on the shared NullImage with an empty clip.
    Graphics nowhere;
    EXPECT_EQ(nowhere.GetDestImage(), &Graphics::NullImage);
    EXPECT_EQ(nowhere.mClipRect, Rect(0, 0, 0, 0));
}

TEST_F(GraphicsFixture, FillRectClipsAndSkipsTransparentColour) {
    g.SetColor(Color(255, 0, 0, 0));
    g.FillRect(10, 10, 5, 5);
    EXPECT_TRUE(dest.calls.empty());

    g.SetColor(Color(255, 0, 0, 1));
    g.FillRect(200, 200, 5, 5);   // wholly outside: the image still gets the empty overlap
    g.Translate(10, 20);
    g.SetDrawMode(1);
    g.FillRect(85, 75, 10, 10);   // translated to (95, 95), cut at the edge
    g.FillRect(Rect(90, 0, 5, 5)); // touching the right edge from outside
    // The last fill becomes (100, 20, 5, 5) after the translation, and its overlap with the clip
    // has zero width at x = 100; the first fill still logs m0 because the draw mode changed after
    // it.
    const Calls expected = {
        "FillRect(0,0,0,0 #01FF0000 m0)",
        "FillRect(95,95,5,5 #01FF0000 m1)",
        "FillRect(100,20,0,5 #01FF0000 m1)",
    };
    EXPECT_EQ(dest.calls, expected);
}

TEST_F(GraphicsFixture, DrawRectWholeOrAsFourFills) {
    g.DrawRect(10, 10, 0, 0);  // inside: one outline of a one-pixel box
    g.DrawRect(100, 50, 0, 0); // outside the clip: four fills
    // Outside the clip the box is split into top, bottom, left and right fills, each cut by the
    // clip: the top and bottom rows touch the right edge and keep zero width, the sides vanish.
    const Calls expected = {
        "DrawRect(10,10,0,0 #FF000000 m0)",
        "FillRect(100,50,0,1 #FF000000 m0)",
        "FillRect(100,50,0,1 #FF000000 m0)",
        "FillRect(0,0,0,0 #FF000000 m0)",
        "FillRect(0,0,0,0 #FF000000 m0)",
    };
    EXPECT_EQ(dest.calls, expected);

    dest.Clear();
    g.DrawRect(10, 10, -5, 4);  // negative width: only the two side columns survive
    // The sides start one row down and run h - 1 rows, at x and at x + w: height 4 gives (10, 11,
    // 1, 3) and (5, 11, 1, 3), while the negative width empties the top and bottom rows.
    const Calls sides = {
        "FillRect(0,0,0,0 #FF000000 m0)",
        "FillRect(0,0,0,0 #FF000000 m0)",
        "FillRect(10,11,1,3 #FF000000 m0)",
        "FillRect(5,11,1,3 #FF000000 m0)",
    };
    EXPECT_EQ(dest.calls, sides);

    dest.Clear();
    // A zero-alpha colour skips the outline and the fills alike.
    g.SetColor(Color(1, 1, 1, 0));
    g.DrawRect(10, 10, 5, 5);
    EXPECT_TRUE(dest.calls.empty());
}

TEST_F(GraphicsFixture, ClipLineCases) {
    struct Case {
        double x1, y1, x2, y2;
        bool kept;
        double ex1, ey1, ex2, ey2;
    };
    // Lines clip to the last pixel inside, 99, not to the far edge 100; a line along x = 100 or
    // wholly left of the area is rejected.
    const Case cases[] = {
        {50, 0, 50, 99, true, 50, 0, 50, 99},
        {100, 0, 100, 50, false, 0, 0, 0, 0},
        {-10, 10, 10, 10, true, 0, 10, 10, 10},
        {120, 5, -20, 5, true, 0, 5, 99, 5},  // endpoints come back swapped
        {-10, -10, 200, 200, true, 0, 0, 99, 99},
        {50, 150, 50, -50, true, 50, 0, 50, 99},
        {-5, 50, -1, 60, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        const bool kept = g.ClipLine(x1, y1, x2, y2);
        EXPECT_EQ(kept, c.kept) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
        if (!kept || !c.kept) continue;
        EXPECT_DOUBLE_EQ(x1, c.ex1);
        EXPECT_DOUBLE_EQ(y1, c.ey1);
        EXPECT_DOUBLE_EQ(x2, c.ex2);
        EXPECT_DOUBLE_EQ(y2, c.ey2);
    }
}

TEST_F(GraphicsFixture, DrawLineTranslatesClipsAndIgnoresAlpha) {
    g.Translate(5, 0);
    g.SetColor(Color(0, 0, 255, 0));
    // After the translation the line runs from -15 to 15 and is cut at 0; the zero-alpha colour is
    // still drawn, unlike a fill.
    g.DrawLine(-20, 10, 10, 10);
    g.DrawLine(200, 0, 300, 0);  // rejected: no call
    const Calls expected = {"DrawLine(0,10,15,10 #000000FF m0)"};
    EXPECT_EQ(dest.calls, expected);
}

TEST_F(GraphicsFixture, PositionDrawsClipTheSource) {
    Kavo::Image img = MakeSourceImage(20, 10, "img");
    g.DrawImage(&img, -5, 3);                      // left 5 columns clipped
    g.DrawImage(&img, 10, 10, Rect(5, 0, 15, 10)); // ends on the edge: drawn
    g.DrawImage(&img, 10, 10, Rect(6, 0, 15, 10)); // one past the edge: nothing
    g.DrawImage(&img, 10, 10, Rect(-1, 0, 5, 5));  // starts left of the image: nothing
    g.DrawImage(&img, 95, 95, Rect(0, 0, 10, 10)); // cut at the clip
    g.DrawImage(&img, 100, 0);                     // fully clipped: nothing
    g.DrawImage(nullptr, 0, 0);
    // Drawn at x = -5, the first five source columns fall outside, so the blit starts at source
    // column 5 at destination x 0 with width 15. A source part that reaches past the image or
    // starts before it is skipped whole.
    const Calls expected = {
        "BlitImage(img 0,3 src=(5,0,15,10) #FFFFFFFF m0)",
        "BlitImage(img 10,10 src=(5,0,15,10) #FFFFFFFF m0)",
        "BlitImage(img 95,95 src=(0,0,5,5) #FFFFFFFF m0)",
    };
    EXPECT_EQ(dest.calls, expected);
}

TEST_F(GraphicsFixture, ImagesAreTintedOnlyWhenAsked) {
    Kavo::Image img = MakeSourceImage(4, 4, "img");
    g.SetColor(Color(10, 20, 30, 40));
    g.DrawImage(&img, 0, 0);
    g.SetTintImages(true);
    g.SetDrawMode(1);
    g.DrawImage(&img, 0, 0);
    // Untinted draws pass opaque white; with tinting on, the current colour goes through as
    // #280A141E, alpha 40 first.
    const Calls expected = {
        "BlitImage(img 0,0 src=(0,0,4,4) #FFFFFFFF m0)",
        "BlitImage(img 0,0 src=(0,0,4,4) #280A141E m1)",
    };
    EXPECT_EQ(dest.calls, expected);
}

TEST_F(GraphicsFixture, MirroredDrawDropsTheSourcesRightColumns) {
    Kavo::Image img = MakeSourceImage(20, 10, "img");
    g.ClipRect(3, 0, 97, 100);
    // The clip starts at x = 3, so three destination columns are lost; mirrored, those show the
    // source's rightmost columns, leaving source (0, 0, 17, 10) drawn at x = 3.
    g.DrawImageFlipped(&img, 0, 0, Rect(0, 0, 20, 10), true);
    g.DrawImageFlipped(&img, 10, 10, Rect(0, 0, 21, 10), true);  // not inside: nothing
    g.DrawImageFlipped(&img, 10, 20, Rect(0, 0, 20, 10), false); // plain draw
    const Calls expected = {
        "BlitMirrored(img 3,0 src=(0,0,17,10) #FFFFFFFF m0)",
        "BlitImage(img 10,20 src=(0,0,20,10) #FFFFFFFF m0)",
    };
    EXPECT_EQ(dest.calls, expected);
}

TEST_F(GraphicsFixture, StretchedFormsPassTheClip) {
    Kavo::Image img = MakeSourceImage(20, 10, "img");
    g.Translate(1, 2);
    g.SetQuickStretch(true);
    g.DrawImage(&img, 5, 5, 40, 20);
    g.SetQuickStretch(false);
    g.DrawImage(&img, Rect(0, 0, -4, 8), Rect(1, 1, 50, 50));  // passed unchecked
    g.DrawImageFlipped(&img, Rect(0, 0, 10, 10), Rect(0, 0, 20, 10), true);
    g.DrawImageFlipped(&img, Rect(0, 0, 10, 10), Rect(0, 0, 20, 10), false);
    // Stretched forms only add the translation to the destination rectangle and pass the clip on
    // with the call; quick stretch shows in the log as a flag.
    const Calls expected = {
        "BlitStretched(img dest=(6,7,40,20) src=(0,0,20,10) clip=(0,0,100,100) #FFFFFFFF m0 quick)",
        "BlitStretched(img dest=(1,2,-4,8) src=(1,1,50,50) clip=(0,0,100,100) #FFFFFFFF m0)",
        "BlitStretchedMirrored(img dest=(1,2,10,10) src=(0,0,20,10) clip=(0,0,100,100) #FFFFFFFF m0)",
        "BlitStretched(img dest=(1,2,10,10) src=(0,0,20,10) clip=(0,0,100,100) #FFFFFFFF m0)",
    };
    EXPECT_EQ(dest.calls, expected);
}

TEST_F(GraphicsFixture, ScaledPositionDrawsBecomeStretched) {
    Kavo::Image img = MakeSourceImage(20, 10, "img");
    g.SetScale(1.5f, 0.5f, 10, 4);
    g.DrawImage(&img, 30, 20);
    // width ceil(1.5 * 20) = 30, height ceil(0.5 * 10) = 5,
    // left floor(1.5 * (30 - 10)) + 10 = 40, top floor(0.5 * (20 - 4)) + 4 = 12
    const Calls expected = {
        "BlitStretched(img dest=(40,12,30,5) src=(0,0,20,10) clip=(0,0,100,100) #FFFFFFFF m0)",
    };
    EXPECT_EQ(dest.calls, expected);
}

TEST_F(GraphicsFixture, SubpixelRotatedAndMatrixDraws) {
    Kavo::Image img = MakeSourceImage(20, 10, "img");
    g.Translate(2, 3);
    g.SetBilinearTransforms(true);
    g.DrawImageSubpixel(&img, 1.25f, 2.5f);
    const Rect part(1, 1, 4, 4);
    g.DrawRotated(&img, 10, 10, 0.5, 3, 4, &part);
    g.DrawRotatedSubpixel(&img, 1.5f, 1.5f, 1.0, 2.5f, 2.5f);
    Kavo::Matrix3 m;
    m.Scale(2, 2);
    g.DrawImageWithMatrix(&img, m, part, 7, 8);
    // Sub-pixel and rotated positions keep their fractions and get the (2, 3) translation: 1.25
    // becomes 3.25 and the matrix draw's 7, 8 becomes 9, 11; the bilinear setting goes along with
    // the matrix draw.
    const Calls expected = {
        "BlitImageSubpixel(img 3.25,5.5 src=(0,0,20,10) clip=(0,0,100,100) #FFFFFFFF m0)",
        "BlitRotated(img 12,13 src=(1,1,4,4) clip=(0,0,100,100) #FFFFFFFF m0 a=0.5 c=3,4)",
        "BlitRotated(img 3.5,4.5 src=(0,0,20,10) clip=(0,0,100,100) #FFFFFFFF m0 a=1 c=2.5,2.5)",
        "BlitMatrix(img 9,11 m=[2 0 0; 0 2 0] clip=(0,0,100,100) #FFFFFFFF m0 src=(1,1,4,4) bilinear)",
    };
    EXPECT_EQ(dest.calls, expected);
}

TEST_F(GraphicsFixture, TransformShortcuts) {
    Kavo::Image img = MakeSourceImage(20, 10, "img");
    struct Case {
        const char* name;
        Transform2D t;
        bool subpixel;
        std::string call;
    };
    std::vector<Case> cases;
    {
        Transform2D t;
        t.Translate(3, 4);
        // 93 + 20 crosses the clip's right edge at 100.
        cases.push_back({"translation", t, false, "BlitImage(img 93,49 src=(0,0,7,10) #FFFFFFFF m0)"});
        cases.push_back({"translation subpixel", t, true,
                         "BlitImageSubpixel(img 93.5,49.5 src=(0,0,20,10) clip=(0,0,100,100) #FFFFFFFF m0)"});
    }
    {
        Transform2D t;
        t.Scale(-1, 1);
        t.Translate(3, 4);
        cases.push_back({"mirror", t, false, "BlitMirrored(img 93,49 src=(13,0,7,10) #FFFFFFFF m0)"});
    }
    {
        Transform2D t;
        t.Scale(-1, 2);
        t.Translate(3, 4);
        cases.push_back({"mirror and stretch", t, false,
                         "BlitStretchedMirrored(img dest=(93,44,20,20) src=(0,0,20,10) clip=(0,0,100,100) "
                         "#FFFFFFFF m0)"});
    }
    {
        Transform2D t;
        t.Scale(2, 2);
        t.Translate(3, 4);
        cases.push_back({"stretch", t, true,
                         "BlitStretched(img dest=(83,44,40,20) src=(0,0,20,10) clip=(0,0,100,100) #FFFFFFFF m0)"});
    }
    {
        Transform2D t;
        t.RotateRad(0.5f);
        cases.push_back({"rotation", t, false,
                         "BlitRotated(img 90,45 src=(0,0,20,10) clip=(0,0,100,100) #FFFFFFFF m0 a=0.5 c=10,5)"});
        cases.push_back({"rotation subpixel", t, true,
                         "BlitRotated(img 90.5,45.5 src=(0,0,20,10) clip=(0,0,100,100) #FFFFFFFF m0 a=0.5 "
                         "c=10,5)"});
    }
    {
        Transform2D t;
        t.Scale(-1, 1);
        t.Scale(-1, 1);  // complex
        t.Translate(5, 0);
        // The complex transform goes through its matrix, with the draw position passed unchanged.
        cases.push_back({"complex", t, false,
                         "BlitMatrix(img 100,50 m=[1 0 5; 0 1 0] clip=(0,0,100,100) #FFFFFFFF m0 "
                         "src=(0,0,20,10))"});
    }
    for (const Case& c : cases) {
        dest.Clear();
        if (c.subpixel)
            g.DrawImageWithTransformSubpixel(&img, c.t, 100, 50);
        else
            g.DrawImageWithTransform(&img, c.t, 100, 50);
        EXPECT_EQ(dest.calls, Calls{c.call}) << c.name;
    }
}

TEST_F(GraphicsFixture, SubpixelTransformOnTheDirect3DSurfaceUsesTheMatrix) {
    Kavo::Image img = MakeSourceImage(20, 10, "img");
    // On a Direct3D display surface a sub-pixel transform draws through the matrix even for a
    // plain translation; a whole-pixel draw of source (0, 0, 10, 10) still centres it: 10 - 5 + 3
    // = 8 and 10 - 5 + 4 = 9.
    dest.displaySurface3D = true;
    Transform2D t;
    t.Translate(3, 4);
    g.DrawImageWithTransformSubpixel(&img, t, 10, 10);
    g.DrawImageWithTransform(&img, t, Rect(0, 0, 10, 10), 10, 10);  // whole pixels keep the shortcut
    const Calls expected = {
        "BlitMatrix(img 10,10 m=[1 0 3; 0 1 4] clip=(0,0,100,100) #FFFFFFFF m0 src=(0,0,20,10))",
        "BlitImage(img 8,9 src=(0,0,10,10) #FFFFFFFF m0)",
    };
    EXPECT_EQ(dest.calls, expected);
}

// SaveState and RestoreState bring back translation, clip, colour and destination. The clip is
// given in translated coordinates and can only shrink. A copy takes the current state but not the
// stack, a clone draws on the same image, and CopyState takes the other context's state, its
// destination included.
TEST_F(GraphicsFixture, StateStackAndClipping) {
    g.RestoreState();  // empty stack: nothing changes
    EXPECT_EQ(g.mTransX, 0);

    g.SaveState();
    g.Translate(10, 0);
    g.ClipRect(0, 0, 50, 50);
    EXPECT_EQ(g.mClipRect, Rect(10, 0, 50, 50));
    g.ClipRect(-100, -100, 1000, 1000);  // only ever shrinks
    EXPECT_EQ(g.mClipRect, Rect(10, 0, 50, 50));
    g.SetColor(Color(1, 2, 3));
    g.RestoreState();
    EXPECT_EQ(g.mTransX, 0);
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 100, 100));
    EXPECT_EQ(g.GetColor(), Color(0, 0, 0));

    g.Translate(4, 4);
    g.SaveState();
    Graphics copy(g);  // current state, empty stack
    copy.RestoreState();
    EXPECT_EQ(copy.mTransX, 4);
    std::unique_ptr<Graphics> clone(g.Clone());
    EXPECT_EQ(clone->GetDestImage(), &dest);
    EXPECT_EQ(clone->mTransY, 4);

    RecordingImage other(10, 10, "other");
    Graphics onOther(&other);
    g.CopyState(&onOther);
    EXPECT_EQ(g.GetDestImage(), &other);
    g.RestoreState();  // brings the saved destination back
    EXPECT_EQ(g.GetDestImage(), &dest);
}

TEST_F(GraphicsFixture, DrawStringGoesThroughTheFontUntranslated) {
    g.DrawString(L"none", 1, 2);  // no font: nothing, no crash
    std::vector<std::string> text;
    kavo_test::FakeFont font(10, &text);
    g.SetFont(&font);
    g.Translate(5, 5);
    g.SetColor(Color(9, 8, 7, 6));
    // The font receives the untranslated (1, 2) and the colour, and the image gets no call.
    g.DrawString(L"hi", 1, 2);
    EXPECT_EQ(text, Calls{"Text(1,2 \"hi\" #06090807)"});
    EXPECT_TRUE(dest.calls.empty());
}

}  // namespace

// Buttons: what reaches the listener for each input trace, the over fade,
// and what each kind of button draws.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kavo/widgets/ButtonWidget.h"
#include "kavo/widgets/WidgetManager.h"
#include "support/FakeFont.h"
#include "support/RecordingImage.h"

namespace {

using Kavo::ButtonWidget;
using Kavo::Rect;
using Trace = std::vector<std::string>;

// Each callback is logged as one string, so a test can compare the whole ordered sequence of
// events at once.
class RecordingListener : public Kavo::ButtonListener {
public:
    Trace events;
    void OnButtonPressCount(int id, int count) override {
        events.push_back("press " + std::to_string(id) + " n" + std::to_string(count));
    }
    void OnButtonClick(int id) override { events.push_back("click " + std::to_string(id)); }
    void OnButtonHeldTick(int id) override { events.push_back("tick " + std::to_string(id)); }
    void OnButtonEnter(int id) override { events.push_back("enter " + std::to_string(id)); }
    void OnButtonLeave(int id) override { events.push_back("leave " + std::to_string(id)); }
};

// Logs the label with the context's translation added, as it lands on screen.
class PlacedFont : public kavo_test::FakeFont {
public:
    using FakeFont::FakeFont;
    // The manager draws a child with its offset held in the Graphics translation. Adding mTransX
    // and mTransY logs the label in screen coordinates, so a pressed shift shows up in the log.
    void DrawText(Kavo::Graphics* g, int x, int y, const std::wstring& text, const Kavo::Color& color,
                  const Kavo::Rect& clip) override {
        FakeFont::DrawText(g, x + static_cast<int>(g->mTransX), y + static_cast<int>(g->mTransY), text, color, clip);
    }
    // Returns a PlacedFont, so a copy made through the Font interface still adds the translation.
    Kavo::Font* Clone() override { return new PlacedFont(*this); }
};

// The button covers x 100..179 and y 100..119 on an 800 × 600 mapping that maps to itself, so
// dispatched coordinates need no conversion.
class Buttons : public ::testing::Test {
protected:
    Buttons() {
        m.SetDisplayMapping(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
        button.Resize(100, 100, 80, 20);
        m.AttachChild(&button);
    }
    // The destructor body runs before any member is destroyed, so the manager lets go of button
    // (declared after m, destroyed before it) while button is still alive.
    ~Buttons() override { m.DetachAllChildren(false, false); }
    // Swapping empties the listener's log, so each check sees only the events since the previous
    // Take.
    Trace Take() {
        Trace t;
        t.swap(listener.events);
        return t;
    }

    Kavo::WidgetManager m{nullptr};
    RecordingListener listener;
    ButtonWidget button{7, &listener};
};

TEST_F(Buttons, ClickNeedsTheReleaseOverTheButtonWithTheAppActive) {
    struct Case {
        const char* name;
        int releaseX;
        bool loseFocus;
        Trace expected;
    } cases[] = {
        {"over", 110, false, {"enter 7", "press 7 n1", "click 7"}},
        {"off", 300, false, {"enter 7", "press 7 n1", "leave 7"}},
        {"inactive app", 110, true, {"enter 7", "press 7 n1"}},
    };
    // Every case ends with a move to (500,500), so the next case starts with the pointer off the
    // button.
    for (const Case& c : cases) {
        m.DispatchMouseMove(110, 110);
        m.DispatchMouseDown(110, 110, 1);
        if (c.loseFocus) m.AppLostFocus();
        m.DispatchMouseMove(c.releaseX, 110);
        m.DispatchMouseUp(c.releaseX, 110, 1);
        m.AppGotFocus();
        m.DispatchMouseMove(500, 500);
        Trace got = Take();
        // That final move adds a "leave 7" only when the release was over the button; when it was
        // off, the leave already came at the release move. Dropping it lets the expected traces
        // omit the final leave.
        if (!got.empty() && got.back() == "leave 7" && c.releaseX == 110) got.pop_back();
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST_F(Buttons, EveryMouseButtonPressesAndClicks) {
    m.DispatchMouseMove(110, 110);
    Take();
    // Codes -1 and 3 are released with the same code. Code 2 is released with code 1 and reports
    // press count 2.
    for (int code : {-1, 3, 2}) {
        m.DispatchMouseDown(110, 110, code);
        m.DispatchMouseUp(110, 110, code == 2 ? 1 : code);
    }
    EXPECT_EQ(Take(), (Trace{"press 7 n1", "click 7", "press 7 n1", "click 7", "press 7 n2", "click 7"}));
}

TEST_F(Buttons, HeldTicksStopOffTheButtonAndResumeOnIt) {
    m.DispatchMouseMove(110, 110);
    m.DispatchMouseDown(110, 110, 1);
    Take();
    // While the button is held with the pointer over it, each UpdateTree produces one tick. Off
    // the button, the update produces none.
    m.UpdateTree();
    m.DispatchMouseMove(300, 110);
    m.UpdateTree();
    m.DispatchMouseMove(120, 110);
    m.UpdateTree();
    EXPECT_EQ(Take(), (Trace{"tick 7", "leave 7", "enter 7", "tick 7"}));
}

// Each UpdateTree lowers mOverAlpha by mFadeOutSpeed, from 1.0 after the leave down to 0.0 in four
// steps.
TEST_F(Buttons, OverFadeOutTakesFourUpdatesAtAQuarter) {
    kavo_test::RecordingImage sheet(100, 100, "sheet");
    button.mButtonImage = &sheet;
    button.mNormalRect = Rect(0, 0, 80, 20);
    button.mOverRect = Rect(0, 20, 80, 20);
    button.mFadeOutSpeed = 0.25;
    m.DispatchMouseMove(110, 110);
    m.DispatchMouseMove(300, 110);
    EXPECT_DOUBLE_EQ(button.mOverAlpha, 1.0);
    const double expected[] = {0.75, 0.5, 0.25, 0.0};
    for (double e : expected) {
        m.UpdateTree();
        EXPECT_DOUBLE_EQ(button.mOverAlpha, e);
    }
    // While fading the normal picture lies under the tinted over picture.
    button.mOverAlpha = 0.5;
    kavo_test::RecordingImage screen(800, 600);
    Kavo::Graphics g(&screen);
    button.Draw(&g);
    EXPECT_EQ(screen.calls, (Trace{"BlitImage(sheet 0,0 src=(0,0,80,20) #FFFFFFFF m0)",
                                   "BlitImage(sheet 0,0 src=(0,20,80,20) #7FFFFFFF m0)"}));
}

TEST_F(Buttons, InvertedFrameButtonDrawsPressedWhileIdle) {
    std::vector<std::string> log;
    kavo_test::FakeFont font(5, &log);
    button.SetFont(&font);
    button.mLabel = L"ok";
    button.mInverted = true;
    kavo_test::RecordingImage screen(800, 600);
    Kavo::Graphics g(&screen);
    button.Draw(&g);
    // Face, then the dark edge on top and left: the pressed bevel.
    ASSERT_GE(screen.calls.size(), 3u);
    // The face colour is 0xD4D4D4, and the black top edge is one row that stops a pixel short of
    // the width (79 of 80).
    EXPECT_EQ(screen.calls[0], "FillRect(0,0,80,20 #FFD4D4D4 m0)");
    EXPECT_EQ(screen.calls[1], "FillRect(0,0,79,1 #FF000000 m0)");
    // label: x = (80 - 10) / 2 + 1, y = (20 + 8 - 1 - 1) / 2 + 1
    EXPECT_EQ(log, (Trace{"Text(36,14 \"ok\" #FF000000)"}));
}

TEST_F(Buttons, DisabledWithoutItsOwnPictureDrawsLikeIdle) {
    std::vector<std::string> log;
    kavo_test::FakeFont font(5, &log);
    button.SetFont(&font);
    button.mLabel = L"ok";
    kavo_test::RecordingImage sheet(100, 100, "sheet");
    // drawn is indexed by the bool, so drawn[1] holds the disabled drawing and drawn[0] the
    // enabled one.
    for (bool withImages : {false, true}) {
        if (withImages) {
            button.mButtonImage = &sheet;
            button.mNormalRect = Rect(0, 0, 80, 20);
        }
        std::vector<std::string> drawn[2];
        for (bool disabled : {false, true}) {
            button.SetInactive(disabled);
            kavo_test::RecordingImage screen(800, 600);
            Kavo::Graphics g(&screen);
            log.clear();
            button.Draw(&g);
            drawn[disabled] = screen.calls;
            drawn[disabled].insert(drawn[disabled].end(), log.begin(), log.end());
        }
        EXPECT_EQ(drawn[1], drawn[0]) << "images " << withImages;
        EXPECT_FALSE(drawn[0].empty());
    }
    // The loop ended with the images set and the button still inactive, so this draw shows the
    // disabled rect taking over.
    button.mDisabledRect = Rect(0, 40, 80, 20);
    kavo_test::RecordingImage screen(800, 600);
    Kavo::Graphics g(&screen);
    button.Draw(&g);
    ASSERT_FALSE(screen.calls.empty());
    EXPECT_EQ(screen.calls[0], "BlitImage(sheet 0,0 src=(0,40,80,20) #FFFFFFFF m0)");
}

// OnButtonClick deletes the button during the release dispatch. After that, the manager keeps no
// pointer to it as over or down widget, and the later move and update must not reach it.
TEST_F(Buttons, ListenerMayDeleteTheButtonItHears) {
    struct Closer : Kavo::ButtonListener {
        ButtonWidget* button = nullptr;
        std::vector<std::string> events;
        void OnButtonPressCount(int id, int) override { events.push_back("press " + std::to_string(id)); }
        void OnButtonClick(int id) override {
            events.push_back("click " + std::to_string(id));
            delete button;  // closes the dialog that held it
            button = nullptr;
        }
    } closer;
    closer.button = new ButtonWidget(9, &closer);
    closer.button->Resize(300, 300, 40, 20);
    m.AttachChild(closer.button);
    m.DispatchMouseMove(310, 310);
    m.DispatchMouseDown(310, 310, 1);
    m.DispatchMouseUp(310, 310, 1);
    EXPECT_EQ(closer.events, (Trace{"press 9", "click 9"}));
    EXPECT_EQ(closer.button, nullptr);
    EXPECT_EQ(m.mOverWidget, nullptr);
    EXPECT_EQ(m.mDownWidget, nullptr);
    m.DispatchMouseMove(320, 310);
    m.UpdateTree();
}

TEST_F(Buttons, MissingColoursAndListenerAreSafe) {
    // Only two colour entries remain and no listener is set. The press, release, update and draw
    // must all still run without them.
    button.mColors.resize(2);
    button.mListener = nullptr;
    m.DispatchMouseMove(110, 110);
    m.DispatchMouseDown(110, 110, 1);
    m.DispatchMouseUp(110, 110, 1);
    m.UpdateTree();
    kavo_test::RecordingImage screen(800, 600);
    Kavo::Graphics g(&screen);
    button.Draw(&g);
    ASSERT_FALSE(screen.calls.empty());
    EXPECT_EQ(screen.calls[0], "FillRect(0,0,80,20 #FFD4D4D4 m0)") << "the face falls back to its default";
}

Kavo::Font* CountingMaker(Kavo::KavoAppBase*, const char* face, int points, int charset);
std::vector<std::string> gMade;
// Logs each request as face, points and charset, and returns a new FakeFont. gMade therefore
// counts how many fonts were made and with which parameters.
Kavo::Font* CountingMaker(Kavo::KavoAppBase*, const char* face, int points, int charset) {
    gMade.push_back(std::string(face) + " " + std::to_string(points) + " " + std::to_string(charset));
    return new kavo_test::FakeFont();
}

TEST_F(Buttons, LabelWithoutFontMakesTheSystemFontOnFirstDraw) {
    Kavo::SetWidgetFontMaker(&CountingMaker);
    gMade.clear();
    kavo_test::RecordingImage screen(800, 600);
    Kavo::Graphics g(&screen);
    button.Draw(&g);
    // The label is empty, so the draw needs no font. The two draws with "go" then make a single
    // font between them.
    EXPECT_TRUE(gMade.empty()) << "an empty label needs no font";
    button.mLabel = L"go";
    button.Draw(&g);
    button.Draw(&g);
    Kavo::DialogButton dialogButton(nullptr, 1000, &listener);
    dialogButton.mLabel = L"yes";
    dialogButton.Draw(&g);  // no component image: drawn as a plain button, same font
    Kavo::DialogButton sheetButton(&screen, 1001, &listener);
    sheetButton.mLabel = L"no";
    sheetButton.Draw(&g);
    // The default maker is restored before the check so later tests don't use CountingMaker.
    Kavo::SetWidgetFontMaker(nullptr);
    EXPECT_EQ(gMade, (Trace{"Arial Unicode MS 10 0", "Arial Unicode MS 10 0", "Arial Unicode MS 12 1"}));
}

// Only the last four fill calls are compared, cut at the first space so the colour is ignored. Id
// 0 points up and id 1 down, and mHorizontal turns the arrow sideways. Type 3 draws a sideways
// arrow even when mHorizontal is false, and type 1 gives id 1 the up arrow.
TEST(ScrollButtons, ArrowFollowsIdTypeAndDirection) {
    struct Case {
        int id, type;
        bool horizontal;
        Trace arrow;  // the four arrow fills
    } cases[] = {
        // 20 x 20: up rows at y = 8 + i, down rows at y = 11 - i
        {0, 0, false, {"FillRect(9,8,1,1", "FillRect(8,9,3,1", "FillRect(7,10,5,1", "FillRect(6,11,7,1"}},
        {1, 0, false, {"FillRect(9,11,1,1", "FillRect(8,10,3,1", "FillRect(7,9,5,1", "FillRect(6,8,7,1"}},
        {1, 0, true, {"FillRect(11,9,1,1", "FillRect(10,8,1,3", "FillRect(9,7,1,5", "FillRect(8,6,1,7"}},
        {1, 3, false, {"FillRect(8,9,1,1", "FillRect(9,8,1,3", "FillRect(10,7,1,5", "FillRect(11,6,1,7"}},
        {1, 1, false, {"FillRect(9,8,1,1", "FillRect(8,9,3,1", "FillRect(7,10,5,1", "FillRect(6,11,7,1"}},
    };
    for (const Case& c : cases) {
        Kavo::ScrollbuttonWidget b(c.id, nullptr, c.type);
        b.mHorizontal = c.horizontal;
        b.mWidth = b.mHeight = 20;
        kavo_test::RecordingImage screen(100, 100);
        Kavo::Graphics g(&screen);
        b.Draw(&g);
        ASSERT_GE(screen.calls.size(), 4u);
        Trace arrow;
        for (std::size_t i = screen.calls.size() - 4; i < screen.calls.size(); ++i)
            arrow.push_back(screen.calls[i].substr(0, screen.calls[i].find(' ')));
        EXPECT_EQ(arrow, c.arrow) << "id " << c.id << " type " << c.type << " horizontal " << c.horizontal;
    }
}

// Reuses the Buttons fixture for its manager, its listener and its teardown.
class DialogButtons : public Buttons {};

// With no normal rect the whole box blit moves by (1,1) while pressed. With a sheet only the label
// moves, and in both cases it lands at the same shifted spot.
TEST_F(DialogButtons, PressedShiftMovesWholeBoxOrOnlyTheLabel) {
    kavo_test::RecordingImage component(30, 30, "box");
    Kavo::DialogButton b(&component, 1000, &listener);
    b.Resize(200, 200, 60, 30);
    m.AttachChild(&b);
    std::vector<std::string> log;
    PlacedFont font(5, &log);
    b.SetFont(&font);
    b.mLabel = L"ok";
    m.DispatchMouseMove(210, 210);
    m.DispatchMouseDown(210, 210, 1);
    // The mouse stays down through both cases, so each draw shows the pressed state.
    ASSERT_TRUE(b.IsButtonDown());
    struct Case {
        Rect normal;
        std::string firstBlit;
    } cases[] = {
        {Rect(), "BlitImage(box 1,1 src=(0,0,10,10) #FFFFFFFF m0)"},  // one box: all of it moves
        {Rect(0, 0, 30, 30), "BlitImage(box 0,0 src=(0,0,10,10) #FFFFFFFF m0)"},  // a sheet: only the label
    };
    for (const Case& c : cases) {
        b.mNormalRect = c.normal;
        b.mDownRect = Rect(0, 0, 30, 30);
        log.clear();
        kavo_test::RecordingImage screen(800, 600);
        Kavo::Graphics g(&screen);
        b.Draw(&g);
        ASSERT_FALSE(screen.calls.empty());
        EXPECT_EQ(screen.calls[0], c.firstBlit);
        // label: x = (60 - 10) / 2 + 1 = 26; y = (30 + 8 - 1 - 1 - 1) / 2 + 1 = 18
        EXPECT_EQ(log, (Trace{"Text(26,18 \"ok\" #FFFFFFFF)"}));
        EXPECT_EQ(g.mTransX, 0) << "the shift is undone";
    }
    m.DispatchMouseUp(210, 210, 1);
    m.DetachChild(&b);
}

}  // namespace

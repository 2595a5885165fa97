// The widget manager as input traces: what each widget is told, in order.
#include <gtest/gtest.h>

#include "TraceWidget.h"
#include "support/RecordingImage.h"

namespace {

using kavo_test::Trace;
using kavo_test::TraceWidget;
using Kavo::Rect;

// Fixture giving each test a manager with an identity display mapping and one shared trace that
// every widget it creates writes into; widgets created by Add are owned here, while tests that
// build a widget themselves keep it alive on their own.
class WidgetInput : public ::testing::Test {
protected:
    // Source and destination are the same rectangle, so the positions passed to the Dispatch calls
    // reach widgets unscaled.
    WidgetInput() { m.SetDisplayMapping(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600)); }
    // Runs before the members are destroyed, so the owned widgets are no longer attached when the
    // widgets vector frees them.
    ~WidgetInput() override { m.DetachAllChildren(false, true); }

    // Attaches straight under the manager, so a later Add lands above earlier ones of the same z
    // band and wins hit tests where they overlap.
    TraceWidget* Add(const std::string& name, int x, int y, int w, int h) {
        widgets.push_back(std::make_unique<TraceWidget>(name, &trace, x, y, w, h));
        m.AttachChild(widgets.back().get());
        return widgets.back().get();
    }
    // Hands back everything logged since the previous Take and leaves the trace empty; a call
    // whose result is dropped discards setup noise, so the next expectation sees only the calls
    // under test.
    Trace Take() {
        Trace t;
        t.swap(trace);
        return t;
    }

    // Declared before trace and widgets, so it is destroyed after both.
    Kavo::WidgetManager m{nullptr};
    Trace trace;
    std::vector<std::unique_ptr<TraceWidget>> widgets;
};

// The popup sits at 100,100, so a press at 120,120 reaches it as 20,20; click code 1 is button 0
// with count 1.
TEST_F(WidgetInput, PressOutsideThePopupClosesItFirst) {
    TraceWidget* base = Add("base", 0, 0, 800, 600);
    auto popup = std::make_unique<TraceWidget>("popup", &trace, 100, 100, 50, 50);
    m.OpenPopupWidget(popup.get());
    m.DispatchMouseMove(120, 120);
    Take();
    m.DispatchMouseDown(120, 120, 1);
    EXPECT_EQ(Take(), (Trace{"popup down 20,20 b0 n1"}));
    m.DispatchMouseUp(120, 120, 1);
    Take();
    // A press outside the open popup closes and detaches it before the press is delivered to what
    // lies under the pointer.
    m.DispatchMouseDown(10, 10, 1);
    // Tracking moves the pointer onto base first; then the popup goes and the press reaches base.
    EXPECT_EQ(Take(), (Trace{"popup leave", "base enter", "base move 10,10", "base down 10,10 b0 n1"}));
    EXPECT_EQ(m.mPopupWidget, nullptr);
    EXPECT_FALSE(m.HasChild(popup.get()));
    EXPECT_TRUE(base->mIsDown);
}

// Click code -1 is button 1 with count 1; A's origin is 0,0, so its local coordinates read the
// same as screen ones.
TEST_F(WidgetInput, SecondButtonGoesToThePressedWidgetInItsCoordinates) {
    TraceWidget* a = Add("A", 0, 0, 100, 100);
    TraceWidget* b = Add("B", 200, 0, 100, 100);
    m.DispatchMouseMove(10, 10);
    m.DispatchMouseDown(10, 10, 1);
    m.DispatchMouseMove(250, 20);
    Take();
    m.DispatchMouseDown(250, 20, -1);
    // The press tracks the pointer (B is under it) but the press itself goes to A.
    EXPECT_EQ(Take(), (Trace{"B enter", "B move 50,20", "A down 250,20 b1 n1"}));
    // Releasing the first button clears A's pressed state, yet A stays the down widget while
    // button 1 is still held; only the second release clears mDownWidget.
    m.DispatchMouseUp(250, 20, 1);
    EXPECT_FALSE(a->mIsDown);
    EXPECT_EQ(m.mDownWidget, a);
    m.DispatchMouseUp(250, 20, -1);
    EXPECT_EQ(m.mDownWidget, nullptr);
    EXPECT_EQ(Take(), (Trace{"A up 250,20 b0 n1", "A up 250,20 b1 n1"}));
    EXPECT_FALSE(b->mIsDown);
}

// While a button is held, A gets drag instead of move, even far outside itself; leaving and
// re-entering still send leave and enter, each after the drag for that position.
TEST_F(WidgetInput, DragGivesOnlyLeaveAndEnterThenMoveAfterRelease) {
    Add("A", 0, 0, 100, 100);
    Add("B", 200, 0, 100, 100);
    m.DispatchMouseMove(10, 10);
    m.DispatchMouseDown(10, 10, 1);
    Take();
    m.DispatchMouseMove(20, 10);
    m.DispatchMouseMove(250, 10);
    m.DispatchMouseMove(50, 50);
    EXPECT_EQ(Take(), (Trace{"A drag 20,10", "A drag 250,10", "A leave", "A drag 50,50", "A enter"}));
    m.DispatchMouseMove(250, 10);
    // A release outside the pressed widget goes to it first, and only afterwards does tracking
    // enter B and send it a move.
    m.DispatchMouseUp(250, 10, 1);
    EXPECT_EQ(Take(), (Trace{"A drag 250,10", "A leave", "A up 250,10 b0 n1", "B enter", "B move 50,10"}));
}

// Nothing was pressed on a widget, so the release sends no up; it only tracks the pointer onto A,
// and the button count still drops to 0.
TEST_F(WidgetInput, ReleaseWithoutPressOnAWidgetOnlyTracks) {
    Add("A", 0, 0, 100, 100);
    m.DispatchMouseDown(500, 500, 1);  // nothing there
    Take();
    m.DispatchMouseUp(10, 10, 1);
    EXPECT_EQ(Take(), (Trace{"A enter", "A move 10,10"}));
    EXPECT_EQ(m.mDownButtons, 0u);
}

// The inactive shield is on top at 10,10: it receives nothing and the pointer does not fall
// through to below, so no widget counts as under the pointer.
TEST_F(WidgetInput, DisabledWidgetShieldsWhatLiesBelow) {
    TraceWidget* below = Add("below", 0, 0, 100, 100);
    TraceWidget* shield = Add("shield", 0, 0, 50, 50);
    shield->SetInactive(true);
    m.DispatchMouseMove(10, 10);
    m.DispatchMouseDown(10, 10, 1);
    m.DispatchMouseUp(10, 10, 1);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(m.mOverWidget, nullptr);
    m.DispatchMouseMove(70, 70);
    EXPECT_EQ(Take(), (Trace{"below enter", "below move 70,70"}));
    // Enabling under a resting pointer brings enter and move at once.
    m.DispatchMouseMove(10, 10);
    Take();
    // Only the state change happens here, with no dispatch, yet tracking runs at once.
    shield->SetInactive(false);
    EXPECT_EQ(Take(), (Trace{"shield enter", "shield move 10,10"}));
    (void)below;
}

// A wants focus, so the press gave it focus; becoming inactive sends, in this order, leave, an up
// at the last position and lostfocus.
TEST_F(WidgetInput, DisablingTheFocusedWidgetTakesFocusAndPress) {
    TraceWidget* a = Add("A", 0, 0, 100, 100);
    a->mWantsFocus = true;
    m.DispatchMouseMove(10, 10);
    m.DispatchMouseDown(10, 10, 1);
    Take();
    a->SetInactive(true);
    EXPECT_EQ(Take(), (Trace{"A leave", "A up 10,10 b0 n1", "A lostfocus"}));
    EXPECT_EQ(m.mFocusWidget, nullptr);
}

// The widget is created with new and never put in the fixture's widgets vector, because it frees
// itself inside its own release handler.
TEST_F(WidgetInput, ReleaseHandlerThatDeletesItsWidgetEndsTheReleases) {
    struct SelfDeleting : TraceWidget {
        using TraceWidget::TraceWidget;
        void OnMouseUp(int x, int y, int button, int count) override {
            TraceWidget::OnMouseUp(x, y, button, count);
            delete this;  // still attached: it detaches itself on the way out
        }
        using TraceWidget::OnMouseUp;
    };
    auto* w = new SelfDeleting("S", &trace, 0, 0, 100, 100);
    m.AttachChild(w);
    m.DispatchMouseMove(10, 10);
    m.DispatchMouseDown(10, 10, 1);
    m.DispatchMouseDown(10, 10, -1);
    Take();
    // After the first release deletes the widget, the manager sends no second up and clears every
    // reference to it.
    m.CancelMouseDown();  // left and right held: the first release deletes it
    EXPECT_EQ(Take(), (Trace{"S up 10,10 b0 n1"}));
    EXPECT_EQ(m.mDownWidget, nullptr);
    EXPECT_EQ(m.mOverWidget, nullptr);
    EXPECT_TRUE(m.mChildren.empty());
}

// Without a ctrl-tab widget, neither the character 9 nor the release of key 9 reaches F; the
// releases of other keys still do.
TEST_F(WidgetInput, KeysGoToTheFocusAndCtrlTabCharacterToItsWidget) {
    TraceWidget* focus = Add("F", 0, 0, 10, 10);
    TraceWidget* ctrlTab = Add("C", 20, 0, 10, 10);
    m.SetFocus(focus);
    Take();
    m.DispatchKeyDown(17);
    m.DispatchKeyDown(9);
    m.DispatchKeyChar(9);
    m.DispatchKeyUp(9);
    m.DispatchKeyUp(17);
    EXPECT_EQ(Take(), (Trace{"F keydown 17", "F keydown 9", "F keyup 17"}));
    // Once set, the character 9 sent while key 17 is held goes to C instead of the focused widget;
    // other characters and the wheel still go to F.
    m.mCtrlTabWidget = ctrlTab;
    m.DispatchKeyDown(17);
    m.DispatchKeyChar(9);
    m.DispatchKeyUp(17);
    m.DispatchKeyChar(65);
    m.DispatchMouseWheel(-1);
    EXPECT_EQ(Take(), (Trace{"F keydown 17", "C char 9", "F keyup 17", "F char 65", "F wheel -1"}));
    // Codes past 254 are delivered but not recorded.
    m.DispatchKeyDown(300);
    EXPECT_EQ(Take(), (Trace{"F keydown 300"}));
}

// Key 9 moves focus along mTabNext; while key 16 is held it follows mTabPrev instead.
TEST_F(WidgetInput, TabAndShiftTabMoveAlongTheNeighbours) {
    TraceWidget* a = Add("A", 0, 0, 10, 10);
    TraceWidget* b = Add("B", 20, 0, 10, 10);
    a->mTabNext = b;
    b->mTabPrev = a;
    m.SetFocus(a);
    m.DispatchKeyDown(9);
    EXPECT_EQ(m.mFocusWidget, b);
    m.DispatchKeyUp(9);
    m.DispatchKeyDown(9);  // b has no next: focus stays
    EXPECT_EQ(m.mFocusWidget, b);
    m.DispatchKeyDown(16);
    m.DispatchKeyDown(9);
    EXPECT_EQ(m.mFocusWidget, a);
}

// Losing app focus sends keyup for each held key (here 16 before 65), then lostfocus; a second
// loss sends nothing, and regaining gives the same widget gotfocus.
TEST_F(WidgetInput, LosingAppFocusReleasesHeldKeysInOrder) {
    TraceWidget* f = Add("F", 0, 0, 10, 10);
    m.SetFocus(f);
    m.DispatchKeyDown(65);
    m.DispatchKeyDown(16);
    Take();
    m.AppLostFocus();
    EXPECT_EQ(Take(), (Trace{"F keyup 16", "F keyup 65", "F lostfocus"}));
    EXPECT_FALSE(m.mKeyDown[16]);
    m.AppLostFocus();
    EXPECT_TRUE(Take().empty());
    m.AppGotFocus();
    EXPECT_EQ(Take(), (Trace{"F gotfocus"}));
}

// loose is never attached, so asking to focus it clears the focus: F loses it and loose hears
// nothing.
TEST_F(WidgetInput, FocusOnlyForWidgetsOfThisManager) {
    TraceWidget* f = Add("F", 0, 0, 10, 10);
    m.SetFocus(f);
    TraceWidget loose("loose", &trace);
    m.SetFocus(&loose);
    EXPECT_EQ(m.mFocusWidget, nullptr);
    EXPECT_EQ(Take(), (Trace{"F gotfocus", "F lostfocus"}));
}

// The click gives U focus because it wants focus; pushing the dialog as base modal takes the
// pointer and focus from U without giving the dialog gotfocus.
TEST_F(WidgetInput, BaseModalTakesPointerAndFocusAndPopGivesFocusBack) {
    TraceWidget* under = Add("U", 0, 0, 400, 400);
    under->mWantsFocus = true;
    m.DispatchMouseMove(10, 10);
    m.DispatchMouseDown(10, 10, 1);
    m.DispatchMouseUp(10, 10, 1);
    EXPECT_EQ(m.mFocusWidget, under);
    TraceWidget* dialog = Add("D", 500, 0, 100, 100);
    Take();
    m.PushBaseModal(dialog);
    EXPECT_EQ(Take(), (Trace{"U leave", "U lostfocus"}));
    // The pointer at 20,20 is over U, which lies below the base-modal level, so the move, press
    // and release reach no widget.
    m.DispatchMouseMove(20, 20);
    m.DispatchMouseDown(20, 20, 1);
    m.DispatchMouseUp(20, 20, 1);
    EXPECT_TRUE(Take().empty());
    m.PopBaseModal(under);  // not the newest level: nothing
    EXPECT_EQ(m.mBaseModalWidget, dialog);
    m.DetachChild(dialog);
    // Popping the newest level empties the stack and gives focus back to U.
    m.PopBaseModal(dialog);
    EXPECT_EQ(m.mFocusWidget, under);
    EXPECT_TRUE(m.mBaseModalStack.empty());
    EXPECT_EQ(Take(), (Trace{"U gotfocus"}));
}

// Pointer positions map from destination to source: 640 * 640 / 1280 + 80 = 400 and 480 * 480 /
// 960 = 240.
TEST_F(WidgetInput, DisplayMappingSizesTheManagerAndScalesThePointer) {
    m.SetDisplayMapping(Rect(80, 0, 640, 480), Rect(0, 0, 1280, 960));
    EXPECT_EQ(m.mWidth, 800);
    EXPECT_EQ(m.mHeight, 480);
    int x = 640, y = 480;
    m.MapMouseToLogical(x, y);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 240);
    m.SetDisplayMapping(Rect(80, 0, 640, 480), Rect());
    x = 17, y = 23;
    m.MapMouseToLogical(x, y);
    EXPECT_EQ(x, 17) << "an empty source leaves positions alone";
    EXPECT_EQ(y, 23);
}

// Queues itself as an overlay during its own Draw when queuePriority is not 0, so the test sees
// where overlays fall among later draws.
class OverlayWidget : public TraceWidget {
public:
    using TraceWidget::TraceWidget;
    int queuePriority = 0;
    void Draw(Kavo::Graphics* g) override {
        TraceWidget::Draw(g);
        Log("draw");
        if (queuePriority != 0) mManager->QueueOverlay(this, queuePriority);
    }
    void DrawOverlay(Kavo::Graphics*) override { Log("overlay"); }
};

// Overlay 5 is drawn before high, whose draw priority is 10, while overlay 20 waits until every
// widget is drawn; the queue is empty after the pass.
TEST_F(WidgetInput, OverlaysDrawBeforeHigherPriorityContainersAndAtTheEnd) {
    kavo_test::RecordingImage screen(800, 600);
    m.mScreenImage = &screen;
    widgets.push_back(std::make_unique<OverlayWidget>("low", &trace, 0, 0, 10, 10));
    auto* low = static_cast<OverlayWidget*>(widgets.back().get());
    low->queuePriority = 5;
    widgets.push_back(std::make_unique<OverlayWidget>("high", &trace, 20, 0, 10, 10));
    auto* high = static_cast<OverlayWidget*>(widgets.back().get());
    high->mDrawPriority = 10;
    widgets.push_back(std::make_unique<OverlayWidget>("last", &trace, 40, 0, 10, 10));
    auto* last = static_cast<OverlayWidget*>(widgets.back().get());
    last->queuePriority = 20;
    for (auto* w : {low, high, last}) m.AttachChild(w);
    Take();
    // True because widgets that were just attached are dirty and get drawn.
    EXPECT_TRUE(m.PaintDirtyWidgets());
    EXPECT_EQ(Take(), (Trace{"low draw", "low overlay", "high draw", "last draw", "last overlay"}));
    EXPECT_TRUE(m.mDeferredOverlays.empty());
}

}  // namespace

// The widget tree: flag words, z-order, hit testing, invalidation, the update
// and draw passes, and the widget's own helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TraceWidget.h"
#include "support/RecordingImage.h"
#include "support/FakeFont.h"

namespace {

using kavo_test::Trace;
using kavo_test::TraceWidget;
using Kavo::Rect;
using Kavo::Widget;
using Kavo::WidgetFlagChange;
using Kavo::WidgetManager;

// Child names in list order, bottom of the z-order first; the cast assumes every child is a
// TraceWidget.
std::vector<std::string> Names(const Kavo::WidgetContainer& c) {
    std::vector<std::string> out;
    for (Widget* w : c.mChildren) out.push_back(static_cast<TraceWidget*>(w)->name);
    return out;
}

// Only direct children are listed, so the nested dirtiness of grandchildren is not shown.
std::vector<std::string> DirtyNames(const Kavo::WidgetContainer& c) {
    std::vector<std::string> out;
    for (Widget* w : c.mChildren)
        if (w->mDirty) out.push_back(static_cast<TraceWidget*>(w)->name);
    return out;
}

// Clears the flag on the container and all of its descendants, so each check starts with nothing
// dirty.
void ClearDirty(Kavo::WidgetContainer& c) {
    c.mDirty = false;
    for (Widget* w : c.mChildren) ClearDirty(*w);
}

// Apply sets the add bits, then clears the remove bits: 61 with 2 added is 63, 61 with 48 removed
// is 13, and 61 with 2 added and 1 removed gives 63 then 62.
TEST(WidgetFlags, DefaultWordAndChangeRule) {
    WidgetManager m(nullptr);
    EXPECT_EQ(m.mDefaultFlags, 61);
    struct Case {
        int flags, add, remove, expected;
    } cases[] = {
        {61, 0, 0, 61},
        {61, 2, 0, 63},
        {61, 0, 48, 13},
        {0, 16, 16, 0},  // remove is applied after add
        {61, 2, 1, 62},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WidgetFlagChange(c.add, c.remove).Apply(c.flags), c.expected) << c.flags << " " << c.add;
}

// Rects are x, y, width, height; sharing only an edge does not intersect, and the union of the two
// runs to right 25 and bottom 15.
TEST(WidgetRects, IntersectsIsStrictAndUnionBounds) {
    EXPECT_TRUE(Rect(0, 0, 10, 10).Intersects(Rect(9, 9, 5, 5)));
    EXPECT_FALSE(Rect(0, 0, 10, 10).Intersects(Rect(10, 0, 5, 5)));  // touching edge
    EXPECT_FALSE(Rect(0, 0, 10, 10).Intersects(Rect(0, 10, 5, 5)));
    EXPECT_EQ(Rect(0, 0, 10, 10).Union(Rect(20, 5, 5, 10)), Rect(0, 0, 25, 15));
}

// A higher mZOrder band always comes after a lower one, and an attach goes to the end of its own
// band, so b ends up before c.
TEST(WidgetZOrder, InsertionAndReorderingFollowTheBands) {
    WidgetManager m(nullptr);
    TraceWidget a("a", nullptr), b("b", nullptr), c("c", nullptr), n("n", nullptr);
    c.mZOrder = 1;
    m.AttachChild(&a);
    m.AttachChild(&c);
    m.AttachChild(&b);  // attached after c, but its key puts it below c
    EXPECT_EQ(Names(m), (std::vector<std::string>{"a", "b", "c"}));
    m.AttachChild(&n);
    EXPECT_EQ(Names(m), (std::vector<std::string>{"a", "b", "n", "c"}));
    // These moves keep n inside band 0: RaiseToTop puts it at the end of that band, still below c,
    // and PlaceBelow and PlaceAbove put it just before or just after a.
    m.LowerToBottom(&n);
    EXPECT_EQ(Names(m), (std::vector<std::string>{"n", "a", "b", "c"}));
    m.RaiseToTop(&n);
    EXPECT_EQ(Names(m), (std::vector<std::string>{"a", "b", "n", "c"}));
    m.PlaceBelow(&n, &a);
    EXPECT_EQ(Names(m), (std::vector<std::string>{"n", "a", "b", "c"}));
    m.PlaceAbove(&n, &a);
    EXPECT_EQ(Names(m), (std::vector<std::string>{"a", "n", "b", "c"}));
    // Relative of a smaller key: the walk runs on to w's own band and w
    // lands in front of the first widget of that band.
    TraceWidget d("d", nullptr);
    d.mZOrder = 1;
    m.AttachChild(&d);
    m.PlaceBelow(&d, &a);
    EXPECT_EQ(Names(m), (std::vector<std::string>{"a", "n", "b", "d", "c"}));
    // Not a child: nothing; relative not a child: from the end.
    TraceWidget stranger("x", nullptr);
    // A non-child is ignored; with a stranger as the relative, a is placed at the end of its own
    // band, between b and d.
    m.RaiseToTop(&stranger);
    m.PlaceBelow(&a, &stranger);
    EXPECT_EQ(Names(m), (std::vector<std::string>{"n", "b", "a", "d", "c"}));
    // Detaches before the local widgets, declared after m, are destroyed.
    m.DetachAllChildren(false, false);
}

// front was attached later, so it wins at 60,60 and reports local 10,10; child lies outside back's
// 100x100 yet is still found, at local 5,5.
TEST(WidgetHitTest, TopmostFirstWithChildrenOutsideAndUnhittableParents) {
    WidgetManager m(nullptr);
    TraceWidget back("back", nullptr, 0, 0, 100, 100), front("front", nullptr, 50, 50, 100, 100);
    TraceWidget child("child", nullptr, 120, 0, 10, 10);  // outside its parent
    m.AttachChild(&back);
    m.AttachChild(&front);
    back.AttachChild(&child);
    int lx = -1, ly = -1;
    EXPECT_EQ(m.FindWidgetAtAny(60, 60, &lx, &ly), &front);
    EXPECT_EQ(lx, 10);
    EXPECT_EQ(ly, 10);
    EXPECT_EQ(m.FindWidgetAtAny(10, 10, nullptr, nullptr), &back);
    EXPECT_EQ(m.FindWidgetAtAny(125, 5, &lx, &ly), &child);
    EXPECT_EQ(lx, 5);
    // An unhittable back no longer receives hits itself, but its child is still reachable.
    back.mHitTestable = false;
    EXPECT_EQ(m.FindWidgetAtAny(10, 10, nullptr, nullptr), nullptr);
    EXPECT_EQ(m.FindWidgetAtAny(125, 5, nullptr, nullptr), &child);
    // Insets shrink the area of the widget itself.
    front.mInsets = Kavo::Insets(10, 10, 0, 0);
    // back is still unhittable, so 55,55, which falls in front's inset band, hits nothing.
    EXPECT_EQ(m.FindWidgetAtAny(55, 55, nullptr, nullptr), nullptr);
    EXPECT_EQ(m.FindWidgetAtAny(61, 61, nullptr, nullptr), &front);
    // The below-modal change makes widgets under the base-modal one deaf.
    back.mHitTestable = true;
    // back is hittable again, yet below the base-modal widget it cannot be hit.
    m.PushBaseModal(&front);
    EXPECT_EQ(m.FindWidgetAtAny(10, 10, nullptr, nullptr), nullptr);
    EXPECT_EQ(m.FindWidgetAtAny(61, 61, nullptr, nullptr), &front);
    m.PopBaseModal(&front);
    EXPECT_EQ(m.FindWidgetAtAny(10, 10, nullptr, nullptr), &back);
    back.DetachChild(&child);
    m.DetachAllChildren(false, false);
}

// bottom fills the screen, cover holds 0..400, target 10..60, above 40..90 and overlaps target,
// and apart stays out at 500.
TEST(WidgetInvalidation, OpaqueCoverEndsTheWalkAndTranslucentReachesBelow) {
    WidgetManager m(nullptr);
    m.SetDisplayMapping(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
    TraceWidget bottom("bottom", nullptr, 0, 0, 800, 600), cover("cover", nullptr, 0, 0, 400, 400),
        target("target", nullptr, 10, 10, 50, 50), above("above", nullptr, 40, 40, 50, 50),
        apart("apart", nullptr, 500, 500, 10, 10);
    for (TraceWidget* w : {&bottom, &cover, &target, &above, &apart}) m.AttachChild(w);
    ClearDirty(m);

    // The full form also marks cover, the opaque widget beneath target; bottom stays clean because
    // cover hides it.
    target.InvalidateFull();
    EXPECT_EQ(DirtyNames(m), (std::vector<std::string>{"cover", "target", "above"}));

    ClearDirty(m);
    target.Invalidate();  // plain: itself and what overlaps it from above
    EXPECT_EQ(DirtyNames(m), (std::vector<std::string>{"target", "above"}));

    ClearDirty(m);
    cover.mHasTransparentAreas = true;  // no longer a cover: the walk goes on down
    target.mTranslucent = true;
    target.Invalidate();
    // bottom covers the area and is repainted, and with it all it holds above it.
    EXPECT_EQ(DirtyNames(m), (std::vector<std::string>{"bottom", "cover", "target", "above", "apart"}));
    // The manager itself is marked dirty as well.
    EXPECT_TRUE(m.mDirty);
    m.DetachAllChildren(false, false);
}

// Resizing to the same rect marks nothing; hiding marks top and the below it uncovers, while
// showing marks only top.
TEST(WidgetInvalidation, VisibilityAndResizeRepaintOnlyWhenSomethingChanged) {
    WidgetManager m(nullptr);
    m.SetDisplayMapping(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
    TraceWidget below("below", nullptr, 0, 0, 100, 100), top("top", nullptr, 20, 20, 30, 30);
    m.AttachChild(&below);
    m.AttachChild(&top);
    ClearDirty(m);
    top.Resize(20, 20, 30, 30);
    EXPECT_TRUE(DirtyNames(m).empty());
    top.SetVisible(false);
    EXPECT_EQ(DirtyNames(m), (std::vector<std::string>{"below", "top"}));
    ClearDirty(m);
    top.SetVisible(true);
    EXPECT_EQ(DirtyNames(m), (std::vector<std::string>{"top"}));
    m.DetachAllChildren(false, false);
}

// a detaches itself mid-pass, yet b is still updated next; late is attached after the pass cursor
// and is updated in the same pass.
TEST(WidgetUpdatePass, SelfDetachSkipsNoSiblingAndLateAttachIsUpdated) {
    WidgetManager m(nullptr);
    Trace trace;
    TraceWidget a("a", &trace), b("b", &trace), c("c", &trace), late("late", &trace);
    m.AttachChild(&a);
    m.AttachChild(&b);
    m.AttachChild(&c);
    a.onUpdate = [&] {
        m.DetachChild(&a);
        m.AttachChild(&late);  // lands after the cursor: updated in this pass
    };
    m.UpdateTree();
    EXPECT_EQ(trace, (Trace{"a update", "b update", "c update", "late update"}));
    trace.clear();
    a.onUpdate = nullptr;
    m.UpdateTree();
    EXPECT_EQ(trace, (Trace{"b update", "c update", "late update"}));
    m.DetachAllChildren(false, false);
}

// The change adds dirty-each-update and removes update for a and its whole subtree; restoring the
// empty change lets both update once per pass.
TEST(WidgetUpdatePass, FlagsDecideUpdatesAndDirtyEachUpdate) {
    WidgetManager m(nullptr);
    TraceWidget a("a", nullptr), child("child", nullptr);
    m.AttachChild(&a);
    a.AttachChild(&child);
    a.mFlagChange = WidgetFlagChange(Kavo::WIDGETFLAG_DIRTY_EACH_UPDATE, Kavo::WIDGETFLAG_UPDATE);
    ClearDirty(m);
    m.UpdateTree();
    EXPECT_EQ(a.updates, 0);
    EXPECT_EQ(child.updates, 0) << "the change reaches the whole subtree";
    EXPECT_TRUE(a.mDirty);
    EXPECT_TRUE(child.mDirty);
    a.mFlagChange = WidgetFlagChange();
    m.UpdateTree();
    m.UpdateTree();
    EXPECT_EQ(a.updates, 2);
    EXPECT_EQ(child.updates, 2);
    a.DetachChild(&child);
    m.DetachAllChildren(false, false);
}

// A newly attached widget is dirty and drawn once; the return value tells whether anything was
// drawn.
TEST(WidgetDrawPass, OnlyDirtyVisibleTopLevelWidgetsAreDrawn) {
    WidgetManager m(nullptr);
    kavo_test::RecordingImage screen(800, 600);
    m.mScreenImage = &screen;
    m.SetDisplayMapping(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
    TraceWidget a("a", nullptr, 10, 10, 100, 100), hidden("hidden", nullptr, 0, 0, 10, 10);
    m.AttachChild(&a);
    m.AttachChild(&hidden);
    hidden.SetVisible(false);
    hidden.mDirty = true;
    EXPECT_TRUE(m.PaintDirtyWidgets());
    EXPECT_EQ(a.draws, 1);
    EXPECT_EQ(hidden.draws, 0);
    EXPECT_TRUE(hidden.mDirty) << "an invisible widget keeps its flag";
    EXPECT_FALSE(a.mDirty);
    EXPECT_FALSE(m.PaintDirtyWidgets()) << "nothing dirty and visible";
    m.DetachAllChildren(false, false);
}

// Deleting an attached widget clears every manager reference to it: focus, press, pointer,
// base-modal level, ctrl-tab widget and its parent's child list.
TEST(WidgetLifetime, DestroyedWhileAttachedLeavesNoReferenceBehind) {
    WidgetManager m(nullptr);
    m.SetDisplayMapping(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
    Trace trace;
    TraceWidget keeper("keeper", &trace, 200, 200, 10, 10);
    m.AttachChild(&keeper);
    {
        TraceWidget parent("p", &trace, 0, 0, 100, 100);
        auto* inner = new TraceWidget("i", &trace, 0, 0, 50, 50);
        inner->mWantsFocus = true;
        m.AttachChild(&parent);
        parent.AttachChild(inner);
        m.PushBaseModal(inner);
        m.DispatchMouseMove(5, 5);
        m.DispatchMouseDown(5, 5, 1);
        m.mCtrlTabWidget = inner;
        EXPECT_EQ(m.mDownWidget, inner);
        EXPECT_EQ(m.mFocusWidget, inner);
        delete inner;  // still attached
        EXPECT_EQ(m.mFocusWidget, nullptr);
        EXPECT_EQ(m.mDownWidget, nullptr);
        EXPECT_EQ(m.mOverWidget, nullptr);
        EXPECT_EQ(m.mBaseModalWidget, nullptr);
        EXPECT_EQ(m.mCtrlTabWidget, nullptr);
        EXPECT_TRUE(parent.mChildren.empty());
    }
    EXPECT_EQ(Names(m), (std::vector<std::string>{"keeper"}));
    // These dispatches run after the deletion and must find no widget left behind.
    m.DispatchMouseUp(5, 5, 1);
    m.DispatchKeyChar(65);
    m.DetachAllChildren(false, false);
}

// Detaching the top widget calls OnDetachedFromManager once on each widget in its subtree and
// clears their manager, while parent links stay in place.
TEST(WidgetLifetime, DetachingTellsEachWidgetOfTheSubtreeOnce) {
    struct Counting : TraceWidget {
        using TraceWidget::TraceWidget;
        int goodbyes = 0;
        void OnDetachedFromManager(Kavo::WidgetManager* m) override {
            ++goodbyes;
            TraceWidget::OnDetachedFromManager(m);
        }
    };
    WidgetManager m(nullptr);
    Counting parent("p", nullptr, 0, 0, 100, 100), child("c", nullptr), grandchild("g", nullptr);
    // The subtree is built first; attaching its root still gives the grandchild the manager.
    child.AttachChild(&grandchild);
    parent.AttachChild(&child);
    m.AttachChild(&parent);
    EXPECT_EQ(grandchild.mManager, &m);
    m.DetachChild(&parent);
    EXPECT_EQ(parent.goodbyes, 1);
    EXPECT_EQ(child.goodbyes, 1);
    EXPECT_EQ(grandchild.goodbyes, 1);
    EXPECT_EQ(grandchild.mManager, nullptr);
    EXPECT_EQ(child.mParent, &parent) << "the subtree stays together";
}

// Setting index 3 grows the table to 4, filling the gap with opaque black; a read past the end
// gives opaque black or the given fallback.
TEST(WidgetColors, TableGrowsWithBlackAndFallsBack) {
    TraceWidget w("w", nullptr);
    w.SetColor(3, Kavo::Color(1, 2, 3, 4));
    ASSERT_EQ(w.mColors.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w.mColors[i], Kavo::Color(0, 0, 0, 255));
    EXPECT_EQ(w.GetColor(3), Kavo::Color(1, 2, 3, 4));
    EXPECT_EQ(w.GetColor(9), Kavo::Color(0, 0, 0, 255));
    EXPECT_EQ(w.GetColor(9, Kavo::Color(7, 7, 7)), Kavo::Color(7, 7, 7));
    const int rows[2][3] = {{10, 20, 30}, {40, 50, 60}};
    // The table is replaced by one entry per row, with alpha 255.
    w.SetColorTable(rows, 2);
    ASSERT_EQ(w.mColors.size(), 2u);
    EXPECT_EQ(w.mColors[1], Kavo::Color(40, 50, 60, 255));
}

// Positive codes pick button 0 and negative codes button 1, the magnitude giving the count for 1
// and 2; code 3 is button 2 with count 1.
TEST(WidgetClickCodes, ButtonAndCountPerCode) {
    struct Case {
        int code, button, count;
    } cases[] = {{1, 0, 1}, {2, 0, 2}, {-1, 1, 1}, {-2, 1, 2}, {3, 2, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(Kavo::ClickCodeButton(c.code), c.button) << c.code;
        EXPECT_EQ(Kavo::ClickCodeCount(c.code), c.count) << c.code;
    }
}

// Zero and every negative value count as a single digit, INT64_MIN included.
TEST(WidgetNumbers, DigitCountAndStripCells) {
    TraceWidget w("w", nullptr);
    const struct {
        long long value;
        int digits;
    } cases[] = {{0, 1}, {9, 1}, {10, 2}, {999999999, 9}, {1000000000, 10}, {2147483647, 10}, {-5, 1},
                  {999999999999999999LL, 18}, {1000000000000000000LL, 19}, {INT64_MAX, 19}, {INT64_MIN, 1}};
    for (const auto& c : cases) EXPECT_EQ(w.CountDecimalDigits(c.value), c.digits) << c.value;

    // The 100-pixel strip gives ten cells of 10; with spacing 2, the digits of 105 land at x 20,
    // 32 and 44, and each source x is digit * 10: 10, 0, 50.
    kavo_test::RecordingImage dest(200, 50), strip(100, 12, "strip");
    Kavo::Graphics g(&dest);
    w.DrawNumberFromDigitStrip(&g, 105, 20, 5, &strip, 2);
    EXPECT_EQ(dest.calls, (std::vector<std::string>{
                              // cells of 10 pixels at x, x + 12, x + 24, each showing its digit
                              "BlitImage(strip 20,5 src=(10,0,10,12) #FFFFFFFF m0)",
                              "BlitImage(strip 32,5 src=(0,0,10,12) #FFFFFFFF m0)",
                              "BlitImage(strip 44,5 src=(50,0,10,12) #FFFFFFFF m0)",
                          }));
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 200, 50)) << "the caller's clip is kept";
    dest.Clear();
    w.DrawNumberFromDigitStrip(&g, -42, 0, 0, &strip, 0);
    EXPECT_EQ(dest.calls, (std::vector<std::string>{"BlitImage(strip 0,0 src=(0,0,10,12) #FFFFFFFF m0)"}))
        << "a negative value shows as 0";
    dest.Clear();
    // With spacing 0, the 19th digit sits at 18 * 10 = 180.
    w.DrawNumberFromDigitStrip(&g, INT64_MAX, 0, 0, &strip, 0);
    ASSERT_EQ(dest.calls.size(), 19u);
    EXPECT_EQ(dest.calls.front(), "BlitImage(strip 0,0 src=(90,0,10,12) #FFFFFFFF m0)") << "leading 9";
    EXPECT_EQ(dest.calls.back(), "BlitImage(strip 180,0 src=(70,0,10,12) #FFFFFFFF m0)") << "trailing 7";
}

// The shadow goes first at offset 2,-3, so at 37,12 in black, then the line at 35,15 in red; the
// rect takes width 30 + 2 and height 12 + 3 from the top at 15 - 8 - 3, and the graphics color
// ends on the main color.
TEST(WidgetText, ShadowedLineRectangleCoversBothDraws) {
    TraceWidget w("w", nullptr, 0, 0, 100, 20);
    std::vector<std::string> log;
    kavo_test::FakeFont font(10, &log);
    kavo_test::RecordingImage dest(200, 50);
    Kavo::Graphics g(&dest);
    g.SetFont(&font);
    const Rect r = w.DrawCenteredLineShadowed(&g, 15, L"abc", Kavo::Color(255, 0, 0), Kavo::Color(0, 0, 0), 2, -3);
    // width 30 centred in 100 at x 35; ascent 8, height 12
    EXPECT_EQ(r, Rect(35, 15 - 8 - 3, 32, 15));
    EXPECT_EQ(log, (std::vector<std::string>{"Text(37,12 \"abc\" #FF000000)", "Text(35,15 \"abc\" #FFFF0000)"}));
    EXPECT_EQ(g.GetColor(), Kavo::Color(255, 0, 0));
}

}  // namespace

/*
 * Keeps a container's children in a list sorted by mZOrder, front drawn first and back on top, and
 * handles attaching, detaching and reordering them. Invalidation climbs to the root, where
 * overlapping siblings are dirtied as well so stacked widgets repaint together. The update, draw
 * and hit-test walks each apply the container's mFlagChange to the flag words for their subtree,
 * and flags.pastBaseModal is set once a walk reaches the manager's base modal widget. The update
 * walks move through mUpdateCursor so that Unlink can remove the current child without breaking
 * the walk.
 */
#include "kavo/widgets/WidgetContainer.h"

#include <algorithm>

#include "kavo/graphics/Graphics.h"
#include "kavo/widgets/Widget.h"
#include "kavo/widgets/WidgetManager.h"

namespace Kavo {

namespace {

// Applies a container's flag change for the length of one call and puts the
// two words back afterwards, also when the call ends by an exception.
class FlagScope {
public:
    // Both words are changed by the same change; the destructor restores the saved pair, while
    // pastBaseModal is left as the walk set it.
    FlagScope(WidgetFlagSet& flags, const WidgetFlagChange& change)
        : mFlags(flags), mAbove(flags.aboveFlags), mBelow(flags.belowFlags) {
        flags.aboveFlags = change.Apply(flags.aboveFlags);
        flags.belowFlags = change.Apply(flags.belowFlags);
    }
    ~FlagScope() {
        mFlags.aboveFlags = mAbove;
        mFlags.belowFlags = mBelow;
    }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    WidgetFlagSet& mFlags;
    std::int32_t mAbove;
    std::int32_t mBelow;
};

}  // namespace

// A cursor at end means no update walk holds a position in the list.
WidgetContainer::WidgetContainer() : mUpdateCursor(mChildren.end()) {}

// Children are not deleted here; only those still pointing at this container lose their parent
// pointer, so their own destructors will not call back into it.
WidgetContainer::~WidgetContainer() {
    for (Widget* child : mChildren)
        if (child->mParent == this) child->mParent = nullptr;
}

Rect WidgetContainer::GetRect() { return Rect(mX, mY, mWidth, mHeight); }

bool WidgetContainer::Intersects(WidgetContainer* other) { return GetRect().Intersects(other->GetRect()); }

WidgetContainer::ChildList::iterator WidgetContainer::Find(Widget* w) {
    return std::find(mChildren.begin(), mChildren.end(), w);
}

Widget* WidgetContainer::BaseModalWidget() const { return mManager ? mManager->mBaseModalWidget : nullptr; }

void WidgetContainer::InsertByZOrder(ChildList::iterator start, Widget* w) {
    // Advances from start past lower keys and inserts there when the predecessor's key is not
    // higher; otherwise, as when start lies after higher keys, it walks back to the last child
    // whose key is not above w's. With keys 0, 1, 1, 2 and w keyed 1, a start at end puts w
    // between the second 1 and the 2, and a start at the front puts it between the 0 and the first
    // 1.
    auto it = start;
    while (it != mChildren.end() && (*it)->mZOrder < w->mZOrder) ++it;
    if (it != mChildren.end()) {
        if (it == mChildren.begin() || (*std::prev(it))->mZOrder <= w->mZOrder) {
            mChildren.insert(it, w);
            return;
        }
    }
    // Walk back to the last child not above w's key.
    while (it != mChildren.begin()) {
        auto prev = std::prev(it);
        if ((*prev)->mZOrder <= w->mZOrder) {
            mChildren.insert(it, w);
            return;
        }
        it = prev;
    }
    mChildren.push_front(w);
}

void WidgetContainer::Unlink(ChildList::iterator it) {
    // When the update walk sits on the child being erased, the cursor steps to the next child
    // first and the walk is told not to advance again; otherwise it would hold an erased position.
    if (it == mUpdateCursor) {
        ++mUpdateCursor;
        mUpdateCursorMoved = true;
    }
    mChildren.erase(it);
}

void WidgetContainer::AttachChild(Widget* w) {
    // Null and duplicates are ignored. The child goes on top of the children sharing its key and
    // takes this container's manager; only with a manager set is it told, fully invalidated and
    // the pointer target rechecked.
    if (w == nullptr || HasChild(w)) return;
    InsertByZOrder(mChildren.end(), w);
    w->mManager = mManager;
    w->mParent = this;
    if (mManager != nullptr) {
        w->OnAttachedToManager(mManager);
        w->InvalidateFull();
        mManager->RefreshMouseOver();
    }
    Invalidate();
}

void WidgetContainer::DetachChild(Widget* w) {
    auto it = Find(w);
    if (it == mChildren.end()) return;
    // DetachFromManager runs while mParent still points here, so the full invalidation it ends
    // with reaches this container.
    w->DetachFromManager();
    w->mParent = nullptr;
    // The handlers run above may have reordered the list.
    it = Find(w);
    // If a handler already removed the child, nothing more is unlinked.
    if (it != mChildren.end()) Unlink(it);
}

bool WidgetContainer::HasChild(Widget* w) { return Find(w) != mChildren.end(); }

void WidgetContainer::DropWidgetReferences(Widget*) {}

void WidgetContainer::DetachAllChildren(bool deleteChildren, bool recursive) {
    while (!mChildren.empty()) {
        // Always takes the front child, so the loop ends only when the list is empty; with
        // recursive the child's own subtree is emptied after it has left, and with deleteChildren
        // it is deleted last.
        Widget* child = mChildren.front();
        DetachChild(child);
        // A child whose detaching put it back is taken off by force.
        if (!mChildren.empty() && mChildren.front() == child) Unlink(mChildren.begin());
        if (recursive) child->DetachAllChildren(deleteChildren, recursive);
        if (deleteChildren) delete child;
    }
}

void WidgetContainer::SetFocus(Widget*) {}

bool WidgetContainer::DrawnBeforeWalk(Widget* a, Widget* b, bool* decided) {
    // Preorder walk in list order, checking each child before descending into it: whichever of a
    // and b appears first settles the answer, true for a. When neither is found, decided stays
    // false and the result is false.
    for (Widget* child : mChildren) {
        if (child == a) {
            *decided = true;
            return true;
        }
        if (child == b) {
            *decided = true;
            return false;
        }
        const bool result = child->DrawnBeforeWalk(a, b, decided);
        if (*decided) return result;
    }
    return false;
}

bool WidgetContainer::IsDrawnBefore(Widget* a, Widget* b) {
    bool decided = false;
    return DrawnBeforeWalk(a, b, &decided);
}

void WidgetContainer::InvalidateTree() {
    // Each child is flagged before recursing, so its own Invalidate finds it already dirty and
    // returns without spreading to siblings.
    Invalidate();
    for (Widget* child : mChildren) {
        child->mDirty = true;
        child->InvalidateTree();
    }
}

void WidgetContainer::Reorder(Widget* w, Placement placement, Widget* relative) {
    auto it = Find(w);
    if (it == mChildren.end()) return;
    // Unlinking first keeps Find(relative) from landing on w itself. A relative not in the list
    // makes Find return end, so Below and Above then act like Top. InsertByZOrder still keeps key
    // order, so a placement only moves w among children whose keys allow it, and OnZOrderChanged
    // is called even when nothing moved.
    Unlink(it);
    ChildList::iterator start = mChildren.end();
    switch (placement) {
        case Placement::Top:
            break;
        case Placement::Bottom:
            start = mChildren.begin();
            break;
        case Placement::Below:
            start = Find(relative);
            break;
        case Placement::Above:
            start = Find(relative);
            if (start != mChildren.end()) ++start;
            break;
    }
    InsertByZOrder(start, w);
    w->OnZOrderChanged();
}

void WidgetContainer::RaiseToTop(Widget* w) { Reorder(w, Placement::Top, nullptr); }
void WidgetContainer::LowerToBottom(Widget* w) { Reorder(w, Placement::Bottom, nullptr); }
void WidgetContainer::PlaceBelow(Widget* w, Widget* relative) { Reorder(w, Placement::Below, relative); }
void WidgetContainer::PlaceAbove(Widget* w, Widget* relative) { Reorder(w, Placement::Above, relative); }

Point WidgetContainer::GetAbsolutePosition() {
    // Sums the offsets up the parent chain; a container with no parent sits at its own mX, mY.
    if (mParent == nullptr) return Point(mX, mY);
    const Point p = mParent->GetAbsolutePosition();
    return Point(p.x + mX, p.y + mY);
}

void WidgetContainer::InvalidateChild(Widget* child) {
    // A child already dirty stops the call, which also ends the recursion below. Only the root
    // spreads damage to siblings: a translucent child is handled as a full invalidation, since
    // what lies under it shows through, and an opaque one dirties the visible siblings after it in
    // the list, drawn on top, that overlap it, each spreading in turn.
    if (child->mDirty) return;
    Invalidate();
    child->mDirty = true;
    if (mParent != nullptr) return;
    if (child->mTranslucent) {
        InvalidateChildFull(child);
        return;
    }
    auto it = Find(child);
    if (it == mChildren.end()) return;
    for (++it; it != mChildren.end(); ++it) {
        Widget* c = *it;
        if (c->mVisible && c->Intersects(child)) InvalidateChild(c);
    }
}

void WidgetContainer::Invalidate() {
    // Dirtiness climbs through parents to the root; only the root sets its own flag here, while
    // each parent's InvalidateChild flags the child it was asked about.
    if (mParent != nullptr)
        mParent->InvalidateChild(static_cast<Widget*>(this));
    else
        mDirty = true;
}

void WidgetContainer::InvalidateChildFull(Widget* child) {
    InvalidateFull();
    child->mDirty = true;
    if (mParent != nullptr) return;
    auto self = Find(child);
    if (self == mChildren.end()) return;
    // r is the child's box clipped to the root's area, in the same coordinates the siblings'
    // Contains uses.
    const Rect r = child->GetRect().Intersection(Rect(0, 0, mWidth, mHeight));
    // Walks siblings beneath the child, nearest first. A visible sibling with no transparent areas
    // and not translucent that contains both corners of r covers the whole area, so it is
    // invalidated and the walk stops; otherwise each overlapping visible sibling is dirtied.
    for (auto it = self; it != mChildren.begin();) {
        --it;
        Widget* w = *it;
        if (!w->mVisible) continue;
        if (!w->mHasTransparentAreas && !w->mTranslucent && w->Contains(r.x, r.y) &&
            w->Contains(r.x + r.width - 1, r.y + r.height - 1)) {
            w->Invalidate();
            break;  // w hides the whole area: nothing below needs repainting
        }
        if (w->Intersects(child)) InvalidateChild(w);
    }
    // Starts at the child itself, which is already dirty and so returns at once, then dirties
    // overlapping visible siblings drawn above.
    for (auto it = self; it != mChildren.end(); ++it) {
        Widget* c = *it;
        if (c->mVisible && c->Intersects(child)) InvalidateChild(c);
    }
}

void WidgetContainer::InvalidateFull() {
    if (mParent != nullptr)
        mParent->InvalidateChildFull(static_cast<Widget*>(this));
    else
        mDirty = true;
}

void WidgetContainer::OnAttachedToManager(WidgetManager* m) {
    // Sets the manager on each child before its handler runs, so the handler and its own recursion
    // see it.
    for (Widget* child : mChildren) {
        child->mManager = m;
        child->OnAttachedToManager(m);
    }
    Invalidate();
}

void WidgetContainer::OnDetachedFromManager(WidgetManager* m) {
    for (Widget* child : mChildren) {
        // A child that already left through its own DetachFromManager has
        // been told; telling it twice would repeat its goodbye.
        if (child->mManager == nullptr) continue;
        m->DropWidgetReferences(child);
        child->OnDetachedFromManager(m);
        child->mManager = nullptr;
    }
    if (m->mPopupWidget == this) m->mPopupWidget = nullptr;
}

void WidgetContainer::Update() { ++mUpdateCount; }

void WidgetContainer::UpdateChildren(WidgetFlagSet& flags) {
    FlagScope scope(flags, mFlagChange);
    // With WIDGETFLAG_DIRTY_EACH_UPDATE in force the container invalidates on every pass, even
    // with no manager, whereas the rest of the pass needs one.
    const std::int32_t word = flags.InForce();
    if (word & WIDGETFLAG_DIRTY_EACH_UPDATE) Invalidate();
    if (mManager == nullptr) return;
    const auto stamp = static_cast<std::uint32_t>(mManager->mUpdateCount);
    // The stamp lets Update run at most once per manager update count, even if the walk reaches
    // this container twice; only the low 32 bits of the count are compared.
    if ((word & WIDGETFLAG_UPDATE) && mLastUpdateStamp != stamp) {
        mLastUpdateStamp = stamp;
        Update();
    }
    Widget* baseModal = BaseModalWidget();
    // The cursor is a member so Unlink can move it when the current child is removed during its
    // own update. The base modal widget is reread after each child because an update may change
    // it, and pastBaseModal, once set, stays set for the later siblings.
    for (mUpdateCursor = mChildren.begin(); mUpdateCursor != mChildren.end();) {
        mUpdateCursorMoved = false;
        Widget* child = *mUpdateCursor;
        if (child == baseModal) flags.pastBaseModal = true;
        child->UpdateChildren(flags);
        if (!mUpdateCursorMoved) ++mUpdateCursor;
        baseModal = BaseModalWidget();
    }
    mUpdateCursorMoved = true;
}

void WidgetContainer::UpdateFraction(float) {}

void WidgetContainer::UpdateChildrenFraction(WidgetFlagSet& flags, float fraction) {
    FlagScope scope(flags, mFlagChange);
    // Same walk as UpdateChildren, without the manager check or the per-count stamp, so
    // UpdateFraction runs on every call that has WIDGETFLAG_UPDATE in force.
    if (flags.InForce() & WIDGETFLAG_UPDATE) UpdateFraction(fraction);
    for (mUpdateCursor = mChildren.begin(); mUpdateCursor != mChildren.end();) {
        mUpdateCursorMoved = false;
        Widget* child = *mUpdateCursor;
        if (child == BaseModalWidget()) flags.pastBaseModal = true;
        child->UpdateChildrenFraction(flags, fraction);
        if (!mUpdateCursorMoved) ++mUpdateCursor;
    }
    mUpdateCursorMoved = true;
}

void WidgetContainer::Draw(Graphics*) {}

void WidgetContainer::DrawTree(WidgetFlagSet& flags, Graphics* g) {
    // The manager is asked to draw its deferred overlays for mDrawPriority before anything of this
    // subtree is drawn.
    if (mManager != nullptr && mManager->mLowestOverlayPriority < mDrawPriority)
        mManager->DrawDeferredOverlays(mDrawPriority);
    FlagScope scope(flags, mFlagChange);
    const std::int32_t word = flags.InForce();
    if (mClipEnabled && (word & WIDGETFLAG_CLIP_TO_BOUNDS)) g->ClipRect(0, 0, mWidth, mHeight);
    // A leaf draws straight into g; with children, Draw is bracketed by SaveState and RestoreState
    // so what it changes does not reach the children's copies.
    if (mChildren.empty()) {
        if (word & WIDGETFLAG_DRAW) Draw(g);
        return;
    }
    if (word & WIDGETFLAG_DRAW) {
        g->SaveState();
        Draw(g);
        g->RestoreState();
    }
    for (Widget* child : mChildren) {
        if (!child->mVisible) continue;
        if (child == BaseModalWidget()) flags.pastBaseModal = true;
        // Each visible child draws into its own copy of g moved to the child's origin, so it works
        // in its own coordinates under the clip inherited from here; its dirty flag is cleared
        // only after drawing, and hidden children keep theirs.
        Graphics copy(*g);
        copy.Translate(child->mX, child->mY);
        child->DrawTree(flags, &copy);
        child->mDirty = false;
    }
}

void WidgetContainer::OnSystemColorsChangedTree() {
    OnSystemColorsChanged();
    for (Widget* child : mChildren) child->OnSystemColorsChangedTree();
}

void WidgetContainer::OnSystemColorsChanged() {}

Widget* WidgetContainer::FindWidgetAt(int x, int y, std::int32_t flags, bool* found, int* localX, int* localY) {
    // x and y are in this container's coordinates. Children are tried from the back of the list,
    // topmost first, and a child's subtree before the child itself; once the walk passes the base
    // modal widget, the children beneath it also have mBelowModalChange applied to their word.
    flags = mFlagChange.Apply(flags);
    bool belowModal = false;
    Widget* baseModal = BaseModalWidget();
    for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it) {
        Widget* w = *it;
        std::int32_t word = w->mFlagChange.Apply(flags);
        if (belowModal && mManager != nullptr) word = mManager->mBelowModalChange.Apply(word);
        if ((word & WIDGETFLAG_ACCEPT_MOUSE) && w->mVisible) {
            Widget* inner = w->FindWidgetAt(x - w->mX, y - w->mY, word, found, localX, localY);
            if (inner != nullptr) {
                *found = true;
                return inner;
            }
            // The press area is the inner rect, shrunk by the insets, and IsHitAt may still reject
            // the point; localX and localY, when given, receive the point in the returned widget's
            // coordinates.
            if (w->mHitTestable && w->GetInnerRect().Contains(x, y)) {
                *found = true;
                if (w->IsHitAt(x - w->mX, y - w->mY)) {
                    if (localX != nullptr) *localX = x - w->mX;
                    if (localY != nullptr) *localY = y - w->mY;
                    return w;
                }
            }
        }
        if (w == baseModal) belowModal = true;
    }
    *found = false;
    // found is false whenever null is returned.
    return nullptr;
}

}  // namespace Kavo

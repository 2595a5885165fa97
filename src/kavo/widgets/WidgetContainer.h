#pragma once
// The tree node of the widget toolkit. Every widget is a container, and so is
// the root, the widget manager. Children are kept back to front by z-order;
// the container finds the topmost widget under a point, marks widgets dirty
// and runs the update, fractional update and draw passes down the tree.
#include <cstdint>
#include <list>

#include "kavo/graphics/Point.h"
#include "kavo/graphics/Rect.h"

namespace Kavo {

class Graphics;

class Widget;
class WidgetManager;

// Bits of the flag word carried down each pass.
enum WidgetFlag : std::int32_t {
    WIDGETFLAG_UPDATE = 1,
    WIDGETFLAG_DIRTY_EACH_UPDATE = 2,
    WIDGETFLAG_DRAW = 4,
    WIDGETFLAG_CLIP_TO_BOUNDS = 8,
    WIDGETFLAG_ACCEPT_MOUSE = 16,
    WIDGETFLAG_ACCEPT_FOCUS = 32,
};

constexpr std::int32_t kDefaultWidgetFlags = 61;

struct WidgetFlagChange {
    std::int32_t add = 0;
    std::int32_t remove = 0;

    constexpr WidgetFlagChange() = default;
    constexpr WidgetFlagChange(std::int32_t a, std::int32_t r) : add(a), remove(r) {}
    constexpr std::int32_t Apply(std::int32_t flags) const { return (flags | add) & ~remove; }
};

struct WidgetFlagSet {
    std::int32_t aboveFlags = kDefaultWidgetFlags;
    std::int32_t belowFlags = kDefaultWidgetFlags;
    bool pastBaseModal = true;

    std::int32_t InForce() const { return pastBaseModal ? aboveFlags : belowFlags; }
};

class WidgetContainer {
public:
    using ChildList = std::list<Widget*>;

    ChildList mChildren;  // back to front; not owned
    WidgetManager* mManager = nullptr;
    WidgetContainer* mParent = nullptr;
    bool mUpdateCursorMoved = false;
    ChildList::iterator mUpdateCursor;
    std::uint32_t mLastUpdateStamp = 0;
    std::int32_t mUpdateCount = 0;
    bool mDirty = false;
    int mX = 0;
    int mY = 0;
    int mWidth = 0;
    int mHeight = 0;
    bool mTranslucent = false;
    bool mClipEnabled = true;
    WidgetFlagChange mFlagChange;
    int mDrawPriority = 0;
    int mZOrder = 0;

    WidgetContainer();
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;
    // Children are not deleted; they are left without a parent.
    virtual ~WidgetContainer();

    virtual Rect GetRect();
    virtual bool Intersects(WidgetContainer* other);
    virtual void AttachChild(Widget* w);
    virtual void DetachChild(Widget* w);
    virtual bool HasChild(Widget* w);
    virtual void DropWidgetReferences(Widget* w);
    virtual void DetachAllChildren(bool deleteChildren, bool recursive);
    virtual void SetFocus(Widget* w);
    virtual bool IsDrawnBefore(Widget* a, Widget* b);
    virtual void InvalidateTree();
    virtual void RaiseToTop(Widget* w);
    virtual void LowerToBottom(Widget* w);
    virtual void PlaceBelow(Widget* w, Widget* relative);
    virtual void PlaceAbove(Widget* w, Widget* relative);
    virtual Point GetAbsolutePosition();
    virtual void InvalidateChild(Widget* child);
    virtual void Invalidate();
    virtual void InvalidateChildFull(Widget* child);
    virtual void InvalidateFull();
    virtual void OnAttachedToManager(WidgetManager* m);
    virtual void OnDetachedFromManager(WidgetManager* m);
    virtual void Update();
    virtual void UpdateChildren(WidgetFlagSet& flags);
    virtual void UpdateFraction(float fraction);
    virtual void UpdateChildrenFraction(WidgetFlagSet& flags, float fraction);
    virtual void Draw(Graphics* g);
    virtual void DrawTree(WidgetFlagSet& flags, Graphics* g);
    virtual void OnSystemColorsChangedTree();
    virtual void OnSystemColorsChanged();

    void InsertByZOrder(ChildList::iterator start, Widget* w);
    Widget* FindWidgetAt(int x, int y, std::int32_t flags, bool* found, int* localX, int* localY);

protected:
    ChildList::iterator Find(Widget* w);
    // Takes w out of the list, moving a running update pass on past it.
    void Unlink(ChildList::iterator it);
    enum class Placement { Top, Bottom, Below, Above };
    void Reorder(Widget* w, Placement placement, Widget* relative);
    bool DrawnBeforeWalk(Widget* a, Widget* b, bool* decided);
    Widget* BaseModalWidget() const;
};

}  // namespace Kavo

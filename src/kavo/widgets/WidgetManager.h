#pragma once
// The root of the widget tree and the single entry of all widget input: it
// keeps the widget under the pointer, the pressed widget and the focused
// widget, a stack of base-modal levels, one popup, and paints the dirty
// top-level widgets onto the screen image each frame.
#include <cstdint>
#include <functional>
#include <vector>

#include "kavo/widgets/Widget.h"

namespace Kavo {

class Image;
class KavoAppBase;

struct BaseModalLevel {
    Widget* widget = nullptr;
    Widget* previousBaseModal = nullptr;
    Widget* previousFocus = nullptr;
    WidgetFlagChange previousBelowChange;
};

struct DeferredOverlay {
    Widget* widget = nullptr;
    int priority = 0;
};

class WidgetManager : public WidgetContainer {
public:
    static constexpr int kNoOverlay = 2147483647;

    Widget* mCtrlTabWidget = nullptr;
    Graphics* mCurrentGraphics = nullptr;
    KavoAppBase* mApp;
    Image* mScreenImage = nullptr;  // not owned
    Widget* mPopupWidget = nullptr;
    std::vector<DeferredOverlay> mDeferredOverlays;
    int mLowestOverlayPriority = kNoOverlay;
    bool mAppHasFocus = true;
    Widget* mFocusWidget = nullptr;
    Widget* mDownWidget = nullptr;
    Widget* mOverWidget = nullptr;
    Widget* mBaseModalWidget = nullptr;
    WidgetFlagChange mLostFocusChange;
    WidgetFlagChange mBelowModalChange;
    WidgetFlagChange mDefaultBelowModalChange{0, WIDGETFLAG_ACCEPT_MOUSE | WIDGETFLAG_ACCEPT_FOCUS};
    std::vector<BaseModalLevel> mBaseModalStack;  // newest last
    Rect mMouseDestRect;
    Rect mMouseSourceRect;
    bool mMouseInWindow = false;
    int mLastMouseX = 0;
    int mLastMouseY = 0;
    std::uint32_t mDownButtons = 0;
    std::uint32_t mHeldButtons = 0;
    bool mKeyDown[255] = {};
    std::int32_t mDefaultFlags = kDefaultWidgetFlags;
    Widget* mReleasing = nullptr;  // the widget SendButtonUps is calling; null once it left

    // Called with the cursor kind a widget asks for (0 arrow, 1 hand); the
    // application connects it to its cursor.
    std::function<void(int)> onCursorKind;
    int mRequestedCursorKind = 0;

    explicit WidgetManager(KavoAppBase* app);
    // Forgets the top-level widgets without detaching or deleting them.
    ~WidgetManager() override;

    void DropWidgetReferences(Widget* w) override;
    void SetFocus(Widget* w) override;

    // --- application core ---
    void SetDisplayMapping(const Rect& dest, const Rect& source);
    void MapMouseToLogical(int& x, int& y) const;
    bool DispatchMouseDown(int x, int y, int code);
    bool DispatchMouseUp(int x, int y, int code);
    bool DispatchMouseMove(int x, int y);
    bool DispatchMouseDrag(int x, int y);
    bool DispatchMouseExit(int x, int y);
    void DispatchMouseWheel(int delta);
    bool DispatchKeyChar(std::uint16_t ch);
    bool DispatchKeyDown(int key);
    bool DispatchKeyUp(int key);
    void AppGotFocus();
    void AppLostFocus();
    void CancelMouseDown();
    void PushBaseModal(Widget* w);
    void PopBaseModal(Widget* w);
    bool UpdateTree();
    bool UpdateTreeFraction(float fraction);
    bool PaintDirtyWidgets();

    // --- widgets, shell and game ---
    std::int32_t GetEffectiveFlags() const;
    void GetFlagSet(WidgetFlagSet& out) const;
    Widget* FindWidgetAtAny(int x, int y, int* localX, int* localY);
    Widget* WidgetAtPoint(int x, int y, int* localX, int* localY);
    bool IsLeftButtonHeld() const { return (mHeldButtons & 1u) != 0; }
    void SetBaseModal(Widget* w, const WidgetFlagChange& change);
    void PushBaseModalWithFlags(Widget* w, const WidgetFlagChange& change);
    void OpenPopupWidget(Widget* w);
    void ClosePopupWidget();
    void DrawWidgetsInto(Graphics* g);
    void TrackMousePosition(int x, int y);
    void RefreshMouseOver();
    void EnterWidget(Widget* w);
    void LeaveWidget(Widget* w);
    void SendButtonUps(Widget* w, std::uint32_t mask);
    void DrawDeferredOverlays(int limit);
    // Queues an overlay of the widget for the end of the paint.
    void QueueOverlay(Widget* w, int priority);
    void RequestCursorKind(int kind);

    // Button bit of a click code: 1 left, 2 right, 4 middle; 0 for other codes.
    static std::uint32_t ButtonBit(int code);

protected:
    virtual bool Is3DAccelerated();
};

}  // namespace Kavo

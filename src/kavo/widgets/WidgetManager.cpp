/*
 * Turns raw pointer, key and focus events into calls on the widgets of the tree, and paints the
 * tree each frame. Pointer events pass through TrackMousePosition, which hit-tests with the
 * effective flags and keeps mOverWidget. Presses keep mDownWidget and a mask of pressed bits in
 * mDownButtons until the last of those bits is released. DropWidgetReferences and SetBaseModal
 * clear hover, press and focus, sending leave, button-up and lost-focus calls as they do.
 * Base-modal levels are pushed together with the focus and below-flags to restore, and every pass
 * starts from the flag set built by GetFlagSet.
 */
#include "kavo/widgets/WidgetManager.h"

#include "kavo/app/KavoAppBase.h"
#include "kavo/graphics/DDImage.h"
#include "kavo/graphics/Graphics.h"
#include "kavo/graphics/ImageHost.h"

namespace Kavo {
namespace {

// Clears mManager on every descendant, depth first. The container passed in is not touched, so the
// destructor clears its own field afterwards.
void ForgetManager(WidgetContainer* c) {
    for (Widget* child : c->mChildren) {
        child->mManager = nullptr;
        ForgetManager(child);
    }
}

// The click code a release of one button bit is reported with.
int ReleaseCode(std::uint32_t bit) {
    // Maps a bit back to a code, so a widget pressed with code 2 is still released with code 1:
    // only the bit is kept between press and release.
    switch (bit) {
        case 1: return 1;
        case 2: return -1;
        default: return 3;
    }
}

}  // namespace

// mManager points at the manager itself, and SetFocus accepts only widgets whose mManager equals
// this.
WidgetManager::WidgetManager(KavoAppBase* app) : mApp(app) { mManager = this; }

WidgetManager::~WidgetManager() {
    // Widgets that outlive the manager must not reach back into it.
    ForgetManager(this);
    mManager = nullptr;
}

// E.g. a DispatchMouseDown with code 2 and a later DispatchMouseUp with code 1 set and clear the
// same bit 1. Unknown codes give 0, which leaves both button masks unchanged.
std::uint32_t WidgetManager::ButtonBit(int code) {
    switch (code) {
        case 1:
        case 2: return 1;
        case -1:
        case -2: return 2;
        case 3: return 4;
        default: return 0;
    }
}

bool WidgetManager::Is3DAccelerated() {
    // The owning application answers; a manager made without one asks the
    // application that serves the images.
    ImageHost* host = mApp != nullptr ? static_cast<ImageHost*>(mApp) : ImageHost::Current();
    return host != nullptr && host->Is3DAccelerated();
}

// The kind is stored even when no callback is connected, so it can still be read from
// mRequestedCursorKind.
void WidgetManager::RequestCursorKind(int kind) {
    mRequestedCursorKind = kind;
    if (onCursorKind) onCursorKind(kind);
}

// --- flags -------------------------------------------------------------------

std::int32_t WidgetManager::GetEffectiveFlags() const {
    // While the application lacks focus, hit tests use the default flags with mLostFocusChange
    // applied. E.g. default 61 with a change that removes 16 gives 45.
    return mAppHasFocus ? mDefaultFlags : mLostFocusChange.Apply(mDefaultFlags);
}

// pastBaseModal starts true only when there is no base-modal widget. Otherwise a pass starts with
// belowFlags and switches to aboveFlags when it reaches that widget. belowFlags are derived from
// aboveFlags, so a lost-focus change and a below-modal change can both apply.
void WidgetManager::GetFlagSet(WidgetFlagSet& out) const {
    out.pastBaseModal = mBaseModalWidget == nullptr;
    out.aboveFlags = GetEffectiveFlags();
    out.belowFlags = mBelowModalChange.Apply(out.aboveFlags);
}

Widget* WidgetManager::FindWidgetAtAny(int x, int y, int* localX, int* localY) {
    bool found = false;
    // FindWidgetAt needs somewhere to write found, but its value is not read here.
    return FindWidgetAt(x, y, GetEffectiveFlags(), &found, localX, localY);
}

Widget* WidgetManager::WidgetAtPoint(int x, int y, int* localX, int* localY) {
    Widget* w = FindWidgetAtAny(x, y, localX, localY);
    // A disabled widget hides the point entirely: null is returned, not the widget beneath it.
    return w != nullptr && w->mDisabled ? nullptr : w;
}

// --- mapping -----------------------------------------------------------------

void WidgetManager::SetDisplayMapping(const Rect& dest, const Rect& source) {
    mMouseDestRect = dest;
    mMouseSourceRect = source;
    // The size includes the destination offset on both sides. E.g. a dest at (10,20) sized 800x600
    // gives 820x640.
    mWidth = dest.width + 2 * dest.x;
    mHeight = dest.height + 2 * dest.y;
}

void WidgetManager::MapMouseToLogical(int& x, int& y) const {
    // An empty source has nothing to scale from: positions stay as they are.
    if (mMouseSourceRect.width == 0 || mMouseSourceRect.height == 0) return;
    // The products are formed in 64 bits before the division. E.g. source 0,0,400,300 and dest
    // 0,0,800,600 map (100,50) to (200,100).
    const std::int64_t mx =
        (std::int64_t{x} - mMouseSourceRect.x) * mMouseDestRect.width / mMouseSourceRect.width + mMouseDestRect.x;
    const std::int64_t my =
        (std::int64_t{y} - mMouseSourceRect.y) * mMouseDestRect.height / mMouseSourceRect.height + mMouseDestRect.y;
    x = static_cast<int>(mx);
    y = static_cast<int>(my);
}

// --- pointer state -------------------------------------------------------------

void WidgetManager::EnterWidget(Widget* w) {
    // mIsOver is set before OnMouseEnter runs, so the handler already sees the new state.
    w->mIsOver = true;
    w->OnMouseEnter();
    if (w->mWantsHandCursor) w->SetHandCursor(true);
}

void WidgetManager::LeaveWidget(Widget* w) {
    w->mIsOver = false;
    w->OnMouseLeave();
    if (w->mWantsHandCursor) w->SetHandCursor(false);
}

void WidgetManager::SendButtonUps(Widget* w, std::uint32_t mask) {
    // A release handler may take the widget out of the tree or delete it;
    // leaving the tree clears mReleasing, and the other releases are dropped.
    Widget* const outer = mReleasing;
    mReleasing = w;
    for (std::uint32_t bit : {1u, 2u, 4u}) {
        if ((mask & bit) == 0) continue;
        // This is checked before each bit. With mask 5, a left release that takes w out of the
        // tree stops the middle release.
        if (mReleasing != w) break;
        w->mIsDown = false;
        // The position is the last tracked mouse position minus w's own mX and mY. The code comes
        // from ReleaseCode, e.g. bit 2 gives -1.
        w->OnMouseUpCode(mLastMouseX - w->mX, mLastMouseY - w->mY, ReleaseCode(bit));
    }
    mReleasing = outer;
}

// Each role is nulled before its callback runs, so a handler that calls back into the manager
// finds w already gone from that role. The down buttons are copied and zeroed before SendButtonUps
// for the same reason.
void WidgetManager::DropWidgetReferences(Widget* w) {
    if (w == nullptr) return;
    if (w == mReleasing) mReleasing = nullptr;
    if (w == mOverWidget) {
        mOverWidget = nullptr;
        LeaveWidget(w);
    }
    if (w == mDownWidget) {
        mDownWidget = nullptr;
        const std::uint32_t buttons = mDownButtons;
        mDownButtons = 0;
        SendButtonUps(w, buttons);
    }
    if (w == mFocusWidget) {
        mFocusWidget = nullptr;
        w->OnLostFocus();
    }
    if (w == mBaseModalWidget) mBaseModalWidget = nullptr;
}

// Releases every pressed bit on the pressed widget, as if the buttons came up. mHeldButtons is
// kept, so IsLeftButtonHeld still follows the physical button.
void WidgetManager::CancelMouseDown() {
    if (mDownWidget == nullptr || mDownButtons == 0) return;
    Widget* w = mDownWidget;
    const std::uint32_t buttons = mDownButtons;
    mDownButtons = 0;
    mDownWidget = nullptr;
    SendButtonUps(w, buttons);
}

// Hovering the same widget again gives it OnMouseMove only when the position changed. A new widget
// is handled after the old one has left: it gets enter and then a move in local coordinates.
void WidgetManager::TrackMousePosition(int x, int y) {
    const bool moved = x != mLastMouseX || y != mLastMouseY;
    mLastMouseX = x;
    mLastMouseY = y;
    int lx = 0, ly = 0;
    Widget* w = WidgetAtPoint(x, y, &lx, &ly);
    if (w == mOverWidget) {
        if (w != nullptr && moved) w->OnMouseMove(lx, ly);
        return;
    }
    if (Widget* old = mOverWidget) {
        // mOverWidget is nulled first, so it is already null while the leave handler runs.
        mOverWidget = nullptr;
        LeaveWidget(old);
    }
    mOverWidget = w;
    if (w != nullptr) {
        EnterWidget(w);
        w->OnMouseMove(lx, ly);
    }
}

// While a widget is pressed, hover is only taken away, not moved to another widget. Otherwise the
// last position is tracked again, but only while the pointer is in the window.
void WidgetManager::RefreshMouseOver() {
    if (mDownWidget != nullptr) {
        if (mOverWidget != nullptr && WidgetAtPoint(mLastMouseX, mLastMouseY, nullptr, nullptr) != mDownWidget) {
            Widget* old = mOverWidget;
            mOverWidget = nullptr;
            LeaveWidget(old);
        }
        return;
    }
    if (mMouseInWindow) TrackMousePosition(mLastMouseX, mLastMouseY);
}

// --- mouse input ---------------------------------------------------------------

bool WidgetManager::DispatchMouseMove(int x, int y) {
    // With any button down, a move is handled as a drag, so the pressed widget keeps the pointer.
    if (mDownButtons != 0) return DispatchMouseDrag(x, y);
    mMouseInWindow = true;
    TrackMousePosition(x, y);
    return true;
}

// Drag coordinates are relative to the pressed widget's absolute position. Hover stays only on the
// pressed widget: any other hovered widget is left. After the drag, the pressed widget gains or
// loses hover depending on whether it is under the pointer.
bool WidgetManager::DispatchMouseDrag(int x, int y) {
    mMouseInWindow = true;
    mLastMouseX = x;
    mLastMouseY = y;
    if (mOverWidget != nullptr && mOverWidget != mDownWidget) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(old);
    }
    if (Widget* down = mDownWidget) {
        const Point abs = down->GetAbsolutePosition();
        down->OnMouseDrag(x - abs.x, y - abs.y);
        // The drag handler may have dropped the pressed widget; the hover update is then skipped.
        if (mDownWidget == down) {
            if (WidgetAtPoint(x, y, nullptr, nullptr) == down) {
                if (mOverWidget == nullptr) {
                    mOverWidget = down;
                    EnterWidget(down);
                }
            } else if (Widget* old = mOverWidget) {
                mOverWidget = nullptr;
                LeaveWidget(old);
            }
        }
    }
    return true;
}

bool WidgetManager::DispatchMouseDown(int x, int y, int code) {
    const std::uint32_t bit = ButtonBit(code);
    mHeldButtons |= bit;
    TrackMousePosition(x, y);
    // The popup is closed before the target is searched, so a press outside it reaches the widget
    // beneath it.
    if (mPopupWidget != nullptr && !mPopupWidget->Contains(x, y)) ClosePopupWidget();
    int lx = 0, ly = 0;
    Widget* target = WidgetAtPoint(x, y, &lx, &ly);
    // A second button pressed while another is held goes to the already pressed widget, e.g. a
    // right press during a left drag, with coordinates relative to that widget's absolute
    // position.
    if (mDownWidget != nullptr) {
        target = mDownWidget;
        const Point abs = target->GetAbsolutePosition();
        lx = x - abs.x;
        ly = y - abs.y;
    }
    // The bit is recorded even when the press lands on nothing, so later moves are still handled
    // as drags.
    mDownButtons |= bit;
    mDownWidget = target;
    if (target != nullptr) {
        if (target->AcceptsFocus()) SetFocus(target);
        // Giving focus may have taken the widget out of the tree.
        if (mDownWidget == target) {
            target->mIsDown = true;
            target->OnMouseDownCode(lx, ly, code);
        }
    }
    return true;
}

// The widget stays pressed until all its bits are released. E.g. left down, right down, left up
// keeps it pressed for the right button. A release with no matching press only clears the bit, and
// hover is recomputed at the end.
bool WidgetManager::DispatchMouseUp(int x, int y, int code) {
    const std::uint32_t bit = ButtonBit(code);
    mHeldButtons &= ~bit;
    if (mDownWidget != nullptr && (mDownButtons & bit) != 0) {
        Widget* w = mDownWidget;
        mDownButtons &= ~bit;
        if (mDownButtons == 0) mDownWidget = nullptr;
        w->mIsDown = false;
        w->OnMouseUpCode(x - w->mX, y - w->mY, code);
    } else {
        mDownButtons &= ~bit;
    }
    TrackMousePosition(x, y);
    return true;
}

bool WidgetManager::DispatchMouseExit(int, int) {
    mMouseInWindow = false;
    if (Widget* old = mOverWidget) {
        LeaveWidget(old);
        mOverWidget = nullptr;
    }
    return true;
}

// The wheel goes to the focused widget, not to the widget under the pointer.
void WidgetManager::DispatchMouseWheel(int delta) {
    if (mFocusWidget != nullptr) mFocusWidget->OnMouseWheel(delta);
}

// --- focus and keys --------------------------------------------------------------

void WidgetManager::SetFocus(Widget* w) {
    // The old focus is told first. A widget outside this manager's tree clears the focus instead
    // of taking it. OnGotFocus is held back until AppGotFocus while the application is unfocused.
    if (w == mFocusWidget) return;
    if (mFocusWidget != nullptr) mFocusWidget->OnLostFocus();
    if (w != nullptr && w->mManager == this) {
        mFocusWidget = w;
        if (mAppHasFocus) w->OnGotFocus();
    } else {
        mFocusWidget = nullptr;
    }
}

void WidgetManager::AppGotFocus() {
    if (mAppHasFocus) return;
    mAppHasFocus = true;
    if (mFocusWidget != nullptr) mFocusWidget->OnGotFocus();
}

void WidgetManager::AppLostFocus() {
    if (!mAppHasFocus) return;
    mHeldButtons = 0;
    // Key-up is sent for each key still marked down while mAppHasFocus is still true. The pressed
    // widget and mDownButtons are kept.
    for (int key = 0; key < 255; ++key)
        if (mKeyDown[key]) DispatchKeyUp(key);
    mAppHasFocus = false;
    if (mFocusWidget != nullptr) mFocusWidget->OnLostFocus();
}

bool WidgetManager::DispatchKeyDown(int key) {
    // Keys outside 0..254 still reach the focused widget but are not recorded.
    if (key >= 0 && key < 255) mKeyDown[key] = true;
    if (mFocusWidget != nullptr) mFocusWidget->OnKeyDown(key);
    return true;
}

bool WidgetManager::DispatchKeyUp(int key) {
    if (key >= 0 && key < 255) mKeyDown[key] = false;
    // Releasing key 9 while key 17 is held is swallowed. This pairs with DispatchKeyChar, which
    // sends char 9 to mCtrlTabWidget in that case.
    if (key == 9 && mKeyDown[17]) return true;
    if (mFocusWidget != nullptr) mFocusWidget->OnKeyUp(key);
    return true;
}

bool WidgetManager::DispatchKeyChar(std::uint16_t ch) {
    if (ch == 9 && mKeyDown[17]) {
        if (mCtrlTabWidget != nullptr) mCtrlTabWidget->OnKeyChar(9);
        return true;
    }
    if (mFocusWidget != nullptr) mFocusWidget->OnKeyChar(ch);
    return true;
}

// --- base-modal levels -------------------------------------------------------------

void WidgetManager::SetBaseModal(Widget* w, const WidgetFlagChange& change) {
    // Alongside the flags, hover, press and focus are taken from any widget drawn before w whose
    // mouse or focus acceptance the change removes. A press is released with all its bits, and no
    // new focus is chosen.
    mBaseModalWidget = w;
    mBelowModalChange = change;
    // With no base-modal widget every widget of the tree counts as below.
    auto below = [this, w](Widget* x) { return w == nullptr || IsDrawnBefore(x, w); };
    if (mOverWidget != nullptr && (change.remove & WIDGETFLAG_ACCEPT_MOUSE) && below(mOverWidget)) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(old);
    }
    if (mDownWidget != nullptr && (change.remove & WIDGETFLAG_ACCEPT_MOUSE) && below(mDownWidget)) {
        Widget* old = mDownWidget;
        mDownWidget = nullptr;
        const std::uint32_t buttons = mDownButtons;
        mDownButtons = 0;
        SendButtonUps(old, buttons);
    }
    if (mFocusWidget != nullptr && (change.remove & WIDGETFLAG_ACCEPT_FOCUS) && below(mFocusWidget)) {
        Widget* old = mFocusWidget;
        mFocusWidget = nullptr;
        old->OnLostFocus();
    }
}

void WidgetManager::PushBaseModalWithFlags(Widget* w, const WidgetFlagChange& change) {
    // The level keeps what a pop restores: the previous base-modal widget, focus and below-change.
    mBaseModalStack.push_back(BaseModalLevel{w, mBaseModalWidget, mFocusWidget, mBelowModalChange});
    SetBaseModal(w, change);
}

void WidgetManager::PushBaseModal(Widget* w) { PushBaseModalWithFlags(w, mDefaultBelowModalChange); }

// Nothing happens unless w is the newest level. The loop keeps popping while the restored
// base-modal widget is null, and stops at a level that restores a real widget or at the last
// level. Focus comes back from the level only when nothing holds focus after the restore.
void WidgetManager::PopBaseModal(Widget* w) {
    if (mBaseModalStack.empty() || mBaseModalStack.back().widget != w) return;
    while (!mBaseModalStack.empty()) {
        const BaseModalLevel level = mBaseModalStack.back();
        const bool last = level.previousBaseModal != nullptr || mBaseModalStack.size() == 1;
        SetBaseModal(level.previousBaseModal, level.previousBelowChange);
        if (mFocusWidget == nullptr) {
            mFocusWidget = level.previousFocus;
            if (mFocusWidget != nullptr) mFocusWidget->OnGotFocus();
        }
        // Checked again, because handlers run by SetBaseModal or OnGotFocus may have changed the
        // stack.
        if (!mBaseModalStack.empty()) mBaseModalStack.pop_back();
        if (last) break;
    }
}

// --- popup -------------------------------------------------------------------------

void WidgetManager::OpenPopupWidget(Widget* w) {
    mPopupWidget = w;
    // The popup becomes a top-level child. DispatchMouseDown closes it when a press lands outside
    // it.
    AttachChild(w);
}

void WidgetManager::ClosePopupWidget() {
    Widget* popup = mPopupWidget;
    if (popup == nullptr) return;
    // Cleared before detaching, so a second close during the detach returns early.
    mPopupWidget = nullptr;
    DetachChild(popup);
}

// --- passes --------------------------------------------------------------------------

bool WidgetManager::UpdateTree() {
    WidgetFlagSet flags;
    GetFlagSet(flags);
    // The stamp is the pass counter after the increment. The pass returns whether the manager is
    // still dirty afterwards.
    ++mUpdateCount;
    mLastUpdateStamp = static_cast<std::uint32_t>(mUpdateCount);
    UpdateChildren(flags);
    return mDirty;
}

bool WidgetManager::UpdateTreeFraction(float fraction) {
    WidgetFlagSet flags;
    GetFlagSet(flags);
    UpdateChildrenFraction(flags, fraction);
    return mDirty;
}

// Counts the dirty top-level widgets first, and skips the drawing loop when there are none, but
// still clears the last frame's overlay queue. Each drawn widget gets its own graphics, translated
// by the negated destination offset and its position, with stretch modes set by acceleration, and
// is marked clean afterwards. Invisible dirty widgets stay dirty.
bool WidgetManager::PaintDirtyWidgets() {
    WidgetFlagSet flags;
    GetFlagSet(flags);
    int dirtyCount = 0;
    for (Widget* w : mChildren)
        if (w->mDirty) ++dirtyCount;
    mDeferredOverlays.clear();
    mLowestOverlayPriority = kNoOverlay;
    // Without a screen image nothing is drawn and the dirty flags stay set.
    if (mScreenImage == nullptr) return false;

    Graphics g(mScreenImage);
    mCurrentGraphics = &g;
    DDImage* surfaceImage = dynamic_cast<DDImage*>(mScreenImage);
    // One lock for the whole paint instead of one per drawing call.
    const bool locked = surfaceImage != nullptr && surfaceImage->AcquireSurfaceBits();
    bool drew = false;
    if (dirtyCount != 0) {
        Graphics translated(g);
        translated.Translate(-mMouseDestRect.x, -mMouseDestRect.y);
        const bool is3D = Is3DAccelerated();
        for (Widget* w : mChildren) {
            // Widgets before the base-modal widget draw with belowFlags, and from it on with
            // aboveFlags.
            if (w == mBaseModalWidget) flags.pastBaseModal = true;
            if (!w->mDirty || !w->mVisible) continue;
            Graphics copy(translated);
            copy.SetQuickStretch(!is3D);
            copy.SetBilinearTransforms(is3D);
            copy.Translate(w->mX, w->mY);
            w->DrawTree(flags, &copy);
            drew = true;
            w->mDirty = false;
        }
    }
    // kNoOverlay as the limit draws every queued overlay, including ones queued while drawing.
    DrawDeferredOverlays(kNoOverlay);
    if (locked) surfaceImage->ReleaseSurfaceBits();
    mCurrentGraphics = nullptr;
    return drew;
}

// Draws every visible top-level widget into the caller's graphics whether or not it is dirty, and
// leaves the dirty flags alone. No destination offset is applied, and overlays queued meanwhile
// are not drawn here.
void WidgetManager::DrawWidgetsInto(Graphics* g) {
    mCurrentGraphics = g;
    WidgetFlagSet flags;
    GetFlagSet(flags);
    for (Widget* w : mChildren) {
        if (w == mBaseModalWidget) flags.pastBaseModal = true;
        if (!w->mVisible) continue;
        Graphics copy(*g);
        copy.SetQuickStretch(true);
        copy.Translate(w->mX, w->mY);
        w->DrawTree(flags, &copy);
    }
    mCurrentGraphics = nullptr;
}

void WidgetManager::QueueOverlay(Widget* w, int priority) {
    if (w == nullptr) return;
    mDeferredOverlays.push_back(DeferredOverlay{w, priority});
    // The lowest queued priority tells DrawDeferredOverlays where to start.
    if (priority < mLowestOverlayPriority) mLowestOverlayPriority = priority;
}

// Each round draws the entries at the lowest priority and finds the next higher one in the same
// scan. Entries are nulled instead of erased. E.g. priorities 5, 2, 5 with limit 5: the round
// draws 2, finds 5, and returns with both 5s pending, since 5 is not below the limit.
void WidgetManager::DrawDeferredOverlays(int limit) {
    if (mCurrentGraphics == nullptr) return;
    for (;;) {
        int next = kNoOverlay;
        // Indexes, not iterators: an overlay may queue another while drawing.
        for (std::size_t i = 0; i < mDeferredOverlays.size(); ++i) {
            Widget* w = mDeferredOverlays[i].widget;
            const int priority = mDeferredOverlays[i].priority;
            if (w == nullptr) continue;
            if (priority == mLowestOverlayPriority) {
                Graphics copy(*mCurrentGraphics);
                copy.Translate(-mMouseDestRect.x, -mMouseDestRect.y);
                copy.Translate(w->mX, w->mY);
                const bool on3D = copy.GetDestImage() != nullptr && copy.GetDestImage()->IsDisplaySurface3D();
                copy.SetQuickStretch(!on3D);
                copy.SetBilinearTransforms(on3D);
                mDeferredOverlays[i].widget = nullptr;
                w->DrawOverlayLayer(&copy, priority);
            } else if (priority < next) {
                next = priority;
            }
        }
        mLowestOverlayPriority = next;
        if (next == kNoOverlay) {
            mDeferredOverlays.clear();
            return;
        }
        if (next >= limit) return;
    }
}

}  // namespace Kavo

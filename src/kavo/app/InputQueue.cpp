// The window procedure of both window classes and the dispatch of queued input.
#include "kavo/app/InputQueue.h"

#include <cctype>
#include <cstdio>

#include "kavo/graphics/DDInterface.h"
#include "kavo/widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/DebugOutput.h"
#include "platform/Messages.h"
#include "platform/SystemInfo.h"
#include "platform/VirtualKeys.h"
#include "platform/Window.h"

namespace Kavo {

using namespace platform;

// Input and window-state messages are queued for the main loop. The mouse range runs from
// WM_MOUSEMOVE through WM_MBUTTONUP.
bool IsQueuedMessageKind(std::uint32_t message) {
  switch (message) {
    case WM_MOVE:
    case WM_SIZE:
    case WM_CLOSE:
    case WM_SYSCOLORCHANGE:
    case WM_ACTIVATEAPP:
    case WM_DISPLAYCHANGE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_TIMER:
    case WM_MOUSEWHEEL:
      return true;
    default:
      return message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP;
  }
}

// Nothing is queued after a close. Back-to-back timers collapse into one, and only one colour or
// display change may be pending: for a queue of [KEYDOWN, SYSCOLORCHANGE], an arriving
// DISPLAYCHANGE is dropped.
bool ShouldQueueMessage(const std::deque<QueuedMessage>& queue, std::uint32_t message) {
  if (queue.empty()) return true;
  const std::uint32_t last = queue.back().message;
  if (last == WM_CLOSE) return false;
  if (message == WM_TIMER && last == WM_TIMER) return false;
  if (message == WM_SYSCOLORCHANGE || message == WM_DISPLAYCHANGE) {
    for (const QueuedMessage& m : queue)
      if (m.message == WM_SYSCOLORCHANGE || m.message == WM_DISPLAYCHANGE) return false;
  }
  return true;
}

LResult KavoWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
  // Until the application is stored in the window's user data, messages get default handling.
  auto* app = reinterpret_cast<KavoAppBase*>(GetWindowUserData(window));
  if (app == nullptr) return DefWindowProc(window, message, wParam, lParam);
  return app->HandleWindowMessage(window, message, wParam, lParam);
}

bool KavoAppBase::IsSwallowedSysChar(std::uint32_t ch) {
  // Return (13) and "r" or "R" as Alt characters are answered with 0 and get no default
  // processing. tolower is applied only below 256.
  return ch == 13 || (ch < 256 && std::tolower(static_cast<int>(ch)) == 'r');
}

std::intptr_t KavoAppBase::HandleWindowMessage(WindowHandle window, std::uint32_t message,
                                               std::uintptr_t wParam, std::intptr_t lParam) {
  auto defaultProcessing = [&]() -> LResult {
    // The registered notify message on the main window raises the application window instead of
    // reaching the default procedure.
    if (notifyMessage != 0 && message == notifyMessage && window == mainWindow) {
      RaiseAppWindow(wParam, lParam);
      return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
  };

  switch (message) {
    case WM_DESTROY: {
      char text[64];
      // The handle is masked to 31 bits, so %d prints it as a non-negative number.
      std::snprintf(text, sizeof text, "DESTROYED HWND: %d\r\n",
                    static_cast<int>(reinterpret_cast<std::uintptr_t>(window) & 0x7FFFFFFF));
      debug_output(text);
      return defaultProcessing();
    }
    case WM_ENABLE:
      windowDisabled = wParam == 0;
      return defaultProcessing();
    case WM_PAINT:
      if (initDone && !hidden) {
        PaintInfo info;
        BeginPaint(window, &info);
        // Only re-presents what is already drawn; BeginPaint and EndPaint validate the region.
        if (inMainLoop) Present(nullptr);
        EndPaint(window, &info);
        return 0;
      }
      return defaultProcessing();
    case WM_QUERYOPEN:
      if (!IsWindowEnabled()) return 0;
      return defaultProcessing();
    case WM_ERASEBKGND:
      // Returning 1 reports the background as erased, so the system does not clear it.
      return 1;
    case WM_ENDSESSION:
      Shutdown();
      return defaultProcessing();
    case WM_SETCURSOR:
      // Returning 1 keeps the system from setting its own cursor.
      if (!hidden) RefreshCursor();
      return 1;
    case WM_NCLBUTTONDOWN: {
      const LResult result = defaultProcessing();
      // ResetFrameTiming runs after default processing returns.
      ResetFrameTiming();  // a frame drag blocks; that time is not owed
      return result;
    }
    case WM_SYSCHAR:
      if (IsSwallowedSysChar(static_cast<std::uint32_t>(wParam))) return 0;
      return defaultProcessing();
    case WM_SYSCOMMAND: {
      // The low four bits of a system command are masked off before comparing. Monitor power-off
      // is blocked until loading is handled; the screen saver is blocked until then and always in
      // full screen.
      const std::uint32_t command = static_cast<std::uint32_t>(wParam) & 0xFFF0u;
      if (command == SC_MONITORPOWER && !loadingDoneHandled) return 0;
      if (command == SC_SCREENSAVE && (!loadingDoneHandled || !windowed)) return 0;
      return defaultProcessing();
    }
    default:
      break;
  }

  if (!IsQueuedMessageKind(message)) return defaultProcessing();

  // The active flag follows at receipt, even when the queue drops the message.
  if (message == WM_ACTIVATEAPP && window == mainWindow && !playingDemo) active = wParam != 0;
  if (inSystemPopup) return defaultProcessing();

  const bool keyDown = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  const bool keyUp = message == WM_KEYUP || message == WM_SYSKEYUP;
  // Ctrl and Alt are tracked at receipt, so KeyDownHook sees the current modifier state. A hook
  // returning true consumes the key: it is not queued.
  if (keyDown || keyUp) {
    if (wParam == VK_CONTROL) ctrlDown = keyDown;
    if (wParam == VK_MENU) altDown = keyDown;
  }
  if (keyDown && KeyDownHook(static_cast<int>(wParam), ctrlDown, altDown)) return 0;
  // Demo dispatch ignores input, so debug keys are handled at once.
  if (playingDemo && message == WM_KEYDOWN) HandleDebugKey(static_cast<int>(wParam));

  // A dropped message still gets the handling below.
  if (ShouldQueueMessage(messageQueue, message)) {
    QueuedMessage queued;
    queued.window = window;
    queued.message = message;
    queued.wParam = wParam;
    queued.lParam = lParam;
    messageQueue.push_back(queued);
  }

  if (message == WM_SIZE) {
    // sizeMinimized follows at once, while minimized changes only when the message is dispatched.
    sizeMinimized = wParam == SIZE_MINIMIZED;
    return defaultProcessing();
  }
  if (message == WM_SYSKEYDOWN) {
    // Other system key-downs get no default processing.
    if (wParam == VK_F4) return defaultProcessing();  // Alt+F4 reaches the system
    return 0;
  }
  if (message == WM_CLOSE) {
    OnCloseRequested();
    // Returning 0 keeps the default procedure from destroying the window.
    return 0;  // the window goes when the queued close is dispatched
  }
  return defaultProcessing();
}

// After a screen-mode change, no key stays marked as held down.
void KavoAppBase::ClearKeyStates() {
  if (widgetManager)
    for (bool& down : widgetManager->mKeyDown) down = false;
  ctrlDown = false;
  altDown = false;
}

void KavoAppBase::UpdateFocusState() {
  // Acts only when focus (active and not minimized) changes. Losing focus mutes, notifies,
  // releases capture and cancels a held mouse button.
  const bool focus = active && !minimized;
  if (focus == hasFocus) return;
  hasFocus = focus;
  if (focus) {
    Unmute(true);
    if (widgetManager) widgetManager->AppGotFocus();
    OnGotFocus();
  } else {
    Mute(true);
    if (widgetManager) widgetManager->AppLostFocus();
    OnLostFocus();
    ReleaseCapture();
    if (widgetManager) widgetManager->CancelMouseDown();
  }
}

// With onlyOne, as Step passes, one message is handled per call. Returns whether more remain. In
// demos no input is dispatched, but a close still shuts down.
bool KavoAppBase::DispatchQueuedMessages(bool onlyOne) {
  while (!messageQueue.empty()) {
    // A copy is taken before popping, because handlers may queue further messages.
    const QueuedMessage msg = messageQueue.front();
    messageQueue.pop_front();

    if (!playingDemo) {
      switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
          lastInputTime = lastTimerTick;
          const int key = static_cast<int>(msg.wParam);
          // Alt+Enter toggles the screen mode unless a mode is forced; the break keeps the key
          // from the widgets.
          if (msg.message == WM_SYSKEYDOWN && key == static_cast<int>(VK_RETURN) && !forcedFullScreen &&
              !forcedWindowed) {
            ChangeScreenMode(!windowed);
            ClearKeyStates();
            break;
          }
          // Ctrl+Shift+D toggles the debug keys.
          if (key == 'D' && widgetManager && widgetManager->mKeyDown[VK_CONTROL] &&
              widgetManager->mKeyDown[VK_SHIFT]) {
            PlaySoundFile("c:\\windows\\media\\Windows XP Menu Command.wav");
            debugKeysEnabled = !debugKeysEnabled;
          }
          // With debug keys on, HandleDebugKey gets the key first, and widgets see it only when it
          // was not consumed. The D of Ctrl+Shift+D goes this way too.
          if (!(debugKeysEnabled && HandleDebugKey(key)) && widgetManager) widgetManager->DispatchKeyDown(key);
          break;
        }
        case WM_KEYUP:
        case WM_SYSKEYUP:
          lastInputTime = lastTimerTick;
          if (widgetManager) widgetManager->DispatchKeyUp(static_cast<int>(msg.wParam));
          break;
        case WM_CHAR:
          lastInputTime = lastTimerTick;
          if (widgetManager) widgetManager->DispatchKeyChar(static_cast<std::uint16_t>(msg.wParam));
          break;
        case WM_MOVE:
          if (msg.window == mainWindow && windowed && mainWindow) {
            WindowPlacement placement;
            if (GetWindowPlacement(mainWindow, &placement) &&
                (placement.showCmd == SW_SHOWNORMAL || placement.showCmd == SW_SHOW)) {
              preferredX = placement.normalPosition.left;
              preferredY = placement.normalPosition.top;
            }
          }
          break;
        case WM_SIZE: {
          const bool nowMinimized = msg.wParam == SIZE_MINIMIZED;
          if (msg.window == mainWindow && !shutdownDone) {
            if (nowMinimized != minimized) {
              minimized = nowMinimized;
              // Sound follows the minimized state. On restore the whole tree is invalidated so
              // everything is repainted.
              if (!minimized) {
                Unmute(true);
                if (widgetManager) widgetManager->InvalidateTree();
              } else {
                Mute(true);
              }
            }
            UpdateFocusState();
          }
          // A maximize calls ChangeScreenMode(false), the value Alt+Enter passes while windowed.
          if (msg.wParam == SIZE_MAXIMIZED) ChangeScreenMode(false);
          break;
        }
        case WM_SYSCOLORCHANGE:
        case WM_DISPLAYCHANGE:
          if (widgetManager) {
            widgetManager->OnSystemColorsChangedTree();
            widgetManager->InvalidateTree();
          }
          break;
        case WM_ACTIVATEAPP:
          if (msg.window == mainWindow && !hidden && !shutdownDone) {
            UpdateFocusState();
            if (active && !windowed && widgetManager) widgetManager->InvalidateTree();
            if (urlPending && !active) urlPending = false;  // the browser took the focus
          }
          break;
        case WM_TIMER:
          if (!hidden && inMainLoop) {
            const std::uint32_t now = GetTickCount();
            // A gap of more than 500 ms between timer ticks records timerResumeTick. lastTimerTick
            // is also the time stamp used for input.
            if (now - lastTimerTick > 500) timerResumeTick = now;
            lastTimerTick = now;
            if (mainWindow && widgetManager) {
              platform::Point origin{0, 0};
              ClientToScreen(mainWindow, &origin);
              platform::Point cursor;
              bool inside = false;
              if (GetCursorPos(&cursor)) {
                // The client area is the display's size (wider than the logical
                // screen when the picture is fitted to another aspect).
                const int areaWidth = display ? display->mDisplayWidth : width;
                const int areaHeight = display ? display->mDisplayHeight : height;
                // Inside means the main window is topmost under the cursor and the cursor lies
                // within the display-sized client area.
                inside = WindowFromPoint(cursor) == mainWindow && cursor.x >= origin.x &&
                         cursor.y >= origin.y && cursor.x < origin.x + areaWidth &&
                         cursor.y < origin.y + areaHeight;
              }
              if (inside != mouseInWindow) {
                // Only leaving is handled here, with an exit sent in logical coordinates; entering
                // is noticed by dispatchMouse.
                if (!inside) {
                  int x = cursor.x - origin.x, y = cursor.y - origin.y;
                  widgetManager->MapMouseToLogical(x, y);
                  widgetManager->DispatchMouseExit(x, y);
                }
                mouseInWindow = inside;
                RefreshCursor();
              }
            }
          }
          break;
        case WM_MOUSEWHEEL:
          if (widgetManager)
            widgetManager->DispatchMouseWheel(static_cast<signed char>(GET_WHEEL_DELTA_WPARAM(msg.wParam) / 120));
          break;
        default:
          if (msg.message >= WM_MOUSEMOVE && msg.message <= WM_MBUTTONUP && !hidden && widgetManager)
            dispatchMouse(msg);
          break;
      }
    }

    // A close from either window marks the close as the user's and shuts down, in demos too.
    if (msg.message == WM_CLOSE && (msg.window == mainWindow || msg.window == invisibleWindow)) {
      closedByUser = true;
      Shutdown();
    }
    if (onlyOne) break;
  }
  return !messageQueue.empty();
}

void KavoAppBase::dispatchMouse(const QueuedMessage& msg) {
  // Coordinates are read signed, so positions left of or above the window while captured stay
  // negative.
  int x = GET_X_LPARAM(msg.lParam);
  int y = GET_Y_LPARAM(msg.lParam);
  widgetManager->MapMouseToLogical(x, y);
  lastInputTime = lastTimerTick;
  widgetManager->DispatchMouseMove(x, y);
  if (!mouseInWindow) {
    mouseInWindow = true;
    RefreshCursor();
  }
  // Capture is released only when no other button stays held.
  auto release = [&](int button) {
    // Bits 1, 2 and 4 stand for left, right and middle. On a left release with the right button
    // held, 3 & ~1 = 2, so capture is kept.
    if ((widgetManager->mHeldButtons & ~button) == 0) ReleaseCapture();
  };
  switch (msg.message) {
    case WM_LBUTTONDOWN:
      SetCapture(msg.window);
      // Widgets get 1 for left, 2 for a left double click, -1 and -2 for right, and 3 for middle.
      widgetManager->DispatchMouseDown(x, y, 1);
      break;
    case WM_LBUTTONDBLCLK:
      SetCapture(msg.window);
      widgetManager->DispatchMouseDown(x, y, 2);
      break;
    case WM_RBUTTONDOWN:
      SetCapture(msg.window);
      widgetManager->DispatchMouseDown(x, y, -1);
      break;
    case WM_RBUTTONDBLCLK:
      SetCapture(msg.window);
      widgetManager->DispatchMouseDown(x, y, -2);
      break;
    case WM_MBUTTONDOWN:
      SetCapture(msg.window);
      widgetManager->DispatchMouseDown(x, y, 3);
      break;
    case WM_LBUTTONUP:
      release(1);
      widgetManager->DispatchMouseUp(x, y, 1);
      break;
    case WM_RBUTTONUP:
      release(2);
      widgetManager->DispatchMouseUp(x, y, -1);
      break;
    case WM_MBUTTONUP:
      release(4);
      widgetManager->DispatchMouseUp(x, y, 3);
      break;
    default:
      break;
  }
}

}  // namespace Kavo

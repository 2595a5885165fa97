#pragma once
// Windows: classes, creation, placement, visibility, user data and the chain of
// window procedures.
//
// A window whose style holds WS_POPUP is shown on screen (an SDL window in the
// program); any other window (the application's invisible helper window) is a
// message-only window that exists for its procedure and its timers.
//
// Coordinates: the client area is what the program draws; its size is the
// size the program asked for (the logical screen) and stays so when the user
// scales the window on screen, the picture being scaled to fit. Window
// frames are the desktop's business, so the outer rectangle equals the client
// rectangle (AdjustWindowRectEx changes nothing) and a window's position is its
// client origin in screen coordinates.
//
// Full screen is desktop full screen: a popup window without WS_CAPTION
// covering the screen, or any window after the display's exclusive cooperative
// level (DirectDraw.h).
//
// Main thread only, except IsWindow.
#include <cstdint>
#include <string>

#include "platform/Messages.h"
#include "platform/Types.h"

namespace platform {

using WindowProc = LResult (*)(Window* window, std::uint32_t message, WParam wParam, LParam lParam);

// Window styles.
constexpr std::uint32_t WS_OVERLAPPED = 0x00000000;
constexpr std::uint32_t WS_POPUP = 0x80000000;
constexpr std::uint32_t WS_CHILD = 0x40000000;
constexpr std::uint32_t WS_MINIMIZE = 0x20000000;
constexpr std::uint32_t WS_VISIBLE = 0x10000000;
constexpr std::uint32_t WS_DISABLED = 0x08000000;
constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000;
constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr std::uint32_t WS_MAXIMIZE = 0x01000000;
constexpr std::uint32_t WS_CAPTION = 0x00C00000;
constexpr std::uint32_t WS_BORDER = 0x00800000;
constexpr std::uint32_t WS_DLGFRAME = 0x00400000;
constexpr std::uint32_t WS_SYSMENU = 0x00080000;
constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000;
constexpr std::uint32_t WS_EX_TOPMOST = 0x00000008;
constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x00000080;
constexpr std::uint32_t WS_EX_APPWINDOW = 0x00040000;

// Class styles.
constexpr std::uint32_t CS_VREDRAW = 0x0001;
constexpr std::uint32_t CS_HREDRAW = 0x0002;
constexpr std::uint32_t CS_DBLCLKS = 0x0008;

// ShowWindow commands (also WindowPlacement::showCmd).
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// SetWindowPos flags.
constexpr std::uint32_t SWP_NOSIZE = 0x0001;
constexpr std::uint32_t SWP_NOMOVE = 0x0002;
constexpr std::uint32_t SWP_NOZORDER = 0x0004;
constexpr std::uint32_t SWP_NOREDRAW = 0x0008;
constexpr std::uint32_t SWP_NOACTIVATE = 0x0010;

// Default position for CreateWindowEx.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

struct WindowClass {
  std::string name;
  std::uint32_t style = 0;  // CS_DBLCLKS enables double-click messages
  WindowProc proc = nullptr;
  // 32 x 32 ARGB icon (0xAARRGGBB, rows top-down); empty for none.
  const std::uint32_t* icon_argb = nullptr;
};

struct WindowPlacement {
  int showCmd = SW_HIDE;  // SW_SHOWNORMAL, SW_SHOWMINIMIZED or SW_SHOWMAXIMIZED
  Rect normalPosition;    // client rectangle in screen coordinates when restored
};

// Registering a class twice keeps the first registration and returns false.
bool RegisterClass(const WindowClass& window_class);
bool UnregisterClass(const std::string& name);

// Creates a window of a registered class. The procedure gets WM_CREATE before
// this returns. Null when the class is unknown or the system refuses.
Window* CreateWindowEx(std::uint32_t ex_style, const std::string& class_name,
                       const std::wstring& title, std::uint32_t style, int x, int y, int width,
                       int height, Window* parent);
// Sends WM_DESTROY, kills the window's timers, forgets queued messages for it.
bool DestroyWindow(Window* window);
bool IsWindow(Window* window);

// Returns whether the window was visible before.
bool ShowWindow(Window* window, int command);
bool IsWindowVisible(Window* window);
bool IsIconic(Window* window);  // minimised
bool UpdateWindow(Window* window);
bool InvalidateRect(Window* window, const Rect* rect, bool erase);

bool SetWindowText(Window* window, const std::wstring& title);
std::wstring GetWindowText(Window* window);
// 32 x 32 ARGB pixels (0xAARRGGBB).
bool SetWindowIcon(Window* window, const std::uint32_t* argb, int width, int height);

bool MoveWindow(Window* window, int x, int y, int width, int height, bool repaint);
bool SetWindowPos(Window* window, int x, int y, int width, int height, std::uint32_t flags);
bool GetClientRect(Window* window, Rect* out);  // {0, 0, width, height}
bool GetWindowRect(Window* window, Rect* out);  // screen coordinates
bool ClientToScreen(Window* window, Point* point);
bool ScreenToClient(Window* window, Point* point);
bool GetWindowPlacement(Window* window, WindowPlacement* out);
std::uint32_t GetWindowStyle(Window* window);
std::uint32_t GetWindowExStyle(Window* window);
// The outer rectangle for a client rectangle; frames belong to the desktop, so
// the rectangle is returned unchanged.
bool AdjustWindowRectEx(Rect* rect, std::uint32_t style, bool menu, std::uint32_t ex_style);
// The window under a screen point, null when none of ours.
Window* WindowFromPoint(Point screen_point);

// Focus and activation. The active window is the one with keyboard focus.
Window* GetActiveWindow();
Window* GetForegroundWindow();
bool SetForegroundWindow(Window* window);
Window* SetFocus(Window* window);
Window* GetFocus();
bool EnableWindow(Window* window, bool enable);  // sends WM_ENABLE on a change

// Per-window user data (one pointer-sized value, 0 when unset).
std::intptr_t SetWindowUserData(Window* window, std::intptr_t value);  // returns the old value
std::intptr_t GetWindowUserData(Window* window);

// The procedure chain: SetWindowProc installs a procedure in front of the
// current one and returns the one it replaced; the new procedure passes
// messages on with CallWindowProc(previous, ...). Procedures are plain
// functions; they find their objects through the user data.
WindowProc SetWindowProc(Window* window, WindowProc proc);
WindowProc GetWindowProc(Window* window);
LResult CallWindowProc(WindowProc proc, Window* window, std::uint32_t message, WParam wParam,
                       LParam lParam);

// Painting: WM_PAINT comes when a shown window needs its picture again
// (exposed, restored). Begin/EndPaint only validate the window here.
struct PaintInfo {
  Rect paint;
};
bool BeginPaint(Window* window, PaintInfo* info);
bool EndPaint(Window* window, const PaintInfo* info);

}  // namespace platform

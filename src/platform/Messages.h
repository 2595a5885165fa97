#pragma once
// Window messages: the numbers, the parameter packing and the queue.
//
// Input arrives from the backend (SDL events, or the scripted event queue in
// tests) and is turned into messages {message, wParam, lParam} with the usual
// numbering and packing:
//  - mouse messages: lParam low word x, high word y (signed 16-bit, client
//    coordinates); wParam the MK_* flags of the held buttons and modifiers.
//  - WM_MOUSEWHEEL: wParam high word the signed delta (+120 per notch away
//    from the user), low word the MK_* flags; lParam the position.
//  - WM_KEYDOWN/WM_KEYUP/WM_SYSKEYDOWN/WM_SYSKEYUP: wParam the virtual key;
//    lParam repeat count 1 in bits 0-15, scan code in 16-23, bit 29 set while
//    Alt is held, bit 30 set when the key was already down (auto-repeat), bit
//    31 set for a release. Keys pressed while Alt is held (and Ctrl is not)
//    arrive as WM_SYSKEYDOWN/WM_SYSKEYUP; Alt itself too.
//  - WM_CHAR: wParam one UTF-16 code unit (a character above U+FFFF gives two
//    messages). Typed text comes from the backend's text input; the control
//    characters are synthesised: Ctrl+letter gives 1..26 (Ctrl+C 3, Ctrl+V 22,
//    Ctrl+X 24, Ctrl+Z 26), Backspace 8, Tab 9, Enter 13, Escape 27.
//    Alt+letter gives WM_SYSCHAR with the lower-case letter instead.
//  - double clicks: a second press of the same button within
//    GetDoubleClickTime() ms of the first and inside the 4 x 4 double-click
//    rectangle around it (at most 2 pixels away on each axis), on a window
//    whose class has CS_DBLCLKS, arrives as WM_xBUTTONDBLCLK in place of
//    WM_xBUTTONDOWN; a third press starts a new pair.
//  - WM_ACTIVATEAPP wParam 1 on focus gain, 0 on loss; WM_SIZE wParam
//    SIZE_MINIMIZED / SIZE_MAXIMIZED (the user maximised the window) /
//    SIZE_RESTORED with lParam the client width | height << 16 (the client size
//    stays the program's: the picture is scaled to the window);
//    WM_MOVE lParam the client origin; WM_CLOSE on a close request (the
//    window's close button, or SIGINT/SIGTERM to the program, which go to its
//    active window, else its first shown window);
//    WM_DISPLAYCHANGE wParam bits per pixel, lParam width | height << 16;
//    WM_MOUSELEAVE when the pointer leaves the client area; WM_MOUSEHOVER once
//    when the pointer rests inside it for the hover time (400 ms, or what
//    TrackMouseEvent last asked for). Both come without a TrackMouseEvent
//    request, as the framework expects them.
//  - WM_TIMER from SetTimer (Timers.h): wParam the timer id.
//  - WM_SETCURSOR before each mouse move and press over a window that has not
//    captured the mouse: wParam the window, lParam HTCLIENT in the low word
//    and the mouse message in the high word.
//
// Everything here is main-thread only, except PostMessage, which any thread
// may call.
#include <cstdint>
#include <string>

#include "platform/Types.h"

namespace platform {

class Window;

constexpr std::uint32_t WM_NULL = 0x0000;
constexpr std::uint32_t WM_CREATE = 0x0001;
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_MOVE = 0x0003;
constexpr std::uint32_t WM_SIZE = 0x0005;
constexpr std::uint32_t WM_ACTIVATE = 0x0006;
constexpr std::uint32_t WM_SETFOCUS = 0x0007;
constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
constexpr std::uint32_t WM_ENABLE = 0x000A;
constexpr std::uint32_t WM_SETTEXT = 0x000C;
constexpr std::uint32_t WM_PAINT = 0x000F;
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_QUERYENDSESSION = 0x0011;
constexpr std::uint32_t WM_QUIT = 0x0012;
constexpr std::uint32_t WM_QUERYOPEN = 0x0013;
constexpr std::uint32_t WM_ERASEBKGND = 0x0014;
constexpr std::uint32_t WM_SYSCOLORCHANGE = 0x0015;
constexpr std::uint32_t WM_ENDSESSION = 0x0016;
constexpr std::uint32_t WM_SHOWWINDOW = 0x0018;
constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr std::uint32_t WM_SETCURSOR = 0x0020;
constexpr std::uint32_t WM_MOUSEACTIVATE = 0x0021;
constexpr std::uint32_t WM_DISPLAYCHANGE = 0x007E;
constexpr std::uint32_t WM_NCACTIVATE = 0x0086;
constexpr std::uint32_t WM_NCLBUTTONDOWN = 0x00A1;
constexpr std::uint32_t WM_KEYDOWN = 0x0100;
constexpr std::uint32_t WM_KEYUP = 0x0101;
constexpr std::uint32_t WM_CHAR = 0x0102;
constexpr std::uint32_t WM_DEADCHAR = 0x0103;
constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
constexpr std::uint32_t WM_SYSCHAR = 0x0106;
constexpr std::uint32_t WM_COMMAND = 0x0111;
constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
constexpr std::uint32_t WM_TIMER = 0x0113;
constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr std::uint32_t WM_CAPTURECHANGED = 0x0215;
constexpr std::uint32_t WM_MOUSEHOVER = 0x02A1;
constexpr std::uint32_t WM_MOUSELEAVE = 0x02A3;
constexpr std::uint32_t WM_USER = 0x0400;
constexpr std::uint32_t WM_APP = 0x8000;

// WM_SIZE wParam.
constexpr std::uint32_t SIZE_RESTORED = 0;
constexpr std::uint32_t SIZE_MINIMIZED = 1;
constexpr std::uint32_t SIZE_MAXIMIZED = 2;

// WM_SYSCOMMAND wParam (the low four bits are the system's own).
constexpr std::uint32_t SC_SIZE = 0xF000;
constexpr std::uint32_t SC_MOVE = 0xF010;
constexpr std::uint32_t SC_MINIMIZE = 0xF020;
constexpr std::uint32_t SC_MAXIMIZE = 0xF030;
constexpr std::uint32_t SC_NEXTWINDOW = 0xF040;
constexpr std::uint32_t SC_PREVWINDOW = 0xF050;
constexpr std::uint32_t SC_CLOSE = 0xF060;
constexpr std::uint32_t SC_KEYMENU = 0xF100;
constexpr std::uint32_t SC_RESTORE = 0xF120;
constexpr std::uint32_t SC_SCREENSAVE = 0xF140;
constexpr std::uint32_t SC_MONITORPOWER = 0xF170;

// WM_ACTIVATE wParam.
constexpr std::uint32_t WA_INACTIVE = 0;
constexpr std::uint32_t WA_ACTIVE = 1;
constexpr std::uint32_t WA_CLICKACTIVE = 2;

// Hit-test code of WM_SETCURSOR: the client area.
constexpr std::uint32_t HTCLIENT = 1;

// Mouse-message wParam flags.
constexpr std::uint32_t MK_LBUTTON = 0x0001;
constexpr std::uint32_t MK_RBUTTON = 0x0002;
constexpr std::uint32_t MK_SHIFT = 0x0004;
constexpr std::uint32_t MK_CONTROL = 0x0008;
constexpr std::uint32_t MK_MBUTTON = 0x0010;

constexpr int WHEEL_DELTA = 120;

// Key-message lParam bits.
constexpr std::uint32_t KF_ALTDOWN_BIT = 1u << 29;
constexpr std::uint32_t KF_REPEAT_BIT = 1u << 30;
constexpr std::uint32_t KF_UP_BIT = 1u << 31;

// PeekMessage flags.
constexpr std::uint32_t PM_NOREMOVE = 0x0000;
constexpr std::uint32_t PM_REMOVE = 0x0001;

// Target of PostMessage that reaches every top-level window of this process and
// the windows of other running instances that registered the same message
// (used for the single-instance notification).
Window* const HWND_BROADCAST = reinterpret_cast<Window*>(static_cast<std::uintptr_t>(0xFFFF));

struct Message {
  Window* window = nullptr;
  std::uint32_t message = WM_NULL;
  WParam wParam = 0;
  LParam lParam = 0;
  std::uint32_t time = 0;  // timeGetTime() when queued
  Point pt;                // pointer position in screen coordinates when queued
};

// Parameter packing.
constexpr LParam MAKELPARAM(int low, int high) {
  return static_cast<LParam>(static_cast<std::int32_t>(
      (static_cast<std::uint32_t>(low) & 0xFFFFu) | ((static_cast<std::uint32_t>(high) & 0xFFFFu) << 16)));
}
constexpr WParam MAKEWPARAM(int low, int high) {
  return static_cast<WParam>((static_cast<std::uint32_t>(low) & 0xFFFFu) |
                             ((static_cast<std::uint32_t>(high) & 0xFFFFu) << 16));
}
constexpr std::uint16_t LOWORD(std::uintptr_t v) { return static_cast<std::uint16_t>(v & 0xFFFFu); }
constexpr std::uint16_t HIWORD(std::uintptr_t v) { return static_cast<std::uint16_t>((v >> 16) & 0xFFFFu); }
// Signed coordinates of a mouse message.
constexpr int GET_X_LPARAM(LParam l) { return static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(l))); }
constexpr int GET_Y_LPARAM(LParam l) { return static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(l))); }
constexpr int GET_WHEEL_DELTA_WPARAM(WParam w) { return static_cast<std::int16_t>(HIWORD(w)); }

// Takes the next message for any window of this thread. Before looking at the
// queue it pumps the backend (input events, due timers, hover), so a loop of
// PeekMessage(PM_REMOVE) drains everything that is pending now. False when no
// message is waiting; never blocks.
bool PeekMessage(Message* out, Window* window_filter, std::uint32_t first, std::uint32_t last,
                 std::uint32_t remove);
// Kept so callers read naturally; WM_CHAR is already produced from text input.
bool TranslateMessage(const Message& msg);
// Hands the message to its window's procedure (through the procedure chain).
LResult DispatchMessage(const Message& msg);
// Appends a message to the queue; any thread. False for an unknown window.
bool PostMessage(Window* window, std::uint32_t message, WParam wParam, LParam lParam);
// Calls the window's procedure at once; main thread only.
LResult SendMessage(Window* window, std::uint32_t message, WParam wParam, LParam lParam);
// The default handling: WM_CLOSE destroys the window, WM_SYSKEYDOWN of VK_F4
// sends WM_SYSCOMMAND SC_CLOSE, WM_SYSCOMMAND SC_CLOSE sends WM_CLOSE,
// SC_MINIMIZE/SC_RESTORE minimise and restore; everything else gives 0.
LResult DefWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam);
// A message number in 0xC000..0xFFFF that every process derives identically from
// the name, so two instances of the program agree on it.
std::uint32_t RegisterWindowMessage(const std::string& name);

// Key state kept from the keyboard messages: bit 15 (value 0x8000, negative as
// a 16-bit value) while the key is down, bit 0 toggled by each press. For
// VK_SHIFT, VK_CONTROL and VK_MENU either side counts. VK_LBUTTON, VK_RBUTTON
// and VK_MBUTTON follow the mouse buttons. When the application loses the
// keyboard, every key counts as released (toggles stay).
std::int16_t GetKeyState(std::uint32_t virtual_key);
std::int16_t GetAsyncKeyState(std::uint32_t virtual_key);

// Mouse capture: while captured, the window keeps getting mouse messages when
// the pointer is outside its client area (coordinates may then be negative or
// beyond the client size).
Window* SetCapture(Window* window);  // returns the previous capture window
bool ReleaseCapture();
Window* GetCapture();

std::uint32_t GetDoubleClickTime();  // 500 ms

// Hover and leave tracking. Hover and leave messages always come (above);
// a request with TME_HOVER sets the hover time for every window (HOVER_DEFAULT
// or 0: 400 ms) and, when the pointer rests over that window, starts its wait
// again. False for an unknown window.
constexpr std::uint32_t TME_HOVER = 0x00000001;
constexpr std::uint32_t TME_LEAVE = 0x00000002;
constexpr std::uint32_t TME_CANCEL = 0x80000000;
constexpr std::uint32_t HOVER_DEFAULT = 0xFFFFFFFF;
struct TrackMouseEventInfo {
  std::uint32_t flags = 0;
  Window* window = nullptr;
  std::uint32_t hoverTime = HOVER_DEFAULT;  // ms
};
bool TrackMouseEvent(const TrackMouseEventInfo& info);

}  // namespace platform

// Windows, the message queue, timers, key state and the translation of raw
// backend input into window messages. Shared by both backends.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/DirectDraw.h"
#include "platform/Messages.h"
#include "platform/SystemInfo.h"
#include "platform/Threads.h"
#include "platform/Timers.h"
#include "platform/VirtualKeys.h"
#include "platform/Window.h"
#include "platform/detail/Backend.h"
#include "platform/detail/Instance.h"
#include "platform/detail/Utf.h"

namespace platform {
namespace {

// Two presses of the same button count as a double click only if the second comes within this many
// milliseconds of the first; GetDoubleClickTime reports the same value.
constexpr std::uint32_t kDoubleClickMs = 500;
// A second press at (102, 49) after a first at (100, 50) is inside the box, since each axis
// differs by at most 2; one at (103, 50) is not.
constexpr int kDoubleClickHalfBox = 2;  // the 4 x 4 double-click rectangle
// The hover wait used when TrackMouseEvent asks for HOVER_DEFAULT or 0; reset_window_system
// restores it.
constexpr std::uint32_t kDefaultHoverMs = 400;

// A registered class as CreateWindowEx copies it; windows keep their copy, so UnregisterClass does
// not change existing windows.
struct ClassEntry {
  std::uint32_t style = 0;
  WindowProc proc = nullptr;
  std::vector<std::uint32_t> icon;
};

// One SetTimer registration, keyed by window and id. While pending is true, pump posts nothing
// more for it, so a slow loop gets one WM_TIMER at a time rather than a backlog.
struct Timer {
  Window* window = nullptr;
  std::uintptr_t id = 0;
  std::uint32_t period_ms = 0;
  std::int64_t due_ns = 0;
  bool pending = false;  // a WM_TIMER of this timer waits in the queue
};

// The first press of a possible double click. Only an armed memory can complete a pair, and
// completing it disarms it.
struct ClickMemory {
  Window* window = nullptr;
  int button = 0;
  std::uint32_t time = 0;
  int x = 0, y = 0;
  bool armed = false;
};

// All window-system state behind one recursive mutex, so a thread that holds it through
// window_mutex() can still call the public functions, which lock again.
struct State {
  std::recursive_mutex mutex;
  std::map<std::string, ClassEntry> classes;
  std::vector<std::unique_ptr<Window>> windows;
  // Destroyed windows keep their memory, so a new window never takes the
  // address of an old handle and a stale handle stays stale.
  std::vector<std::unique_ptr<Window>> retired;
  // Counts up from 1, giving each created window its own serial.
  std::uint32_t next_serial = 1;
  // Posted messages in FIFO order; PeekMessage returns the first entry that matches its filter.
  std::deque<Message> queue;
  std::vector<Timer> timers;
  Window* active = nullptr;
  Window* focus = nullptr;
  Window* capture = nullptr;
  bool app_active = false;
  // Indexed by virtual key. GetKeyState reads bit 0x80 as "down" and bit 0x01 as the toggle state.
  std::array<std::uint8_t, 256> keys{};  // 0x80 down, 0x01 toggled
  ClickMemory click;
  Window* hover_window = nullptr;
  std::int64_t last_move_ns = 0;
  // True means no WM_MOUSEHOVER is waiting. Each mouse move and each TrackMouseEvent hover request
  // over the hover window clears it to start a new wait.
  bool hover_sent = true;
  std::uint32_t hover_ms = kDefaultHoverMs;
  // Client coordinates of the last mouse event, relative to pointer_window; post_locked adds a
  // window origin to it to fill Message::pt.
  Point pointer_client;
  Window* pointer_window = nullptr;
};

State& state() {
  static State* s = new State();  // never destroyed: windows may outlive statics
  return *s;
}

std::int64_t now_ns() { return QueryPerformanceCounter(); }

// Validates a handle by a linear scan of the live windows. Destroyed windows sit only in retired,
// so their stale handles give null here.
Window* find_locked(Window* w) {
  if (w == nullptr) return nullptr;
  for (auto& p : state().windows)
    if (p.get() == w) return w;
  return nullptr;
}

// Native id 0 means "no particular window" and maps to the active window, which may itself be
// null.
Window* find_native_locked(std::uint32_t native_id) {
  if (native_id == 0) return state().active;
  for (auto& p : state().windows)
    if (p->native_id == native_id) return p.get();
  return nullptr;
}

// Keyboard, text and wheel input go to the focus window, else to the active window, and nowhere
// when neither still exists.
Window* focus_target_locked() {
  State& s = state();
  if (find_locked(s.focus)) return s.focus;
  return find_locked(s.active);
}

// Message::pt is the last pointer position in client coordinates plus the target's origin; for a
// thread message (null window) it is the client position alone.
void post_locked(Window* w, std::uint32_t msg, WParam wp, LParam lp) {
  Message m;
  m.window = w;
  m.message = msg;
  m.wParam = wp;
  m.lParam = lp;
  m.time = timeGetTime();
  m.pt.x = (w ? w->x : 0) + state().pointer_client.x;
  m.pt.y = (w ? w->y : 0) + state().pointer_client.y;
  state().queue.push_back(m);
}

std::uint32_t mouse_flags_locked() {
  const auto& k = state().keys;
  std::uint32_t f = 0;
  if (k[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
  if (k[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
  if (k[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
  if (k[VK_SHIFT] & 0x80) f |= MK_SHIFT;
  if (k[VK_CONTROL] & 0x80) f |= MK_CONTROL;
  return f;
}

// The toggle bit flips only on an up-to-down transition, so auto-repeat does not toggle. For
// example, Caps Lock goes 0x00 to 0x81 on press, 0x01 on release, and 0x80 on the next press.
void set_key_locked(std::uint32_t vk, bool down) {
  auto& k = state().keys;
  if (vk > 255) return;
  if (down) {
    if (!(k[vk] & 0x80)) k[vk] ^= 0x01;
    k[vk] |= 0x80;
  } else {
    k[vk] &= static_cast<std::uint8_t>(~0x80);
  }
}

bool key_down_locked(std::uint32_t vk) { return vk < 256 && (state().keys[vk] & 0x80); }

// Acts only on a real change. It posts WM_ACTIVATEAPP (wParam 1 or 0, lParam the thread id) to
// every window, message-only ones included. Losing activation drops mouse capture without sending
// WM_CAPTURECHANGED.
void set_app_active_locked(bool active) {
  State& s = state();
  if (s.app_active == active) return;
  s.app_active = active;
  for (auto& p : s.windows)
    post_locked(p.get(), WM_ACTIVATEAPP, active ? 1 : 0, static_cast<LParam>(GetCurrentThreadId()));
  if (!active && s.capture) {
    s.capture = nullptr;
    detail::backend().set_mouse_capture(false);
  }
}

// The backend numbers buttons 1 to 3 (left, right, middle), which index the tables below; other
// buttons are ignored. The key state is updated first, so the MK_ flags posted with the message
// already reflect this press or release.
void translate_mouse_button(const detail::RawEvent& e, Window* w) {
  State& s = state();
  const int b = e.button;
  if (b < 1 || b > 3) return;
  static const std::uint32_t kVk[4] = {0, VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
  static const std::uint32_t kDown[4] = {0, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static const std::uint32_t kUp[4] = {0, WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  static const std::uint32_t kDbl[4] = {0, WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
  set_key_locked(kVk[b], e.down);
  s.pointer_client = Point{e.x, e.y};
  std::uint32_t msg = e.down ? kDown[b] : kUp[b];
  // Unless the mouse is captured, each press is preceded by WM_SETCURSOR, carrying HTCLIENT and
  // the button message in lParam.
  if (e.down && !s.capture)
    post_locked(w, WM_SETCURSOR, reinterpret_cast<WParam>(w), MAKELPARAM(HTCLIENT, static_cast<int>(msg)));
  if (e.down) {
    const std::uint32_t t = timeGetTime();
    const ClickMemory& c = s.click;
    // The press must come from a CS_DBLCLKS window, on the same window and with the same button as
    // the armed first press. Example: a press at t=1000 ms at (100,50) followed by one at t=1300
    // ms at (101,51) gives WM_LBUTTONDBLCLK instead of a second WM_LBUTTONDOWN.
    const bool dbl = (w->class_style & CS_DBLCLKS) && c.armed && c.window == w && c.button == b &&
                     t - c.time <= kDoubleClickMs && std::abs(e.x - c.x) <= kDoubleClickHalfBox &&
                     std::abs(e.y - c.y) <= kDoubleClickHalfBox;
    if (dbl) {
      msg = kDbl[b];
      s.click.armed = false;  // a third press starts a new pair
    } else {
      // A non-double press, including every press on a class without CS_DBLCLKS, becomes the new
      // first press.
      s.click = ClickMemory{w, b, t, e.x, e.y, true};
    }
  }
  post_locked(w, msg, mouse_flags_locked(), MAKELPARAM(e.x, e.y));
}

void post_char_locked(Window* w, std::uint32_t msg, std::uint32_t unit) {
  post_locked(w, msg, unit, 1);
}

// Virtual keys outside 1..255 are dropped without touching the key state. was_down is read before
// the update, so a repeated down of a held key sets the repeat flag even when the backend does not
// mark it as a repeat.
void translate_key(const detail::RawEvent& e, Window* w) {
  const std::uint32_t vk = e.virtual_key;
  if (vk == 0 || vk > 255) return;
  const bool was_down = key_down_locked(vk);
  set_key_locked(vk, e.down);
  const bool alt = key_down_locked(VK_MENU);
  const bool ctrl = key_down_locked(VK_CONTROL);
  // Alt (without Ctrl, which AltGr stands for) turns keys into system keys,
  // and so does F10 alone, as the desktop's menu key.
  const bool sys = (alt && !ctrl) || vk == VK_F10 || (vk == VK_MENU && !ctrl);
  // Repeat count 1 in the low word and the scan code in bits 16 to 23; a scan code 0x1E gives
  // 0x001E0001 before the flags.
  std::uint32_t lp = 1u | ((e.scan_code & 0xFFu) << 16);
  if (alt) lp |= KF_ALTDOWN_BIT;
  if (e.down) {
    if (e.repeat || was_down) lp |= KF_REPEAT_BIT;
    post_locked(w, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, static_cast<LParam>(static_cast<std::int32_t>(lp)));
    // Characters the text input does not give.
    if (alt && !ctrl) {
      // Alt+letter yields the lowercase letter, e.g. Alt+F gives WM_SYSCHAR 'f'. Alt+digit yields
      // the digit, and Alt+Enter yields 13.
      if (vk >= 'A' && vk <= 'Z') post_char_locked(w, WM_SYSCHAR, vk - 'A' + 'a');
      else if (vk >= '0' && vk <= '9') post_char_locked(w, WM_SYSCHAR, vk);
      else if (vk == VK_RETURN) post_char_locked(w, WM_SYSCHAR, 13);
      // Alt combinations never produce WM_CHAR, whatever the key.
      return;
    }
    // Ctrl+letter gives the control code: Ctrl+C is 'C' - 'A' + 1 = 3.
    if (ctrl && !alt && vk >= 'A' && vk <= 'Z') {
      post_char_locked(w, WM_CHAR, vk - 'A' + 1);
    } else if (vk == VK_BACK) {
      post_char_locked(w, WM_CHAR, 8);
    } else if (vk == VK_TAB) {
      post_char_locked(w, WM_CHAR, 9);
    } else if (vk == VK_RETURN) {
      post_char_locked(w, WM_CHAR, 13);
    } else if (vk == VK_ESCAPE) {
      post_char_locked(w, WM_CHAR, 27);
    }
  } else {
    // Every release carries both the previous-state flag and the transition flag, following the
    // lParam layout of key-up messages.
    lp |= KF_REPEAT_BIT | KF_UP_BIT;
    post_locked(w, sys ? WM_SYSKEYUP : WM_KEYUP, vk, static_cast<LParam>(static_cast<std::int32_t>(lp)));
  }
}

void translate(const detail::RawEvent& e) {
  State& s = state();
  using K = detail::RawEvent::Kind;
  Window* target = find_native_locked(e.native_id);
  switch (e.kind) {
    case K::MouseMove: {
      // With the mouse captured, moves go to the capturing window even when the pointer is over
      // another one, and their coordinates are used as the backend gave them.
      Window* w = s.capture ? s.capture : target;
      if (!w) return;
      s.pointer_client = Point{e.x, e.y};
      s.pointer_window = w;
      if (!s.capture)
        post_locked(w, WM_SETCURSOR, reinterpret_cast<WParam>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
      // Each move restarts the hover wait.
      s.hover_window = w;
      s.last_move_ns = now_ns();
      s.hover_sent = false;
      post_locked(w, WM_MOUSEMOVE, mouse_flags_locked(), MAKELPARAM(e.x, e.y));
      return;
    }
    case K::MouseButton: {
      Window* w = s.capture ? s.capture : target;
      if (w) translate_mouse_button(e, w);
      return;
    }
    case K::Wheel: {
      // The wheel goes to the keyboard target, not to the window under the pointer. lParam is in
      // screen coordinates, made from that window's origin and the last client pointer position.
      Window* w = focus_target_locked();
      if (!w) return;
      // e.wheel counts notches, so -1 gives a delta of -WHEEL_DELTA in the high word of wParam.
      const int delta = e.wheel * WHEEL_DELTA;
      const Point p{w->x + s.pointer_client.x, w->y + s.pointer_client.y};
      post_locked(w, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(mouse_flags_locked()), delta),
                  MAKELPARAM(p.x, p.y));
      return;
    }
    case K::Key: {
      Window* w = focus_target_locked();
      if (w) translate_key(e, w);
      else set_key_locked(e.virtual_key, e.down);
      return;
    }
    case K::Text: {
      Window* w = focus_target_locked();
      if (!w) return;
      // One WM_CHAR per UTF-16 unit, so a character outside the Basic Multilingual Plane arrives
      // as two messages (a surrogate pair).
      for (char16_t unit : detail::utf8_to_utf16(e.text)) post_char_locked(w, WM_CHAR, unit);
      return;
    }
    case K::FocusGained:
      // With native id 0, target is the current active window, so active and focus stay as they
      // were.
      if (target) s.active = target, s.focus = target;
      set_app_active_locked(true);
      return;
    case K::FocusLost:
      set_app_active_locked(false);
      // Keys released while another program had the keyboard are never seen
      // here; forgetting them keeps Alt from sticking after Alt+Tab.
      for (auto& k : s.keys) k &= 0x01;
      return;
    case K::Minimized:
      if (!target) return;
      // The maximized flag is left as it is, and GetWindowStyle hides WS_MAXIMIZE while the window
      // is minimized.
      target->minimized = true;
      post_locked(target, WM_SIZE, SIZE_MINIMIZED, 0);
      return;
    case K::Maximized:
      if (!target) return;
      target->minimized = false;
      target->maximized = true;
      post_locked(target, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(target->width, target->height));
      return;
    case K::Restored:
      if (!target) return;
      // From minimised back to maximised SDL says "restored" too; the
      // placement then reads normal until the next maximise.
      target->minimized = false;
      target->maximized = false;
      post_locked(target, WM_SIZE, SIZE_RESTORED, MAKELPARAM(target->width, target->height));
      // The restored picture is requested right away, since the program draws the client area
      // itself.
      post_locked(target, WM_PAINT, 0, 0);
      return;
    case K::Moved:
      if (!target) return;
      // A full-screen window keeps its stored position, and WM_MOVE reports that stored position
      // rather than the event's.
      if (!target->fullscreen) target->x = e.x, target->y = e.y;
      post_locked(target, WM_MOVE, 0, MAKELPARAM(target->x, target->y));
      return;
    case K::Close:
      if (!target && e.native_id == 0) {
        // A close request for the program: its active window, else the first
        // shown window on screen.
        for (auto& p : s.windows)
          if (p->on_screen() && p->visible) {
            target = p.get();
            break;
          }
      }
      if (target) post_locked(target, WM_CLOSE, 0, 0);
      return;
    case K::MouseLeave: {
      // A leave without a known window ends the hover of whichever window was being tracked.
      Window* w = target ? target : s.hover_window;
      if (!w) return;
      s.hover_window = nullptr;
      s.hover_sent = true;
      if (s.pointer_window == w) s.pointer_window = nullptr;
      post_locked(w, WM_MOUSELEAVE, 0, 0);
      return;
    }
    case K::DisplayChanged: {
      const detail::DesktopInfo d = detail::backend().desktop();
      for (auto& p : s.windows)
        if (p->on_screen())
          post_locked(p.get(), WM_DISPLAYCHANGE, static_cast<WParam>(d.bpp), MAKELPARAM(d.width, d.height));
      return;
    }
    case K::Exposed:
      if (target) post_locked(target, WM_PAINT, 0, 0);
      return;
  }
}

// These kinds count as user input for note_input_tick; focus, window and display events do not.
bool is_input(detail::RawEvent::Kind k) {
  using K = detail::RawEvent::Kind;
  return k == K::MouseMove || k == K::MouseButton || k == K::Wheel || k == K::Key || k == K::Text;
}

// Turns pending backend input, due timers and hover into queued messages.
void pump() {
  // Backend events and instance notices are collected before the lock is taken, so polling never
  // runs under the window mutex.
  std::vector<detail::RawEvent> events;
  detail::backend().poll_events(events);
  std::vector<detail::InstanceNotice> notices;
  detail::poll_instance_notices(notices);
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  State& s = state();
  for (const auto& e : events) {
    if (is_input(e.kind)) detail::note_input_tick(GetTickCount());
    translate(e);
  }
  // Notices from other instances reach only on-screen windows, the same set
  // PostMessage(HWND_BROADCAST, ...) reaches locally.
  for (const auto& n : notices)
    for (auto& p : s.windows)
      if (p->on_screen()) post_locked(p.get(), n.message, n.wParam, n.lParam);
  const std::int64_t now = now_ns();
  for (auto& t : s.timers) {
    // A timer fires at most once per period and only when its previous WM_TIMER has been removed.
    // Example: with a 100 ms period and a loop that stalls for 350 ms, one WM_TIMER is queued, not
    // three.
    if (t.pending || now < t.due_ns) continue;
    t.pending = true;
    t.due_ns = now + static_cast<std::int64_t>(t.period_ms) * 1000000;
    post_locked(t.window, WM_TIMER, t.id, 0);
  }
  // Fires once per rest. With the default 400 ms, a move at T posts WM_MOUSEHOVER at the first
  // pump at or after T + 400 ms, in client coordinates, and no more until the pointer moves again.
  if (!s.hover_sent && s.hover_window && now - s.last_move_ns >= static_cast<std::int64_t>(s.hover_ms) * 1000000) {
    s.hover_sent = true;
    post_locked(s.hover_window, WM_MOUSEHOVER, mouse_flags_locked(),
                MAKELPARAM(s.pointer_client.x, s.pointer_client.y));
  }
}

// Drops every queued message and timer of the window, and every reference the state holds to it,
// so nothing later dispatches to or reports a retired handle.
void forget_window_locked(Window* w) {
  State& s = state();
  s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(),
                               [w](const Message& m) { return m.window == w; }),
                s.queue.end());
  s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(),
                                [w](const Timer& t) { return t.window == w; }),
                 s.timers.end());
  if (s.active == w) {
    // The application's active window is gone: it is no longer active until
    // another of its windows is activated.
    s.active = nullptr;
    set_app_active_locked(false);
  }
  if (s.focus == w) s.focus = nullptr;
  if (s.capture == w) {
    s.capture = nullptr;
    detail::backend().set_mouse_capture(false);
  }
  if (s.hover_window == w) s.hover_window = nullptr, s.hover_sent = true;
  if (s.pointer_window == w) s.pointer_window = nullptr;
  if (s.click.window == w) s.click = ClickMemory{};
}

// Activation always moves keyboard focus to the activated window as well.
void activate_locked(Window* w) {
  State& s = state();
  s.active = w;
  s.focus = w;
  set_app_active_locked(true);
}

}  // namespace

// ---- Classes and windows ---------------------------------------------------

bool RegisterClass(const WindowClass& wc) {
  // A class needs a name and a procedure; the icon, when given, is copied as exactly 32 x 32
  // pixels.
  if (wc.name.empty() || wc.proc == nullptr) return false;
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  if (state().classes.count(wc.name)) return false;
  ClassEntry e;
  e.style = wc.style;
  e.proc = wc.proc;
  if (wc.icon_argb) e.icon.assign(wc.icon_argb, wc.icon_argb + 32 * 32);
  state().classes[wc.name] = std::move(e);
  return true;
}

bool UnregisterClass(const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  return state().classes.erase(name) > 0;
}

Window* CreateWindowEx(std::uint32_t ex_style, const std::string& class_name,
                       const std::wstring& title, std::uint32_t style, int x, int y, int width,
                       int height, Window* /*parent*/) {
  // Whichever thread creates a window is marked as the main thread; PeekMessage pumps only on that
  // thread.
  MarkMainThread();  // the thread that makes windows is the one that may touch SDL
  Window* w = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    auto it = state().classes.find(class_name);
    if (it == state().classes.end()) return nullptr;
    auto owned = std::make_unique<Window>();
    w = owned.get();
    w->serial = state().next_serial++;
    w->class_name = class_name;
    w->class_style = it->second.style;
    w->proc = it->second.proc;
    w->icon = it->second.icon;
    // The window starts hidden even if WS_VISIBLE is asked for; it is shown only after WM_CREATE
    // has run, through ShowWindow, which also activates it.
    w->style = style & ~WS_VISIBLE;
    w->ex_style = ex_style;
    w->title = title;
    w->width = std::max(0, width);
    w->height = std::max(0, height);
    const detail::DesktopInfo d = detail::backend().desktop();
    // CW_USEDEFAULT centres on the desktop: a 640 x 480 window on 1920 x 1080 gets x = 640, y =
    // 300.
    w->x = x == CW_USEDEFAULT ? (d.width - w->width) / 2 : x;
    w->y = y == CW_USEDEFAULT ? (d.height - w->height) / 2 : y;
    // If the backend cannot make the SDL window, the unique_ptr frees the window before it is ever
    // listed, so no handle escapes.
    if (w->on_screen() && !detail::backend().create_window(*w)) return nullptr;
    // The window is listed before WM_CREATE, because DispatchMessage finds the procedure only for
    // listed windows.
    state().windows.push_back(std::move(owned));
  }
  SendMessage(w, WM_CREATE, 0, 0);
  if (style & WS_VISIBLE) ShowWindow(w, SW_SHOW);
  return w;
}

bool DestroyWindow(Window* window) {
  {
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    if (!find_locked(window)) return false;
  }
  // WM_DESTROY is sent while the window is still listed, so its procedure can still read the user
  // data and other properties.
  SendMessage(window, WM_DESTROY, 0, 0);
  std::unique_ptr<Window> owned;
  {
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    State& s = state();
    auto it = std::find_if(s.windows.begin(), s.windows.end(),
                           [window](const std::unique_ptr<Window>& p) { return p.get() == window; });
    if (it == s.windows.end()) return false;  // destroyed from its own WM_DESTROY
    owned = std::move(*it);
    s.windows.erase(it);
    forget_window_locked(window);
    // The handle's memory is kept in retired with its icon and title released; only the large
    // buffers are freed.
    if (owned->on_screen()) detail::backend().destroy_window(*owned);
    owned->icon = std::vector<std::uint32_t>();
    owned->title = std::wstring();
    s.retired.push_back(std::move(owned));
  }
  return true;
}

bool IsWindow(Window* window) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  return find_locked(window) != nullptr;
}

bool ShowWindow(Window* window, int command) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* w = find_locked(window);
  if (!w) return false;
  // The return value is the visibility before this call, not success.
  const bool was = w->visible;
  detail::Backend& b = detail::backend();
  switch (command) {
    case SW_HIDE:
      w->visible = false;
      if (w->on_screen()) b.show_window(*w, false, false);
      // Hiding the active window clears active and focus and deactivates the application.
      if (state().active == w) {
        state().active = nullptr;
        state().focus = nullptr;
        set_app_active_locked(false);
      }
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      w->visible = true;
      if (w->on_screen()) {
        b.show_window(*w, true, false);
        b.minimize_window(*w);
      }
      // Minimizing keeps the window as state().active but reports the application inactive, so
      // GetActiveWindow returns null until it is shown again.
      if (state().active == w) set_app_active_locked(false);
      break;
    case SW_RESTORE:
      w->visible = true;
      if (w->on_screen()) {
        b.show_window(*w, true, true);
        // The backend is asked to restore only a window it reports as minimized; otherwise showing
        // and raising are enough.
        if (w->minimized) b.restore_window(*w);
      }
      activate_locked(w);
      break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
      w->visible = true;
      if (w->on_screen()) b.show_window(*w, true, false);
      break;
    // Every other command shows and activates the window.
    default:  // SW_SHOW, SW_SHOWNORMAL, SW_SHOWMAXIMIZED
      w->visible = true;
      if (w->on_screen()) b.show_window(*w, true, true);
      activate_locked(w);
      break;
  }
  return was;
}

bool IsWindowVisible(Window* window) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* w = find_locked(window);
  return w && w->visible;
}

bool IsIconic(Window* window) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* w = find_locked(window);
  return w && w->minimized;
}

bool UpdateWindow(Window* window) { return IsWindow(window); }

bool InvalidateRect(Window* window, const Rect*, bool) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* w = find_locked(window);
  if (!w) return false;
  // At most one WM_PAINT per window waits in the queue; the rectangle and erase flag are not used,
  // and the whole client area is repainted.
  for (const auto& m : state().queue)
    if (m.window == w && m.message == WM_PAINT) return true;
  post_locked(w, WM_PAINT, 0, 0);
  return true;
}

bool SetWindowText(Window* window, const std::wstring& title) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* w = find_locked(window);
  if (!w) return false;
  w->title = title;
  if (w->on_screen()) detail::backend().update_title(*w);
  return true;
}

std::wstring GetWindowText(Window* window) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* w = find_locked(window);
  return w ? w->title : std::wstring();
}

bool SetWindowIcon(Window* window, const std::uint32_t* argb, int width, int height) {
  // Only 32 x 32 icons are accepted, the size RegisterClass copies.
  if (argb == nullptr || width != 32 || height != 32) return false;
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* w = find_locked(window);
  if (!w) return false;
  w->icon.assign(argb, argb + 32 * 32);
  if (w->on_screen()) detail::backend().update_icon(*w);
  return true;
}

bool MoveWindow(Window* window, int x, int y, int width, int height, bool repaint) {
  {
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    Window* w = find_locked(window);
    if (!w) return false;
    w->x = x;
    w->y = y;
    w->width = std::max(0, width);
    w->height = std::max(0, height);
    if (w->on_screen()) detail::backend().update_placement(*w);
  }
  // The repaint is requested after the lock is released; no WM_MOVE or WM_SIZE is posted for a
  // programmatic move.
  if (repaint) InvalidateRect(window, nullptr, false);
  return true;
}

bool SetWindowPos(Window* window, int x, int y, int width, int height, std::uint32_t flags) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* w = find_locked(window);
  if (!w) return false;
  // Only SWP_NOMOVE and SWP_NOSIZE are acted on; the other flags and the z-order have no effect
  // here.
  if (!(flags & SWP_NOMOVE)) w->x = x, w->y = y;
  if (!(flags & SWP_NOSIZE)) w->width = std::max(0, width), w->height = std::max(0, height);
  if (w->on_screen()) detail::backend().update_placement(*w);
  return true;
}

bool GetClientRect(Window* window, Rect* out) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* w = find_locked(window);
  if (!w || !out) return false;
  *out = Rect{0, 0, w->width, w->height};
  return true;
}

bool GetWindowRect(Window* window, Rect* out) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* w = find_locked(window);
  if (!w || !out) return false;
  *out = Rect{w->x, w->y, w->x + w->width, w->y + w->height};
  return true;
}

bool ClientToScreen(Window* window, Point* p) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* w = find_locked(window);
  if (!w || !p) return false;
  p->x += w->x;
  p->y += w->y;
  return true;
}

bool ScreenToClient(Window* window, Point* p) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* w = find_locked(window);
  if (!w || !p) return false;
  p->x -= w->x;
  p->y -= w->y;
  return true;
}

bool GetWindowPlacement(Window* window, WindowPlacement* out) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* w = find_locked(window);
  if (!w || !out) return false;
  // Minimized takes precedence over maximized, and maximized over visible. The normal position is
  // the current client rectangle in every state.
  out->showCmd = w->minimized   ? SW_SHOWMINIMIZED
                : w->maximized ? SW_SHOWMAXIMIZED
                : w->visible   ? SW_SHOWNORMAL
                               : SW_HIDE;
  out->normalPosition = Rect{w->x, w->y, w->x + w->width, w->y + w->height};
  return true;
}

std::uint32_t GetWindowStyle(Window* window) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* w = find_locked(window);
  // The stored style has no state bits; visibility, minimised and maximised are added from the
  // live flags, and WS_MAXIMIZE is left out while minimised.
  return w ? (w->style | (w->visible ? WS_VISIBLE : 0u) | (w->minimized ? WS_MINIMIZE : 0u) |
               (w->maximized && !w->minimized ? WS_MAXIMIZE : 0u))
           : 0;
}

std::uint32_t GetWindowExStyle(Window* window) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* w = find_locked(window);
  return w ? w->ex_style : 0;
}

bool AdjustWindowRectEx(Rect* rect, std::uint32_t, bool, std::uint32_t) { return rect != nullptr; }

Window* WindowFromPoint(Point p) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  State& s = state();
  // Right and bottom edges are exclusive: a window at x 0 with width 640 holds x 0 to 639. Hidden,
  // minimised and message-only windows never match.
  auto inside = [&p](Window* w) {
    return w && w->visible && !w->minimized && w->on_screen() && p.x >= w->x && p.y >= w->y &&
           p.x < w->x + w->width && p.y < w->y + w->height;
  };
  // The active window wins over any overlapping window; the others are tried newest first.
  if (inside(find_locked(s.active))) return s.active;
  for (auto it = s.windows.rbegin(); it != s.windows.rend(); ++it)
    if (inside(it->get())) return it->get();
  return nullptr;
}

Window* GetActiveWindow() {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  // While the application is inactive this returns null, even though state().active may still name
  // a window.
  return state().app_active ? find_locked(state().active) : nullptr;
}

Window* GetForegroundWindow() { return GetActiveWindow(); }

bool SetForegroundWindow(Window* window) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* w = find_locked(window);
  if (!w) return false;
  if (w->on_screen()) detail::backend().raise_window(*w);
  activate_locked(w);
  return true;
}

Window* SetFocus(Window* window) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* old = find_locked(state().focus);
  Window* w = find_locked(window);
  // An unknown window leaves the focus as it was; no focus messages are sent either way.
  if (w) state().focus = w;
  return old;
}

Window* GetFocus() {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  return find_locked(state().focus);
}

bool EnableWindow(Window* window, bool enable) {
  bool changed = false;
  {
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    Window* w = find_locked(window);
    if (!w) return false;
    changed = w->enabled != enable;
    w->enabled = enable;
  }
  // WM_ENABLE is sent after the lock is released, and only when the state really changed.
  if (changed) SendMessage(window, WM_ENABLE, enable ? 1 : 0, 0);
  return true;
}

std::intptr_t SetWindowUserData(Window* window, std::intptr_t value) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* w = find_locked(window);
  if (!w) return 0;
  const std::intptr_t old = w->user_data;
  w->user_data = value;
  return old;
}

std::intptr_t GetWindowUserData(Window* window) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* w = find_locked(window);
  return w ? w->user_data : 0;
}

WindowProc SetWindowProc(Window* window, WindowProc proc) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* w = find_locked(window);
  // A null procedure is refused with a null return, so every window always keeps some procedure.
  if (!w || !proc) return nullptr;
  WindowProc old = w->proc;
  w->proc = proc;
  return old;
}

WindowProc GetWindowProc(Window* window) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* w = find_locked(window);
  return w ? w->proc : nullptr;
}

LResult CallWindowProc(WindowProc proc, Window* window, std::uint32_t message, WParam wParam,
                       LParam lParam) {
  // A null previous procedure ends the chain in DefWindowProc.
  if (!proc) return DefWindowProc(window, message, wParam, lParam);
  return proc(window, message, wParam, lParam);
}

bool BeginPaint(Window* window, PaintInfo* info) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* w = find_locked(window);
  if (!w) return false;
  // The paint rectangle is always the whole client area; the queued WM_PAINT is not removed here.
  if (info) info->paint = Rect{0, 0, w->width, w->height};
  return true;
}

bool EndPaint(Window* window, const PaintInfo*) { return IsWindow(window); }

// ---- Messages --------------------------------------------------------------

bool PeekMessage(Message* out, Window* filter, std::uint32_t first, std::uint32_t last,
                 std::uint32_t remove) {
  // Only the main thread turns backend input and timers into messages and presents the pending
  // primary surface; other threads only read what is already queued.
  if (IsMainThread()) {
    pump();
    PresentPendingPrimary();
  }
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  State& s = state();
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    if (filter && it->window != filter) continue;
    // first and last both 0 means every message. Otherwise the range is inclusive: a range from
    // WM_KEYFIRST to WM_KEYLAST matches both bounds.
    if ((first || last) && (it->message < first || it->message > last)) continue;
    if (out) *out = *it;
    if (remove & PM_REMOVE) {
      // Removing a WM_TIMER re-arms its timer one full period from now, so the next tick is
      // measured from when the program took this one.
      if (it->message == WM_TIMER) {
        for (auto& t : s.timers)
          if (t.window == it->window && t.id == it->wParam) {
            t.pending = false;
            t.due_ns = now_ns() + static_cast<std::int64_t>(t.period_ms) * 1000000;
          }
      }
      s.queue.erase(it);
    }
    return true;
  }
  return false;
}

// Character messages are already made in pump from the raw key and text events, so this does
// nothing.
bool TranslateMessage(const Message&) { return false; }

LResult DispatchMessage(const Message& msg) {
  WindowProc proc = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    Window* w = find_locked(msg.window);
    if (!w) return 0;
    // The procedure is read under the lock and called after it is released; a handle that is no
    // longer listed yields 0 without a call.
    proc = w->proc;
  }
  return CallWindowProc(proc, msg.window, msg.message, msg.wParam, msg.lParam);
}

bool PostMessage(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (window == HWND_BROADCAST) {
    {
      std::lock_guard<std::recursive_mutex> lock(state().mutex);
      for (auto& p : state().windows)
        if (p->on_screen()) post_locked(p.get(), message, wParam, lParam);
    }
    // Registered messages (0xC000 to 0xFFFF) are also passed to other running instances, which
    // receive them through their own pump.
    if (message >= 0xC000 && message <= 0xFFFF) detail::send_instance_notice(message, wParam, lParam);
    return true;
  }
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  // A null window posts a thread message; an unknown non-null one is refused.
  if (window != nullptr && !find_locked(window)) return false;
  post_locked(window, message, wParam, lParam);
  return true;
}

LResult SendMessage(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
  Message m;
  m.window = window;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  // Sending runs the procedure at once on the calling thread; the Message's time and pt are left
  // at their defaults.
  return DispatchMessage(m);
}

LResult DefWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
  (void)lParam;
  switch (message) {
    case WM_CLOSE:
      // Destruction is the default close; a procedure that handles WM_CLOSE itself and returns
      // without passing it on keeps the window.
      DestroyWindow(window);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+F4 goes WM_SYSKEYDOWN, then SC_CLOSE, then WM_CLOSE through the window's own
      // procedure, which may still refuse.
      if (wParam == VK_F4) SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of the command carry extra data, so they are masked off before
      // comparing.
      switch (wParam & 0xFFF0u) {
        case SC_CLOSE:
          SendMessage(window, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          ShowWindow(window, SW_MINIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(window, SW_RESTORE);
          break;
        default:
          break;
      }
      return 0;
    case WM_QUERYOPEN:
    case WM_QUERYENDSESSION:
      // By default, restoring from an icon and ending the session are both allowed.
      return 1;
    default:
      return 0;
  }
}

std::uint32_t RegisterWindowMessage(const std::string& name) {
  // FNV-1a over the name: the same number in every process.
  std::uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  // The result always falls in 0xC000 to 0xFFFF, the range PostMessage forwards to other
  // instances.
  return 0xC000u + h % 0x4000u;
}

std::int16_t GetKeyState(std::uint32_t vk) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  if (vk > 255) return 0;
  const std::uint8_t k = state().keys[vk];
  // Down maps to the sign bit, and the toggle to bit 0: a down and toggled key (0x81) gives
  // 0x8001, a negative short.
  return static_cast<std::int16_t>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

std::int16_t GetAsyncKeyState(std::uint32_t vk) {
  // Only the down bit is reported; the toggle bit is masked off.
  return static_cast<std::int16_t>(GetKeyState(vk) & static_cast<std::int16_t>(0x8000));
}

Window* SetCapture(Window* window) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* old = find_locked(state().capture);
  Window* w = find_locked(window);
  // An unknown window leaves the capture unchanged, and the current holder is returned.
  if (!w) return old;
  state().capture = w;
  detail::backend().set_mouse_capture(true);
  return old;
}

bool ReleaseCapture() {
  Window* old = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    old = find_locked(state().capture);
    state().capture = nullptr;
    detail::backend().set_mouse_capture(false);
  }
  // The notification goes to the previous holder only, after the lock is released.
  if (old) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return true;
}

Window* GetCapture() {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  return find_locked(state().capture);
}

std::uint32_t GetDoubleClickTime() { return kDoubleClickMs; }

bool TrackMouseEvent(const TrackMouseEventInfo& info) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  State& s = state();
  if (!find_locked(info.window)) return false;
  // Cancel requests and requests without TME_HOVER succeed without changing anything; leave
  // tracking needs no request, since MouseLeave events always post WM_MOUSELEAVE.
  if ((info.flags & TME_CANCEL) || !(info.flags & TME_HOVER)) return true;
  // The hover time is global, not per window, so the latest request sets it for every window.
  s.hover_ms = info.hoverTime == HOVER_DEFAULT || info.hoverTime == 0 ? kDefaultHoverMs : info.hoverTime;
  // A request while the pointer rests over the window waits a full hover time again.
  if (s.hover_window == info.window) {
    s.last_move_ns = now_ns();
    s.hover_sent = false;
  }
  return true;
}

// ---- Timers ----------------------------------------------------------------

std::uintptr_t SetTimer(Window* window, std::uintptr_t id, std::uint32_t period_ms) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  if (!find_locked(window)) return 0;
  // Periods under 10 ms are raised to 10, so SetTimer(w, 7, 0) ticks every 10 ms.
  period_ms = std::max<std::uint32_t>(period_ms, 10);
  const std::int64_t due = now_ns() + static_cast<std::int64_t>(period_ms) * 1000000;
  // Setting an existing id again replaces its period and restarts its wait, but keeps its pending
  // flag.
  for (auto& t : state().timers) {
    if (t.window == window && t.id == id) {
      t.period_ms = period_ms;
      t.due_ns = due;
      return id;
    }
  }
  state().timers.push_back(Timer{window, id, period_ms, due, false});
  return id;
}

bool KillTimer(Window* window, std::uintptr_t id) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  State& s = state();
  const auto before = s.timers.size();
  s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(),
                                [&](const Timer& t) { return t.window == window && t.id == id; }),
                 s.timers.end());
  // Also drops any WM_TIMER of this id still waiting in the queue; the result tells whether such a
  // timer existed.
  s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(),
                               [&](const Message& m) {
                                 return m.window == window && m.message == WM_TIMER && m.wParam == id;
                               }),
                s.queue.end());
  return s.timers.size() != before;
}

namespace detail {

// The pointer in screen coordinates as the last mouse message left it.
bool last_pointer_position(Point* out) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* w = find_locked(state().pointer_window);
  // Before any mouse event on a live window, the active window's origin is used with the stored
  // client position.
  if (!w) w = find_locked(state().active);
  if (!w || !out) return false;
  *out = Point{w->x + state().pointer_client.x, w->y + state().pointer_client.y};
  return true;
}

void set_window_fullscreen(Window* window, bool fullscreen) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  Window* w = find_locked(window);
  // Only a real change reaches the backend; a message-only window just records the flag.
  if (!w || w->fullscreen == fullscreen) return;
  w->fullscreen = fullscreen;
  if (w->on_screen()) backend().set_fullscreen(*w, fullscreen);
}

Window* window_by_native_id(std::uint32_t native_id) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  // Unlike find_native_locked, id 0 gives null here rather than the active window.
  return native_id == 0 ? nullptr : find_native_locked(native_id);
}

Window* checked_window(Window* window) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  return find_locked(window);
}

std::recursive_mutex& window_mutex() { return state().mutex; }

void reset_window_system() {
  {
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    State& s = state();
    for (auto& w : s.windows)
      if (w->on_screen()) backend().destroy_window(*w);
    // Windows are retired, not freed, so handles held across a reset stay stale rather than
    // dangling.
    for (auto& w : s.windows) s.retired.push_back(std::move(w));
    s.windows.clear();
    s.classes.clear();
    s.queue.clear();
    s.timers.clear();
    s.active = s.focus = s.capture = nullptr;
    s.app_active = false;
    s.keys.fill(0);
    s.click = ClickMemory{};
    s.hover_window = nullptr;
    s.hover_sent = true;
    s.last_move_ns = 0;
    s.hover_ms = kDefaultHoverMs;
    s.pointer_client = Point{};
    s.pointer_window = nullptr;
  }
}

}  // namespace detail
}  // namespace platform

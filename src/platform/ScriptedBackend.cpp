// The scripted desktop for tests: input from a script, answers from queues,
// everything recorded.
#include "platform/detail/Scripted.h"

#include <mutex>

#include "platform/Clock.h"
#include "platform/DirectDraw.h"
#include "platform/Platform.h"
#include "platform/Settings.h"
#include "platform/UrlOpener.h"
#include "platform/VirtualKeys.h"
#include "platform/Window.h"

namespace platform {
namespace detail {
namespace {

// Guards the backend's event queue, pointer, answers and records. It is also taken by test-side
// readers and by the cursor thread.
std::mutex g_script_mutex;  // the cursor thread may read the pointer

// Activating on demand lets a script control called before scripted::activate() still reach a live
// scripted backend.
ScriptedBackend& sb() {
  ScriptedBackend* b = scripted_backend();
  // The controls are only meaningful with the scripted platform active.
  if (!b) {
    scripted::activate(QueryPerformanceCounter() / 1000000);
    b = scripted_backend();
  }
  return *b;
}

// Events queue in call order, and poll_events hands them over at the next pump.
void push(RawEvent e) {
  std::lock_guard<std::mutex> lock(g_script_mutex);
  sb().events.push_back(std::move(e));
}

// The pointer is updated when the event is scripted, not when it is pumped, so pointer queries see
// the new place at once. With no active window the client coordinates are used as they are.
void track_pointer(int x, int y) {
  // Client coordinates of the active window become screen coordinates.
  Window* w = GetActiveWindow();
  Point p{x, y};
  if (w) ClientToScreen(w, &p);
  std::lock_guard<std::mutex> lock(g_script_mutex);
  sb().pointer = p;
  sb().pointer_known = true;
}

}  // namespace

bool ScriptedBackend::create_window(Window& window) {
  // Using the window's serial as its native id lets scripted events name the window they belong
  // to.
  window.native_id = window.serial;
  return true;
}

void ScriptedBackend::minimize_window(Window& window) {
  // Minimizing goes through the event queue, so the window changes state at the next pump, the
  // same way a user minimize does. A window that is already minimized queues nothing.
  if (window.minimized) return;
  RawEvent e;
  e.kind = RawEvent::Kind::Minimized;
  e.native_id = window.native_id;
  std::lock_guard<std::mutex> lock(g_script_mutex);
  events.push_back(e);
}

void ScriptedBackend::restore_window(Window& window) {
  RawEvent e;
  e.kind = RawEvent::Kind::Restored;
  e.native_id = window.native_id;
  std::lock_guard<std::mutex> lock(g_script_mutex);
  events.push_back(e);
}

void ScriptedBackend::set_fullscreen(Window& window, bool fullscreen) {
  // Only the origin moves; the size is left to the shared window logic.
  if (fullscreen) window.x = 0, window.y = 0;
}

void ScriptedBackend::poll_events(std::vector<RawEvent>& out) {
  std::lock_guard<std::mutex> lock(g_script_mutex);
  while (!events.empty()) {
    out.push_back(std::move(events.front()));
    events.pop_front();
  }
}

bool ScriptedBackend::pointer_position(Point* out) {
  std::lock_guard<std::mutex> lock(g_script_mutex);
  if (!pointer_known || !out) return false;
  *out = pointer;
  return true;
}

void ScriptedBackend::warp_pointer(Window*, int x, int y) {
  std::lock_guard<std::mutex> lock(g_script_mutex);
  pointer = Point{x, y};
  pointer_known = true;
}

int ScriptedBackend::message_box(Window* owner, const std::string& text,
                                 const std::string& caption, std::uint32_t type) {
  std::lock_guard<std::mutex> lock(g_script_mutex);
  boxes.push_back(scripted::ShownMessageBox{text, caption, type, owner != nullptr});
  // With no queued answer, every box is answered IDOK. Only whether an owner existed is recorded,
  // not which window it was.
  if (answers.empty()) return IDOK;
  const int a = answers.front();
  answers.pop_front();
  return a;
}

bool ScriptedBackend::set_clipboard(const std::string& utf8) {
  std::lock_guard<std::mutex> lock(g_script_mutex);
  clipboard = utf8;
  clipboard_set = true;
  return true;
}

bool ScriptedBackend::get_clipboard(std::string* utf8) {
  std::lock_guard<std::mutex> lock(g_script_mutex);
  // Until set_clipboard has run once, reads give an empty string and false.
  if (utf8) *utf8 = clipboard_set ? clipboard : std::string();
  return clipboard_set;
}

void ScriptedBackend::set_cursor(const CursorImage* image) {
  std::lock_guard<std::mutex> lock(g_script_mutex);
  // A null image hides the cursor but keeps the last image that was set.
  cursor_visible = image != nullptr;
  if (image) cursor = *image;
}

int ScriptedBackend::open_url(const std::string& url) {
  std::lock_guard<std::mutex> lock(g_script_mutex);
  urls.push_back(url);
  return url_result;
}

void ScriptedBackend::present(Window&, const std::uint32_t* xrgb, int width, int height) {
  std::lock_guard<std::mutex> lock(g_script_mutex);
  ++frames;
  last_w = width;
  last_h = height;
  // xrgb must hold width * height pixels; the whole frame is copied for last_presented_frame.
  last_frame.assign(xrgb, xrgb + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

}  // namespace detail

namespace scripted {

using detail::RawEvent;
using Kind = detail::RawEvent::Kind;

namespace {
RawEvent make(Kind kind) {
  RawEvent e;
  e.kind = kind;
  return e;
}
}  // namespace

void mouse_move(int x, int y) {
  detail::track_pointer(x, y);
  RawEvent e = make(Kind::MouseMove);
  e.x = x;
  e.y = y;
  detail::push(e);
}

void mouse_button(int button, bool down, int x, int y) {
  detail::track_pointer(x, y);
  RawEvent e = make(Kind::MouseButton);
  e.button = button;
  e.down = down;
  e.x = x;
  e.y = y;
  detail::push(e);
}

void click(int button, int x, int y) {
  // Press and release share one point, so the pointer ends there.
  mouse_button(button, true, x, y);
  mouse_button(button, false, x, y);
}

void wheel(int notches) {
  RawEvent e = make(Kind::Wheel);
  e.wheel = notches;
  detail::push(e);
}

void key(std::uint32_t virtual_key, bool down, bool repeat) {
  RawEvent e = make(Kind::Key);
  e.virtual_key = virtual_key;
  e.down = down;
  e.repeat = repeat;
  detail::push(e);
}

void key_press(std::uint32_t virtual_key) {
  key(virtual_key, true);
  key(virtual_key, false);
}

void type_text(const std::string& utf8) {
  RawEvent e = make(Kind::Text);
  e.text = utf8;
  detail::push(e);
}

void focus(bool gained) { detail::push(make(gained ? Kind::FocusGained : Kind::FocusLost)); }

void minimize() {
  Window* w = GetActiveWindow();
  // With an active window the minimize goes through ShowWindow, which reaches minimize_window.
  // Otherwise a Minimized event with no window id is queued directly.
  if (w) ShowWindow(w, SW_MINIMIZE);
  else detail::push(make(Kind::Minimized));
}

void maximize() { detail::push(make(Kind::Maximized)); }

void restore() { detail::push(make(Kind::Restored)); }

void move_window(int x, int y) {
  RawEvent e = make(Kind::Moved);
  e.x = x;
  e.y = y;
  detail::push(e);
}

void request_close() { detail::push(make(Kind::Close)); }

void mouse_leave() { detail::push(make(Kind::MouseLeave)); }

void display_changed() { detail::push(make(Kind::DisplayChanged)); }

// The position is in screen coordinates and queues no message.
void set_pointer(int x, int y) { detail::sb().warp_pointer(nullptr, x, y); }

void queue_message_box_answer(int answer) {
  std::lock_guard<std::mutex> lock(detail::g_script_mutex);
  detail::sb().answers.push_back(answer);
}

std::vector<ShownMessageBox> shown_message_boxes() {
  std::lock_guard<std::mutex> lock(detail::g_script_mutex);
  return detail::sb().boxes;
}

void clear_message_boxes() {
  std::lock_guard<std::mutex> lock(detail::g_script_mutex);
  detail::sb().boxes.clear();
  // Unused answers go too, so a later test does not inherit answers meant for earlier boxes.
  detail::sb().answers.clear();
}

std::vector<std::string> opened_urls() {
  std::lock_guard<std::mutex> lock(detail::g_script_mutex);
  return detail::sb().urls;
}

void clear_opened_urls() {
  std::lock_guard<std::mutex> lock(detail::g_script_mutex);
  detail::sb().urls.clear();
}

void set_url_open_result(int result) {
  std::lock_guard<std::mutex> lock(detail::g_script_mutex);
  detail::sb().url_result = result;
}

void set_desktop(int width, int height, int bpp, int refresh_hz, bool blue_high) {
  std::lock_guard<std::mutex> lock(detail::g_script_mutex);
  detail::DesktopInfo& d = detail::sb().desk;
  d.width = width;
  d.height = height;
  d.bpp = bpp;
  d.refresh_hz = refresh_hz;
  d.blue_high = blue_high;
  // The work area is set to cover the whole desktop.
  d.work_area = Rect{0, 0, width, height};
}

int presented_frames() {
  std::lock_guard<std::mutex> lock(detail::g_script_mutex);
  return detail::sb().frames;
}

std::vector<std::uint32_t> last_presented_frame(int* width, int* height) {
  std::lock_guard<std::mutex> lock(detail::g_script_mutex);
  if (width) *width = detail::sb().last_w;
  if (height) *height = detail::sb().last_h;
  return detail::sb().last_frame;
}

}  // namespace scripted
}  // namespace platform

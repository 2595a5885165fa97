/*
 * A test Backend that puts nothing on screen: destroy, show, raise and the title, icon and
 * placement updates do nothing, while creation, minimise, restore, fullscreen, input, dialogs,
 * clipboard, cursor, URLs and present have their own overrides. Its state is public so the
 * scripted:: controls can prime and inspect it, reached through scripted_backend() only while it
 * is active.
 */
#pragma once
// The scripted backend's state that the scripted:: controls of several
// services reach.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/detail/Backend.h"

namespace platform {
namespace detail {

class ScriptedBackend : public Backend {
 public:
  // Always true here, so a caller holding only a Backend& can tell this backend apart.
  bool scripted() const override { return true; }
  bool create_window(Window& window) override;
  void destroy_window(Window&) override {}
  void show_window(Window&, bool, bool) override {}
  void minimize_window(Window& window) override;
  void restore_window(Window& window) override;
  void raise_window(Window&) override {}
  void update_title(Window&) override {}
  void update_icon(Window&) override {}
  void update_placement(Window&) override {}
  void set_fullscreen(Window& window, bool fullscreen) override;
  // Only records the flag in captured; no pointer is grabbed.
  void set_mouse_capture(bool capture) override { captured = capture; }
  void poll_events(std::vector<RawEvent>& out) override;
  bool pointer_position(Point* out) override;
  void warp_pointer(Window* window, int x, int y) override;
  // Returns a copy of desk, so a change to desk shows in the next call and not in results already
  // taken.
  DesktopInfo desktop() override { return desk; }
  int message_box(Window* owner, const std::string& text, const std::string& caption,
                  std::uint32_t type) override;
  bool set_clipboard(const std::string& utf8) override;
  bool get_clipboard(std::string* utf8) override;
  void set_cursor(const CursorImage* image) override;
  int open_url(const std::string& url) override;
  void present(Window& window, const std::uint32_t* xrgb, int width, int height) override;

  std::deque<RawEvent> events;
  DesktopInfo desk;
  bool captured = false;
  bool pointer_known = false;
  Point pointer;
  std::deque<int> answers;
  std::vector<scripted::ShownMessageBox> boxes;
  bool clipboard_set = false;
  std::string clipboard;
  bool cursor_visible = true;
  CursorImage cursor;
  std::vector<std::string> urls;
  int url_result = 42;
  int frames = 0;
  std::vector<std::uint32_t> last_frame;
  int last_w = 0, last_h = 0;
};

// Null unless the scripted backend is the active one.
ScriptedBackend* scripted_backend();

}  // namespace detail
}  // namespace platform

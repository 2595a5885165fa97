#pragma once
// The seam between the shared window/message/display logic and what lies
// underneath: SDL for the program, a scripted desktop for tests.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Cursor.h"
#include "platform/Types.h"
#include "platform/Window.h"

namespace platform {

// A window's state. Handles given out are pointers to these; every entry
// point checks a handle against the live set before using it.
class Window {
 public:
  std::uint32_t serial = 0;
  std::string class_name;
  std::uint32_t class_style = 0;
  WindowProc proc = nullptr;
  std::uint32_t style = 0;
  std::uint32_t ex_style = 0;
  std::wstring title;
  int x = 0, y = 0;  // client origin, screen coordinates
  int width = 0, height = 0;
  bool visible = false;
  bool minimized = false;
  bool maximized = false;  // by the user; the client size stays the program's
  bool enabled = true;
  bool fullscreen = false;
  std::intptr_t user_data = 0;
  std::vector<std::uint32_t> icon;  // 32 x 32 ARGB
  void* native = nullptr;           // backend's object (SDL_Window*)
  std::uint32_t native_id = 0;      // backend's window id

  bool on_screen() const { return (style & WS_POPUP) != 0; }
};

namespace detail {

// Raw input from the backend, before it becomes messages.
struct RawEvent {
  enum class Kind {
    MouseMove,
    MouseButton,
    Wheel,
    Key,
    Text,
    FocusGained,
    FocusLost,
    Minimized,
    Maximized,
    Restored,
    Moved,
    Close,
    MouseLeave,
    DisplayChanged,
    Exposed,
  };
  Kind kind = Kind::MouseMove;
  std::uint32_t native_id = 0;  // 0: the active window
  int x = 0, y = 0;             // client coordinates (mouse), origin (Moved)
  int button = 0;               // 1 left, 2 right, 3 middle
  bool down = false;
  bool repeat = false;
  int wheel = 0;  // notches, positive away from the user
  std::uint32_t virtual_key = 0;
  std::uint32_t scan_code = 0;
  std::string text;  // UTF-8
};

struct CursorImage {
  bool system = true;
  int system_id = 0;
  int hot_x = 0, hot_y = 0;
  std::vector<std::uint8_t> and_mask, xor_mask;  // 32 x 32, 4 bytes a row
};

struct DesktopInfo {
  int width = 1024;
  int height = 768;
  int bpp = 32;
  int refresh_hz = 60;
  bool blue_high = false;
  Rect work_area{0, 0, 1024, 768};
  // Extent of all displays from the origin (0 = the first display's size):
  // a window's primary surface spans it, so a window on a second display
  // still shows its picture.
  int span_width = 0;
  int span_height = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual bool scripted() const = 0;

  // Windows on screen (only for on_screen() windows).
  virtual bool create_window(Window& window) = 0;
  virtual void destroy_window(Window& window) = 0;
  virtual void show_window(Window& window, bool show, bool activate) = 0;
  virtual void minimize_window(Window& window) = 0;
  virtual void restore_window(Window& window) = 0;
  virtual void raise_window(Window& window) = 0;
  virtual void update_title(Window& window) = 0;
  virtual void update_icon(Window& window) = 0;
  virtual void update_placement(Window& window) = 0;  // position and client size
  virtual void set_fullscreen(Window& window, bool fullscreen) = 0;
  virtual void set_mouse_capture(bool capture) = 0;

  // Input waiting now, in order.
  virtual void poll_events(std::vector<RawEvent>& out) = 0;
  // Pointer in screen coordinates (see Window.h); false when unknown.
  virtual bool pointer_position(Point* out) = 0;
  virtual void warp_pointer(Window* window, int x, int y) = 0;

  virtual DesktopInfo desktop() = 0;

  virtual int message_box(Window* owner, const std::string& text, const std::string& caption,
                          std::uint32_t type) = 0;
  virtual bool set_clipboard(const std::string& utf8) = 0;
  virtual bool get_clipboard(std::string* utf8) = 0;
  virtual void set_cursor(const CursorImage* image) = 0;  // null hides
  virtual void forget_cursor(const CursorImage*) {}       // the image is going away
  virtual int open_url(const std::string& url) = 0;

  // Shows a frame in the window's client area: w x h pixels 0x00RRGGBB.
  virtual void present(Window& window, const std::uint32_t* xrgb, int width, int height) = 0;
};

Backend& backend();
// Resets the shared window/message/display state (on a backend switch).
void reset_window_system();
void reset_display_system();
void reset_services();

// Called by the window system when it drains input, for GetLastInputInfo.
void note_input_tick(std::uint32_t tick);

// Settings go back to their files under $XDG_CONFIG_HOME.
void settings_use_default_location();

// Window-system helpers for the other services.
bool last_pointer_position(Point* out);
void set_window_fullscreen(Window* window, bool fullscreen);
Window* window_by_native_id(std::uint32_t native_id);
Window* checked_window(Window* window);  // null unless live

}  // namespace detail
}  // namespace platform

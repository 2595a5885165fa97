// The SDL2 backend: the program's windows, input and desktop services.
// Touched from the main thread only (the window system calls it there).
#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/MessageBox.h"
#include "platform/Threads.h"
#include "platform/UrlOpener.h"
#include "platform/VirtualKeys.h"
#include "platform/detail/Backend.h"
#include "platform/detail/SdlAccess.h"
#include "platform/detail/Utf.h"

// Passed to posix_spawnp so the child process inherits the program's environment.
extern char** environ;

namespace platform {
namespace detail {
namespace {

// Holds one window's SDL objects. The renderer and texture are made lazily by present(). out_w and
// out_h are the window size the renderer was made for, and tex_w and tex_h are the frame size the
// texture holds.
struct SdlWindow {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int tex_w = 0, tex_h = 0;
  int out_w = 0, out_h = 0;
};

// Video start-up is tried once and its result kept. shutdown_sdl clears both flags so the next
// ensure_video tries again.
bool g_video = false;
bool g_video_tried = false;

// The offscreen and dummy drivers: no screen, nobody to answer a box.
bool headless() {
  // Before video has started there is no driver name, so this answers false.
  const char* driver = g_video ? SDL_GetCurrentVideoDriver() : nullptr;
  return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

bool ensure_video() {
  if (g_video_tried) return g_video;
  g_video_tried = true;
  // Hints only take effect when set before the subsystem starts, which is why they come first.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Closing a window is its own close request; a quit event then only comes
  // from the system (SIGINT, SIGTERM).
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  g_video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (g_video) {
    SDL_StartTextInput();
    // With no screen to show on, a GL context would only cost time (and the
    // GL driver's own allocations); frames are kept in plain memory.
    if (headless()) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  return g_video;
}

// Null before create_window succeeds and after destroy_window; every caller checks for that.
SdlWindow* sdl(Window& w) { return static_cast<SdlWindow*>(w.native); }

class SdlBackend : public Backend {
 public:
  ~SdlBackend() override {
    for (auto& c : cursors_) SDL_FreeCursor(c.second);
    for (auto& c : system_cursors_) SDL_FreeCursor(c.second);
  }

  bool scripted() const override { return false; }

  bool create_window(Window& w) override {
    if (!ensure_video()) return false;
    // Windows start hidden until show_window runs. A captioned window is resizable, and any other
    // window is borderless.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (w.style & WS_CAPTION) flags |= SDL_WINDOW_RESIZABLE;
    else flags |= SDL_WINDOW_BORDERLESS;
    const std::string title = wide_to_utf8(w.title);
    // A zero or negative size is raised to 1 so SDL gets a usable size.
    SDL_Window* win = SDL_CreateWindow(title.c_str(), w.x, w.y, w.width > 0 ? w.width : 1,
                                       w.height > 0 ? w.height : 1, flags);
    if (!win) return false;
    auto* s = new SdlWindow();
    s->window = win;
    w.native = s;
    // The SDL window id becomes native_id, and convert() stamps the same id on each event so it
    // reaches this window.
    w.native_id = SDL_GetWindowID(win);
    update_icon(w);
    return true;
  }

  void destroy_window(Window& w) override {
    SdlWindow* s = sdl(w);
    if (!s) return;
    // Released in dependency order: the texture belongs to the renderer, and the renderer to the
    // window.
    if (s->texture) SDL_DestroyTexture(s->texture);
    if (s->renderer) SDL_DestroyRenderer(s->renderer);
    if (s->window) SDL_DestroyWindow(s->window);
    delete s;
    w.native = nullptr;
  }

  void show_window(Window& w, bool show, bool activate) override {
    SdlWindow* s = sdl(w);
    if (!s) return;
    if (!show) {
      SDL_HideWindow(s->window);
      return;
    }
    SDL_ShowWindow(s->window);
    if (activate) SDL_RaiseWindow(s->window);
  }

  void minimize_window(Window& w) override {
    if (SdlWindow* s = sdl(w)) SDL_MinimizeWindow(s->window);
  }
  void restore_window(Window& w) override {
    if (SdlWindow* s = sdl(w)) SDL_RestoreWindow(s->window);
  }
  void raise_window(Window& w) override {
    if (SdlWindow* s = sdl(w)) SDL_RaiseWindow(s->window);
  }
  void update_title(Window& w) override {
    if (SdlWindow* s = sdl(w)) SDL_SetWindowTitle(s->window, wide_to_utf8(w.title).c_str());
  }

  void update_icon(Window& w) override {
    SdlWindow* s = sdl(w);
    // Only an exact 32 x 32 icon (1024 pixels) is applied. The surface wraps w.icon without
    // copying it and is freed once it has been set.
    if (!s || w.icon.size() != 32 * 32) return;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(w.icon.data(), 32, 32, 32, 32 * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    SDL_SetWindowIcon(s->window, icon);
    SDL_FreeSurface(icon);
  }

  void update_placement(Window& w) override {
    SdlWindow* s = sdl(w);
    // While in full screen the stored placement is not applied, so the display-covering geometry
    // stays in place.
    if (!s || w.fullscreen) return;
    SDL_SetWindowPosition(s->window, w.x, w.y);
    SDL_SetWindowSize(s->window, w.width > 0 ? w.width : 1, w.height > 0 ? w.height : 1);
  }

  void set_fullscreen(Window& w, bool fullscreen) override {
    SdlWindow* s = sdl(w);
    if (!s) return;
    if (fullscreen) {
      // Cover the display ourselves as well: without a window manager the
      // full-screen request alone leaves the window as it was.
      SDL_Rect b{0, 0, 0, 0};
      // A negative index, meaning the display is unknown, falls back to display 0.
      const int display = SDL_GetWindowDisplayIndex(s->window);
      if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &b) == 0 && b.w > 0 && b.h > 0) {
        SDL_SetWindowBordered(s->window, SDL_FALSE);
        SDL_SetWindowPosition(s->window, b.x, b.y);
        SDL_SetWindowSize(s->window, b.w, b.h);
      }
      SDL_SetWindowFullscreen(s->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
      w.x = 0, w.y = 0;
    } else {
      SDL_SetWindowFullscreen(s->window, 0);
      // The border comes back only for captioned windows, matching the choice create_window made.
      SDL_SetWindowBordered(s->window, (w.style & WS_CAPTION) ? SDL_TRUE : SDL_FALSE);
      SDL_SetWindowSize(s->window, w.width > 0 ? w.width : 1, w.height > 0 ? w.height : 1);
      SDL_SetWindowPosition(s->window, w.x, w.y);
    }
  }

  void set_mouse_capture(bool capture) override {
    if (g_video) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
  }

  void poll_events(std::vector<RawEvent>& out) override {
    if (!g_video) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) convert(ev, out);
    Point p;
    // Refreshes the cached pointer once per pump, so the cursor thread sees positions no older
    // than the last pump.
    pointer_position(&p);  // refreshes what other threads read
  }

  // Other threads (the cursor thread) get the position the main thread saw
  // last; SDL itself is only called from the main thread.
  bool pointer_position(Point* out) override {
    if (!out) return false;
    // Off the main thread, only the cached value is returned, and SDL is not called. A failed
    // query on the main thread marks the cache unknown.
    if (!IsMainThread()) {
      std::lock_guard<std::mutex> lock(cache_mutex_);
      if (!pointer_known_) return false;
      *out = pointer_;
      return true;
    }
    Point p;
    const bool ok = query_pointer(&p);
    std::lock_guard<std::mutex> lock(cache_mutex_);
    pointer_known_ = ok;
    if (ok) pointer_ = p, *out = p;
    return ok;
  }

  // Builds a position from the global mouse minus the focused window's origin. This is mapped
  // through the renderer's logical size into frame pixels and offset by the program's own w->x and
  // w->y. For example, with the mouse 200,100 inside a window that shows a 640 x 480 frame at 1280
  // x 960, the result is w->x + 100, w->y + 50. It fails when no program window has mouse or
  // keyboard focus.
  bool query_pointer(Point* out) {
    if (!g_video) return false;
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_Window* focus = SDL_GetMouseFocus();
    if (!focus) focus = SDL_GetKeyboardFocus();
    if (!focus) return false;
    Window* w = window_by_native_id(SDL_GetWindowID(focus));
    if (!w) return false;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(focus, &wx, &wy);
    float lx = static_cast<float>(gx - wx), ly = static_cast<float>(gy - wy);
    SdlWindow* s = sdl(*w);
    if (s && s->renderer) SDL_RenderWindowToLogical(s->renderer, gx - wx, gy - wy, &lx, &ly);
    out->x = w->x + static_cast<int>(lx);
    out->y = w->y + static_cast<int>(ly);
    return true;
  }

  void warp_pointer(Window* window, int x, int y) override {
    // Warps from other threads are ignored. With a window the coordinates are relative to it;
    // otherwise they are global.
    if (!g_video || !IsMainThread()) return;
    if (window && sdl(*window)) SDL_WarpMouseInWindow(sdl(*window)->window, x, y);
    else SDL_WarpMouseGlobal(x, y);
  }

  DesktopInfo desktop() override {
    // Same caching as pointer_position. Other threads get the last main-thread answer, which is a
    // default DesktopInfo until the main thread has asked once.
    if (!IsMainThread()) {
      std::lock_guard<std::mutex> lock(cache_mutex_);
      return desktop_;
    }
    const DesktopInfo d = query_desktop();
    std::lock_guard<std::mutex> lock(cache_mutex_);
    desktop_ = d;
    return d;
  }

  DesktopInfo query_desktop() {
    DesktopInfo d;
    if (!ensure_video()) return d;
    SDL_DisplayMode mode;
    // Mode, depth and refresh come from display 0 only. Depth follows bytes per pixel, so any
    // 2-byte mode reports 16.
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      d.width = mode.w;
      d.height = mode.h;
      d.refresh_hz = mode.refresh_rate;
      const int bytes = SDL_BYTESPERPIXEL(mode.format);
      d.bpp = bytes == 4 ? 32 : (bytes == 3 ? 24 : (bytes == 2 ? 16 : static_cast<int>(SDL_BITSPERPIXEL(mode.format))));
      if (d.bpp == 16 && SDL_BITSPERPIXEL(mode.format) == 15) d.bpp = 16;
    }
    // The span is the furthest right and bottom edge over all displays, starting from
    // DesktopInfo's defaults.
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
      SDL_Rect b;
      if (SDL_GetDisplayBounds(i, &b) != 0) continue;
      d.span_width = std::max(d.span_width, b.x + b.w);
      d.span_height = std::max(d.span_height, b.y + b.h);
    }
    SDL_Rect usable;
    // Rect holds edges, not sizes: usable bounds of x 0, y 30, 1920 x 1050 become Rect{0, 30,
    // 1920, 1080}.
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
      d.work_area = Rect{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    else
      d.work_area = Rect{0, 0, d.width, d.height};
    return d;
  }

  int message_box(Window* owner, const std::string& text, const std::string& caption,
                  std::uint32_t type) override {
    struct Button {
      int id;
      const char* label;
    };
    std::vector<Button> buttons;
    // The low four bits pick the button set, and any other value gets a lone OK.
    switch (type & 0xFu) {
      case MB_OKCANCEL: buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}; break;
      case MB_ABORTRETRYIGNORE: buttons = {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}}; break;
      case MB_YESNOCANCEL: buttons = {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}}; break;
      case MB_YESNO: buttons = {{IDYES, "Yes"}, {IDNO, "No"}}; break;
      case MB_RETRYCANCEL: buttons = {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}}; break;
      default: buttons = {{IDOK, "OK"}}; break;
    }
    std::vector<SDL_MessageBoxButtonData> data;
    // The default button index is clamped to the last button. MB_YESNO with MB_DEFBUTTON3 gives
    // index 2, clamped to 1, which is No.
    const std::size_t def = (type & MB_DEFBUTTON3) ? 2 : ((type & MB_DEFBUTTON2) ? 1 : 0);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      SDL_MessageBoxButtonData b{};
      b.buttonid = buttons[i].id;
      b.text = buttons[i].label;
      if (i == std::min(def, buttons.size() - 1)) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      data.push_back(b);
    }
    // Escape answers Cancel or No when there is one, else the only button.
    int escape = buttons.back().id;
    for (const auto& b : buttons)
      if (b.id == IDCANCEL) escape = IDCANCEL;
    for (auto& b : data)
      if (b.buttonid == escape) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    SDL_MessageBoxData box{};
    // Bits 4 to 7 pick the icon; anything other than error or warning shows as information.
    const std::uint32_t icon = type & 0xF0u;
    box.flags = icon == MB_ICONERROR ? SDL_MESSAGEBOX_ERROR
                : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                         : SDL_MESSAGEBOX_INFORMATION;
    // SDL shows an owned box only from the thread that made the window; from
    // another thread the box stands alone.
    box.window = (owner && sdl(*owner) && IsMainThread()) ? sdl(*owner)->window : nullptr;
    box.title = caption.c_str();
    box.message = text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    // Without a screen (the dummy and offscreen drivers) nobody could answer.
    if (headless()) {
      // Headless runs, and boxes SDL cannot show, print the message to stderr and answer 0, which
      // matches no button id.
      std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
      return 0;
    }
    int answer = 0;
    if (SDL_ShowMessageBox(&box, &answer) != 0) {
      std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
      return 0;
    }
    // A negative answer, such as the box being closed without a button, counts as the escape
    // button.
    return answer < 0 ? escape : answer;
  }

  bool set_clipboard(const std::string& utf8) override {
    return ensure_video() && SDL_SetClipboardText(utf8.c_str()) == 0;
  }

  bool get_clipboard(std::string* utf8) override {
    // The output is cleared first, so every failure leaves it empty. SDL_GetClipboardText
    // allocates, so the text is released with SDL_free.
    if (utf8) utf8->clear();
    if (!ensure_video() || !SDL_HasClipboardText()) return false;
    char* text = SDL_GetClipboardText();
    if (!text) return false;
    if (utf8) *utf8 = text;
    SDL_free(text);
    return true;
  }

  void set_cursor(const CursorImage* image) override {
    if (!g_video) return;
    if (!image) {
      // A null image hides the cursor rather than changing it.
      SDL_ShowCursor(SDL_DISABLE);
      return;
    }
    SDL_Cursor* c = image->system ? system_cursor(image->system_id) : custom_cursor(*image);
    if (c) SDL_SetCursor(c);
    SDL_ShowCursor(SDL_ENABLE);
  }

  void forget_cursor(const CursorImage* image) override {
    // Only custom cursors are cached per image address. The entry must be dropped before its image
    // goes away, or an image later made at the same address would get the old cursor. If that
    // cursor is current, the default is set before freeing it.
    auto it = cursors_.find(image);
    if (it == cursors_.end()) return;
    if (g_video && SDL_GetCursor() == it->second) SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_FreeCursor(it->second);
    cursors_.erase(it);
  }

  int open_url(const std::string& url) override {
    pid_t pid = 0;
    char prog[] = "xdg-open";
    std::string arg = url;
    // argv needs mutable strings, so the URL is copied. It goes as a single argument, with no
    // shell involved.
    char* argv[] = {prog, &arg[0], nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return SE_ERR_FNF;
    // A detached thread reaps the child. URL_OPENED only means xdg-open started, not that the URL
    // opened.
    std::thread([pid] {
      int status = 0;
      waitpid(pid, &status, 0);
    }).detach();
    return URL_OPENED;
  }

  void present(Window& w, const std::uint32_t* xrgb, int width, int height) override {
    SdlWindow* s = sdl(w);
    if (!s || width <= 0 || height <= 0) return;
    // A renderer is made for the window's current size; when the window
    // changes size under it (full screen taking effect, the user scaling the
    // window) it is made again, as not every driver follows the change.
    int win_w = 0, win_h = 0;
    SDL_GetWindowSize(s->window, &win_w, &win_h);
    // out_w and out_h tell whether the window has changed size since the renderer was made.
    if (s->renderer && (win_w != s->out_w || win_h != s->out_h)) {
      if (s->texture) SDL_DestroyTexture(s->texture);
      SDL_DestroyRenderer(s->renderer);
      s->texture = nullptr;
      s->renderer = nullptr;
    }
    if (!s->renderer) {
      // Headless drivers go straight to the software renderer; otherwise it is the fallback when
      // acceleration fails.
      if (!headless()) s->renderer = SDL_CreateRenderer(s->window, -1, SDL_RENDERER_ACCELERATED);
      if (!s->renderer) s->renderer = SDL_CreateRenderer(s->window, -1, SDL_RENDERER_SOFTWARE);
      if (!s->renderer) return;
      s->out_w = win_w;
      s->out_h = win_h;
    }
    if (!s->texture || s->tex_w != width || s->tex_h != height) {
      if (s->texture) SDL_DestroyTexture(s->texture);
      s->texture = SDL_CreateTexture(s->renderer, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, width, height);
      if (!s->texture) return;
      s->tex_w = width;
      s->tex_h = height;
      // The logical size makes SDL scale the frame to the window and keep its aspect ratio. The
      // black clear below fills any bars left around it.
      SDL_RenderSetLogicalSize(s->renderer, width, height);
    }
    // The pitch is width * 4, so xrgb must be a tightly packed width x height array.
    SDL_UpdateTexture(s->texture, nullptr, xrgb, width * 4);
    SDL_SetRenderDrawColor(s->renderer, 0, 0, 0, 255);
    SDL_RenderClear(s->renderer);
    SDL_RenderCopy(s->renderer, s->texture, nullptr, nullptr);
    SDL_RenderPresent(s->renderer);
  }

 private:
  SDL_Cursor* system_cursor(int id) {
    auto it = system_cursors_.find(id);
    if (it != system_cursors_.end()) return it->second;
    // Unknown ids get the arrow. Each id's result is cached even when creation failed, and
    // set_cursor skips a null cursor.
    SDL_SystemCursor kind = SDL_SYSTEM_CURSOR_ARROW;
    switch (id) {
      case IDC_IBEAM: kind = SDL_SYSTEM_CURSOR_IBEAM; break;
      case IDC_WAIT: kind = SDL_SYSTEM_CURSOR_WAIT; break;
      case IDC_CROSS: kind = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
      case IDC_SIZENWSE: kind = SDL_SYSTEM_CURSOR_SIZENWSE; break;
      case IDC_SIZENESW: kind = SDL_SYSTEM_CURSOR_SIZENESW; break;
      case IDC_SIZEWE: kind = SDL_SYSTEM_CURSOR_SIZEWE; break;
      case IDC_SIZENS: kind = SDL_SYSTEM_CURSOR_SIZENS; break;
      case IDC_SIZEALL: kind = SDL_SYSTEM_CURSOR_SIZEALL; break;
      case IDC_NO: kind = SDL_SYSTEM_CURSOR_NO; break;
      case IDC_HAND: kind = SDL_SYSTEM_CURSOR_HAND; break;
      case IDC_APPSTARTING: kind = SDL_SYSTEM_CURSOR_WAITARROW; break;
      default: break;
    }
    SDL_Cursor* c = SDL_CreateSystemCursor(kind);
    system_cursors_[id] = c;
    return c;
  }

  SDL_Cursor* custom_cursor(const CursorImage& image) {
    auto it = cursors_.find(&image);
    if (it != cursors_.end()) return it->second;
    // The desktop's and/xor masks become SDL's data/mask pair: shown pixels
    // have mask 1; black (and 0, xor 0) and inverted (1, 1) have data 1.
    std::uint8_t data[128], mask[128];
    for (int i = 0; i < 128; ++i) {
      const std::uint8_t a = image.and_mask[static_cast<std::size_t>(i)];
      const std::uint8_t x = image.xor_mask[static_cast<std::size_t>(i)];
      data[i] = static_cast<std::uint8_t>(~(a ^ x));
      mask[i] = static_cast<std::uint8_t>(~a);
    }
    SDL_Cursor* c = SDL_CreateCursor(data, mask, 32, 32, image.hot_x, image.hot_y);
    cursors_[&image] = c;
    return c;
  }

  // Translates one SDL event into a RawEvent, or drops it by returning early. Buttons other than
  // left, right and middle are dropped. So are wheel events with no vertical motion, keys that map
  // to no virtual key and window events not listed.
  void convert(const SDL_Event& ev, std::vector<RawEvent>& out) {
    RawEvent e;
    using K = RawEvent::Kind;
    switch (ev.type) {
      case SDL_MOUSEMOTION:
        e.kind = K::MouseMove;
        e.native_id = ev.motion.windowID;
        e.x = ev.motion.x;
        e.y = ev.motion.y;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (ev.button.button == SDL_BUTTON_LEFT) e.button = 1;
        else if (ev.button.button == SDL_BUTTON_RIGHT) e.button = 2;
        else if (ev.button.button == SDL_BUTTON_MIDDLE) e.button = 3;
        else return;
        e.kind = K::MouseButton;
        e.native_id = ev.button.windowID;
        e.down = ev.type == SDL_MOUSEBUTTONDOWN;
        e.x = ev.button.x;
        e.y = ev.button.y;
        break;
      case SDL_MOUSEWHEEL:
        e.kind = K::Wheel;
        e.native_id = ev.wheel.windowID;
        // Flipped wheels are negated, so positive always means away from the user, as the event
        // script expects.
        e.wheel = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
        if (e.wheel == 0) return;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        e.kind = K::Key;
        e.native_id = ev.key.windowID;
        e.down = ev.type == SDL_KEYDOWN;
        e.repeat = ev.key.repeat != 0;
        e.virtual_key = virtual_key_from_sdl(ev.key.keysym.sym);
        // The keycode is tried first; the scancode covers keys whose keycode has no mapping.
        if (e.virtual_key == 0) e.virtual_key = virtual_key_from_sdl_scancode(ev.key.keysym.scancode);
        e.scan_code = static_cast<std::uint32_t>(ev.key.keysym.scancode);
        if (e.virtual_key == 0) return;
        break;
      case SDL_TEXTINPUT: {
        const SDL_Keymod mods = SDL_GetModState();
        if ((mods & KMOD_LALT) && !(mods & KMOD_CTRL)) return;  // Alt+key is a system key
        e.kind = K::Text;
        e.native_id = ev.text.windowID;
        e.text = ev.text.text;
        break;
      }
      case SDL_WINDOWEVENT:
        e.native_id = ev.window.windowID;
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED: e.kind = K::FocusGained; break;
          case SDL_WINDOWEVENT_FOCUS_LOST: e.kind = K::FocusLost; break;
          case SDL_WINDOWEVENT_MINIMIZED: e.kind = K::Minimized; break;
          case SDL_WINDOWEVENT_MAXIMIZED: e.kind = K::Maximized; break;
          case SDL_WINDOWEVENT_RESTORED: e.kind = K::Restored; break;
          case SDL_WINDOWEVENT_MOVED:
            e.kind = K::Moved;
            e.x = ev.window.data1;
            e.y = ev.window.data2;
            break;
          case SDL_WINDOWEVENT_CLOSE: e.kind = K::Close; break;
          case SDL_WINDOWEVENT_LEAVE: e.kind = K::MouseLeave; break;
          case SDL_WINDOWEVENT_EXPOSED: e.kind = K::Exposed; break;
          default: return;
        }
        break;
      case SDL_QUIT:
        e.kind = K::Close;  // to the program's main window, like a close request
        e.native_id = 0;
        break;
      case SDL_DISPLAYEVENT:
        // No window id is set, so the event carries RawEvent's default id.
        e.kind = K::DisplayChanged;
        break;
      default:
        return;
    }
    out.push_back(std::move(e));
  }

  // cache_mutex_ guards only the pointer and desktop caches. The cursor maps are used from the
  // main thread alone.
  std::mutex cache_mutex_;
  bool pointer_known_ = false;
  Point pointer_;
  DesktopInfo desktop_;
  std::map<const CursorImage*, SDL_Cursor*> cursors_;
  std::map<int, SDL_Cursor*> system_cursors_;
};

}  // namespace

std::unique_ptr<Backend> make_sdl_backend() { return std::make_unique<SdlBackend>(); }

void shutdown_sdl() {
  if (g_video) {
    SDL_StopTextInput();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  g_video = false;
  // Clearing the tried flag lets a later ensure_video start SDL video again.
  g_video_tried = false;
}

// Null under the scripted backend, for an unknown window, or before the first present has made a
// renderer.
SDL_Renderer* sdl_renderer_of(Window* window) {
  Window* w = checked_window(window);
  if (!w || backend().scripted() || !sdl(*w)) return nullptr;
  return sdl(*w)->renderer;
}

bool sdl_resize_output(Window* window, int width, int height) {
  Window* w = checked_window(window);
  if (!w || backend().scripted() || !sdl(*w)) return false;
  // The next present sees the new window size and rebuilds its renderer to match.
  SDL_SetWindowSize(sdl(*w)->window, width, height);
  return true;
}

}  // namespace detail

bool SdlVideoAvailable() {
  // Under the scripted backend SDL is never started, and the answer is false.
  if (detail::backend().scripted()) return false;
  return detail::ensure_video();
}

}  // namespace platform

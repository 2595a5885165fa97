// Message boxes, clipboard, cursors, URL opening, system facts and the
// library loader: thin front ends over the active backend.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/DirectDraw.h"
#include "platform/Library.h"
#include "platform/MessageBox.h"
#include "platform/SystemInfo.h"
#include "platform/UrlOpener.h"
#include "platform/Window.h"
#include "platform/detail/Backend.h"
#include "platform/detail/Utf.h"

namespace platform {

// Handles returned as Cursor point at these objects; the image is what the backend is given to
// display.
class CursorObject {
 public:
  detail::CursorImage image;
};

// One object per built-in library name, handed out by LoadLibrary; refs counts loads minus frees,
// and the object stays in the table even at zero, so a later load returns the same pointer.
class Module {
 public:
  std::string name;  // lower case
  int refs = 0;
};

namespace {

// Shared cursor and library state; every member is read and written only while mutex is held.
struct ServiceState {
  std::mutex mutex;
  // Cached per system id, so repeated LoadCursor calls with one id return the same pointer.
  std::map<int, std::unique_ptr<CursorObject>> system_cursors;
  std::vector<std::unique_ptr<CursorObject>> custom_cursors;
  // current is the last cursor given to SetCursor; current_set tells the never-set state, where
  // the arrow is shown, from an explicit null, which hides the cursor.
  Cursor current = nullptr;
  bool current_set = false;
  // Net result of ShowCursor calls; the cursor is hidden while this is below zero, e.g. one hide
  // from zero leaves -1.
  int show_count = 0;
  std::map<std::string, std::unique_ptr<Module>> modules;
};

ServiceState& services() {
  // Allocated once and never deleted, so it stays usable during static destruction.
  static ServiceState* s = new ServiceState();
  return *s;
}

// Written by note_input_tick and read by GetLastInputInfo without taking the mutex.
std::atomic<bool> g_have_input{false};
std::atomic<std::uint32_t> g_last_input{0};

// Linear scan of both cursor tables; SetCursor uses it to ignore pointers not handed out here. The
// caller holds the mutex.
bool known_cursor(ServiceState& s, Cursor c) {
  for (auto& p : s.system_cursors)
    if (p.second.get() == c) return true;
  for (auto& p : s.custom_cursors)
    if (p.get() == c) return true;
  return false;
}

// Pushes the visible state to the backend; the caller must hold the mutex. Hiding wins over any
// chosen cursor, and with no cursor chosen the system arrow is shown.
void apply_cursor_locked(ServiceState& s) {
  const bool hidden = s.show_count < 0 || (s.current_set && s.current == nullptr);
  if (hidden) {
    detail::backend().set_cursor(nullptr);
    return;
  }
  if (s.current) {
    detail::backend().set_cursor(&s.current->image);
  } else {
    // A temporary image describing the system arrow is built on each call.
    detail::CursorImage arrow;
    arrow.system_id = IDC_ARROW;
    detail::backend().set_cursor(&arrow);
  }
}

// Byte-wise ASCII lower-casing; the cast to unsigned char keeps tolower defined for bytes above
// 0x7F.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Exact match against the fixed list of library names this loader serves; callers lower-case the
// name first.
bool built_in_module(const std::string& lname) {
  static const char* const kBuiltIn[] = {"ddraw.dll",   "user32.dll",  "shell32.dll",
                                         "shfolder.dll", "dsound.dll", "version.dll",
                                         "kernel32.dll"};
  for (const char* n : kBuiltIn)
    if (lname == n) return true;
  return false;
}

}  // namespace

// ---- Message boxes ---------------------------------------------------------

int MessageBoxA(Window* owner, const std::string& text, const std::string& caption,
                std::uint32_t type) {
  return detail::backend().message_box(detail::checked_window(owner), text, caption, type);
}

int MessageBoxW(Window* owner, const std::wstring& text, const std::wstring& caption,
                std::uint32_t type) {
  // Converts both strings to UTF-8 and forwards them to the narrow form.
  return MessageBoxA(owner, detail::wide_to_utf8(text), detail::wide_to_utf8(caption), type);
}

// ---- Clipboard -------------------------------------------------------------

bool SetClipboardText(const std::wstring& text) {
  return detail::backend().set_clipboard(detail::wide_to_utf8(text));
}

bool SetClipboardTextUtf8(const std::string& text) {
  // Re-encodes the UTF-8 input through UTF-32 before handing it to the backend.
  return detail::backend().set_clipboard(detail::utf32_to_utf8(detail::utf8_to_utf32(text)));
}

bool GetClipboardText(std::wstring* text) {
  std::string u;
  const bool ok = detail::backend().get_clipboard(&u);
  // text may be null; on failure it is set to an empty string rather than left unchanged.
  if (text) *text = ok ? detail::utf8_to_wide(u) : std::wstring();
  return ok;
}

bool GetClipboardTextUtf8(std::string* text) {
  std::string u;
  const bool ok = detail::backend().get_clipboard(&u);
  if (text) *text = ok ? u : std::string();
  return ok;
}

// ---- Cursors ---------------------------------------------------------------

Cursor LoadCursor(int id) {
  static const int kIds[] = {IDC_ARROW,   IDC_IBEAM,   IDC_WAIT,   IDC_CROSS,  IDC_UPARROW,
                             IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL,
                             IDC_NO,      IDC_HAND,    IDC_APPSTARTING};
  // Ids outside the list yield null without touching the cache.
  if (std::find(std::begin(kIds), std::end(kIds), id) == std::end(kIds)) return nullptr;
  ServiceState& s = services();
  std::lock_guard<std::mutex> lock(s.mutex);
  // operator[] inserts an empty slot on first use, which is then filled below.
  auto& slot = s.system_cursors[id];
  if (!slot) {
    slot = std::make_unique<CursorObject>();
    slot->image.system = true;
    slot->image.system_id = id;
  }
  return slot.get();
}

Cursor CreateCursor(int hot_x, int hot_y, int width, int height, const std::uint8_t* and_mask,
                    const std::uint8_t* xor_mask) {
  // Only 32x32 cursors are accepted; each mask holds one bit per pixel, so 32 rows of 4 bytes, 128
  // bytes, are copied from each.
  if (width != 32 || height != 32 || !and_mask || !xor_mask) return nullptr;
  // The hot spot must lie within the image, 0 to 31 on each axis.
  if (hot_x < 0 || hot_y < 0 || hot_x >= width || hot_y >= height) return nullptr;
  auto c = std::make_unique<CursorObject>();
  c->image.system = false;
  c->image.hot_x = hot_x;
  c->image.hot_y = hot_y;
  c->image.and_mask.assign(and_mask, and_mask + 32 * 4);
  c->image.xor_mask.assign(xor_mask, xor_mask + 32 * 4);
  ServiceState& s = services();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.custom_cursors.push_back(std::move(c));
  // The object lives in custom_cursors until DestroyCursor, so the returned pointer stays valid
  // until then.
  return s.custom_cursors.back().get();
}

// Only cursors made by CreateCursor can be destroyed; system cursors and unknown pointers return
// false.
bool DestroyCursor(Cursor cursor) {
  ServiceState& s = services();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = std::find_if(s.custom_cursors.begin(), s.custom_cursors.end(),
                         [cursor](const std::unique_ptr<CursorObject>& p) { return p.get() == cursor; });
  if (it == s.custom_cursors.end()) return false;
  // If this cursor is the current one, the state goes back to never-set and the arrow is applied
  // before the backend drops the image and the object is freed.
  if (s.current == cursor) {
    s.current = nullptr;
    s.current_set = false;
    apply_cursor_locked(s);
  }
  detail::backend().forget_cursor(&(*it)->image);
  s.custom_cursors.erase(it);
  return true;
}

Cursor SetCursor(Cursor cursor) {
  ServiceState& s = services();
  std::lock_guard<std::mutex> lock(s.mutex);
  // A non-null pointer not made here leaves the state unchanged and returns the current cursor;
  // null is accepted and hides the cursor.
  if (cursor && !known_cursor(s, cursor)) return s.current;
  Cursor old = s.current;
  s.current = cursor;
  s.current_set = true;
  apply_cursor_locked(s);
  return old;
}

Cursor GetCursor() {
  ServiceState& s = services();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.current;
}

// Returns the new count, e.g. hide, hide, show from zero return -1, -2, -1; the cursor appears
// again only at zero or above.
int ShowCursor(bool show) {
  ServiceState& s = services();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.show_count += show ? 1 : -1;
  apply_cursor_locked(s);
  return s.show_count;
}

bool GetCursorPos(Point* out) {
  if (!out) return false;
  // Falls back to the last recorded pointer position when the backend cannot report one.
  if (detail::backend().pointer_position(out)) return true;
  return detail::last_pointer_position(out);
}

bool SetCursorPos(int x, int y) {
  // Reports success whatever the backend does.
  detail::backend().warp_pointer(nullptr, x, y);
  return true;
}

// Caret calls are accepted and do nothing.
bool CreateCaret(Window*, int, int) { return true; }
bool SetCaretPos(int, int) { return true; }
bool ShowCaret(Window*) { return true; }
bool HideCaret(Window*) { return true; }
bool DestroyCaret() { return true; }

// ---- URLs ------------------------------------------------------------------

bool IsSafeUrl(const std::string& url) {
  // Only the first 8 bytes are lower-cased, enough to match either scheme case-insensitively; host
  // is the index just past the scheme.
  const std::string l = lower(url.substr(0, 8));
  std::size_t host;
  if (l.rfind("http://", 0) == 0) host = 7;
  else if (l.rfind("https://", 0) == 0) host = 8;
  else return false;
  if (url.size() <= host || url.size() > 2048) return false;
  // Any space, control byte or DEL anywhere rejects the URL.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  // A host must follow the scheme.
  const char first = url[host];
  return first != '/' && first != '?' && first != '#';
}

int OpenUrl(Window*, const std::string& url) {
  // Rejected URLs never reach the backend.
  if (!IsSafeUrl(url)) return SE_ERR_ACCESSDENIED;
  return detail::backend().open_url(url);
}

// ---- System facts ----------------------------------------------------------

int GetSystemMetrics(int index) {
  // Screen size comes from the backend's desktop description; the other cases are fixed values,
  // and unknown indexes give 0.
  switch (index) {
    case SM_CXSCREEN:
      return detail::backend().desktop().width;
    case SM_CYSCREEN:
      return detail::backend().desktop().height;
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    case SM_CMONITORS:
      return 1;
    case SM_TABLETPC:
      return 0;
    default:
      return 0;
  }
}

// Each getter writes through out, as an int or a Rect depending on action, and fails when out is
// null; setting the screen saver state is accepted and ignored; other actions fail.
bool SystemParametersInfo(std::uint32_t action, std::uint32_t, void* out, std::uint32_t) {
  switch (action) {
    case SPI_GETSCREENSAVETIMEOUT:
      if (out) *static_cast<int*>(out) = 600;
      return out != nullptr;
    case SPI_GETSCREENSAVEACTIVE:
    case SPI_GETSCREENSAVERRUNNING:
      if (out) *static_cast<int*>(out) = 0;
      return out != nullptr;
    case SPI_GETWORKAREA:
      if (out) *static_cast<Rect*>(out) = GetWorkArea();
      return out != nullptr;
    case SPI_SETSCREENSAVERRUNNING:
      return true;
    default:
      return false;
  }
}

Rect GetWorkArea() { return detail::backend().desktop().work_area; }

bool GetLastInputInfo(std::uint32_t* tick) {
  // Fails until note_input_tick has recorded at least one tick.
  if (!tick || !g_have_input) return false;
  *tick = g_last_input;
  return true;
}

// Sound files are not played; this always fails.
bool PlaySoundFile(const char*) { return false; }

int GetDesktopBitsPerPixel() { return detail::backend().desktop().bpp; }
int GetDesktopRefreshRate() { return detail::backend().desktop().refresh_hz; }

// ---- Libraries -------------------------------------------------------------

Module* LoadLibrary(const std::string& name) {
  // Matching is case-insensitive; names outside the built-in list fail without creating an entry.
  const std::string l = lower(name);
  if (!built_in_module(l)) return nullptr;
  ServiceState& s = services();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto& slot = s.modules[l];
  if (!slot) {
    slot = std::make_unique<Module>();
    slot->name = l;
  }
  ++slot->refs;
  return slot.get();
}

// The module must be in the table with a positive count; its name is copied under the lock and the
// name lookup runs unlocked.
void* GetProcAddress(Module* module, const std::string& name) {
  if (!module) return nullptr;
  std::string m;
  {
    ServiceState& s = services();
    std::lock_guard<std::mutex> lock(s.mutex);
    bool live = false;
    for (auto& p : s.modules)
      if (p.second.get() == module && p.second->refs > 0) live = true;
    if (!live) return nullptr;
    m = module->name;
  }
  // Function addresses travel as data pointers, as the system's call does.
  if (m == "ddraw.dll" && name == "DirectDrawCreate")
    return reinterpret_cast<void*>(&DirectDrawCreate);
  if (m == "ddraw.dll" && name == "DirectDrawCreateEx")
    return reinterpret_cast<void*>(&DirectDrawCreateEx);
  if (m == "user32.dll" && name == "GetLastInputInfo")
    return reinterpret_cast<void*>(&GetLastInputInfo);
  if ((m == "shell32.dll" || m == "shfolder.dll") && name == "SHGetFolderPathA")
    return reinterpret_cast<void*>(&SHGetFolderPathA);
  // Function names match case-sensitively; any other name or module yields null.
  return nullptr;
}

// Decrements the count; fails for null, unknown modules or a count already at zero. The entry
// stays in the table either way.
bool FreeLibrary(Module* module) {
  if (!module) return false;
  ServiceState& s = services();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (auto& p : s.modules) {
    if (p.second.get() == module && p.second->refs > 0) {
      --p.second->refs;
      return true;
    }
  }
  return false;
}

bool IsModulePresent(const std::string& name) { return built_in_module(lower(name)); }

// path must hold at least 260 bytes; it is emptied first, so every failure after the null check
// leaves an empty string.
std::int32_t SHGetFolderPathA(void*, int csidl, void*, std::uint32_t, char* path) {
  // A null buffer gets the same code as an unknown folder id.
  if (!path) return static_cast<std::int32_t>(0x80070057u);
  path[0] = '\0';
  const char* home = std::getenv("HOME");
  std::string folder;
  // Only the low byte of csidl selects the folder; bits above it are ignored.
  switch (csidl & 0xFF) {
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
    case CSIDL_COMMON_APPDATA: {
      const char* data = std::getenv("XDG_DATA_HOME");
      // XDG_DATA_HOME counts only when absolute; otherwise a non-empty HOME gives
      // HOME/.local/share, e.g. /home/u/.local/share.
      if (data && data[0] == '/') folder = data;
      else if (home && home[0]) folder = std::string(home) + "/.local/share";
      break;
    }
    case CSIDL_PERSONAL:
      if (home && home[0]) folder = home;
      break;
    default:
      return static_cast<std::int32_t>(0x80070057u);
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // An unset environment or a path of 260 bytes or more fails; the copy includes the terminator,
  // so at most 260 bytes are written.
  if (folder.empty() || folder.size() >= 260) return static_cast<std::int32_t>(0x80004005u);
  std::memcpy(path, folder.c_str(), folder.size() + 1);
  return 0;
}

namespace detail {

void note_input_tick(std::uint32_t tick) {
  // The tick is stored before the flag is raised, so a reader that sees the flag also sees a tick.
  g_last_input = tick;
  g_have_input = true;
}

// Resets cursor choice, visibility and input tracking and frees custom cursors; cached system
// cursors and library entries are kept, so their pointers stay valid.
void reset_services() {
  ServiceState& s = services();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.current = nullptr;
  s.current_set = false;
  s.show_count = 0;
  s.custom_cursors.clear();
  g_have_input = false;
  g_last_input = 0;
}

}  // namespace detail
}  // namespace platform

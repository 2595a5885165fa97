/*
 * Implements file access over platform handles, along with UTF-8 conversions and a few path
 * helpers. AbstractFile::open and close keep mode_ in step with the do_ methods that File
 * supplies, so a nonzero mode means open. A File either opens its own handle and closes it later,
 * or attaches one that it never closes. In text mode, reads turn CR LF into LF and stop at a
 * Ctrl-Z byte. Failures store the system code in error_ and are logged.
 */
#include "vetra/File.h"

#include <cstring>
#include <ostream>

#include "vetra/LogChannels.h"
#include "vetra/Path.h"

namespace vetra {

bool AbstractFile::open(const char* path, int mode) {
  if (!do_open(path, mode)) return false;
  // refuse_links only matters while opening, so it is left out of the stored mode.
  mode_ = mode & ~open_mode::refuse_links;
  return true;
}

bool AbstractFile::close() {
  if (mode_ == 0 || !do_close()) return false;
  mode_ = 0;
  return true;
}

int AbstractFile::text_size(int mode, const char* data, int count) {
  if (count <= 0) return 0;
  if (mode & open_mode::binary) return count;
  int size = count;
  // In text mode each '\n' counts twice: "a\nb" with count 3 gives 4.
  for (int i = 0; i < count; ++i)
    if (data[i] == '\n') ++size;
  return size;
}

File::File() = default;

File::~File() {
  if (is_open()) close();
  else if (handle_ != platform::invalid_file_handle) do_close();
}

bool File::attach(platform::FileHandle handle, int mode) {
  if (is_open() || handle_ != platform::invalid_file_handle ||
      handle == platform::invalid_file_handle)
    return false;
  handle_ = handle;
  // An attached handle stays the caller's: do_close forgets it without closing it.
  owns_handle_ = false;
  set_mode(mode);
  return true;
}

void File::log_failure(const char* what) {
  io_error_log.record(io_error_log.level()) << what << error_ << std::endl;
}

bool File::do_open(const char* path, int mode) {
  if (is_open() || handle_ != platform::invalid_file_handle) return false;
  using platform::FileAccess;
  using platform::FileCreation;
  FileAccess access;
  bool set_end = false;
  FileCreation creation = FileCreation::open_or_create;
  // ate, binary and refuse_links do not choose the access, so they are masked off; any other
  // combination, such as in with app, is refused.
  switch (mode & ~(open_mode::ate | open_mode::binary | open_mode::refuse_links)) {
    case open_mode::in:
      access = FileAccess::read;
      // Only a read-only open needs an existing file; every other accepted mode opens or creates.
      creation = FileCreation::open_existing;
      break;
    case open_mode::out:
    case open_mode::out | open_mode::app:
      access = FileAccess::write;
      break;
    case open_mode::out | open_mode::trunc:
      access = FileAccess::write;
      // Truncation is done after opening, through file_set_end, not through the creation mode.
      set_end = true;
      break;
    case open_mode::in | open_mode::out:
      access = FileAccess::read_write;
      break;
    case open_mode::in | open_mode::out | open_mode::trunc:
      access = FileAccess::read_write;
      set_end = true;
      break;
    default:
      return false;
  }
  if (!path) path = "";
  platform::FileHandle h =
      platform::file_open(path, access, creation, (mode & open_mode::refuse_links) != 0);
  bool ok = h != platform::invalid_file_handle;
  if (ok && set_end) ok = platform::file_set_end(h);
  if (ok && (mode & open_mode::ate)) ok = platform::file_seek(h, 0, 2) >= 0;
  if (!ok) {
    error_.set_code(platform::last_error());
    // The code is saved because logging and closing can change the thread's last error; it is
    // restored before returning so the caller sees the open failure.
    const int code = static_cast<int>(error_.code());
    // A failed open that includes reading is logged as a level-1 warning; a write-only one is
    // logged as an error.
    if (mode & open_mode::in)
      io_warning_log.record(1) << '\'' << path << "' open failed: " << error_ << std::endl;
    else
      io_error_log.record(io_error_log.level())
          << '\'' << path << "' open failed: " << error_ << std::endl;
    if (h != platform::invalid_file_handle) platform::file_close(h);
    platform::set_last_error(static_cast<std::uint32_t>(code));
    return false;
  }
  handle_ = h;
  owns_handle_ = true;
  io_info_log.record(5) << '\'' << path << "' file opened." << std::endl;
  return true;
}

bool File::do_close() {
  if (handle_ == platform::invalid_file_handle) return false;
  bool ok = true;
  if (owns_handle_) {
    ok = platform::file_close(handle_);
    if (!ok) error_.set_code(platform::last_error());
  }
  handle_ = platform::invalid_file_handle;
  owns_handle_ = false;
  return ok;
}

std::uint32_t File::do_size() {
  if (handle_ == platform::invalid_file_handle) return 0;
  const std::int64_t size = platform::file_size(handle_);
  if (size < 0) {
    error_.set_code(platform::last_error());
    return 0;
  }
  return static_cast<std::uint32_t>(size);
}

bool File::do_flush() {
  if (!is_open() || handle_ == platform::invalid_file_handle) return false;
  if (platform::file_flush(handle_)) return true;
  error_.set_code(platform::last_error());
  log_failure("flush failed: ");
  return false;
}

int File::do_read(void* buffer, int count) {
  if (handle_ == platform::invalid_file_handle || !buffer || count <= 0) return 0;
  std::int64_t got = platform::file_read(handle_, buffer, count);
  if (got < 0) {
    error_.set_code(platform::last_error());
    log_failure("reading failed: ");
    got = 0;
  }
  // A failed read counts as 0 bytes; binary reads return the platform count unchanged.
  if (!text_mode() || got == 0) return static_cast<int>(got);

  char* bytes = static_cast<char*>(buffer);
  const int n = static_cast<int>(got);
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    const char c = bytes[i];
    // The seek moves back over the n - i bytes from the Ctrl-Z onward: with n 10 and the Ctrl-Z at
    // 4, the position moves back 6.
    if (c == 26) {
      // The text ends here; stay on the Ctrl-Z so later reads deliver nothing.
      platform::file_seek(handle_, -static_cast<std::int64_t>(n - i), 1);
      break;
    }
    // A CR directly before an LF is dropped, leaving the LF; a CR followed by anything else is
    // kept.
    if (c == '\r') {
      if (i + 1 < n) {
        if (bytes[i + 1] == '\n') continue;
      } else {
        // A CR at the end of the buffer needs a one-byte look-ahead, which is seeked back so that
        // byte comes in the next read; "ab\r" with "\n" next in the file gives "ab", and the next
        // read starts with the LF.
        char next = 0;
        if (platform::file_read(handle_, &next, 1) == 1) {
          platform::file_seek(handle_, -1, 1);
          if (next == '\n') continue;
        }
      }
    }
    bytes[kept++] = c;
  }
  return kept;
}

int File::do_write(const void* bytes, int count) {
  if (handle_ == platform::invalid_file_handle || !bytes || count <= 0) return 0;
  const char* data = static_cast<const char*>(bytes);
  int written = 0;
  while (written < count) {
    // In app mode each write chunk first seeks to the end, so the data lands there whatever the
    // position was.
    if (mode() & open_mode::app) platform::file_seek(handle_, 0, 2);
    const std::int64_t put = platform::file_write(handle_, data + written, count - written);
    if (put <= 0) {
      error_.set_code(platform::last_error());
      log_failure("writing failed: ");
      break;
    }
    written += static_cast<int>(put);
  }
  return written;
}

int File::do_seek(int offset, int origin) {
  if (handle_ == platform::invalid_file_handle) return -1;
  switch (origin) {
    case 0:
      if (offset < 0) return -1;
      break;
    case 1:
      break;
    case 2: {
      const std::int64_t size = platform::file_size(handle_);
      // From the end, the offset may go back at most to the start: with size 100, -100 reaches 0
      // but -150 is refused.
      if (size < 0 || -static_cast<std::int64_t>(offset) > size) return -1;
      break;
    }
    default:
      return -1;
  }
  const std::int64_t pos = platform::file_seek(handle_, offset, origin);
  if (pos < 0) {
    error_.set_code(platform::last_error());
    return -1;
  }
  return static_cast<int>(pos);
}

// UTF-8 conversions.

int wide_to_multibyte(const wchar_t* text, int length, std::string& out, int) {
  out.clear();
  if (!text || length < 0) return -1;
  for (int i = 0; i < length; ++i) {
    std::uint32_t c = static_cast<std::uint32_t>(text[i]);
    // On a 2-byte wchar_t, a high and a low surrogate join: 0xD83D, 0xDE00 give 0x10000 + (0x3D <<
    // 10) + 0x200 = 0x1F600.
    if (sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF && i + 1 < length) {
      const std::uint32_t low = static_cast<std::uint32_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    // An unpaired surrogate or a value above 0x10FFFF fails the whole conversion.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      out.clear();
      return -1;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return static_cast<int>(out.size());
}

int wide_to_multibyte(const wchar_t* text, std::string& out, int code_page) {
  if (!text) {
    out.clear();
    return -1;
  }
  return wide_to_multibyte(text, static_cast<int>(std::wcslen(text)), out, code_page);
}

int multibyte_to_wide(const char* text, int length, std::wstring& out) {
  out.clear();
  if (!text || length < 0) return -1;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  int i = 0;
  while (i < length) {
    const unsigned char b = s[i];
    std::uint32_t c;
    int extra;
    std::uint32_t minimum;
    // The lead byte sets how many continuation bytes follow and the least value that sequence may
    // encode, which rejects overlong forms; a stray continuation byte, or a lead of 0xF8 or above,
    // gives one U+FFFD.
    if (b < 0x80) { c = b; extra = 0; minimum = 0; }
    else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; extra = 1; minimum = 0x80; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; extra = 2; minimum = 0x800; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; extra = 3; minimum = 0x10000; }
    else { out += wchar_t(0xFFFD); ++i; continue; }
    int j = 1;
    for (; j <= extra && i + j < length && (s[i + j] & 0xC0) == 0x80; ++j)
      c = (c << 6) | (s[i + j] & 0x3F);
    if (j <= extra || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      // A damaged sequence stands for one replacement character.
      out += wchar_t(0xFFFD);
      // Skips the lead byte and every continuation byte taken: 0xC0 0x80 decodes to 0, which is
      // below 0x80, so it gives one U+FFFD and i advances by 2.
      i += j;
      continue;
    }
    if (sizeof(wchar_t) == 2 && c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (c >> 10));
      out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<wchar_t>(c);
    }
    i += extra + 1;
  }
  return static_cast<int>(out.size());
}

bool delete_file(const char* path) { return path && platform::delete_file(path); }

bool move_file(const char* from, const char* to) {
  if (!from || !to) return false;
  create_directories(to);
  return platform::move_file(from, to);
}

// An empty path is reported as missing without asking the platform.
bool path_exists(const char* path) { return path && *path && platform::path_exists(path); }

}  // namespace vetra

/*
 * Path handling over fixed-capacity strings, and the search that opens log and settings files.
 * StringRange views and split_path cut a path into folder, name and extension, and PathString
 * holds up to PathString::capacity characters copied from platform folders. create_directories and
 * remove_directory_tree build and tear down folder trees. open_writable_file tries a fixed
 * sequence of folders through try_place, which keeps one previous copy of a file it overwrites and
 * falls back to numbered names.
 */
#include "vetra/Path.h"

#include <cstring>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "vetra/File.h"
#include "vetra/LogChannels.h"

namespace vetra {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

StringRange normalised(const char* begin, const char* end) {
  return begin == end ? StringRange() : StringRange(begin, end);
}

}  // namespace

StringRange::StringRange(const char* begin, const char* end) : begin_(begin), end_(end) {}

StringRange::StringRange(const char* text)
    : begin_(text), end_(text ? text + std::strlen(text) : nullptr) {}

int StringRange::find_last_of(const char* set) const {
  for (const char* p = end_; p != begin_;) {
    --p;
    // strchr also matches the set's terminating NUL, so a NUL byte inside the range has to be
    // excluded explicitly.
    if (std::strchr(set, *p) && *p != '\0') return static_cast<int>(p - begin_);
  }
  return -1;
}

void PathString::erase(int position, int count) {
  const int n = size();
  // Out-of-range positions and non-positive counts do nothing; a count that runs past the end is
  // cut to the tail.
  if (position < 0 || position >= n || count <= 0) return;
  if (count > n - position) count = n - position;
  std::memmove(text_ + position, text_ + position + count,
               static_cast<std::size_t>(n - position - count));
  end_ -= count;
}

bool PathString::append(const char* bytes, int count) {
  if (!bytes || count <= 0) return true;
  const int room = capacity - size();
  // Copies as much as fits and reports false when the text was cut.
  const int n = count < room ? count : room;
  std::memcpy(end_, bytes, static_cast<std::size_t>(n));
  end_ += n;
  return n == count;
}

bool PathString::append(const char* text) {
  return text ? append(text, static_cast<int>(std::strlen(text))) : true;
}

void PathString::assign(const char* text) {
  assign(text, text ? text + std::strlen(text) : nullptr);
}

void PathString::assign(const char* begin, const char* end) {
  const long n = (begin && end) ? end - begin : 0;
  // Text that is too long throws instead of being cut; memmove lets the source lie inside this
  // string's own buffer.
  if (n < 0 || n > capacity) throw std::invalid_argument("path longer than 260 characters");
  if (n > 0) std::memmove(text_, begin, static_cast<std::size_t>(n));
  end_ = text_ + n;
}

void split_path(StringRange path, StringRange& folder, StringRange& name,
                StringRange& extension) {
  const char* begin = path.begin();
  const char* end = path.end();
  if (!begin || !end) {
    folder = name = extension = StringRange();
    return;
  }
  const int slash = path.find_last_of("\\/");
  const char* file = begin;
  if (slash >= 0) {
    // A path in the root folder, such as "/x.log", gets an empty folder, since normalised turns
    // empty ranges into null ones.
    folder = normalised(begin, begin + slash);
    file = begin + slash + 1;
  } else {
    folder = StringRange();
  }
  // The dot is searched for in the file part only: "dir/archive.tar.gz" gives folder "dir", name
  // "archive.tar" and extension ".gz", and ".profile" gives an empty name with extension
  // ".profile".
  const int mark = StringRange(file, end).find_last_of(".\\/");
  if (mark >= 0 && file[mark] == '.') {
    name = normalised(file, file + mark);
    extension = normalised(file + mark, end);
  } else {
    name = normalised(file, end);
    extension = StringRange();
  }
}

PathParts split_path(const std::string& path) {
  StringRange folder, name, extension;
  split_path(StringRange(path.data(), path.data() + path.size()), folder, name, extension);
  return PathParts{folder.str(), name.str(), extension.str()};
}

int module_path(PathString& out) {
  out.clear();
  const std::string path = platform::executable_path();
  // Leaves out empty and returns 0 when the path is unknown or too long for PathString.
  if (path.empty() || path.size() > static_cast<std::size_t>(PathString::capacity)) return 0;
  out.assign(path.c_str());
  return out.size();
}

std::string module_base_name() {
  const std::string path = platform::executable_path();
  const std::string name = path.empty() ? std::string() : split_path(path).name;
  return name.empty() ? std::string("_vetra") : name;
}

int short_path(const wchar_t* path, PathString& out) {
  out.clear();
  std::string narrow;
  if (!path || wide_to_multibyte(path, narrow) <= 0 ||
      narrow.size() > static_cast<std::size_t>(PathString::capacity))
    return 0;
  out.assign(narrow.c_str());
  return out.size();
}

int user_data_path(PathString& out) {
  out.clear();
  const std::string folder = platform::user_data_folder();
  if (folder.size() > static_cast<std::size_t>(PathString::capacity)) return 0;
  out.assign(folder.c_str());
  return out.size();
}

int temp_path(PathString& out) {
  out.clear();
  const std::string folder = platform::temp_folder();
  if (folder.size() > static_cast<std::size_t>(PathString::capacity)) return 0;
  out.assign(folder.c_str());
  return out.size();
}

bool append_number(PathString& path, unsigned value, bool zero_pad) {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  char text[6];
  int n = 0;
  do {
    // Writes the value in base 36, lowest digit first, keeping at most six digits and padding to
    // six with zero_pad: 37 gives "11", or "000011" when padded.
    text[n++] = digits[value % 36];
    value /= 36;
  } while (value != 0 && n < 6);
  while (zero_pad && n < 6) text[n++] = '0';
  char ordered[6];
  for (int i = 0; i < n; ++i) ordered[i] = text[n - 1 - i];
  return path.append(ordered, n);
}

bool create_directories(const char* path) {
  if (!path) return false;
  const std::string folder = split_path(std::string(path)).folder;
  // Only the folder part is created, because the last component counts as a file name; callers end
  // a folder with a separator to have the whole of it made.
  if (folder.empty()) return true;
  std::string built;
  std::size_t i = 0;
  if (folder.size() >= 2 && is_separator(folder[0]) && is_separator(folder[1])) {
    // A network path: its server part is taken whole and never created.
    i = 2;
    while (i < folder.size() && !is_separator(folder[i])) ++i;
    built = folder.substr(0, i);
  } else if (is_separator(folder[0])) {
    built = "/";
    i = 1;
  }
  while (i < folder.size()) {
    std::size_t next = i;
    while (next < folder.size() && !is_separator(folder[next])) ++next;
    const std::string component = folder.substr(i, next - i);
    i = next + 1;
    if (component.empty()) continue;
    if (!built.empty() && !is_separator(built.back())) built += '/';
    built += component;
    // "." and ".." stay in the built path but are never created; the first component that neither
    // exists nor can be created stops the walk with false.
    if (component == "." || component == "..") continue;
    if (!platform::path_exists(built.c_str()) && !platform::create_directory(built.c_str()))
      return false;
  }
  return true;
}

bool remove_directory_tree(const char* path) {
  if (!path || !*path) return false;
  std::string folder = path;
  if (is_separator(folder.back())) folder.pop_back();
  if (folder.empty()) return false;
  std::vector<platform::DirectoryItem> items;
  if (!platform::list_directory(folder.c_str(), items)) return false;
  bool files_deleted = true;
  for (const platform::DirectoryItem& item : items) {
    if (item.name == "." || item.name == "..") continue;
    const std::string full = folder + "/" + item.name;
    if (item.is_directory) {
      // A subfolder's result is not checked here; the outcome rests on files_deleted and on
      // remove_directory of this folder.
      remove_directory_tree(full.c_str());
    } else {
      // Links are removed as entries; their targets are never touched.
      if (item.read_only && !item.is_link) platform::clear_read_only(full.c_str());
      if (!platform::delete_file(full.c_str())) files_deleted = false;
    }
  }
  return files_deleted && platform::remove_directory(folder.c_str());
}

namespace {

bool try_place(File& file, std::string place, const std::string& base,
               const std::string& extension, int mode) {
  if (!place.empty() && !is_separator(place.back())) place += '/';
  const std::string candidate = place + base + extension;
  const bool writing = (mode & (open_mode::out | open_mode::trunc)) != 0;
  // An existing file that is about to be written is first moved to base.prev.ext, so "app.log"
  // becomes "app.prev.log", replacing the older copy.
  if (writing && platform::path_exists(candidate.c_str())) {
    const std::string previous = place + base + ".prev" + extension;
    platform::delete_file(previous.c_str());
    platform::move_file(candidate.c_str(), previous.c_str());
  }
  if (file.open(candidate.c_str(), mode)) return true;
  if (mode & open_mode::in) return false;
  // When the plain name cannot be opened for writing, numbered names follow, with n from 1 to 101
  // written in base 36, so "app_1.log" up to "app_2t.log"; each retry after the first is logged.
  for (unsigned n = 1; n <= 101; ++n) {
    if (n > 1) unnamed_info_log << "can't create unique file, trying again" << std::endl;
    PathString number;
    append_number(number, n);
    const std::string unique = place + base + "_" + number.str() + extension;
    if (file.open(unique.c_str(), mode)) return true;
  }
  return false;
}

}  // namespace

bool open_writable_file(File& file, const char* name, int mode) {
  if (file.is_open() || !name) return false;
  const PathParts parts = split_path(std::string(name));
  const bool reading = (mode & open_mode::in) != 0;
  // Shared folders such as the temporary one must not redirect our writes.
  if (mode & (open_mode::out | open_mode::trunc)) mode |= open_mode::refuse_links;

  // A name with a folder is tried there first, with the root folder standing in for an empty one;
  // when reading, the search stops after that place, or, for a bare name, after the executable's
  // folder.
  if (std::strpbrk(name, "/\\")) {
    if (try_place(file, parts.folder.empty() ? std::string("/") : parts.folder, parts.name,
                  parts.extension, mode))
      return true;
    if (reading) return false;
  }
  const std::string exe = platform::executable_path();
  const std::size_t slash = exe.find_last_of("/\\");
  const std::string exe_folder = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
  if (!exe_folder.empty() && try_place(file, exe_folder, parts.name, parts.extension, mode))
    return true;
  if (reading) return false;

  std::string data = platform::user_data_folder();
  if (!data.empty()) {
    if (!is_separator(data.back())) data += '/';
    data += parts.name;
    const std::string marker = data + "/";
    // For writing, the search then tries a folder named after the file under the user data folder,
    // creating it when missing (the trailing separator makes create_directories build the whole
    // path), then the temporary folder, then the current one.
    if ((platform::is_directory(data.c_str()) || create_directories(marker.c_str())) &&
        try_place(file, data, parts.name, parts.extension, mode))
      return true;
  }
  if (try_place(file, platform::temp_folder(), parts.name, parts.extension, mode)) return true;
  return try_place(file, "./", parts.name, parts.extension, mode);
}

}  // namespace vetra

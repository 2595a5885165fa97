#pragma once
// Paths: a fixed-capacity path buffer, splitting into folder, name and
// extension, the executable's path, the per-user data and temporary folders,
// folder trees, and open_writable_file, which finds a place for files such as
// the log: the given folder, the executable's folder, a folder named after the
// executable under the per-user data folder, the temporary folder and the
// current folder, in that order.
#include <string>

namespace vetra {

class File;

// A pair of pointers into a text it does not own; empty is {null, null}.
class StringRange {
 public:
  StringRange() = default;
  StringRange(const char* begin, const char* end);
  explicit StringRange(const char* text);

  const char* begin() const { return begin_; }
  const char* end() const { return end_; }
  int size() const { return static_cast<int>(end_ - begin_); }
  bool empty() const { return begin_ == end_; }
  int offset(const char* base) const { return static_cast<int>(begin_ - base); }
  // Index of the last character that is one of `set`, or -1.
  int find_last_of(const char* set) const;
  std::string str() const { return std::string(begin_, end_); }

 private:
  const char* begin_ = nullptr;
  const char* end_ = nullptr;
};

// 260 characters and a terminator. Assigning more than 260 characters throws
// std::invalid_argument; appending cuts at the capacity and returns false.
class PathString {
 public:
  static constexpr int capacity = 260;

  PathString() { text_[0] = '\0'; }
  explicit PathString(const char* text) { assign(text); }
  PathString(const PathString& other) { assign(other); }
  PathString& operator=(const PathString& other) {
    if (this != &other) assign(other);
    return *this;
  }

  bool empty() const { return end_ == text_; }
  int size() const { return static_cast<int>(end_ - text_); }
  const char* c_str() const {
    *end_ = '\0';
    return text_;
  }
  char* begin() { return text_; }
  char* end() { return end_; }
  const char* begin() const { return text_; }
  const char* end() const { return end_; }
  char operator[](int i) const { return text_[i]; }
  StringRange range() const { return StringRange(text_, end_); }
  std::string str() const { return std::string(text_, end_); }

  void clear() { end_ = text_; }
  void erase(int position, int count);
  bool append(const char* bytes, int count);
  bool append(const char* text);
  bool append(char c) { return append(&c, 1); }
  void assign(const char* text);
  void assign(const char* begin, const char* end);
  void assign(StringRange range) { assign(range.begin(), range.end()); }
  void assign(const PathString& other) { assign(other.begin(), other.end()); }

 private:
  mutable char text_[capacity + 1];
  char* end_ = text_;
};

// The folder is everything before the last "\" or "/"; in the rest, a last "."
// starts the extension (dot included). Empty parts are {null, null}.
void split_path(StringRange path, StringRange& folder, StringRange& name,
                StringRange& extension);

struct PathParts {
  std::string folder, name, extension;
};
PathParts split_path(const std::string& path);

// The executable's full path; returns its length (0 when unknown).
int module_path(PathString& out);
// The executable's name without folder and extension; "_vetra" when unknown.
std::string module_base_name();
// A wide path in the narrow (UTF-8) form the file functions take; the host
// keeps no separate short names. Returns the length (0 when it cannot be had).
int short_path(const wchar_t* path, PathString& out);
// The per-user application data folder; returns its length.
int user_data_path(PathString& out);
// The temporary folder, ending with a separator; returns its length.
int temp_path(PathString& out);
// Appends value in base 36 with lower-case letters (at most six digits),
// zero-padded to six when asked.
bool append_number(PathString& path, unsigned value, bool zero_pad = false);

// Creates every missing folder of the path's folder part (a trailing file
// name is not created). False at the first folder that cannot be created.
bool create_directories(const char* path);
// Deletes the folder and everything below it. Symbolic links are removed as
// entries, never followed; a link given as the folder itself is refused.
bool remove_directory_tree(const char* path);
// Opens `name` in the first usable place (see above). For reading only the
// name's own folder, else the executable's folder, is looked at. For writing,
// an existing file is first moved aside to "<base>.prev<ext>", a name held
// by another writer falls back to "<base>_1<ext>", "<base>_2<ext>"..., and a
// symbolic link is never written through.
bool open_writable_file(File& file, const char* name, int mode);

}  // namespace vetra

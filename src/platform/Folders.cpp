/*
 * Finds the per-user data, temporary and current folders from the environment and getcwd, and
 * wraps mkdir, rmdir, chmod and directory reading. list_directory reads a folder through a
 * descriptor opened without following links, stats each entry relative to it and sorts the result.
 * find_files splits a pattern into folder and name, lists that folder and keeps the entries
 * wildcard_match accepts. Failures land in the same per-thread error slot as the file calls,
 * through set_last_error.
 */
#include "platform/Folders.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/File.h"

namespace platform {
namespace {

// The error slot lives in File.cpp, so it is written through set_last_error rather than directly.
bool fail() {
  set_last_error(static_cast<std::uint32_t>(errno));
  return false;
}

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

std::string user_data_folder() {
  std::string folder = env("XDG_DATA_HOME");
  if (folder.empty()) {
    const std::string home = env("HOME");
    if (home.empty()) return std::string();
    folder = home + "/.local/share";
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string temp_folder() {
  std::string folder = env("TMPDIR");
  if (folder.empty()) folder = "/tmp";
  // folder is never empty here, so back() is defined.
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string current_folder() {
  char buffer[4096];
  // A current path longer than the 4096-byte buffer makes getcwd fail, giving an empty string with
  // the error recorded.
  if (!::getcwd(buffer, sizeof buffer)) {
    fail();
    return std::string();
  }
  return buffer;
}

bool create_directory(const char* path) {
  const std::string native = native_path(path);
  return ::mkdir(native.c_str(), 0755) == 0 || fail();
}

bool remove_directory(const char* path) {
  const std::string native = native_path(path);
  return ::rmdir(native.c_str()) == 0 || fail();
}

bool clear_read_only(const char* path) {
  const std::string native = native_path(path);
  struct stat st;
  if (::lstat(native.c_str(), &st) != 0) return fail();
  // Only regular files are changed; folders, links and other entries succeed untouched, and lstat
  // keeps a link's target from being altered.
  if (!S_ISREG(st.st_mode)) return true;
  return ::chmod(native.c_str(), st.st_mode | S_IWUSR) == 0 || fail();
}

bool list_directory(const char* path, std::vector<DirectoryItem>& items) {
  // Cleared first so a failed listing leaves items empty.
  items.clear();
  std::string native = native_path(path);
  // An empty path lists the current folder.
  if (native.empty()) native = ".";
  // O_NOFOLLOW refuses a symbolic link given as the folder, and the descriptor lets fstatat below
  // resolve names inside this very folder.
  const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fail();
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    fail();
    ::close(fd);
    return false;
  }
  std::vector<DirectoryItem> found;
  while (dirent* entry = ::readdir(dir)) {
    DirectoryItem item;
    item.name = entry->d_name;
    struct stat st;
    // Entries that cannot be stat'ed keep the defaults: not a folder, not a link, writable, size
    // 0.
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      item.is_link = S_ISLNK(st.st_mode);
      item.is_directory = S_ISDIR(st.st_mode);
      item.read_only = (st.st_mode & S_IWUSR) == 0;
      item.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    }
    found.push_back(std::move(item));
  }
  ::closedir(dir);
  // Ranks put "." before ".." before everything else, then names compare byte-wise: {"b", "..",
  // "A", "."} sorts to ".", "..", "A", "b".
  auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
  std::sort(found.begin(), found.end(), [&](const DirectoryItem& a, const DirectoryItem& b) {
    const int ra = rank(a.name), rb = rank(b.name);
    return ra != rb ? ra < rb : a.name < b.name;
  });
  items = std::move(found);
  return true;
}

bool wildcard_match(const char* pattern, const char* name) {
  const std::string p = pattern ? pattern : "";
  if (p == "*.*" || p == "*") return true;
  // Matches greedily and, on a mismatch after a '*', lets that star take one more character and
  // retries. Example "a*c" against "abxc": the star first takes nothing and fails on 'b', then
  // fails on 'x', then takes "bx" and 'c' matches. Comparison is case-sensitive.
  auto match = [](const char* pat, const char* s) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*s) {
      if (*pat == '?' || *pat == *s) {
        ++pat;
        ++s;
      } else if (*pat == '*') {
        star = pat++;
        resume = s;
      } else if (star) {
        pat = star + 1;
        s = ++resume;
      } else {
        return false;
      }
    }
    while (*pat == '*') ++pat;
    return *pat == '\0';
  };
  if (match(p.c_str(), name)) return true;
  // A trailing ".*" also accepts a name without any dot that matches the part before it: "read.*"
  // matches "read".
  if (p.size() > 2 && p.compare(p.size() - 2, 2, ".*") == 0) {
    const std::string bare = p.substr(0, p.size() - 2);
    if (std::string(name).find('.') == std::string::npos && match(bare.c_str(), name))
      return true;
  }
  return false;
}

bool find_files(const char* pattern, std::vector<DirectoryItem>& items) {
  items.clear();
  const std::string native = native_path(pattern);
  const std::size_t slash = native.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
  const std::string wanted = slash == std::string::npos ? native : native.substr(slash + 1);
  std::vector<DirectoryItem> all;
  if (!list_directory(folder.c_str(), all)) return false;
  for (auto& item : all)
    if (wildcard_match(wanted.c_str(), item.name.c_str())) items.push_back(std::move(item));
  // No match fails with ENOENT; a failed list_directory returns earlier with its own error.
  if (items.empty()) {
    set_last_error(ENOENT);
    return false;
  }
  return true;
}

}  // namespace platform

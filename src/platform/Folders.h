#pragma once
// Folders: the per-user data and temporary folders, creating and removing one
// folder, and listing a folder's entries (with "." and ".."), plainly or by a
// wildcard pattern.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// $XDG_DATA_HOME, else ~/.local/share; no trailing separator. Empty when
// neither can be had.
std::string user_data_folder();
// $TMPDIR, else /tmp; always ends with "/".
std::string temp_folder();
// The process's current folder; empty on failure.
std::string current_folder();

bool create_directory(const char* path);
// Removes an empty folder (never a symbolic link).
bool remove_directory(const char* path);
// Makes a file writable for its owner (the read-only attribute cleared).
bool clear_read_only(const char* path);

struct DirectoryItem {
  std::string name;
  bool is_directory = false;  // a real folder, never a link to one
  bool is_link = false;
  bool read_only = false;
  std::uint64_t size = 0;
};

// Lists "." and ".." first, then the entries by name. A symbolic link given as
// the folder itself is refused, so a caller walking a tree never leaves it.
bool list_directory(const char* path, std::vector<DirectoryItem>& items);

// Lists the entries of the pattern's folder whose names match the pattern's
// last part: "*" any run, "?" one character; "*.*" matches every name and a
// trailing ".*" also matches the name without an extension.
bool find_files(const char* pattern, std::vector<DirectoryItem>& items);
bool wildcard_match(const char* pattern, const char* name);

}  // namespace platform

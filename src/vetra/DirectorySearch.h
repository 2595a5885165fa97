#pragma once
// Forward iteration over the entries matching a wildcard pattern
// ("data/levels/*.xml"), restricted to folders (kinds bit 0), files (bit 1)
// or both. The entries "." and ".." are listed like any other folder.
//
//   vetra::DirectorySearch search("saves/*.*", vetra::DirectorySearch::files);
//   for (auto e = search.begin(); e != search.end(); e.next()) use(e.name());
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Folders.h"

namespace vetra {

class DirectoryEntry {
 public:
  const std::string& name() const { return item_.name; }
  bool is_directory() const { return item_.is_directory; }
  std::uint64_t size() const { return item_.size; }
  // The pattern's folder part ("" when it has none).
  const std::string& directory() const { return directory_; }
  bool matches() const { return matches_; }

  void next();
  DirectoryEntry& operator++() {
    next();
    return *this;
  }
  // Entries differ exactly when one still matches and the other does not.
  bool operator==(const DirectoryEntry& other) const { return matches_ == other.matches_; }
  bool operator!=(const DirectoryEntry& other) const { return matches_ != other.matches_; }

 private:
  friend class DirectorySearch;
  struct Scan {
    std::vector<platform::DirectoryItem> items;
    std::size_t next = 0;
  };

  bool accepts() const;

  std::shared_ptr<Scan> scan_;
  std::string directory_;
  std::uint32_t kinds_ = 0;
  platform::DirectoryItem item_;
  bool matches_ = false;
};

class DirectorySearch {
 public:
  static constexpr std::uint32_t directories = 1;
  static constexpr std::uint32_t files = 2;

  DirectorySearch(const std::string& pattern, std::uint32_t kinds);

  DirectoryEntry begin() const;
  DirectoryEntry end() const;
  const std::string& pattern() const { return pattern_; }

 private:
  std::string pattern_;
  std::uint32_t kinds_;
  std::shared_ptr<DirectoryEntry::Scan> scan_;  // null when nothing matched
};

}  // namespace vetra

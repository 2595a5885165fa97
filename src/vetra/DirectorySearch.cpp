/*
 * The listing is taken once, when the search is built. begin copies it into a fresh Scan, so each
 * iteration keeps its own cursor, and next skips items whose kind is not in kinds_. An iteration
 * ends when matches_ turns false, which is the only field end() is compared on.
 */
#include "vetra/DirectorySearch.h"

#include "vetra/Path.h"

namespace vetra {

bool DirectoryEntry::accepts() const {
  return item_.is_directory ? (kinds_ & DirectorySearch::directories) != 0
                            : (kinds_ & DirectorySearch::files) != 0;
}

void DirectoryEntry::next() {
  matches_ = false;
  if (!scan_) return;
  while (scan_->next < scan_->items.size()) {
    item_ = scan_->items[scan_->next++];
    if (accepts()) {
      matches_ = true;
      return;
    }
  }
}

DirectorySearch::DirectorySearch(const std::string& pattern, std::uint32_t kinds)
    : pattern_(pattern), kinds_(kinds) {
  auto scan = std::make_shared<DirectoryEntry::Scan>();
  // When find_files fails, scan_ stays null and begin returns an entry equal to end().
  if (platform::find_files(pattern.c_str(), scan->items)) scan_ = std::move(scan);
}

DirectoryEntry DirectorySearch::begin() const {
  DirectoryEntry entry;
  entry.kinds_ = kinds_;
  if (!scan_) return entry;
  // Each iteration walks the listing from its first entry.
  entry.scan_ = std::make_shared<DirectoryEntry::Scan>(*scan_);
  entry.directory_ = split_path(pattern_).folder;
  entry.next();
  return entry;
}

DirectoryEntry DirectorySearch::end() const {
  DirectoryEntry entry;
  entry.kinds_ = kinds_;
  return entry;
}

}  // namespace vetra

/*
 * Tests DirectorySearch by building a scratch folder with three files and two subfolders, then
 * comparing the names yielded for each wildcard pattern and kind mask. The comparisons check
 * order, so they expect entries alphabetically with . and .. first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "FoundationTestSupport.h"
#include "vetra/DirectorySearch.h"

using foundation_test::ScratchFolder;

namespace {

// Walks from begin to end with next(), keeping names in the order the search yields them.
std::vector<std::string> names(const std::string& pattern, std::uint32_t kinds) {
  std::vector<std::string> found;
  vetra::DirectorySearch search(pattern, kinds);
  for (auto e = search.begin(); e != search.end(); e.next()) found.push_back(e.name());
  return found;
}

}  // namespace

TEST(DirectorySearch, FiltersByPatternAndKind) {
  ScratchFolder folder;
  foundation_test::write_all(folder / "a.xml", "1");
  foundation_test::write_all(folder / "b.txt", "22");
  foundation_test::write_all(folder / "noext", "");
  ::mkdir((folder / "sub").c_str(), 0755);
  ::mkdir((folder / "only").c_str(), 0755);

  using S = vetra::DirectorySearch;
  using V = std::vector<std::string>;
  // *.* also matches noext, which has no dot, so the pattern does not require an extension.
  EXPECT_EQ(names(folder / "*.*", S::files | S::directories),
            (V{".", "..", "a.xml", "b.txt", "noext", "only", "sub"}));
  EXPECT_EQ(names(folder / "*.*", S::files), (V{"a.xml", "b.txt", "noext"}));
  EXPECT_EQ(names(folder / "*", S::directories), (V{".", "..", "only", "sub"}));
  EXPECT_EQ(names(folder / "*.xml", S::files), (V{"a.xml"}));
  EXPECT_EQ(names(folder / "?.txt", S::files), (V{"b.txt"}));
  // A name with ".*" appended finds the file with or without an extension.
  EXPECT_EQ(names(folder / "a.*", S::files), (V{"a.xml"}));
  EXPECT_EQ(names(folder / "noext.*", S::files), (V{"noext"}));
  // Nothing matching, or only folders when files are asked for.
  EXPECT_EQ(names(folder / "*.png", S::files | S::directories), V{});
  EXPECT_EQ(names(folder / "only/*", S::files), V{});
  EXPECT_EQ(names(folder / "missing/*", S::files), V{});

  // For the single *.xml match, directory() gives the folder alone without the pattern, and size()
  // is the one byte written to a.xml.
  vetra::DirectorySearch search(folder / "*.xml", S::files);
  auto first = search.begin();
  EXPECT_EQ(first.directory(), folder.path());
  EXPECT_EQ(first.size(), 1u);
  EXPECT_FALSE(first.is_directory());
  EXPECT_TRUE(search.begin() != search.end());
}

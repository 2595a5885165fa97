/*
 * Exercises the platform file, folder and process layer against the real file system. It covers
 * backslash paths, kept error codes, refusal of symbolic links, detection of open writers, sorted
 * directory listings with wildcard filtering, folders taken from environment variables, and the
 * scripted overrides for executable path, debugger state and debug output. Each test that touches
 * disk builds a Scratch, which creates a unique folder and deletes it with a shell command when
 * the test ends, so no test sees another's files. The helpers put and names_of keep file writing
 * and name comparison to one line each.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DebugOutput.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/Process.h"

namespace {

struct Scratch {
  Scratch() {
    // mkdtemp rewrites the trailing XXXXXX in place, which is why the pattern is a writable local
    // array and not a string literal.
    char pattern[] = "/tmp/platform-test-XXXXXX";
    path = ::mkdtemp(pattern);
  }
  ~Scratch() {
    // The single quotes make the shell read the whole path as one word; the empty if consumes
    // system's result, so a failed removal is silently ignored.
    const std::string command = "rm -rf '" + path + "'";
    if (std::system(command.c_str()) != 0) {}
  }
  // Joins with a forward slash, so scratch / "sub" gives the scratch path followed by "/sub".
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

void put(const std::string& path, const std::string& bytes) {
  // The temporary stream is flushed and closed at the end of this statement, so the bytes are on
  // disk before the caller's next step reads them.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Keeps the listing's order, so comparing the result with a vector checks both the names and their
// order.
std::vector<std::string> names_of(const std::vector<platform::DirectoryItem>& items) {
  std::vector<std::string> names;
  for (const auto& item : items) names.push_back(item.name);
  return names;
}

}  // namespace

TEST(PlatformFile, BackslashesAreSeparatorsAndErrorsAreKept) {
  Scratch scratch;
  ::mkdir((scratch / "sub").c_str(), 0755);
  const std::string windows_style = scratch.path + "\\sub\\f.txt";
  platform::FileHandle h = platform::file_open(windows_style.c_str(), platform::FileAccess::write,
                                               platform::FileCreation::open_or_create);
  ASSERT_NE(h, platform::invalid_file_handle);
  EXPECT_EQ(platform::file_write(h, "hello", 5), 5);
  // With origin 0 the returned position equals the offset, 2.
  EXPECT_EQ(platform::file_seek(h, 2, 0), 2);
  // Truncates at the current position: the 5 bytes of "hello" become 2, which file_size confirms.
  EXPECT_TRUE(platform::file_set_end(h));
  EXPECT_EQ(platform::file_size(h), 2);
  EXPECT_TRUE(platform::file_flush(h));
  EXPECT_TRUE(platform::file_close(h));
  EXPECT_TRUE(platform::path_exists((scratch / "sub/f.txt").c_str()));

  EXPECT_EQ(platform::file_open((scratch / "none").c_str(), platform::FileAccess::read,
                                platform::FileCreation::open_existing),
            platform::invalid_file_handle);
  // The failed open leaves the errno value in last_error.
  EXPECT_EQ(platform::last_error(), static_cast<std::uint32_t>(ENOENT));
  EXPECT_EQ(platform::error_text(ENOENT), "No such file or directory");
  // Code 0 and an unknown code both give empty text.
  EXPECT_EQ(platform::error_text(0), "");
  EXPECT_EQ(platform::error_text(123456), "");
  // A folder is not a file.
  EXPECT_EQ(platform::file_open((scratch / "sub").c_str(), platform::FileAccess::read,
                                platform::FileCreation::open_existing),
            platform::invalid_file_handle);
}

TEST(PlatformFile, RefusedLinksAndHeldFiles) {
  Scratch scratch;
  put(scratch / "target", "t");
  ASSERT_EQ(::symlink((scratch / "target").c_str(), (scratch / "link").c_str()), 0);
  // With the fourth argument true, opening through a link fails even with a mode that would create
  // the file.
  EXPECT_EQ(platform::file_open((scratch / "link").c_str(), platform::FileAccess::write,
                                platform::FileCreation::open_or_create, true),
            platform::invalid_file_handle);
  platform::FileHandle h = platform::file_open((scratch / "target").c_str(),
                                               platform::FileAccess::read_write,
                                               platform::FileCreation::open_existing);
  ASSERT_NE(h, platform::invalid_file_handle);
  // While h is open for read_write, the file counts as held, and move_file fails with the sharing
  // violation code.
  EXPECT_TRUE(platform::file_held_by_writer((scratch / "target").c_str()));
  EXPECT_FALSE(platform::move_file((scratch / "target").c_str(), (scratch / "moved").c_str()));
  EXPECT_EQ(platform::last_error(), platform::error_sharing_violation());
  platform::file_close(h);
  EXPECT_FALSE(platform::file_held_by_writer((scratch / "target").c_str()));
  put(scratch / "other", "o");
  // move_file will not overwrite an existing destination, while replace_file does.
  EXPECT_FALSE(platform::move_file((scratch / "target").c_str(), (scratch / "other").c_str()));
  EXPECT_TRUE(platform::replace_file((scratch / "target").c_str(), (scratch / "other").c_str()));
  // Deleting a link removes the link only.
  put(scratch / "kept", "k");
  ASSERT_EQ(::symlink((scratch / "kept").c_str(), (scratch / "link2").c_str()), 0);
  EXPECT_TRUE(platform::delete_file((scratch / "link2").c_str()));
  EXPECT_TRUE(platform::path_exists((scratch / "kept").c_str()));
}

TEST(PlatformFolders, ListingsAndWildcards) {
  Scratch scratch;
  put(scratch / "b.txt", "bb");
  put(scratch / "a.xml", "a");
  ::mkdir((scratch / "dir").c_str(), 0755);
  ASSERT_EQ(::symlink((scratch / "dir").c_str(), (scratch / "dirlink").c_str()), 0);
  std::vector<platform::DirectoryItem> items;
  // The listing includes "." and "..", and the expected vector is in name order.
  ASSERT_TRUE(platform::list_directory(scratch.path.c_str(), items));
  EXPECT_EQ(names_of(items),
            (std::vector<std::string>{".", "..", "a.xml", "b.txt", "dir", "dirlink"}));
  // Index 4 is "dir" and index 5 is "dirlink": the link to a folder is reported as a link, not as
  // a directory.
  EXPECT_TRUE(items[4].is_directory);
  EXPECT_FALSE(items[5].is_directory);
  EXPECT_TRUE(items[5].is_link);
  // Index 3 is b.txt, written with 2 bytes.
  EXPECT_EQ(items[3].size, 2u);
  // A link given as the folder is refused.
  EXPECT_FALSE(platform::list_directory((scratch / "dirlink").c_str(), items));

  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {{"*.*", "noext", true},   {"*.*", ".", true},        {"*", "a.b", true},
               {"*.xml", "a.xml", true}, {"*.xml", "a.xmlx", false}, {"a?c", "abc", true},
               {"a?c", "ac", false},     {"name.*", "name", true},   {"name.*", "name.txt", true},
               {"name.*", "names", false}, {"*b*", "abc", true},     {"*.XML", "a.xml", false}};
  // The table fixes the rules: "*.*" also matches names with no dot, "name.*" matches "name"
  // itself, "?" stands for exactly one character, and case must match exactly.
  for (const Case& c : cases)
    EXPECT_EQ(platform::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;

  ASSERT_TRUE(platform::find_files((scratch / "*.txt").c_str(), items));
  EXPECT_EQ(names_of(items), std::vector<std::string>{"b.txt"});
  // items still held b.txt from the previous call, so a failed search is expected to clear it.
  EXPECT_FALSE(platform::find_files((scratch / "*.png").c_str(), items));
  EXPECT_TRUE(items.empty());
}

TEST(PlatformFolders, UserDataAndTemporaryFoldersFollowTheEnvironment) {
  const char* saved_data = std::getenv("XDG_DATA_HOME");
  const char* saved_tmp = std::getenv("TMPDIR");
  // The values are copied at once because setenv may overwrite the storage that getenv returned.
  const std::string old_data = saved_data ? saved_data : "";
  const std::string old_tmp = saved_tmp ? saved_tmp : "";

  ::setenv("XDG_DATA_HOME", "/data/home/", 1);
  ::setenv("TMPDIR", "/scratch", 1);
  // The trailing slash given in XDG_DATA_HOME is dropped, while temp_folder ends with one.
  EXPECT_EQ(platform::user_data_folder(), "/data/home");
  EXPECT_EQ(platform::temp_folder(), "/scratch/");
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("TMPDIR");
  const char* home = std::getenv("HOME");
  if (home) {
    // Without XDG_DATA_HOME the folder falls back to HOME/.local/share; this is checked only when
    // HOME is set.
    EXPECT_EQ(platform::user_data_folder(), std::string(home) + "/.local/share");
  }
  EXPECT_EQ(platform::temp_folder(), "/tmp/");

  // A variable that was unset before the test stays unset, since both were unset above.
  if (saved_data) ::setenv("XDG_DATA_HOME", old_data.c_str(), 1);
  if (saved_tmp) ::setenv("TMPDIR", old_tmp.c_str(), 1);
}

TEST(PlatformProcess, ExecutablePathAndDebugOutput) {
  const std::string real = platform::executable_path();
  // The real path is expected to name the test binary.
  EXPECT_NE(real.find("test_platform"), std::string::npos);
  platform::scripted::set_executable_path("/opt/game/bin/game");
  EXPECT_EQ(platform::executable_path(), "/opt/game/bin/game");
  // An empty override returns executable_path to the real value.
  platform::scripted::set_executable_path("");
  EXPECT_EQ(platform::executable_path(), real);

  platform::scripted::set_debugger_attached(true);
  EXPECT_TRUE(platform::debugger_attached());
  platform::scripted::reset_debugger_attached();

  std::string sink;
  platform::scripted::capture_debug_output(&sink);
  platform::debug_output("one ");
  platform::debug_output("two");
  // Captured pieces are appended to the sink without separators; nullptr ends the capture.
  platform::scripted::capture_debug_output(nullptr);
  EXPECT_EQ(sink, "one two");
}

/*
 * Exercises the path helpers: splitting a path into folder, name and extension, the 260-character
 * PathString with base-36 number suffixes and wide-to-UTF-8 conversion, making and removing folder
 * trees, and open_writable_file. The open_writable_file tests share the Places fixture. It points
 * XDG_DATA_HOME and TMPDIR into a scratch folder and scripts the executable path. Each test can
 * then arrange the executable's folder, the per-user folder and the temporary folder before the
 * call.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "FoundationTestSupport.h"
#include "vetra/File.h"
#include "vetra/Log.h"
#include "vetra/LogSettings.h"
#include "vetra/Path.h"

using foundation_test::EnvOverride;
using foundation_test::exists;
using foundation_test::read_all;
using foundation_test::ScratchFolder;
using foundation_test::write_all;
namespace mode = vetra::open_mode;

TEST(Path, SplitsIntoFolderNameAndExtension) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* extension;
  } cases[] = {
      {"dir/sub\\file.tar.gz", "dir/sub", "file.tar", ".gz"},
      {"name", "", "name", ""},
      {".hidden", "", "", ".hidden"},
      {"a.b/c", "a.b", "c", ""},
      {"dir/", "dir", "", ""},
      {"/x.y", "", "x", ".y"},
      {"", "", "", ""},
  };
  // Both separators count, and only the last dot of the final part starts the extension.
  // "file.tar.gz" keeps "file.tar" as its name. A leading dot makes the whole part the extension,
  // and a dot in the folder is ignored. The slash of a root or a trailing separator is dropped
  // from the folder.
  for (const Case& c : cases) {
    vetra::StringRange folder, name, extension;
    vetra::split_path(vetra::StringRange(c.path), folder, name, extension);
    EXPECT_EQ(folder.str(), c.folder) << c.path;
    EXPECT_EQ(name.str(), c.name) << c.path;
    EXPECT_EQ(extension.str(), c.extension) << c.path;
    // An empty extension is reported as a null range, not as an empty range pointing into the
    // path.
    if (extension.empty()) {
      EXPECT_EQ(extension.begin(), nullptr);
    }
    // The std::string overload must give the same three parts as the StringRange one.
    const vetra::PathParts parts = vetra::split_path(std::string(c.path));
    EXPECT_EQ(parts.folder + "|" + parts.name + "|" + parts.extension,
              std::string(c.folder) + "|" + c.name + "|" + c.extension);
  }
}

TEST(Path, PathStringKeeps260Characters) {
  const std::string full(260, 'p');
  vetra::PathString path(full.c_str());
  EXPECT_EQ(path.size(), 260);
  // One character past the limit throws and leaves the earlier 260 characters in place. append
  // refuses instead, by returning false.
  EXPECT_THROW(path.assign(std::string(261, 'q').c_str()), std::invalid_argument);
  EXPECT_EQ(path.str(), full);
  EXPECT_FALSE(path.append("x"));
  EXPECT_EQ(path.size(), 260);

  vetra::PathString edited("abcdef");
  edited.erase(1, 2);
  EXPECT_STREQ(edited.c_str(), "adef");
  EXPECT_TRUE(edited.append("/g", 2));
  EXPECT_STREQ(edited.c_str(), "adef/g");

  struct Case {
    unsigned value;
    bool pad;
    const char* text;
  } numbers[] = {{1, false, "1"},     {10, false, "a"},     {35, false, "z"},
                 {36, false, "10"},   {1, true, "000001"},  {2176782335u, false, "zzzzzz"}};
  // Digits are base 36, 0-9 then a-z, and padding fills to six places. 36^6 - 1 = 2176782335 is
  // the largest value that fits in six digits.
  for (const Case& c : numbers) {
    vetra::PathString p;
    vetra::append_number(p, c.value, c.pad);
    EXPECT_EQ(p.str(), c.text);
  }
  // find_last_of gives the index of the last occurrence of any listed character, here the
  // backslash at 3, or -1 when none occurs.
  EXPECT_EQ(vetra::StringRange("a/b\\c").find_last_of("/\\"), 3);

  vetra::PathString narrow;
  // The result is the UTF-8 byte count: 6 for "/home/", 2 for the one non-ASCII letter and 5 for
  // "/game", 13 in all. 300 characters exceed the PathString limit and give 0.
  EXPECT_EQ(vetra::short_path(L"/home/\u0416/game", narrow), 13);
  EXPECT_EQ(narrow.str(), "/home/\xd0\x96/game");
  EXPECT_EQ(vetra::short_path(std::wstring(300, L'a').c_str(), narrow), 0);
  EXPECT_EQ(vetra::StringRange("abc").find_last_of("/"), -1);
}

TEST(Path, CreateDirectoriesMakesTheFolderPartOnly) {
  ScratchFolder folder;
  // The last part is taken as a file name, so only a/b/c is made, with either separator allowed
  // between parts.
  EXPECT_TRUE(vetra::create_directories((folder / "a/b\\c/file.txt").c_str()));
  EXPECT_TRUE(platform::is_directory((folder / "a/b/c").c_str()));
  EXPECT_FALSE(exists(folder / "a/b/c/file.txt"));
  // Empty and "." parts are skipped and ".." steps back, yet y is still created on the way.
  EXPECT_TRUE(vetra::create_directories((folder / "x//./y/../z/").c_str()));
  EXPECT_TRUE(platform::is_directory((folder / "x/y").c_str()));
  EXPECT_TRUE(platform::is_directory((folder / "x/z").c_str()));
  EXPECT_TRUE(vetra::create_directories("plain-name.txt"));
  write_all(folder / "blocker", "");
  // A file standing where a folder must go makes the call fail.
  EXPECT_FALSE(vetra::create_directories((folder / "blocker/inner/f").c_str()));
}

TEST(Path, RemoveDirectoryTreeRemovesEverythingButFollowsNoLink) {
  ScratchFolder folder;
  const std::string tree = folder / "tree";
  ASSERT_TRUE(vetra::create_directories((tree + "/sub/deeper/").c_str()));
  write_all(tree + "/a.txt", "a");
  write_all(tree + "/sub/deeper/b.txt", "b");
  write_all(tree + "/sub/ro.txt", "r");
  ::chmod((tree + "/sub/ro.txt").c_str(), 0444);
  ASSERT_TRUE(vetra::create_directories((folder / "outside/keep/").c_str()));
  write_all(folder / "outside/keep/precious.txt", "p");
  ASSERT_EQ(::symlink((folder / "outside").c_str(), (tree + "/link-to-folder").c_str()), 0);
  ASSERT_EQ(::symlink((folder / "outside/keep/precious.txt").c_str(), (tree + "/sub/link").c_str()),
            0);

  // The read-only file does not stop removal. Both links are removed as links, so the files they
  // point at outside the tree survive. A trailing separator is accepted.
  EXPECT_TRUE(vetra::remove_directory_tree((tree + "/").c_str()));
  EXPECT_FALSE(exists(tree));
  EXPECT_EQ(read_all(folder / "outside/keep/precious.txt"), "p");

  // A link given as the folder itself is refused and its target kept.
  ASSERT_EQ(::symlink((folder / "outside").c_str(), (folder / "alias").c_str()), 0);
  EXPECT_FALSE(vetra::remove_directory_tree((folder / "alias").c_str()));
  EXPECT_EQ(read_all(folder / "outside/keep/precious.txt"), "p");
  // An empty path and a missing folder both report failure.
  EXPECT_FALSE(vetra::remove_directory_tree(""));
  EXPECT_FALSE(vetra::remove_directory_tree((folder / "missing").c_str()));
}

namespace {

// The executable "game" placed in <scratch>/bin (created or not), with the
// per-user and temporary folders inside the scratch folder too.
struct Places {
  explicit Places(bool exe_folder_exists = true)
      : data(EnvOverride("XDG_DATA_HOME", folder / "data")),
        temp(EnvOverride("TMPDIR", folder / "tmp")) {
    // The main log and the settings are named after the real executable
    // before the scripted one takes its place.
    vetra::main_log();
    vetra::load_log_settings_once();
    if (exe_folder_exists) ::mkdir((folder / "bin").c_str(), 0755);
    ::mkdir((folder / "tmp").c_str(), 0755);
    // The scripted path makes "bin" the executable's folder and "game" the name that the fallback
    // folder is given.
    platform::scripted::set_executable_path(folder / "bin/game");
  }
  ~Places() { platform::scripted::set_executable_path(""); }

  ScratchFolder folder;  // first: the others are made from it
  EnvOverride data;
  EnvOverride temp;
};

}  // namespace

TEST(OpenWritableFile, MovesTheOldFileAsideInTheExecutablesFolder) {
  Places places;
  write_all(places.folder / "bin/game.log", "old");
  write_all(places.folder / "bin/game.prev.log", "older");
  vetra::File file;
  // Opening for writing renames the existing game.log to game.prev.log, replacing the older copy,
  // before making a new file.
  ASSERT_TRUE(vetra::open_writable_file(file, "game.log", mode::out | mode::trunc));
  EXPECT_EQ(file.write("new", 3), 3);
  // A File that is already open cannot be opened again. The call fails and the first file stays
  // open, as the text read back below shows.
  EXPECT_FALSE(vetra::open_writable_file(file, "game.log", mode::out));
  file.close();
  EXPECT_EQ(read_all(places.folder / "bin/game.log"), "new");
  EXPECT_EQ(read_all(places.folder / "bin/game.prev.log"), "old");
}

TEST(OpenWritableFile, AFileHeldByAnotherWriterGetsAUniqueName) {
  Places places;
  vetra::File first, second, third;
  ASSERT_TRUE(vetra::open_writable_file(first, "game.log", mode::out | mode::trunc));
  std::string text;
  vetra::main_log().buffer().set_capture(&text);
  ASSERT_TRUE(vetra::open_writable_file(second, "game.log", mode::out | mode::trunc));
  EXPECT_EQ(text.find("can't create unique file"), std::string::npos);
  // The third writer logs one retry and ends at game_2.log. Capture is switched off before the
  // checks so that later log output leaves text alone.
  ASSERT_TRUE(vetra::open_writable_file(third, "game.log", mode::out | mode::trunc));
  vetra::main_log().buffer().set_capture(nullptr);
  EXPECT_NE(text.find("[] can't create unique file, trying again\n"), std::string::npos);
  second.write("2", 1);
  third.write("3", 1);
  EXPECT_EQ(read_all(places.folder / "bin/game_1.log"), "2");
  EXPECT_EQ(read_all(places.folder / "bin/game_2.log"), "3");
  EXPECT_TRUE(exists(places.folder / "bin/game.log"));
}

TEST(OpenWritableFile, FallsBackToAFolderNamedAfterTheExecutableInTheUserData) {
  // Without the executable's folder, the file goes to a folder named after the executable under
  // XDG_DATA_HOME. The second run moves the first run's file aside there as well.
  Places places(false);
  for (int run = 0; run < 2; ++run) {
    vetra::File file;
    ASSERT_TRUE(vetra::open_writable_file(file, "game.log", mode::out | mode::trunc));
    file.write(run == 0 ? "1" : "2", 1);
  }
  EXPECT_EQ(read_all(places.folder / "data/game/game.log"), "2");
  EXPECT_EQ(read_all(places.folder / "data/game/game.prev.log"), "1");
}

TEST(OpenWritableFile, ReadingLooksOnlyInTheExecutablesFolder) {
  Places places;
  write_all(places.folder / "tmp/game.log.ini", "[!]=+*\n");
  vetra::File file;
  // Reading does not fall back to the temporary folder, so the copy placed there is not found.
  EXPECT_FALSE(vetra::open_writable_file(file, "game.log.ini", mode::in));
  write_all(places.folder / "bin/game.log.ini", "x");
  EXPECT_TRUE(vetra::open_writable_file(file, "game.log.ini", mode::in));
  file.close();
  // A name with a folder of its own is looked for there only.
  const std::string elsewhere = places.folder / "tmp/game.log.ini";
  EXPECT_TRUE(vetra::open_writable_file(file, elsewhere.c_str(), mode::in));
}

TEST(OpenWritableFile, NeverWritesThroughALinkInTheTemporaryFolder) {
  // With no bin folder and no possible per-user folder, the temporary folder is the only place
  // left to write.
  Places places(false);
  // No per-user folder can be made: its parent is a file.
  write_all(places.folder / "data", "");
  const std::string tmp = places.folder / "tmp";
  write_all(tmp + "/victim.txt", "secret");
  ASSERT_EQ(::symlink((tmp + "/victim.txt").c_str(), (tmp + "/game.log").c_str()), 0);
  // The old file cannot be moved aside: a folder holds its ".prev" name.
  ASSERT_TRUE(vetra::create_directories((tmp + "/game.prev.log/x/").c_str()));

  vetra::File file;
  // The link cannot be used and the old name cannot be moved aside, so the call takes the unique
  // name game_1.log instead of writing through the link.
  ASSERT_TRUE(vetra::open_writable_file(file, "game.log", mode::out | mode::trunc));
  file.write("log", 3);
  file.close();
  EXPECT_EQ(read_all(tmp + "/victim.txt"), "secret");
  EXPECT_EQ(read_all(tmp + "/game_1.log"), "log");
}

/*
 * Tests the cached user data path. GetUserDataPath joins the folder from an installable query with
 * the subfolder, keeps the first non-empty result for good, and returns empty while no subfolder
 * is set, no application exists or the query gives an empty folder. Each test starts with the
 * cache reset and a counting fake query installed; TearDown puts the default query back.
 */
#include "kavo/app/UserDataPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Counts calls to either fake query so tests can prove caching and retries; SetUp zeroes it after
// installing the query.
int gQueries = 0;
std::string FakeFolder() {
    ++gQueries;
    return "/home/player/.local/share";
}
std::string FailingFolder() {
    ++gQueries;
    return "";
}

class UserDataPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        Kavo::ResetUserDataPathForTests();
        Kavo::SetAppDataFolderQuery(&FakeFolder);
        Kavo::SetUserDataPathApplicationExists(true);
        gQueries = 0;
    }
    void TearDown() override {
        Kavo::ResetUserDataPathForTests();
        Kavo::SetAppDataFolderQuery(&Kavo::DefaultAppDataFolderQuery);
        Kavo::SetUserDataPathApplicationExists(false);
    }
};

// The first successful lookup fixes the path: a later subfolder is ignored and the query ran only
// once.
TEST_F(UserDataPathTest, EmptyUntilTheSubfolderIsSetThenFixed) {
    EXPECT_EQ(Kavo::GetUserDataPath(), "");
    Kavo::SetUserDataSubfolder("\\Vetrawerks\\Lumaris2\\");
    EXPECT_EQ(Kavo::GetUserDataPath(), "/home/player/.local/share\\Vetrawerks\\Lumaris2\\");
    Kavo::SetUserDataSubfolder("\\Other\\");
    EXPECT_EQ(Kavo::GetUserDataPath(), "/home/player/.local/share\\Vetrawerks\\Lumaris2\\");
    EXPECT_EQ(gQueries, 1);
}

// Without an application the query is never called and the path stays empty.
TEST_F(UserDataPathTest, NoApplicationMeansNoQuery) {
    Kavo::SetUserDataPathApplicationExists(false);
    Kavo::SetUserDataSubfolder("\\Vetrawerks\\Lumaris2\\");
    EXPECT_EQ(Kavo::GetUserDataPath(), "");
    EXPECT_EQ(gQueries, 0);
}

// An empty folder is not cached, so the next call queries again, two queries in all.
TEST_F(UserDataPathTest, FailedLookUpIsRetriedLater) {
    Kavo::SetAppDataFolderQuery(&FailingFolder);
    Kavo::SetUserDataSubfolder("\\A\\");
    EXPECT_EQ(Kavo::GetUserDataPath(), "");
    Kavo::SetAppDataFolderQuery(&FakeFolder);
    EXPECT_EQ(Kavo::GetUserDataPath(), "/home/player/.local/share\\A\\");
    EXPECT_EQ(gQueries, 2);
}

// Folder and subfolder are joined as they are, with no separator added between them.
TEST_F(UserDataPathTest, JoinedWithoutASeparator) {
    Kavo::SetUserDataSubfolder("Game\\");
    EXPECT_EQ(Kavo::GetUserDataPath(), "/home/player/.local/shareGame\\");
}

// The default query returns XDG_DATA_HOME and creates that directory, which stat then finds;
// afterwards the variable is restored or unset and both directories are removed.
TEST(DefaultAppDataFolder, FollowsXdgDataHome) {
    char pattern[] = "/tmp/kavo-xdg-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string savedValue = saved ? saved : "";
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    EXPECT_EQ(Kavo::DefaultAppDataFolderQuery(), root + "/data");
    struct stat info;
    EXPECT_EQ(stat((root + "/data").c_str(), &info), 0);
    if (saved) setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    rmdir((root + "/data").c_str());
    rmdir(root.c_str());
}

}  // namespace

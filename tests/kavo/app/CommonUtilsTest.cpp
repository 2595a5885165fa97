/*
 * Tests the shared string, path, number-parsing and file-system helpers, plus debug tracing and
 * the critical-section lock. Most tests are tables of input and expected result, checked in a loop
 * that prints the input on failure. FileSystemTest makes a fresh directory under /tmp in SetUp and
 * removes it in TearDown, so each file-system test works in its own tree. The app-data test saves
 * the global folder first and restores it at the end, so later tests see the folder unchanged.
 */
#include "kavo/app/CommonUtils.h"
#include "kavo/app/CriticalSection.h"
#include "platform/DebugOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(ResolveRelativePath, FoldsLeadingComponentsAgainstTheBase) {
    struct Case {
        const char* relative;
        const char* base;
        const char* expected;
    };
    // Only leading ".." and "." parts fold into the base. For example, "..\\images" against
    // "C:\\game\\fonts\\" drops "fonts", while "a\\..\\b" is kept as written. A drive-letter path
    // passes through unchanged, and a leading backslash keeps only the base's drive. When the base
    // itself is "..\\", a further ".." adds to it. One backslash anywhere makes the result use
    // backslashes only.
    const Case cases[] = {
        {"..\\images\\a.png", "C:\\game\\fonts\\", "C:\\game\\images\\a.png"},
        {"images/a.png", "data/fonts", "data/fonts/images/a.png"},
        {"D:\\x.png", "C:\\game\\", "D:\\x.png"},
        {"D:/x.png", "", "D:/x.png"},
        {"\\x.png", "C:\\game\\", "C:\\x.png"},
        {"a\\..\\b", "C:\\g\\", "C:\\g\\a\\..\\b"},
        {"..\\..\\x", "..\\", "..\\..\\..\\x"},
        {"a/b\\c", "", "a\\b\\c"},
        {"a/b/c", "", "a/b/c"},
        {".\\x", "base", "base\\x"},
        {"../x", "data/fonts/", "data/x"},
        {"x", "data/", "data/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Kavo::ResolveRelativePath(c.relative, c.base), c.expected)
            << c.relative << " against " << c.base;
}

TEST(ParseWideInt, Table) {
    struct Case {
        const wchar_t* text;
        bool ok;
        int value;
    };
    // Decimals may have a minus; hex needs 0x or 0X, takes no minus, and "0x" alone is 0. Spaces
    // and trailing letters fail. 4294967297 is 2^32 + 1, so it wraps to 1.
    const Case cases[] = {
        {L"-12", true, -12},   {L"", false, 0},       {L"12a", false, 0},
        {L"0X1f", true, 31},   {L"0x1F", true, 31},   {L"0x", true, 0},
        {L"x1", false, 0},     {L"-0x10", false, 0},  {L"5x", false, 0},
        {L"007", true, 7},     {L" 1", false, 0},
        // Overflow wraps in 32 bits instead of being undefined.
        {L"4294967297", true, 1}, {L"0xFFFFFFFF", true, -1}, {L"2147483648", true, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        // The value starts at 99 so that the expected 0 on failure shows the parser writes 0 even
        // when it fails.
        int value = 99;
        EXPECT_EQ(Kavo::ParseWideInt(c.text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(ParseWideDouble, Table) {
    struct Case {
        const wchar_t* text;
        bool ok;
        double value;
    };
    // Only digits with at most one dot are accepted: no exponent, no plus and no trailing space. A
    // lone "." reads as 0.
    const Case cases[] = {
        {L"-0.25", true, -0.25}, {L"1e3", false, 0}, {L"12.5", true, 12.5}, {L".", true, 0},
        {L"", false, 0},         {L"1.2.3", false, 0}, {L"3", true, 3},     {L"+1", false, 0},
        {L"1 ", false, 0},
    };
    for (const Case& c : cases) {
        double value = 99;
        EXPECT_EQ(Kavo::ParseWideDouble(c.text, &value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

TEST(GroupThousands, Table) {
    // Groups of three digits are separated by commas, and a negative number gives an empty string.
    EXPECT_EQ(Kavo::GroupThousands(1234567), L"1,234,567");
    EXPECT_EQ(Kavo::GroupThousands(1000), L"1,000");
    EXPECT_EQ(Kavo::GroupThousands(999), L"999");
    EXPECT_EQ(Kavo::GroupThousands(0), L"0");
    EXPECT_EQ(Kavo::GroupThousands(100000), L"100,000");
    EXPECT_EQ(Kavo::GroupThousands(2147483647), L"2,147,483,647");
    EXPECT_EQ(Kavo::GroupThousands(-5), L"");
}

TEST(TextConversion, NarrowAndWideAreByteForCharacter) {
    // A character above 0xFF makes the whole narrowed result empty. Characters up to 0xFF map to
    // one byte each, and widening maps each byte back.
    EXPECT_EQ(Kavo::NarrowString(std::wstring(L"a\x0416z")), "");
    EXPECT_EQ(Kavo::NarrowString(L"Caf\x00E9"), "Caf\xE9");
    EXPECT_EQ(Kavo::ToNarrowString(L"abc"), "abc");
    EXPECT_EQ(Kavo::WidenString("\xE9\xFF"), std::wstring(L"\x00E9\x00FF"));
    EXPECT_EQ(Kavo::ToWideString(std::wstring(L"\x0416")), std::wstring(L"\x0416"));
    // Case changes touch only ASCII letters: é keeps its case in both directions.
    EXPECT_EQ(Kavo::UpperCaseWide(L"abz\x00E9!"), std::wstring(L"ABZ\x00E9!"));
    EXPECT_EQ(Kavo::LowerCase("AbZ\xC9"), "abz\xC9");
    // Space, tab, CR, LF, vertical tab and form feed are trimmed from both ends.
    EXPECT_EQ(Kavo::TrimSpaces(" \t\r\n x y \v\f"), "x y");
    EXPECT_EQ(Kavo::TrimSpaces(" \t "), "");
}

TEST(Formatting, GrowsPastTheFixedBuffer) {
    const std::string small = Kavo::FormatString("%d-%s", 42, "x");
    EXPECT_EQ(small, "42-x");

    // Lengths on both sides of 160, and far past it, check that the output is not cut where a
    // first fixed buffer would end.
    for (int length : {159, 160, 161, 200, 5000}) {
        const std::string expected(length, 'q');
        EXPECT_EQ(Kavo::FormatString("%s", expected.c_str()), expected) << length;
        const std::wstring wide(length, L'q');
        EXPECT_EQ(Kavo::FormatWString(L"%ls", wide.c_str()), wide) << length;
    }
    EXPECT_EQ(Kavo::FormatWString(L"%d/%ls", 7, L"ab"), L"7/ab");
}

TEST(Formatting, CutsAtTheLargestBuffer) {
    const std::string huge(1400000, 'z');
    // The 1,400,000-character result is cut to 1,310,720 characters.
    EXPECT_EQ(Kavo::FormatString("%s", huge.c_str()).size(), 1310720u);
}

TEST(PathParts, FileNameDirAndSlashes) {
    // The name is taken after the last slash of either kind. With true, only the last extension is
    // dropped ("file.tar.gz" gives "file.tar"), and a dot in a directory name is ignored.
    EXPECT_EQ(Kavo::GetFileName("a\\b.c\\d", true), "d");
    EXPECT_EQ(Kavo::GetFileName("dir/file.tar.gz", true), "file.tar");
    EXPECT_EQ(Kavo::GetFileName("dir/file.tar.gz", false), "file.tar.gz");
    EXPECT_EQ(Kavo::GetFileName("plain", false), "plain");
    // With true the trailing separator is kept, with false it is dropped; a name with no separator
    // has an empty directory.
    EXPECT_EQ(Kavo::GetFileDir("file.txt", true), "");
    EXPECT_EQ(Kavo::GetFileDir("a/b\\c", true), "a/b\\");
    EXPECT_EQ(Kavo::GetFileDir("a\\b/c", false), "a\\b");
    EXPECT_EQ(Kavo::RemoveTrailingSlash("a/b/"), "a/b");
    EXPECT_EQ(Kavo::RemoveTrailingSlash("a/b"), "a/b");
    // An empty path stays empty, the flag picks a backslash or a slash, and a separator of either
    // kind that is already there is kept.
    EXPECT_EQ(Kavo::EnsureTrailingSlash("", true), "");
    EXPECT_EQ(Kavo::EnsureTrailingSlash("a", true), "a\\");
    EXPECT_EQ(Kavo::EnsureTrailingSlash("a", false), "a/");
    EXPECT_EQ(Kavo::EnsureTrailingSlash("a/", true), "a/");
}

TEST(DecodeXmlEntities, Table) {
    // An '&' with no later ';' is left alone. Otherwise the text up to the ';' becomes its entity
    // (&nbsp; gives a space, &cr; gives a newline), or a single '&' when the name is unknown.
    // &copy;, &#65; and the upper-case &LT; all count as unknown.
    EXPECT_EQ(Kavo::DecodeXmlEntities(L"a&lt;b&amp;&amp;c"), L"a<b&&c");
    EXPECT_EQ(Kavo::DecodeXmlEntities(L"x&copy;y"), L"x&y");
    EXPECT_EQ(Kavo::DecodeXmlEntities(L"a & b"), L"a & b");
    EXPECT_EQ(Kavo::DecodeXmlEntities(L"a&amp b;"), L"a&");
    EXPECT_EQ(Kavo::DecodeXmlEntities(L"&gt;&quot;&apos;&nbsp;&cr;&#65;&LT;"), L">\"' \n&&");
}

TEST(FindNoCase, Table) {
    // The result is the index of the first match or -1. An empty needle matches at 0 in non-empty
    // text but gives -1 in empty text.
    EXPECT_EQ(Kavo::FindNoCase("Radeon9800", "RADEON"), 0);
    EXPECT_EQ(Kavo::FindNoCase("GeForce", "force"), 2);
    EXPECT_EQ(Kavo::FindNoCase("GeForce", "forced"), -1);
    EXPECT_EQ(Kavo::FindNoCase("abc", ""), 0);
    EXPECT_EQ(Kavo::FindNoCase("", ""), -1);
    EXPECT_EQ(Kavo::FindNoCase("", "a"), -1);
}

TEST(AppDataFolder, StoresWithATrailingSeparator) {
    const std::string before = Kavo::GetAppDataFolder();
    // A missing trailing backslash is added, an existing slash is kept, and an empty folder stays
    // empty.
    Kavo::SetAppDataFolder("C:\\Users\\x\\AppData");
    EXPECT_EQ(Kavo::GetAppDataFolder(), "C:\\Users\\x\\AppData\\");
    Kavo::SetAppDataFolder("/home/x/");
    EXPECT_EQ(Kavo::GetAppDataFolder(), "/home/x/");
    Kavo::SetAppDataFolder("");
    EXPECT_EQ(Kavo::GetAppDataFolder(), "");
    Kavo::SetAppDataFolder(before);
}

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kavo-utils-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so pattern then holds the new directory's name.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { Kavo::RemoveDirectoryTree(root); }
    static void Touch(const std::string& path) { std::ofstream(path) << "x"; }
    std::string root;
};

TEST_F(FileSystemTest, CreateFindAndRemoveATree) {
    // Mixed separators are accepted when creating directories. FileExists is true for backslash
    // paths, for directories and for a wildcard with at least one match.
    Kavo::CreateDirectories(root + "\\a\\b/c");
    Touch(root + "/a/b/c/file.txt");
    Touch(root + "/a/.hidden");
    EXPECT_TRUE(Kavo::FileExists(root + "\\a\\b\\c\\file.txt"));
    EXPECT_TRUE(Kavo::FileExists(root + "/a/b"));
    EXPECT_TRUE(Kavo::FileExists(root + "/a/b/c/*.txt"));
    EXPECT_FALSE(Kavo::FileExists(root + "/a/b/c/*.png"));
    EXPECT_GT(Kavo::FileWriteTime(root + "/a/b/c/file.txt"), 0);
    // A missing file gives a write time of 0.
    EXPECT_EQ(Kavo::FileWriteTime(root + "/missing"), 0);

    // Removal returns false when the path is already gone, and for the relative name "a".
    EXPECT_TRUE(Kavo::RemoveDirectoryTree(root + "/a"));
    EXPECT_FALSE(Kavo::FileExists(root + "/a"));
    EXPECT_FALSE(Kavo::RemoveDirectoryTree(root + "/a"));
    EXPECT_FALSE(Kavo::RemoveDirectoryTree("a"));
}

TEST_F(FileSystemTest, RemovalDoesNotFollowLinks) {
    Kavo::CreateDirectories(root + "/keep");
    Touch(root + "/keep/precious");
    Kavo::CreateDirectories(root + "/doomed");
    // The link inside doomed points at keep, so following it during removal would delete precious.
    ASSERT_EQ(symlink((root + "/keep").c_str(), (root + "/doomed/link").c_str()), 0);

    EXPECT_TRUE(Kavo::RemoveDirectoryTree(root + "/doomed"));
    EXPECT_TRUE(Kavo::FileExists(root + "/keep/precious"));
    EXPECT_FALSE(Kavo::FileExists(root + "/doomed"));
}

TEST(DebugTrace, FormatsAndNarrowsToTheDebugOutput) {
    std::string captured;
    platform::scripted::capture_debug_output(&captured);
    Kavo::DebugTrace(L"%d %ls", 12, L"caf\x00E9");
    // This text holds a character above 0xFF, so it narrows to nothing and adds nothing to the
    // captured output.
    Kavo::DebugTrace(L"%ls", L"\x0416");
    platform::scripted::capture_debug_output(nullptr);
    EXPECT_EQ(captured, "12 caf\xE9");
}

TEST(CriticalSection, IsReentrantAndLockable) {
    Kavo::CriticalSection section;
    section.Enter();
    // The lock is re-entrant: the thread that holds it gets it again through TryEnter, and it
    // needs one Leave for each entry.
    EXPECT_TRUE(section.TryEnter());
    section.Leave();
    section.Leave();
    {
        // Enter/Leave also work as lock and unlock, so std::lock_guard and AutoCrit can nest on
        // the same section.
        std::lock_guard<Kavo::CriticalSection> guard(section);
        Kavo::AutoCrit inner(section);
    }
    EXPECT_TRUE(section.TryEnter());
    section.Leave();
}

}  // namespace

/*
 * Tests saving and loading a PropertyManager as a binary file: its byte layout, round trips, and
 * how open and load react to missing, damaged or hostile files. The fixture gives each test a
 * fresh folder from mkdtemp and a file path in a subfolder that does not yet exist, so save must
 * create that folder. The folder is deleted afterwards unless KEEP is set. ReadAll and WriteAll
 * read and patch raw bytes to build damaged files.
 */
#include "vetra/Property.h"
#include "vetra/PropertyHolder.h"
#include "vetra/Stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace vetra::properties;

std::vector<unsigned char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

class PropertyFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vetra-props-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        file = root + "/sub/props.dat";
    }
    void TearDown() override { if (!getenv("KEEP")) std::system(("rm -rf " + root).c_str()); }

    std::string root;
    std::string file;
};

TEST_F(PropertyFileTest, EmptyManagerWritesHeaderAndTwoZeros) {
    PropertyManager manager;
    manager.save(file.c_str());
    const std::vector<unsigned char> bytes = ReadAll(file);
    // The file holds 17 bytes of header text and 4 more bytes, then a reserved word and a set
    // count of 4 bytes each. Both are zero for an empty manager, giving 29 bytes.
    ASSERT_EQ(bytes.size(), 17u + 4u + 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 17), "vetra::io::Stream");
    EXPECT_EQ(std::vector<unsigned char>(bytes.end() - 8, bytes.end()), std::vector<unsigned char>(8, 0));
    // Save goes through file.tmp, which is gone once the save succeeds.
    EXPECT_FALSE(Exists(file + ".tmp"));

    PropertyManager loaded;
    loaded.open(file.c_str());
    EXPECT_TRUE(loaded.sets().empty());
    EXPECT_FALSE(loaded.modified());
}

TEST_F(PropertyFileTest, RoundTripKeepsSetsInNameOrderAndPropertiesInListOrder) {
    {
        PropertyManager manager;
        // No file yet: the failure reaches the caller, the name is kept.
        EXPECT_THROW(manager.open(file.c_str()), vetra::io::Failure);
        EXPECT_EQ(manager.file_name(), file);
        PropertyHolder zeta(&manager, "zeta");
        // get_int and get_string on a new holder create the properties with their defaults, which
        // marks the manager modified.
        zeta.get_int("b", 2);
        zeta.get_int("a", 1);
        PropertyHolder alpha(&manager, "alpha");
        alpha.get_string("text", "h\xC3\xA9llo; \"x\"");
        alpha.properties()->find("text");
        EXPECT_TRUE(manager.modified());
        // Holders go before their manager; the destructor saves the file.
    }
    const std::vector<unsigned char> bytes = ReadAll(file);
    ASSERT_GT(bytes.size(), 29u);
    // The first set after the header, reserved word and count is "alpha".
    EXPECT_EQ(bytes[21], 0u);
    // Numbers are stored low byte first. Byte 25 starts the set count 2, byte 29 the 5-byte length
    // of "alpha", and the text itself starts at 33. Sets are written in name order, so alpha comes
    // before zeta even though it was created later.
    EXPECT_EQ(bytes[25], 2u);
    EXPECT_EQ(bytes[29], 5u);
    EXPECT_EQ(std::string(bytes.begin() + 33, bytes.begin() + 38), "alpha");

    PropertyManager loaded;
    loaded.open(file.c_str());
    ASSERT_EQ(loaded.sets().size(), 2u);
    Properties* zeta = loaded.find_set("zeta");
    ASSERT_NE(zeta, nullptr);
    ASSERT_EQ(zeta->property_list().size(), 2u);
    // Properties keep their insertion order, b before a.
    EXPECT_EQ(zeta->property_list()[0]->name(), "b");
    EXPECT_EQ(zeta->property_list()[1]->value(), "1");
    EXPECT_EQ(loaded.find_set("alpha")->find("text")->value(), "h\xC3\xA9llo; \"x\"");
    // A freshly opened file counts as unmodified.
    EXPECT_FALSE(loaded.modified());
}

TEST_F(PropertyFileTest, DamagedFileIsMovedAsideAndTheManagerEndsEmpty) {
    {
        PropertyManager manager;
        manager.create_set("first")->add(PropertyPtr(new Property("a", "1")));
        manager.create_set("second")->add(PropertyPtr(new Property("b", "two")));
        manager.save(file.c_str());
    }
    std::vector<unsigned char> bytes = ReadAll(file);
    bytes.resize(bytes.size() - 2);  // the last set is cut short
    WriteAll(file, bytes);

    PropertyManager manager;
    // Unlike a missing file, a damaged one does not throw. open renames it, unchanged, to file.bad
    // and leaves the manager with no sets.
    manager.open(file.c_str());
    EXPECT_TRUE(manager.sets().empty());
    EXPECT_FALSE(Exists(file));
    EXPECT_EQ(ReadAll(file + ".bad"), bytes);
}

TEST_F(PropertyFileTest, HostileCountsFailWithoutHugeAllocations) {
    PropertyManager empty;
    empty.save(file.c_str());
    std::vector<unsigned char> bytes = ReadAll(file);
    bytes[25] = bytes[26] = bytes[27] = 0xFF;
    bytes[28] = 0x7F;  // 2^31 - 1 sets in a 29-byte file
    WriteAll(file, bytes);
    PropertyManager manager;
    manager.open(file.c_str());
    EXPECT_TRUE(manager.sets().empty());
    // An impossible set count is treated as damage, so the file goes to .bad.
    EXPECT_TRUE(Exists(file + ".bad"));
}

TEST_F(PropertyFileTest, NegativeSetCountReadsNoSets) {
    PropertyManager empty;
    empty.save(file.c_str());
    std::vector<unsigned char> bytes = ReadAll(file);
    bytes[25] = bytes[26] = bytes[27] = bytes[28] = 0xFF;
    WriteAll(file, bytes);
    PropertyManager manager;
    manager.open(file.c_str());
    EXPECT_TRUE(manager.sets().empty());
    // Four 0xFF bytes read as -1. That loads as zero sets and is not treated as damage, so the
    // file stays where it is.
    EXPECT_EQ(ReadAll(file), bytes);
}

TEST_F(PropertyFileTest, MissingFileThrowsToTheCallerOfLoad) {
    PropertyManager manager;
    // load throws io::Failure for a missing file, just as open does.
    EXPECT_THROW(manager.load((root + "/none.dat").c_str()), vetra::io::Failure);
}

TEST_F(PropertyFileTest, FailedSaveKeepsTheOldFile) {
    {
        PropertyManager manager;
        manager.create_set("keep")->add(PropertyPtr(new Property("a", "1")));
        manager.save(file.c_str());
    }
    const std::vector<unsigned char> good = ReadAll(file);
    // The temporary file cannot be created: a folder is in its place.
    ASSERT_EQ(mkdir((file + ".tmp").c_str(), 0755), 0);
    PropertyManager other;
    other.create_set("new");
    // The save throws once the temporary file cannot be made, and the existing file is left byte
    // for byte.
    EXPECT_THROW(other.save(file.c_str()), vetra::io::Failure);
    EXPECT_EQ(ReadAll(file), good);
}

TEST_F(PropertyFileTest, SaveIfModifiedUsesTheVirtualSlot) {
    struct CountingManager : PropertyManager {
        void save(const char*) override { ++saves; }
        int saves = 0;
    };
    CountingManager manager;
    EXPECT_THROW(manager.open((root + "/absent.dat").c_str()), vetra::io::Failure);
    EXPECT_FALSE(manager.modified());
    // save_if_modified calls save through the virtual slot only when the manager is modified, then
    // clears the flag. A failed open sets nothing.
    manager.save_if_modified();
    EXPECT_EQ(manager.saves, 0);
    manager.create_set("s");
    manager.save_if_modified();
    EXPECT_EQ(manager.saves, 1);
    EXPECT_FALSE(manager.modified());
}

}  // namespace

/*
 * Tests the registry-style settings store: values read back byte for byte with their types, buffer
 * sizes, key paths, deletion and refused input. SettingsStore runs each test in scripted mode and
 * wraps key creation and the two-step read. SettingsFiles also makes a temporary config root and
 * passes it to reset_settings, so the product's values are written to a file under that root. File
 * tests call reload_settings to read that file again, which shows what a restart would keep. They
 * also write damaged copies of the file to check that these read as empty.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/Settings.h"

using namespace platform;
namespace ps = platform::scripted;

namespace {

// A path separated by backslashes; a later test shows that forward slashes and other letter case
// reach the same key.
constexpr const char* kProduct = "SOFTWARE\\Maker\\Product";

class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override { ps::activate(); }
  void TearDown() override { ps::deactivate(); }

  // Creates the key, or opens it if it exists, under HKEY_CURRENT_USER. On failure it flags the
  // test and still returns, with k left at 0.
  SettingsKey Create(const std::string& path) {
    SettingsKey k = 0;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, &k,
                             nullptr),
              ERROR_SUCCESS);
    return k;
  }

  // Reads a value in two calls: the first has no buffer and only learns the size, the second fills
  // a buffer of that size. The size written back trims the vector to the bytes actually returned.
  // On any error it returns an empty vector and leaves the code in result.
  std::vector<std::uint8_t> Read(SettingsKey k, const std::string& name, std::uint32_t* type,
                                 std::int32_t* result) {
    std::uint32_t size = 0;
    *result = RegQueryValueEx(k, name, type, nullptr, &size);
    if (*result != ERROR_SUCCESS) return {};
    std::vector<std::uint8_t> data(size);
    *result = RegQueryValueEx(k, name, type, data.data(), &size);
    data.resize(size);
    return data;
  }
};

// A private config folder for the file tests.
class SettingsFiles : public SettingsStore {
 protected:
  void SetUp() override {
    SettingsStore::SetUp();
    // mkdtemp replaces the trailing XXXXXX in place, so tmpl then names the new folder.
    char tmpl[] = "/tmp/platform-settings-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    // Points the store at the new folder before any test writes to it.
    ps::reset_settings(root);
  }
  void TearDown() override {
    // The root is quoted for the shell; it comes from the fixed mkdtemp template.
    std::string cmd = "rm -rf '" + root + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    SettingsStore::TearDown();
  }
  // The file for kProduct's values: Maker and Product become folders under the root, and SOFTWARE
  // does not appear.
  std::string FilePath() const { return root + "/Maker/Product/settings.dat"; }
  std::vector<char> FileBytes(const std::string& path) const {
    std::ifstream f(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  std::string root;
};

}  // namespace

TEST_F(SettingsStore, ValuesReadBackByteExactWithTheirTypes) {
  const SettingsKey k = Create(kProduct);
  // The blob holds 0 and 0xFF bytes, so a read that stopped at a zero or treated the value as text
  // would not match.
  const std::uint8_t binary[16] = {0, 1, 2, 3, 0xFF, 0xFE, 0, 0, 9, 8, 7, 6, 5, 4, 3, 2};
  const std::uint32_t dword = 0x01020304u;
  struct Case {
    const char* name;
    std::uint32_t type;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"WithTerminator", REG_SZ, {'a', 'b', 'c', 0}},
      {"WithoutTerminator", REG_SZ, {'a', 'b', 'c'}},
      {"Number", REG_DWORD, {4, 3, 2, 1}},
      {"Blob", REG_BINARY, std::vector<std::uint8_t>(binary, binary + 16)},
      {"Empty", REG_BINARY, {}},
  };
  // Number is first written from a uint32_t and then overwritten in the loop with bytes 4,3,2,1.
  // On a little-endian machine both writes hold the same bytes; either way the read must return
  // the last write.
  ASSERT_EQ(RegSetValueEx(k, "Number", REG_DWORD, &dword, 4), ERROR_SUCCESS);
  for (const Case& c : cases)
    ASSERT_EQ(RegSetValueEx(k, c.name, c.type, c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size())),
              ERROR_SUCCESS);
  // Strings come back exactly as stored: WithoutTerminator gets no zero added, and the empty blob
  // reads as zero bytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint32_t type = 0;
    std::int32_t r = 0;
    EXPECT_EQ(Read(k, c.name, &type, &r), c.bytes);
    EXPECT_EQ(r, ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
  }
  RegCloseKey(k);
}

TEST_F(SettingsStore, TooSmallBufferFailsWithMoreDataAndLeavesItUntouched) {
  const SettingsKey k = Create(kProduct);
  ASSERT_EQ(RegSetValueEx(k, "Text", REG_SZ, "hello", 5), ERROR_SUCCESS);
  char buf[4] = {'x', 'x', 'x', 'x'};
  std::uint32_t size = sizeof(buf);
  std::uint32_t type = 0;
  // A 4-byte buffer for a 5-byte value fails with ERROR_MORE_DATA, the needed size 5 is written
  // back, and no byte is copied.
  EXPECT_EQ(RegQueryValueEx(k, "Text", &type, buf, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::string(buf, 4), "xxxx");
  // A four-byte read of a DWORD fits exactly.
  const std::uint32_t v = 85;
  ASSERT_EQ(RegSetValueEx(k, "MusicVolume", REG_DWORD, &v, 4), ERROR_SUCCESS);
  std::uint32_t out = 0;
  size = 4;
  EXPECT_EQ(RegQueryValueEx(k, "MusicVolume", &type, &out, &size), ERROR_SUCCESS);
  EXPECT_EQ(out, 85u);
  EXPECT_EQ(type, REG_DWORD);
}

TEST_F(SettingsStore, SubKeysAreCreatedAlongAPathAndNamesIgnoreCase) {
  // One create call also makes the missing keys along the path.
  SettingsKey k = Create(std::string(kProduct) + "\\Test3D");
  ASSERT_EQ(RegSetValueEx(k, "RuntimeError", REG_SZ, "CreateDevice", 12), ERROR_SUCCESS);
  RegCloseKey(k);
  SettingsKey again = 0;
  // Forward slashes, lower case and a trailing slash still name the same key, and the value name
  // is matched regardless of case.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software/maker/product/test3d/", 0, KEY_READ, &again),
            ERROR_SUCCESS);
  std::uint32_t type = 0;
  std::int32_t r = 0;
  const auto data = Read(again, "RUNTIMEERROR", &type, &r);
  EXPECT_EQ(std::string(data.begin(), data.end()), "CreateDevice");
  RegCloseKey(again);
  // Opening a key that was never made fails; creating reports the disposition.
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, std::string(kProduct) + "\\Missing", 0, KEY_READ, &again),
            ERROR_FILE_NOT_FOUND);
  std::uint32_t disposition = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, std::string(kProduct) + "\\Test3D", 0, KEY_ALL_ACCESS,
                           &again, &disposition),
            ERROR_SUCCESS);
  // Creating a key that already exists opens it and reports REG_OPENED_EXISTING_KEY.
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
}

TEST_F(SettingsStore, DeletingValuesAndKeys) {
  const SettingsKey k = Create(std::string(kProduct) + "\\Sub");
  const std::uint32_t one = 1;
  RegSetValueEx(k, "Is3D", REG_DWORD, &one, 4);
  EXPECT_EQ(RegDeleteValue(k, "Is3D"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(k, "Is3D"), ERROR_FILE_NOT_FOUND);
  std::uint32_t size = 4;
  // A query with no type and no buffer still reports the value as missing.
  EXPECT_EQ(RegQueryValueEx(k, "Is3D", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  SettingsKey product = 0;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kProduct, 0, KEY_ALL_ACCESS, &product), ERROR_SUCCESS);
  // A key with sub-keys is refused, while the leaf key Sub is deleted through its parent's handle.
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Maker"), ERROR_ACCESS_DENIED);  // has sub-keys
  EXPECT_EQ(RegDeleteKey(product, "Sub"), ERROR_SUCCESS);
  // Handle k outlives its deleted key, and writing through it fails.
  EXPECT_EQ(RegSetValueEx(k, "Is3D", REG_DWORD, &one, 4), ERROR_FILE_NOT_FOUND);  // its key is gone
}

TEST_F(SettingsStore, BadPathsAndHandlesAreRefused) {
  SettingsKey k = 0;
  // Refused paths: one with a .. part, one with an empty part from a doubled separator, and one
  // with a control character.
  for (const char* bad : {"SOFTWARE\\..\\x", "SOFTWARE\\\\x", "SOFTWARE\\a\x01"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, bad, 0, KEY_ALL_ACCESS, &k, nullptr),
              ERROR_INVALID_PARAMETER);
  }
  std::uint32_t size = 0;
  // A made-up handle number is refused for both reading and closing.
  EXPECT_EQ(RegQueryValueEx(12345, "x", nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(12345), ERROR_INVALID_HANDLE);
}

TEST_F(SettingsFiles, AKeyPathTooLongForTheFileIsRefusedAndTheFileStaysReadable) {
  SettingsKey k = Create(kProduct);
  const std::uint32_t v = 7;
  ASSERT_EQ(RegSetValueEx(k, "Kept", REG_DWORD, &v, 4), ERROR_SUCCESS);
  // Nested one level at a time, each name well within its own limit.
  const std::string name(250, 'n');
  std::int32_t r = ERROR_SUCCESS;
  int depth = 0;
  // 300 levels of 250-character names add up to 300 × 251 = 75300 characters with separators.
  // Creation must be refused at some level, and the test requires more than 50 levels to succeed
  // first.
  for (; depth < 300 && r == ERROR_SUCCESS; ++depth) {  // 300 levels pass 64 KiB
    SettingsKey sub = 0;
    r = RegCreateKeyEx(k, name, 0, KEY_ALL_ACCESS, &sub, nullptr);
    if (r == ERROR_SUCCESS) {
      // The parent's handle is closed once its child is open, so only one handle is held at any
      // depth.
      RegCloseKey(k);
      k = sub;
    }
  }
  EXPECT_EQ(r, ERROR_INVALID_PARAMETER);
  EXPECT_GT(depth, 50);
  RegCloseKey(k);
  // After the refusal, the file reloads and the earlier value is still there.
  ps::reload_settings();
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kProduct, 0, KEY_READ, &k), ERROR_SUCCESS);
  std::uint32_t out = 0, size = 4;
  EXPECT_EQ(RegQueryValueEx(k, "Kept", nullptr, &out, &size), ERROR_SUCCESS);
  EXPECT_EQ(out, 7u);
}

TEST_F(SettingsFiles, ValuesPersistInTheProductFileAcrossRuns) {
  SettingsKey k = Create(std::string(kProduct) + "\\Test3D");
  ASSERT_EQ(RegSetValueEx(k, "RuntimeError", REG_SZ, "boom", 4), ERROR_SUCCESS);
  RegCloseKey(k);
  k = Create(kProduct);
  const std::uint32_t v = 0xDEADBEEFu;
  ASSERT_EQ(RegSetValueEx(k, "Value", REG_DWORD, &v, 4), ERROR_SUCCESS);
  RegCloseKey(k);
  // The file is written when the value is set, before any reload.
  EXPECT_FALSE(FileBytes(FilePath()).empty());

  ps::reload_settings();
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kProduct, 0, KEY_READ, &k), ERROR_SUCCESS);
  std::uint32_t type = 0;
  std::int32_t r = 0;
  // The DWORD comes back in little-endian byte order, as the expected bytes show.
  EXPECT_EQ(Read(k, "Value", &type, &r), (std::vector<std::uint8_t>{0xEF, 0xBE, 0xAD, 0xDE}));
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, std::string(kProduct) + "\\Test3D", 0, KEY_READ, &k),
            ERROR_SUCCESS);
  const auto text = Read(k, "RuntimeError", &type, &r);
  EXPECT_EQ(std::string(text.begin(), text.end()), "boom");
}

TEST_F(SettingsFiles, AnInterruptedWriteLeavesTheOldFileWhole) {
  SettingsKey k = Create(kProduct);
  const std::uint32_t first = 1, second = 2;
  ASSERT_EQ(RegSetValueEx(k, "Value", REG_DWORD, &first, 4), ERROR_SUCCESS);
  const auto before = FileBytes(FilePath());
  // The next file write is made to fail. The set then reports ERROR_WRITE_FAULT and the file stays
  // byte for byte as before.
  ps::interrupt_next_settings_write();
  EXPECT_EQ(RegSetValueEx(k, "Value", REG_DWORD, &second, 4), ERROR_WRITE_FAULT);
  EXPECT_EQ(FileBytes(FilePath()), before);
  // After the reload, handle k, opened before it, still reads the old value 1.
  ps::reload_settings();
  std::uint32_t out = 0, size = 4;
  ASSERT_EQ(RegQueryValueEx(k, "Value", nullptr, &out, &size), ERROR_SUCCESS);
  EXPECT_EQ(out, 1u);
}

TEST_F(SettingsFiles, DamagedFilesReadAsEmpty) {
  SettingsKey k = Create(kProduct);
  const std::uint32_t v = 7;
  ASSERT_EQ(RegSetValueEx(k, "Value", REG_DWORD, &v, 4), ERROR_SUCCESS);
  const auto good = FileBytes(FilePath());
  // Over 20 bytes, so the edits near the end and at the start fall inside the file.
  ASSERT_GT(good.size(), 20u);
  std::vector<std::vector<char>> damaged;
  damaged.push_back(std::vector<char>(good.begin(), good.end() - 1));  // truncated
  auto huge = good;
  huge[good.size() - 8] = '\xFF';  // value size beyond the file
  huge[good.size() - 7] = '\xFF';
  damaged.push_back(huge);
  auto magic = good;
  magic[0] = 'X';
  damaged.push_back(magic);
  damaged.push_back(std::vector<char>());
  // Each damaged copy replaces the file before a reload, and the whole product key must then be
  // missing rather than partly read.
  for (const auto& bytes : damaged) {
    std::ofstream(FilePath(), std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ps::reload_settings();
    SettingsKey again = 0;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kProduct, 0, KEY_READ, &again), ERROR_FILE_NOT_FOUND);
  }
}

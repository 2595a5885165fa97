/*
 * Tests the settings store built on the platform registry calls: the key path made from
 * registryKey, text and number values under sub-keys, and how ReadSettings and WriteSettings
 * convert volumes, screen mode, window position, vsync and mute. Values written by one TestApp are
 * read back by a later one given the same registryKey.
 */
#include "AppTestSupport.h"
#include "platform/Settings.h"

namespace {

using kavo_test::ScriptedPlatformTest;
using kavo_test::TestApp;

class RegistrySettings : public ScriptedPlatformTest {
protected:
  // Every app given configure uses one key, so a later instance reads what an earlier one wrote.
  static void configure(TestApp& app) {
    app.companyName = "KavoTests";
    app.productName = "Settings";
    app.registryKey = "KavoTests\\Settings\\";  // a trailing separator is dropped
  }
  // Reads a 4-byte value into an int32 and returns -99 when the key cannot be opened.
  static std::int32_t storedNumber(const std::string& subKey, const std::string& name) {
    platform::SettingsKey key = 0;
    std::int32_t value = -99;
    if (platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, "SOFTWARE\\KavoTests\\Settings" + subKey, 0,
                               platform::KEY_READ, &key) != platform::ERROR_SUCCESS)
      return value;
    std::uint32_t size = 4;
    platform::RegQueryValueEx(key, name, nullptr, &value, &size);
    platform::RegCloseKey(key);
    return value;
  }
};

// "Test3D\\RuntimeError" becomes value RuntimeError under sub-key Test3D of the app's path, stored
// as REG_SZ whose size is the text length. After erasing, reading fails; an app with no
// registryKey fails every read and write.
TEST_F(RegistrySettings, KeyPathAndSubKeyValues) {
  TestApp app;
  configure(app);
  EXPECT_EQ(app.RegistryKeyPath(), "SOFTWARE\\KavoTests\\Settings");
  ASSERT_TRUE(app.WriteRegistryText("Test3D\\RuntimeError", "CreateDevice: DDERR_GENERIC"));
  platform::SettingsKey key = 0;
  ASSERT_EQ(platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, "SOFTWARE\\KavoTests\\Settings\\Test3D", 0,
                                   platform::KEY_READ, &key),
            platform::ERROR_SUCCESS);
  char text[64] = {};
  std::uint32_t size = sizeof text;
  std::uint32_t type = 0;
  ASSERT_EQ(platform::RegQueryValueEx(key, "RuntimeError", &type, text, &size), platform::ERROR_SUCCESS);
  platform::RegCloseKey(key);
  EXPECT_EQ(type, platform::REG_SZ);
  EXPECT_EQ(std::string(text, size), "CreateDevice: DDERR_GENERIC") << "stored without a terminator";

  app.EraseRegistryValue(L"Test3D\\RuntimeError");
  std::uint32_t count = sizeof text;
  EXPECT_FALSE(app.ReadRegistryValue("Test3D\\RuntimeError", &type, text, &count));

  TestApp keyless;  // no key: nothing is stored and every call fails
  EXPECT_FALSE(keyless.WriteRegistryNumber("MusicVolume", 10));
  std::int32_t v = 0;
  EXPECT_FALSE(keyless.ReadRegistryNumber("MusicVolume", &v));
}

// Text in MusicVolume is ignored, leaving 0.85; SfxVolume 250 clamps to 1.0; ScreenMode 2 means
// full screen; PreferredY −40000 clamps to −32768; WaitForVSync 7 counts as on. Reading also
// stores InProgress = 1.
TEST_F(RegistrySettings, ReadSettingsAppliesClampedValuesAndIgnoresWrongTypes) {
  {
    TestApp writer;
    configure(writer);
    writer.WriteRegistryText("MusicVolume", "85");  // a string where a number belongs
    writer.WriteRegistryNumber("SfxVolume", 250);
    writer.WriteRegistryNumber("ScreenMode", 2);
    writer.WriteRegistryNumber("PreferredX", 123);
    writer.WriteRegistryNumber("PreferredY", -40000);
    writer.WriteRegistryNumber("WaitForVSync", 7);
  }
  TestApp app;
  configure(app);
  app.ReadSettings();
  EXPECT_TRUE(app.settingsRead);
  EXPECT_DOUBLE_EQ(app.musicVolume, 0.85) << "the default stays";
  EXPECT_DOUBLE_EQ(app.sfxVolume, 1.0);
  EXPECT_FALSE(app.windowed) << "any non-zero screen mode is full screen";
  EXPECT_EQ(app.preferredX, 123);
  EXPECT_EQ(app.preferredY, -32768);
  EXPECT_TRUE(app.waitForVSync);
  EXPECT_EQ(app.muteCount, 0) << "no Muted value: not muted";
  EXPECT_EQ(storedNumber("", "InProgress"), 1);
}

// Muted is stored as 1 only when the user muted, whatever the automatic mutes; volumes are stored
// as truncated percent (0.999 gives 99), full screen as 1, InProgress as 0. The last case leaves
// Muted = 1, so the reader gets muteCount 1.
TEST_F(RegistrySettings, WriteSettingsStoresVolumesAndOnlyTheUsersMute) {
  struct Case {
    int userMutes, autoMutes;
    std::int32_t muted;
  };
  for (const Case c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{0, 1, 0}, Case{1, 0, 1}}) {
    TestApp app;
    configure(app);
    app.musicVolume = 0.999;
    app.sfxVolume = 0.85;
    for (int i = 0; i < c.userMutes; ++i) app.Mute(false);
    for (int i = 0; i < c.autoMutes; ++i) app.Mute(true);
    app.windowed = false;
    app.WriteSettings();
    EXPECT_EQ(storedNumber("", "Muted"), c.muted) << c.userMutes << " user, " << c.autoMutes << " automatic";
    EXPECT_EQ(storedNumber("", "MusicVolume"), 99);
    EXPECT_EQ(storedNumber("", "SfxVolume"), 85);
    EXPECT_EQ(storedNumber("", "ScreenMode"), 1);
    EXPECT_EQ(storedNumber("", "InProgress"), 0);
  }
  TestApp reader;
  configure(reader);
  reader.ReadSettings();
  EXPECT_DOUBLE_EQ(reader.musicVolume, 0.99);
  EXPECT_DOUBLE_EQ(reader.sfxVolume, 0.85);
  EXPECT_EQ(reader.muteCount, 1);
}

}  // namespace

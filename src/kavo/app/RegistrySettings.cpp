// The application's settings in the settings store, below the current user's
// "SOFTWARE\<registry key>".
#include "kavo/app/RegistrySettings.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kavo/app/CommonUtils.h"
#include "kavo/app/KavoAppBase.h"
#include "platform/Settings.h"

namespace Kavo {

// Out-of-range volumes are clamped before truncation, so 1.2 stores 100 and -0.5 stores 0.
std::int32_t VolumeToSetting(double volume) {
  volume = std::clamp(volume, 0.0, 1.0);
  return static_cast<std::int32_t>(volume * 100);
}

// Reads are clamped the same way, so a stored 150 gives 1.0 and a stored -3 gives 0.0.
double VolumeFromSetting(std::int32_t stored) { return std::clamp(stored, 0, 100) / 100.0; }

// Any positive stored count reads as 1 and any negative one as 0, so a restored mute is at most
// one level deep.
int MuteCountFromSetting(std::int32_t stored) { return std::clamp(stored, 0, 1); }

// Clamped to the signed 16-bit range; -1 lies inside it and so keeps its meaning.
int WindowPositionFromSetting(std::int32_t stored) { return std::clamp(stored, -32768, 32767); }

namespace {

// Splits "Sub\Name" into the sub-key and the value name.
void splitValueName(const std::string& name, std::string* subKey, std::string* valueName) {
  // Only the last backslash splits: "A\B\C" gives sub-key "A\B" and value name "C", and "Muted"
  // gives an empty sub-key.
  const auto slash = name.find_last_of('\\');
  if (slash == std::string::npos) {
    subKey->clear();
    *valueName = name;
  } else {
    *subKey = name.substr(0, slash);
    *valueName = name.substr(slash + 1);
  }
}

}  // namespace

// Builds the key path used by every read, write and erase below.
std::string KavoAppBase::RegistryKeyPath() const {
  std::string key = registryKey;
  // One trailing separator is dropped so the joins below never double it: "Maker\Game\" becomes
  // "SOFTWARE\Maker\Game".
  if (!key.empty() && (key.back() == '\\' || key.back() == '/')) key.pop_back();
  return "SOFTWARE\\" + key;
}

// Writes one value below the application key, creating the key (and any sub-key from the name)
// when it cannot be opened.
bool KavoAppBase::WriteRegistryValue(const std::string& name, std::uint32_t type, const void* data,
                                     std::uint32_t count) {
  // With no registry key there is nowhere to write, so every setting write is refused.
  if (registryKey.empty()) return false;
  if (playingDemo) return closedByUser;  // a played demo never writes the store

  std::string subKey, valueName;
  splitValueName(name, &subKey, &valueName);
  std::string path = RegistryKeyPath();
  if (!subKey.empty()) path += "\\" + subKey;

  // Opening for write is tried first; creation is the fallback for a key that does not exist yet.
  platform::SettingsKey key = 0;
  if (platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, path, 0, platform::KEY_WRITE, &key) !=
      platform::ERROR_SUCCESS) {
    std::uint32_t disposition = 0;
    if (platform::RegCreateKeyEx(platform::HKEY_CURRENT_USER, path, platform::REG_OPTION_NON_VOLATILE,
                                 platform::KEY_ALL_ACCESS, &key, &disposition) != platform::ERROR_SUCCESS)
      return false;
  }
  // The set call's own result is not consulted: true here means the key could be opened or
  // created.
  platform::RegSetValueEx(key, valueName, type, data, count);
  platform::RegCloseKey(key);
  return true;
}

bool KavoAppBase::WriteRegistryText(const std::string& name, const std::string& text) {
  // The text goes out without a terminating null; the byte count is exactly text.size().
  return WriteRegistryValue(name, platform::REG_SZ, text.data(), static_cast<std::uint32_t>(text.size()));
}

bool KavoAppBase::WriteRegistryNumber(const std::string& name, std::int32_t value) {
  // The number is laid out little-endian whatever the host order: -2 becomes FE FF FF FF.
  std::uint8_t bytes[4];
  const std::uint32_t u = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(u >> (8 * i));
  return WriteRegistryValue(name, platform::REG_DWORD, bytes, 4);
}

bool KavoAppBase::WriteRegistryFlag(const std::string& name, bool value) {
  // Flags are stored as the numbers 0 and 1, so ReadRegistryFlag reads them back through
  // ReadRegistryNumber.
  return WriteRegistryNumber(name, value ? 1 : 0);
}

// On entry *count is the size of data; the query updates it and *type with what was stored.
bool KavoAppBase::ReadRegistryValue(const std::string& name, std::uint32_t* type, void* data,
                                    std::uint32_t* count) {
  if (registryKey.empty()) return false;
  if (playingDemo) return false;  // recorded answers come from the demo player

  std::string subKey, valueName;
  splitValueName(name, &subKey, &valueName);
  std::string path = RegistryKeyPath();
  if (!subKey.empty()) path += "\\" + subKey;

  platform::SettingsKey key = 0;
  if (platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, path, 0, platform::KEY_READ, &key) !=
      platform::ERROR_SUCCESS)
    return false;
  // The key is closed on both the success and the failure path of the query.
  const bool ok = platform::RegQueryValueEx(key, valueName, type, data, count) == platform::ERROR_SUCCESS;
  platform::RegCloseKey(key);
  return ok;
}

bool KavoAppBase::ReadRegistryNumber(const std::string& name, std::int32_t* value) {
  std::uint8_t bytes[4] = {};
  std::uint32_t type = 0;
  std::uint32_t count = 4;
  // A value of another type or size, such as text saved under the same name, counts as absent and
  // leaves *value untouched.
  if (!ReadRegistryValue(name, &type, bytes, &count) || type != platform::REG_DWORD || count != 4) return false;
  *value = static_cast<std::int32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                     (static_cast<std::uint32_t>(bytes[3]) << 24));
  return true;
}

// Any nonzero stored number reads as true.
bool KavoAppBase::ReadRegistryFlag(const std::string& name, bool* value) {
  std::int32_t number = 0;
  if (!ReadRegistryNumber(name, &number)) return false;
  *value = number != 0;
  return true;
}

void KavoAppBase::EraseRegistryValue(const std::wstring& name) {
  // The wide name is narrowed first; an empty name or an unset registry key does nothing.
  const std::string narrow = NarrowString(name);
  if (registryKey.empty() || narrow.empty()) return;
  std::string subKey, valueName;
  splitValueName(narrow, &subKey, &valueName);
  std::string path = RegistryKeyPath();
  if (!subKey.empty()) path += "\\" + subKey;
  platform::SettingsKey key = 0;
  // Erasing never creates a key: when it cannot be opened there is nothing to delete.
  if (platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, path, 0, platform::KEY_WRITE, &key) !=
      platform::ERROR_SUCCESS)
    return;
  platform::RegDeleteValue(key, valueName);
  platform::RegCloseKey(key);
}

// Saves the current settings; InProgress is reset to 0 here, which pairs with the 1 written by
// ReadSettings.
void KavoAppBase::WriteSettings() {
  WriteRegistryNumber("MusicVolume", VolumeToSetting(musicVolume));
  WriteRegistryNumber("SfxVolume", VolumeToSetting(sfxVolume));
  // Only the user's own mutes count: muteCount 2 with autoMuteCount 1 stores 1, while 1 with 1
  // stores 0.
  WriteRegistryNumber("Muted", muteCount - autoMuteCount > 0 ? 1 : 0);
  // Stored as 0 for windowed and 1 for full screen; ReadSettings inverts this with v == 0.
  WriteRegistryNumber("ScreenMode", windowed ? 0 : 1);
  WriteRegistryNumber("PreferredX", preferredX);
  WriteRegistryNumber("PreferredY", preferredY);
  WriteRegistryNumber("CustomCursors", imageCursorsEnabled ? 1 : 0);
  WriteRegistryNumber("InProgress", 0);
  WriteRegistryNumber("WaitForVSync", waitForVSync ? 1 : 0);
}

// Loads settings into the application; each value that is absent or has the wrong type leaves its
// current default in place.
void KavoAppBase::ReadSettings() {
  // Marked as read even when no registry key is set and nothing is loaded.
  settingsRead = true;
  // The string table may replace the registry key, with the current one as its default.
  registryKey = NarrowString(LookUpString("RegistryKey", WidenString(registryKey)));
  if (registryKey.empty()) return;

  std::int32_t v = 0;
  if (ReadRegistryNumber("MusicVolume", &v)) musicVolume = VolumeFromSetting(v);
  if (ReadRegistryNumber("SfxVolume", &v)) sfxVolume = VolumeFromSetting(v);
  if (ReadRegistryNumber("Muted", &v)) muteCount = MuteCountFromSetting(v);
  if (ReadRegistryNumber("ScreenMode", &v)) windowed = v == 0;
  if (ReadRegistryNumber("PreferredX", &v)) preferredX = WindowPositionFromSetting(v);
  if (ReadRegistryNumber("PreferredY", &v)) preferredY = WindowPositionFromSetting(v);
  // Cursor choice goes through the setter rather than the field so that its side effects run.
  if (ReadRegistryNumber("CustomCursors", &v)) SetImageCursorsEnabled(v != 0);
  if (ReadRegistryNumber("WaitForVSync", &v)) waitForVSync = v != 0;
  // The stored marker is read, but the outcome does not change any state.
  if (ReadRegistryNumber("InProgress", &v)) {
    // A 1 here means the previous run did not end through WriteSettings.
  }
  // Screensaver runs do not mark the session in progress; otherwise the 1 stays until
  // WriteSettings writes 0 at the end of Start.
  if (!screensaverMode) WriteRegistryNumber("InProgress", 1);
}

}  // namespace Kavo

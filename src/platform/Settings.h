#pragma once
// The settings store, in place of the system registry: keys with sub-keys and
// typed values (DWORD, strings, binary), stored byte-exact.
//
// Key paths use "\" between names (a "/" is read the same). A path under
// HKEY_CURRENT_USER (or HKEY_LOCAL_MACHINE, which reaches the same per-user
// store) of the form "SOFTWARE\<maker>\<product>\<sub-keys...>" lives in one
// file per product, $XDG_CONFIG_HOME/<maker>/<product>/settings.dat
// (XDG_CONFIG_HOME defaults to ~/.config); a path with only one name below
// SOFTWARE uses $XDG_CONFIG_HOME/<name>/settings.dat. Other paths are kept in
// memory for the run. Names are compared case-insensitively (ASCII) and keep
// the case they were created with; an empty name, "." or ".." in a path is
// refused. The file is rewritten whole after each change, to a temporary file
// renamed over the old one, so a failed write leaves the last good file. A
// damaged file reads as empty (and is replaced by the next write).
//
// Values: RegSetValueEx stores exactly the bytes given with the type given
// (no terminator is added or removed). RegQueryValueEx with data null reports
// the size; with a buffer smaller than the value fails with ERROR_MORE_DATA and
// reports the size needed, leaving the buffer untouched; otherwise copies the
// value and reports its size.
//
// Main thread only (the calls take a lock, so another thread does no harm).
#include <cstdint>
#include <string>

namespace platform {

// Key handle: a root constant or a key opened by RegOpenKeyEx/RegCreateKeyEx.
using SettingsKey = std::uint32_t;
constexpr SettingsKey HKEY_CLASSES_ROOT = 0x80000000u;
constexpr SettingsKey HKEY_CURRENT_USER = 0x80000001u;
constexpr SettingsKey HKEY_LOCAL_MACHINE = 0x80000002u;

// Value types.
constexpr std::uint32_t REG_NONE = 0;
constexpr std::uint32_t REG_SZ = 1;
constexpr std::uint32_t REG_EXPAND_SZ = 2;
constexpr std::uint32_t REG_BINARY = 3;
constexpr std::uint32_t REG_DWORD = 4;
constexpr std::uint32_t REG_MULTI_SZ = 7;
constexpr std::uint32_t REG_QWORD = 11;

// Access rights and options (accepted, not enforced).
constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
constexpr std::uint32_t KEY_READ = 0x20019;
constexpr std::uint32_t KEY_WRITE = 0x20006;
constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;
constexpr std::uint32_t REG_OPTION_NON_VOLATILE = 0;
constexpr std::uint32_t REG_CREATED_NEW_KEY = 1;
constexpr std::uint32_t REG_OPENED_EXISTING_KEY = 2;

// Results.
constexpr std::int32_t ERROR_SUCCESS = 0;
constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::int32_t ERROR_ACCESS_DENIED = 5;
constexpr std::int32_t ERROR_INVALID_HANDLE = 6;
constexpr std::int32_t ERROR_WRITE_FAULT = 29;
constexpr std::int32_t ERROR_INVALID_PARAMETER = 87;
constexpr std::int32_t ERROR_MORE_DATA = 234;

// Largest value accepted (bytes).
constexpr std::uint32_t kMaxSettingsValueBytes = 1u << 20;

// Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist.
std::int32_t RegOpenKeyEx(SettingsKey parent, const std::string& sub_key, std::uint32_t options,
                          std::uint32_t access, SettingsKey* out);
// Opens a key, creating it and the keys above it when missing. The class name
// and security arguments of the system call are not needed here.
std::int32_t RegCreateKeyEx(SettingsKey parent, const std::string& sub_key,
                            std::uint32_t options, std::uint32_t access, SettingsKey* out,
                            std::uint32_t* disposition);
std::int32_t RegCloseKey(SettingsKey key);
// An empty or null-like name ("") is the key's default value.
std::int32_t RegSetValueEx(SettingsKey key, const std::string& name, std::uint32_t type,
                           const void* data, std::uint32_t size);
// type and data may be null; size is in/out and may be null only with data null.
std::int32_t RegQueryValueEx(SettingsKey key, const std::string& name, std::uint32_t* type,
                             void* data, std::uint32_t* size);
std::int32_t RegDeleteValue(SettingsKey key, const std::string& name);
// Deletes a key without sub-keys (ERROR_ACCESS_DENIED when it has some).
std::int32_t RegDeleteKey(SettingsKey parent, const std::string& sub_key);

namespace scripted {
// Tests: forget every key and value, and choose where files go: an empty root
// keeps everything in memory (the scripted default); otherwise files go below
// the given folder as they would below $XDG_CONFIG_HOME.
void reset_settings(const std::string& config_root = std::string());
// Makes the next settings write stop after the temporary file is written, as
// if the process died before the rename; the write then reports
// ERROR_WRITE_FAULT (the in-memory value stays changed).
void interrupt_next_settings_write();
// Reloads everything from the files (as a new run would).
void reload_settings();
}  // namespace scripted

}  // namespace platform

#pragma once
// Small, exactly defined helpers of the framework: text conversion, number
// parsing and formatting, printf-style formatting, path arithmetic, file-system
// helpers, XML entity decoding and a case-insensitive search.
//
// Narrow text is a byte string; wide text is std::wstring holding characters
// of at most 16 bits. The framework converts byte for character (no code page).
#include <cstdarg>
#include <cstdint>
#include <string>

namespace Kavo {

// --- system facts and the per-user data folder ---------------------------
bool IsWindows9x();
bool IsVistaOrLater();
std::string GetAppDataFolder();
// Stores the folder with a trailing separator added when it lacks one.
void SetAppDataFolder(const std::string& path);

// --- text conversion ------------------------------------------------------
std::wstring WidenString(const std::string& text);
std::wstring ToWideString(const std::string& text);
std::wstring ToWideString(const std::wstring& text);
// Empty when any character lies above U+00FF.
std::string NarrowString(const std::wstring& text);
std::string ToNarrowString(const std::wstring& text);
std::wstring UpperCaseWide(const std::wstring& text);
std::string LowerCase(const std::string& text);
std::string TrimSpaces(const std::string& text);

// --- numbers --------------------------------------------------------------
// Decimal, or hexadecimal after a "0x" prefix; false and 0 on any other char.
bool ParseWideInt(const std::wstring& text, int* value);
// Digits with an optional point; no exponent; false and 0 on anything else.
bool ParseWideDouble(const std::wstring& text, double* value);
// 1234567 -> "1,234,567"; negative values give "".
std::wstring GroupThousands(int value);

// --- formatting -----------------------------------------------------------
std::string FormatStringV(const char* format, va_list args);
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::wstring FormatWStringV(const wchar_t* format, va_list args);
std::wstring FormatWString(const wchar_t* format, ...);
// Formats and writes the text to the debug output (standard error here).
void DebugTrace(const wchar_t* format, ...);

// --- paths ------------------------------------------------------------------
std::string CurrentDirectory();
std::string ResolveFromCurrentDir(const std::string& path);
std::string ResolveRelativePath(const std::string& relative, const std::string& base);
std::string GetFileName(const std::string& path, bool dropExtension = false);
std::string GetFileDir(const std::string& path, bool keepSeparator = false);
std::string RemoveTrailingSlash(const std::string& path);
std::string EnsureTrailingSlash(const std::string& path, bool backslash = true);

// --- file system (paths may use "\" or "/") -------------------------------
// True when a search for the path finds an entry; "*" and "?" match, folders count.
bool FileExists(const std::string& path);
void CreateDirectories(const std::string& path);
// Never follows symbolic links: a link is removed, not what it points to.
bool RemoveDirectoryTree(const std::string& path);
// Seconds since 1970-01-01 UTC of the first entry found, 0 when none.
std::int64_t FileWriteTime(const std::string& path);

// --- other ------------------------------------------------------------------
std::wstring DecodeXmlEntities(const std::wstring& text);
int FindNoCase(const char* text, const char* pattern);

}  // namespace Kavo

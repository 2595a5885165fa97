/*
 * Small helpers for a POSIX system. They cover path text that accepts both '\\' and '/', file
 * queries, creating and removing folders, and narrow/wide text conversion limited to code points
 * up to 0xFF. They also parse numbers and do printf-style formatting into std::string and
 * std::wstring. Paths are turned into '/' form before touching the disk, and a path holding '*' or
 * '?' stands for its first glob match. The only shared state is the application data folder text,
 * written by SetAppDataFolder and read by GetAppDataFolder. The Windows version queries return
 * fixed answers.
 */
#include "kavo/app/CommonUtils.h"

#include "platform/DebugOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <dirent.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Kavo {

namespace {

// Empty until SetAppDataFolder stores a path.
std::string gAppDataFolder;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Index of the later of the last backslash and the last slash, or npos.
std::size_t LastSeparator(const std::string& path) {
    const std::size_t back = path.rfind('\\');
    const std::size_t fwd = path.rfind('/');
    if (back == std::string::npos) return fwd;
    if (fwd == std::string::npos) return back;
    return back > fwd ? back : fwd;
}

// The file system here uses "/" only.
std::string ToDiskPath(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

bool HasWildcard(const std::string& path) {
    return path.find_first_of("*?") != std::string::npos;
}

// First entry that a search for the path finds, or "" when none.
std::string FirstMatch(const std::string& path) {
    const std::string disk = ToDiskPath(path);
    if (disk.empty()) return std::string();
    // lstat is used, so a link whose target is gone still counts as found; the '/' form of the
    // path is what gets returned.
    if (!HasWildcard(disk)) {
        struct stat info;
        return lstat(disk.c_str(), &info) == 0 ? disk : std::string();
    }
    glob_t found;
    std::string result;
    // GLOB_NOESCAPE keeps '\\' from acting as an escape, and GLOB_PERIOD lets wildcards match a
    // leading dot. glob sorts its matches, so the first match is the first in sorted order.
    if (glob(disk.c_str(), GLOB_NOESCAPE | GLOB_PERIOD, nullptr, &found) == 0 && found.gl_pathc > 0)
        result = found.gl_pathv[0];
    globfree(&found);
    return result;
}

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Capacities of the formatting buffers, in characters (one more is allocated).
constexpr std::size_t kFixedCapacity = 160;
constexpr std::size_t kFirstHeapCapacity = 320;
// Growth stops once the capacity reaches this. Doubling from 320 goes up to 655360, then 1310720,
// after which output is cut at 1310720 characters.
constexpr std::size_t kHeapLimit = 1000000;

}  // namespace

bool IsWindows9x() { return false; }
// With this fixed answer, SetAppDataFolder always stores its path.
bool IsVistaOrLater() { return true; }

std::string GetAppDataFolder() { return gAppDataFolder; }

void SetAppDataFolder(const std::string& path) {
    if (!IsVistaOrLater()) return;
    gAppDataFolder = path;
    // A backslash is appended even on this system.
    if (!gAppDataFolder.empty() && !IsSeparator(gAppDataFolder.back()))
        gAppDataFolder += '\\';
}

std::wstring WidenString(const std::string& text) {
    std::wstring result;
    result.reserve(text.size());
    // Each byte becomes the code point with the same value (Latin-1); UTF-8 is not decoded.
    // unsigned char keeps bytes from 0x80 up positive.
    for (unsigned char c : text) result += static_cast<wchar_t>(c);
    return result;
}

std::wstring ToWideString(const std::string& text) { return WidenString(text); }
std::wstring ToWideString(const std::wstring& text) { return text; }

std::string NarrowString(const std::wstring& text) {
    std::string result;
    result.reserve(text.size());
    for (wchar_t c : text) {
        const std::uint32_t code = static_cast<std::uint32_t>(c);
        // One character above 0xFF empties the whole result rather than being skipped.
        if (code > 0xFF) return std::string();
        result += static_cast<char>(static_cast<unsigned char>(code));
    }
    return result;
}

std::string ToNarrowString(const std::wstring& text) { return NarrowString(text); }

std::wstring UpperCaseWide(const std::wstring& text) {
    std::wstring result(text);
    for (wchar_t& c : result)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return result;
}

std::string LowerCase(const std::string& text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

std::string TrimSpaces(const std::string& text) {
    std::size_t first = 0;
    while (first < text.size() && IsWhiteSpace(text[first])) ++first;
    std::size_t last = text.size();
    while (last > first && IsWhiteSpace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// Accepts an optional leading '-', decimal digits, or "0x" followed by hex digits; '+' and blanks
// are rejected. Example: "0x1F" gives 31. "-0x1F" fails because the 'x' must sit at index 1. "-"
// alone and "0x" alone give true and 0.
bool ParseWideInt(const std::wstring& text, int* value) {
    *value = 0;
    if (text.empty()) return false;
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == L'-') {
        negative = true;
        i = 1;
    }
    // Unsigned arithmetic: overflow wraps instead of being undefined.
    std::uint32_t accumulated = 0;
    unsigned base = 10;
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        int digit = -1;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (base == 16 && c >= L'a' && c <= L'f')
            digit = c - L'a' + 10;
        else if (base == 16 && c >= L'A' && c <= L'F')
            digit = c - L'A' + 10;
        if (digit >= 0) {
            accumulated = accumulated * base + static_cast<std::uint32_t>(digit);
        } else if ((c == L'x' || c == L'X') && i == 1 && accumulated == 0) {
            base = 16;
        } else {
            return false;
        }
    }
    // Example: "4294967296" wraps to 0.
    if (negative) accumulated = 0u - accumulated;
    *value = static_cast<int>(accumulated);
    return true;
}

// Accepts only digits and a single '.'; there is no exponent or '+'. Each fraction digit is added
// with a falling weight, so "1.25" is 1 + 0.2 + 0.05, and the rounding can differ from the library
// conversion.
bool ParseWideDouble(const std::wstring& text, double* value) {
    *value = 0;
    if (text.empty()) return false;
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == L'-') {
        negative = true;
        i = 1;
    }
    double result = 0;
    bool fraction = false;
    double weight = 0.1;
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c >= L'0' && c <= L'9') {
            if (fraction) {
                result += (c - L'0') * weight;
                weight /= 10;
            } else {
                result = result * 10 + (c - L'0');
            }
        } else if (c == L'.' && !fraction) {
            fraction = true;
        } else {
            return false;
        }
    }
    *value = negative ? -result : result;
    return true;
}

// Negative values give an empty text. Digits are inserted from the lowest one up, with a comma in
// front of every third. Example: 1234567 gives "1,234,567".
std::wstring GroupThousands(int value) {
    if (value < 0) return std::wstring();
    if (value == 0) return L"0";
    std::wstring result;
    int position = 0;
    while (value > 0) {
        if (position > 0 && position % 3 == 0) result.insert(result.begin(), L',');
        result.insert(result.begin(), static_cast<wchar_t>(L'0' + value % 10));
        value /= 10;
        ++position;
    }
    return result;
}

std::string FormatStringV(const char* format, va_list args) {
    char fixed[kFixedCapacity + 1];
    va_list copy;
    // A va_list can be consumed only once, so each attempt formats from a fresh copy.
    va_copy(copy, args);
    int length = std::vsnprintf(fixed, sizeof fixed, format, copy);
    va_end(copy);
    if (length < 0) return std::string();
    // vsnprintf returns the full length it needs, so 160 characters or fewer means the stack
    // buffer already holds the whole text.
    if (static_cast<std::size_t>(length) <= kFixedCapacity) return std::string(fixed, length);

    std::size_t capacity = kFirstHeapCapacity;
    std::vector<char> heap;
    for (;;) {
        heap.assign(capacity + 1, '\0');
        va_copy(copy, args);
        length = std::vsnprintf(heap.data(), heap.size(), format, copy);
        va_end(copy);
        if (length < 0) return std::string();
        if (static_cast<std::size_t>(length) <= capacity) return std::string(heap.data(), length);
        // At the limit the text is cut to capacity characters.
        if (capacity >= kHeapLimit) return std::string(heap.data(), capacity);
        capacity *= 2;
    }
}

std::string FormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string result = FormatStringV(format, args);
    va_end(args);
    return result;
}

std::wstring FormatWStringV(const wchar_t* format, va_list args) {
    // The wide formatter reports a text that does not fit as -1, not as the
    // length it needs, so the buffer is grown until the result fits.
    wchar_t fixed[kFixedCapacity + 1];
    va_list copy;
    va_copy(copy, args);
    int length = std::vswprintf(fixed, kFixedCapacity + 1, format, copy);
    va_end(copy);
    if (length >= 0) return std::wstring(fixed, length);

    std::size_t capacity = kFirstHeapCapacity;
    std::vector<wchar_t> heap;
    for (;;) {
        heap.assign(capacity + 1, L'\0');
        va_copy(copy, args);
        length = std::vswprintf(heap.data(), heap.size(), format, copy);
        va_end(copy);
        if (length >= 0) return std::wstring(heap.data(), length);
        if (capacity >= kHeapLimit) {
            // The terminator is forced at the end so that wcslen stays inside the buffer.
            heap[capacity] = L'\0';
            return std::wstring(heap.data(), std::wcslen(heap.data()));
        }
        capacity *= 2;
    }
}

std::wstring FormatWString(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring result = FormatWStringV(format, args);
    va_end(args);
    return result;
}

void DebugTrace(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    // Formatted text holding any character above 0xFF reaches the debug output as an empty text.
    const std::string text = NarrowString(FormatWStringV(format, args));
    va_end(args);
    platform::debug_output(text.c_str());
}

std::string CurrentDirectory() {
    char buffer[256];
    // A working folder longer than 255 characters makes getcwd fail, giving an empty text.
    if (getcwd(buffer, sizeof buffer) == nullptr) return std::string();
    return buffer;
}

std::string ResolveFromCurrentDir(const std::string& path) {
    return ResolveRelativePath(path, CurrentDirectory());
}

// Only leading "." and ".." parts of relative are folded into base. The first ordinary part is
// appended and stops the loop, and the remainder is copied as it is. Example: base "C:\\a\\b" with
// "..\\c\\d.txt" gives "C:\\a\\c\\d.txt". An empty base returns relative with only its separators
// changed.
std::string ResolveRelativePath(const std::string& relative, const std::string& base) {
    if (relative.size() >= 2 && relative[1] == ':') return relative;

    char sep = '/';
    // Backslashes win as soon as either path uses them; the result is converted to that separator
    // throughout.
    if (relative.find('\\') != std::string::npos || base.find('\\') != std::string::npos) sep = '\\';

    std::string work = base;
    std::string drive;
    if (work.size() >= 2 && work[1] == ':') {
        drive = work.substr(0, 2);
        work.erase(0, 2);
    }
    if (!work.empty() && !IsSeparator(work.back())) work += sep;

    std::string rest = relative;
    while (!work.empty()) {
        std::size_t cut = 0;
        while (cut < rest.size() && !IsSeparator(rest[cut])) ++cut;
        // The last part, with no separator after it, is never resolved; it stays in rest.
        if (cut == rest.size()) break;
        const std::string component = rest.substr(0, cut);
        rest.erase(0, cut + 1);
        if (component == "..") {
            std::size_t k = work.size() - 1;
            while (k >= 1 && !IsSeparator(work[k - 1])) --k;
            const std::string last = work.substr(k, work.size() - 1 - k);
            // When work already ends in "..", another ".." is appended instead of erasing it, so
            // base ".." with "..\\x" gives "..\\..\\x".
            if (last == "..") {
                work += "..";
                work += sep;
            } else {
                work.erase(k);
            }
            continue;
        }
        if (component == ".") continue;
        // A leading separator in relative resets work to the root.
        if (component.empty()) {
            work = std::string(1, sep);
            break;
        }
        work += component;
        work += sep;
        break;
    }

    std::string result = drive + work + rest;
    for (char& c : result) {
        if (sep == '/' && c == '\\') c = '/';
        else if (sep == '\\' && c == '/') c = '\\';
    }
    return result;
}

std::string GetFileName(const std::string& path, bool dropExtension) {
    const std::size_t sep = LastSeparator(path);
    const std::size_t start = sep == std::string::npos ? 0 : sep + 1;
    if (dropExtension) {
        const std::size_t dot = path.rfind('.');
        // The dot must lie in the file name part, so "a.b/c" keeps "c", while "x/.profile" gives
        // an empty name.
        if (dot != std::string::npos && dot >= start) return path.substr(start, dot - start);
    }
    return path.substr(start);
}

std::string GetFileDir(const std::string& path, bool keepSeparator) {
    const std::size_t sep = LastSeparator(path);
    // A path without any separator has no folder part and gives "".
    if (sep == std::string::npos) return std::string();
    return path.substr(0, keepSeparator ? sep + 1 : sep);
}

std::string RemoveTrailingSlash(const std::string& path) {
    // Only one trailing separator is removed.
    if (!path.empty() && IsSeparator(path.back())) return path.substr(0, path.size() - 1);
    return path;
}

std::string EnsureTrailingSlash(const std::string& path, bool backslash) {
    // An empty path stays empty, with no separator added.
    if (path.empty()) return std::string();
    if (IsSeparator(path.back())) return path;
    return path + (backslash ? '\\' : '/');
}

// A wildcard path counts as existing when at least one entry matches.
bool FileExists(const std::string& path) { return !FirstMatch(path).empty(); }

void CreateDirectories(const std::string& path) {
    const std::string disk = ToDiskPath(path);
    for (std::size_t i = 0; i < disk.size(); ++i) {
        // Creates each prefix in turn, skipping index 0 so that a leading '/' is not made.
        // Example: "a/b/c" makes "a", "a/b", then "a/b/c". Failures, such as a folder that already
        // exists, are ignored.
        if (disk[i] == '/' && i > 0) mkdir(disk.substr(0, i).c_str(), 0755);
    }
    if (!disk.empty()) mkdir(disk.c_str(), 0755);
}

bool RemoveDirectoryTree(const std::string& path) {
    // Paths shorter than two characters, such as "" and "/", are refused.
    if (path.size() < 2) return false;
    std::string folder = ToDiskPath(path);
    if (folder.back() != '/') folder += '/';

    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return false;
    bool ok = true;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    // All names are collected and the listing closed before anything is deleted. Later failures do
    // not stop the walk; they only turn the result false.
    closedir(listing);

    for (const std::string& name : names) {
        const std::string full = folder + name;
        struct stat info;
        if (lstat(full.c_str(), &info) != 0) {
            ok = false;
            continue;
        }
        // A link to a folder is removed as a link; its target is left alone.
        if (S_ISDIR(info.st_mode)) {
            if (!RemoveDirectoryTree(full)) ok = false;
        } else if (unlink(full.c_str()) != 0) {
            ok = false;
        }
    }
    if (rmdir(folder.c_str()) != 0) ok = false;
    return ok;
}

std::int64_t FileWriteTime(const std::string& path) {
    const std::string found = FirstMatch(path);
    if (found.empty()) return 0;
    struct stat info;
    if (lstat(found.c_str(), &info) != 0) return 0;
    // Seconds since the epoch, read from the link itself rather than its target; 0 when nothing is
    // found.
    return static_cast<std::int64_t>(info.st_mtime);
}

std::wstring DecodeXmlEntities(const std::wstring& text) {
    std::wstring result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'&') {
            result += text[i];
            continue;
        }
        // The search runs to the next ';' anywhere after the '&', so "&a b;" is taken as one
        // entity.
        const std::size_t end = text.find(L';', i);
        if (end == std::wstring::npos) {
            result += L'&';
            continue;
        }
        const std::wstring name = text.substr(i + 1, end - i - 1);
        // A name not in this list, numeric references included, is replaced by a single '&' and
        // its text up to the ';' is dropped. Example: "&foo;" gives "&".
        wchar_t replacement = L'&';
        if (name == L"lt") replacement = L'<';
        else if (name == L"amp") replacement = L'&';
        else if (name == L"gt") replacement = L'>';
        else if (name == L"quot") replacement = L'"';
        else if (name == L"apos") replacement = L'\'';
        else if (name == L"nbsp") replacement = L' ';
        else if (name == L"cr") replacement = L'\n';
        result += replacement;
        i = end;
    }
    return result;
}

// A plain search that compares ASCII letters without regard to case and returns the index of the
// first match. An empty pattern matches at 0, but an empty text always gives -1.
int FindNoCase(const char* text, const char* pattern) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (int start = 0; text[start] != '\0'; ++start) {
        int k = 0;
        while (pattern[k] != '\0' && text[start + k] != '\0' && lower(text[start + k]) == lower(pattern[k]))
            ++k;
        if (pattern[k] == '\0') return start;
    }
    return -1;
}

}  // namespace Kavo

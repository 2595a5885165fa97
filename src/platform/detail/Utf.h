#pragma once
// Conversions between UTF-8, UTF-16 units and wide strings (UTF-32 here).
// Invalid input becomes U+FFFD; nothing throws.
#include <cstdint>
#include <string>

namespace platform {
namespace detail {

std::u32string utf8_to_utf32(const std::string& in);
std::string utf32_to_utf8(const std::u32string& in);
std::string wide_to_utf8(const std::wstring& in);
std::wstring utf8_to_wide(const std::string& in);
std::u16string utf8_to_utf16(const std::string& in);

}  // namespace detail
}  // namespace platform

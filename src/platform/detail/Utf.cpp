/*
 * Converts between UTF-8, UTF-32, wide strings and UTF-16 through code points: decoding runs
 * through utf8_to_utf32 and encoding through append_utf8, so both directions share one rule for
 * bad input. Surrogates, values above U+10FFFF, overlong forms and broken sequences all come out
 * as U+FFFD.
 */
#include "platform/detail/Utf.h"

namespace platform {
namespace detail {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool valid_scalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

void append_utf8(std::string& out, char32_t c) {
  if (!valid_scalar(c)) c = kReplacement;
  // Branches on how many bytes the value needs; e.g. U+00E9 takes the two-byte path:
  // 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::u32string utf8_to_utf32(const std::string& in) {
  std::u32string out;
  std::size_t i = 0;
  const std::size_t n = in.size();
  while (i < n) {
    const unsigned char b = static_cast<unsigned char>(in[i]);
    int extra = 0;
    char32_t c = 0;
    char32_t min = 0;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1, c = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, c = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, c = b & 0x07, min = 0x10000;
    } else {
      // A stray continuation byte or a lead byte of 0xF8 and up gives one U+FFFD and consumes only
      // that byte.
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const std::size_t at = i + static_cast<std::size_t>(k);
      if (at >= n || (static_cast<unsigned char>(in[at]) & 0xC0) != 0x80) {
        ok = false;  // cut short: the bytes read so far make one replacement
        // Shrinking extra to the bytes read makes the next pass start at the byte that broke the
        // sequence, so it is decoded on its own; e.g. E2 82 41 yields U+FFFD then 'A'.
        extra = k - 1;
        break;
      }
      c = (c << 6) | (static_cast<unsigned char>(in[at]) & 0x3F);
    }
    // c < min catches overlong forms such as C0 80, which would decode to 0; valid_scalar catches
    // encoded surrogates and four-byte values past U+10FFFF.
    if (!ok || c < min || !valid_scalar(c)) c = kReplacement;
    out.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::string utf32_to_utf8(const std::u32string& in) {
  std::string out;
  for (char32_t c : in) append_utf8(out, c);
  return out;
}

std::string wide_to_utf8(const std::wstring& in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    char32_t c = static_cast<char32_t>(in[i]);
    // Accept UTF-16 surrogate pairs too, should a wide string hold them.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size()) {
      const char32_t d = static_cast<char32_t>(in[i + 1]);
      if (d >= 0xDC00 && d <= 0xDFFF) {
        // Combines the pair; e.g. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. An
        // unpaired surrogate stays as is and append_utf8 turns it into U+FFFD.
        c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
        ++i;
      }
    }
    append_utf8(out, c);
  }
  return out;
}

std::wstring utf8_to_wide(const std::string& in) {
  const std::u32string u = utf8_to_utf32(in);
  std::wstring out;
  out.reserve(u.size());
  for (char32_t c : u) out.push_back(static_cast<wchar_t>(c));
  return out;
}

std::u16string utf8_to_utf16(const std::string& in) {
  std::u16string out;
  for (char32_t c : utf8_to_utf32(in)) {
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

}  // namespace detail
}  // namespace platform

/*
 * Tests the UTF helpers. Damaged UTF-8 becomes U+FFFD, and text converts between UTF-8, wide
 * strings and UTF-16, with surrogate pairs split and joined.
 */
#include <gtest/gtest.h>

#include "platform/detail/Utf.h"

using namespace platform::detail;

TEST(Utf, DamagedUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* name;
    std::string in;
    std::u32string out;
  } cases[] = {
      {"plain", "a\xC3\xA9", U"a\u00e9"},
      {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
      {"overlong slash", "\xC0\xAF", U"\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", U"\uFFFD"},
      {"stray continuation", "\x80x", U"\uFFFDx"},
      {"truncated at end", "x\xE4\xB8", U"x\uFFFD"},
      {"broken in the middle", "\xE4x", U"\uFFFDx"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each bad sequence gives one U+FFFD, and decoding starts again at the next byte, as the stray
    // and broken cases show.
    EXPECT_EQ(utf8_to_utf32(c.in), c.out);
  }
}

TEST(Utf, RoundTripsAndSurrogatePairs) {
  const std::wstring text = L"A\u00e9\u4e2d\U0001F600";
  EXPECT_EQ(utf8_to_wide(wide_to_utf8(text)), text);
  // The four-byte character becomes a surrogate pair in UTF-16.
  EXPECT_EQ(utf8_to_utf16(wide_to_utf8(text)), (std::u16string{u'A', 0xE9, 0x4E2D, 0xD83D, 0xDE00}));
  // A wide string holding a UTF-16 pair is read as the one character.
  const std::wstring pair{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
  EXPECT_EQ(wide_to_utf8(pair), "\xF0\x9F\x98\x80");
}

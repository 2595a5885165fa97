/*
 * Turns SDL2 key identifiers into virtual-key codes. virtual_key_from_sdl handles keycodes:
 * printable ones are matched by character, and scancode-based ones by computed function-key ranges
 * or a search of a table. virtual_key_from_sdl_scancode maps physical positions using USB usage
 * numbers, and gives letters, digits and punctuation the code of the US key in that place.
 */
#include "platform/VirtualKeys.h"

namespace platform {
namespace {

// SDL2 keycodes: printable keys are their character; the others are the
// scancode with bit 30 set.
constexpr std::int32_t kScancodeBit = 1 << 30;
// For example, sc(58) is 58 | 0x40000000, the keycode of F1.
constexpr std::int32_t sc(std::int32_t scancode) { return scancode | kScancodeBit; }

struct Pair {
  std::int32_t sdl;
  std::uint32_t vk;
};

// Non-printable keys by SDL scancode number.
constexpr Pair kSpecial[] = {
    {sc(57), VK_CAPITAL},  {sc(70), VK_SNAPSHOT}, {sc(71), VK_SCROLL},    {sc(72), VK_PAUSE},
    {sc(73), VK_INSERT},   {sc(74), VK_HOME},     {sc(75), VK_PRIOR},     {sc(77), VK_END},
    {sc(78), VK_NEXT},     {sc(79), VK_RIGHT},    {sc(80), VK_LEFT},      {sc(81), VK_DOWN},
    {sc(82), VK_UP},       {sc(83), VK_NUMLOCK},  {sc(84), VK_DIVIDE},    {sc(85), VK_MULTIPLY},
    {sc(86), VK_SUBTRACT}, {sc(87), VK_ADD},      {sc(88), VK_RETURN},    {sc(89), VK_NUMPAD0 + 1},
    {sc(90), VK_NUMPAD0 + 2}, {sc(91), VK_NUMPAD0 + 3}, {sc(92), VK_NUMPAD0 + 4},
    {sc(93), VK_NUMPAD0 + 5}, {sc(94), VK_NUMPAD0 + 6}, {sc(95), VK_NUMPAD0 + 7},
    {sc(96), VK_NUMPAD0 + 8}, {sc(97), VK_NUMPAD0 + 9}, {sc(98), VK_NUMPAD0},
    {sc(99), VK_DECIMAL},  {sc(101), VK_APPS},    {sc(117), VK_HELP},     {sc(119), VK_SELECT},
    {sc(224), VK_CONTROL}, {sc(225), VK_SHIFT},   {sc(226), VK_MENU},     {sc(227), VK_LWIN},
    {sc(228), VK_CONTROL}, {sc(229), VK_SHIFT},   {sc(230), VK_MENU},     {sc(231), VK_RWIN},
};

}  // namespace

std::uint32_t virtual_key_from_sdl(std::int32_t k) {
  // Lower-case letters become their upper-case code: 'c' (0x63) gives 'C' (0x43).
  if (k >= 'a' && k <= 'z') return static_cast<std::uint32_t>(k - 'a' + 'A');
  if (k >= '0' && k <= '9') return static_cast<std::uint32_t>(k);
  switch (k) {
    case '\r': return VK_RETURN;
    case 27: return VK_ESCAPE;
    case '\b': return VK_BACK;
    case '\t': return VK_TAB;
    case ' ': return VK_SPACE;
    case 127: return VK_DELETE;
    case ';': return VK_OEM_1;
    case '=': return VK_OEM_PLUS;
    case ',': return VK_OEM_COMMA;
    case '-': return VK_OEM_MINUS;
    case '.': return VK_OEM_PERIOD;
    case '/': return VK_OEM_2;
    case '`': return VK_OEM_3;
    case '[': return VK_OEM_4;
    case '\\': return VK_OEM_5;
    case ']': return VK_OEM_6;
    case '\'': return VK_OEM_7;
    case '<': return VK_OEM_102;
    default: break;
  }
  // F1..F12 are scancodes 58..69, F13..F24 are 104..115.
  if (k >= sc(58) && k <= sc(69)) return VK_F1 + static_cast<std::uint32_t>(k - sc(58));
  // sc(104) gives VK_F1 + 12 = 0x7C, the F13 code.
  if (k >= sc(104) && k <= sc(115)) return VK_F1 + 12 + static_cast<std::uint32_t>(k - sc(104));
  for (const Pair& p : kSpecial)
    if (p.sdl == k) return p.vk;
  // 0 tells the caller that the key has no virtual key.
  return 0;
}

std::uint32_t virtual_key_from_sdl_scancode(std::int32_t sc_code) {
  // USB usage order: letters 4..29, digits 1..9 then 0 at 30..39.
  if (sc_code >= 4 && sc_code <= 29) return static_cast<std::uint32_t>('A' + (sc_code - 4));
  // Digit keys run 1..9 before 0: scancode 30 gives '1', 38 gives '9', and 39 gives '0'.
  if (sc_code >= 30 && sc_code <= 38) return static_cast<std::uint32_t>('1' + (sc_code - 30));
  if (sc_code == 39) return '0';
  switch (sc_code) {
    case 45: return VK_OEM_MINUS;
    case 46: return VK_OEM_PLUS;
    case 47: return VK_OEM_4;
    case 48: return VK_OEM_6;
    case 49: return VK_OEM_5;
    case 51: return VK_OEM_1;
    case 52: return VK_OEM_7;
    case 53: return VK_OEM_3;
    case 54: return VK_OEM_COMMA;
    case 55: return VK_OEM_PERIOD;
    case 56: return VK_OEM_2;
    // Scancode 100 is the extra key beside the left Shift on non-US keyboards.
    case 100: return VK_OEM_102;
    default: return 0;
  }
}

}  // namespace platform

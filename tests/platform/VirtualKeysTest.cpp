/*
 * Tests the mapping from SDL keys to Windows virtual-key codes. By keycode, the left and right
 * modifiers share one code and keys with no mapping give 0. By scancode, a key takes the code of
 * its position, for layouts whose keycode has no code of its own.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/VirtualKeys.h"

using namespace platform;

TEST(VirtualKeys, SdlKeycodesMapToWindowsVirtualKeys) {
  struct Case {
    SDL_Keycode sdl;
    std::uint32_t vk;
  } cases[] = {
      {SDLK_a, 'A'},          {SDLK_z, 'Z'},          {SDLK_0, '0'},
      {SDLK_9, '9'},          {SDLK_RETURN, VK_RETURN}, {SDLK_ESCAPE, VK_ESCAPE},
      {SDLK_BACKSPACE, VK_BACK}, {SDLK_TAB, VK_TAB},  {SDLK_SPACE, VK_SPACE},
      {SDLK_DELETE, VK_DELETE}, {SDLK_F1, VK_F1},     {SDLK_F4, VK_F4},
      {SDLK_F10, VK_F10},     {SDLK_F12, VK_F12},     {SDLK_F13, 0x7C},
      {SDLK_LEFT, VK_LEFT},   {SDLK_UP, VK_UP},       {SDLK_RIGHT, VK_RIGHT},
      {SDLK_DOWN, VK_DOWN},   {SDLK_HOME, VK_HOME},   {SDLK_END, VK_END},
      {SDLK_PAGEUP, VK_PRIOR}, {SDLK_PAGEDOWN, VK_NEXT}, {SDLK_INSERT, VK_INSERT},
      {SDLK_LSHIFT, VK_SHIFT}, {SDLK_RSHIFT, VK_SHIFT}, {SDLK_LCTRL, VK_CONTROL},
      {SDLK_RCTRL, VK_CONTROL}, {SDLK_LALT, VK_MENU}, {SDLK_RALT, VK_MENU},
      {SDLK_KP_0, VK_NUMPAD0}, {SDLK_KP_5, VK_NUMPAD0 + 5}, {SDLK_KP_ENTER, VK_RETURN},
      {SDLK_KP_PLUS, VK_ADD}, {SDLK_MINUS, VK_OEM_MINUS}, {SDLK_SLASH, VK_OEM_2},
      {SDLK_PAUSE, VK_PAUSE}, {SDLK_CAPSLOCK, VK_CAPITAL}, {SDLK_UNKNOWN, 0},
      {SDLK_AUDIONEXT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetKeyName(c.sdl));
    EXPECT_EQ(virtual_key_from_sdl(c.sdl), c.vk);
  }
}

TEST(VirtualKeys, KeysWithoutACodeOfTheirOwnTakeTheirPositionsCode) {
  // A Cyrillic layout's letter at the C position and a French layout's é at 2.
  EXPECT_EQ(virtual_key_from_sdl(0x441), 0u);
  EXPECT_EQ(virtual_key_from_sdl_scancode(SDL_SCANCODE_C), static_cast<std::uint32_t>('C'));
  EXPECT_EQ(virtual_key_from_sdl(0xE9), 0u);
  EXPECT_EQ(virtual_key_from_sdl_scancode(SDL_SCANCODE_2), static_cast<std::uint32_t>('2'));
  struct Case {
    SDL_Scancode sc;
    std::uint32_t vk;
  } cases[] = {
      {SDL_SCANCODE_A, 'A'},  {SDL_SCANCODE_Z, 'Z'},           {SDL_SCANCODE_1, '1'},
      {SDL_SCANCODE_0, '0'},  {SDL_SCANCODE_SEMICOLON, VK_OEM_1}, {SDL_SCANCODE_GRAVE, VK_OEM_3},
      {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102}, {SDL_SCANCODE_F1, 0}, {SDL_SCANCODE_MODE, 0},
  };
  // Scancode mapping covers letter, digit and punctuation positions only: F1 and MODE give 0 here,
  // even though F1 has a keycode mapping.
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.sc));
    EXPECT_EQ(virtual_key_from_sdl_scancode(c.sc), c.vk);
  }
}

#pragma once
// The pointer: system cursors, 32 x 32 monochrome custom cursors, visibility
// and position. Main thread only, except GetCursorPos, which the cursor thread
// calls (it reads a position the main thread keeps up to date).
#include <cstdint>

#include "platform/Types.h"

namespace platform {

class Window;
class CursorObject;
using Cursor = CursorObject*;

// System cursor ids for LoadCursor.
constexpr int IDC_ARROW = 32512;
constexpr int IDC_IBEAM = 32513;
constexpr int IDC_WAIT = 32514;
constexpr int IDC_CROSS = 32515;
constexpr int IDC_UPARROW = 32516;
constexpr int IDC_SIZENWSE = 32642;
constexpr int IDC_SIZENESW = 32643;
constexpr int IDC_SIZEWE = 32644;
constexpr int IDC_SIZENS = 32645;
constexpr int IDC_SIZEALL = 32646;
constexpr int IDC_NO = 32648;
constexpr int IDC_HAND = 32649;
constexpr int IDC_APPSTARTING = 32650;

// A shared system cursor (never destroyed by the caller); null for an unknown id.
Cursor LoadCursor(int id);
// A custom monochrome cursor. Each mask holds height rows of width / 8 bytes,
// most significant bit leftmost; per pixel (and, xor): (0,0) black, (0,1)
// white, (1,0) transparent, (1,1) inverted (shown black). Width and height
// are 32; the hot spot lies inside. Null on bad arguments.
Cursor CreateCursor(int hot_x, int hot_y, int width, int height, const std::uint8_t* and_mask,
                    const std::uint8_t* xor_mask);
// Only custom cursors are destroyed; false for a system cursor or null.
bool DestroyCursor(Cursor cursor);
// Shows the cursor over our windows; null hides it. Returns the previous one.
Cursor SetCursor(Cursor cursor);
Cursor GetCursor();
// Display counter: the cursor shows while it is 0 or more. Returns the new value.
int ShowCursor(bool show);

// Pointer position in screen coordinates (Window.h: a window's position is its
// client origin, so ScreenToClient gives client coordinates).
bool GetCursorPos(Point* out);
bool SetCursorPos(int x, int y);

// The caret of a Tablet PC's handwriting panel: nothing to do here, the calls
// succeed.
bool CreateCaret(Window* window, int width, int height);
bool SetCaretPos(int x, int y);
bool ShowCaret(Window* window);
bool HideCaret(Window* window);
bool DestroyCaret();

}  // namespace platform

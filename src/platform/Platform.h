#pragma once
// Choosing the implementation behind the platform services.
//
// The program uses the SDL implementation (the default): windows, input,
// message boxes, clipboard, cursors and presenting go through SDL2, which runs
// without a display under its "offscreen" or "dummy" video driver. Tests use
// the scripted implementation: nothing touches SDL or the desktop, every time
// call reads the virtual clock (Clock.h), input comes from the event script
// below, settings stay in memory, message boxes take scripted answers, URLs
// are recorded, and display calls can be made to fail (DirectDraw.h).
//
// Window, message, timer and display logic is shared by both; only the
// backend underneath differs, so scripted tests exercise the program's code.
#include <cstdint>
#include <string>

#include "platform/Types.h"

namespace platform {

// Closes every window and releases SDL (main thread; at the end of the run).
void ShutdownPlatform();

// Whether the SDL video subsystem could be started (starts it on first call).
bool SdlVideoAvailable();

namespace scripted {

// Switches every service to the scripted implementation with fresh state:
// no windows, empty queue, virtual clock at start_ms, in-memory settings,
// a 1024 x 768 x 32 desktop at 60 Hz, no failures injected.
void activate(std::uint64_t start_ms = 0);
// Back to the SDL implementation and the real clock (state is dropped).
void deactivate();
bool active();

// ---- Event script ----------------------------------------------------------
// Events go to the active window (the last one shown or activated) and become
// messages at the next pump (PeekMessage), in the order given. Positions are
// client coordinates of that window. Buttons: 1 left, 2 right, 3 middle.
void mouse_move(int x, int y);
void mouse_button(int button, bool down, int x, int y);
void click(int button, int x, int y);  // press and release at one point
void wheel(int notches);               // positive: away from the user
// A key by virtual key; repeat marks an auto-repeat press.
void key(std::uint32_t virtual_key, bool down, bool repeat = false);
void key_press(std::uint32_t virtual_key);  // down then up
// Text as the keyboard layout produced it (UTF-8).
void type_text(const std::string& utf8);
void focus(bool gained);
void minimize();
void maximize();  // the user maximised the window
void restore();
void move_window(int x, int y);
void request_close();
void mouse_leave();
void display_changed();
// Pointer position in screen coordinates, without a message.
void set_pointer(int x, int y);

}  // namespace scripted

}  // namespace platform

#pragma once
// Facts about the desktop the program asks the system for: screen and work
// area size, system metrics and settings, the last input time, the system
// sound. The scripted platform returns values a test sets.
#include <cstdint>

#include "platform/Types.h"

namespace platform {

// GetSystemMetrics ids.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CMONITORS = 80;
constexpr int SM_TABLETPC = 86;

// Screen size in pixels, cursor size 32, double-click area 4, one monitor,
// not a Tablet PC; 0 for other ids.
int GetSystemMetrics(int index);

// SystemParametersInfo actions.
constexpr std::uint32_t SPI_GETSCREENSAVETIMEOUT = 0x000E;  // out: int seconds
constexpr std::uint32_t SPI_GETSCREENSAVEACTIVE = 0x0010;   // out: int (bool)
constexpr std::uint32_t SPI_GETWORKAREA = 0x0030;           // out: Rect
constexpr std::uint32_t SPI_SETSCREENSAVERRUNNING = 0x0061;
constexpr std::uint32_t SPI_GETSCREENSAVERRUNNING = 0x0072;  // out: int (bool)

// The screen saver is never reported active or running (the desktop's own
// idle handling is not ours to follow); its time-out reads 600 s. The work
// area is the usable part of the screen. Unknown actions fail.
bool SystemParametersInfo(std::uint32_t action, std::uint32_t param, void* out,
                          std::uint32_t win_ini);

Rect GetWorkArea();

// Tick (GetTickCount) of the last input event the program received; false
// when no input was seen yet. Exported by "user32.dll" (Library.h) as
// "GetLastInputInfo" with this signature.
using GetLastInputInfoFn = bool (*)(std::uint32_t* tick);
bool GetLastInputInfo(std::uint32_t* tick);

// Plays a system sound file: there is none here; returns false.
bool PlaySoundFile(const char* path);

// Bits per pixel of the desktop (32 normally).
int GetDesktopBitsPerPixel();
// Refresh rate of the desktop in Hz, 0 when unknown.
int GetDesktopRefreshRate();

}  // namespace platform

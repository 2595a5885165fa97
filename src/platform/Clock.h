#pragma once
// Time as the game's code asks for it: a millisecond tick that wraps at 32 bits,
// a high-resolution counter and sleeping. Tests switch to a virtual clock that
// only moves when advanced, so timing code runs deterministically and
// instantly. The thread that switched the virtual clock on drives it: its
// Sleep advances it. Sleep on any other thread does not move it; that thread
// waits until the driven time reaches its wake time, or at most the real
// length of the sleep.
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start; wraps after 2^32 ms.
std::uint32_t timeGetTime();
std::uint32_t GetTickCount();
void Sleep(std::uint32_t milliseconds);

// Monotonic counter in nanoseconds.
std::int64_t QueryPerformanceCounter();
constexpr std::int64_t QueryPerformanceFrequency() { return 1000000000; }

// The timer resolution is already fine here; kept so callers read naturally.
inline void timeBeginPeriod(unsigned int) {}
inline void timeEndPeriod(unsigned int) {}

namespace scripted {
// Switches every clock call to a virtual time of start_ms milliseconds.
void use_virtual_clock(std::uint64_t start_ms = 0);
void use_real_clock();
bool virtual_clock_active();
void advance_ms(std::uint64_t milliseconds);
void advance_ns(std::uint64_t nanoseconds);
}  // namespace scripted

}  // namespace platform

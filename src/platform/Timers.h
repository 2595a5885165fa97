#pragma once
// Window timers. A timer posts WM_TIMER (wParam the id, lParam 0) to its window
// whenever its period has elapsed on the program's clock (Clock.h, so the
// virtual clock drives them in tests); the message is made when the queue is
// pumped (PeekMessage). However much time passed, a timer has at most one
// WM_TIMER waiting in the queue, and its next expiry counts from the moment
// that message is taken from the queue, so a stalled loop does not get a burst
// of timer messages.
// Main thread only.
#include <cstdint>

#include "platform/Messages.h"

namespace platform {

// Starts or restarts (same window and id) a timer; the period is at least
// 10 ms. Returns the id, 0 on failure (unknown window).
std::uintptr_t SetTimer(Window* window, std::uintptr_t id, std::uint32_t period_ms);
// Stops the timer and removes its waiting WM_TIMER. False when there was none.
bool KillTimer(Window* window, std::uintptr_t id);

}  // namespace platform

#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

std::atomic<bool> g_virtual{false};
std::atomic<std::uint64_t> g_virtual_ns{0};

std::uint64_t real_ns() {
  using namespace std::chrono;
  static const steady_clock::time_point start = steady_clock::now();
  return static_cast<std::uint64_t>(
      duration_cast<nanoseconds>(steady_clock::now() - start).count());
}

std::uint64_t now_ns() { return g_virtual ? g_virtual_ns.load() : real_ns(); }

}  // namespace

std::uint32_t timeGetTime() {
  return static_cast<std::uint32_t>(now_ns() / 1000000u);
}

std::uint32_t GetTickCount() { return timeGetTime(); }

void Sleep(std::uint32_t milliseconds) {
  if (g_virtual) {
    g_virtual_ns += static_cast<std::uint64_t>(milliseconds) * 1000000u;
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::int64_t QueryPerformanceCounter() {
  return static_cast<std::int64_t>(now_ns());
}

namespace scripted {

void use_virtual_clock(std::uint64_t start_ms) {
  g_virtual_ns = start_ms * 1000000u;
  g_virtual = true;
}

void use_real_clock() { g_virtual = false; }

bool virtual_clock_active() { return g_virtual; }

void advance_ms(std::uint64_t milliseconds) { g_virtual_ns += milliseconds * 1000000u; }

void advance_ns(std::uint64_t nanoseconds) { g_virtual_ns += nanoseconds; }

}  // namespace scripted
}  // namespace platform

#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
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

// The virtual clock has one driver, the thread that switched it on (the test
// and the program's main loop under test). Other threads (cursor, loading)
// must not move it, or their sleeping loops would race it forward.
std::mutex g_wait_mutex;
std::condition_variable g_wait_cv;
std::thread::id g_driver;

bool is_driver() {
  std::lock_guard<std::mutex> lock(g_wait_mutex);
  return g_driver == std::this_thread::get_id();
}

void advanced() {
  { std::lock_guard<std::mutex> lock(g_wait_mutex); }
  g_wait_cv.notify_all();
}

}  // namespace

std::uint32_t timeGetTime() {
  return static_cast<std::uint32_t>(now_ns() / 1000000u);
}

std::uint32_t GetTickCount() { return timeGetTime(); }

void Sleep(std::uint32_t milliseconds) {
  if (g_virtual) {
    const std::uint64_t span = static_cast<std::uint64_t>(milliseconds) * 1000000u;
    if (is_driver()) {
      g_virtual_ns += span;
      advanced();
      return;
    }
    // Another thread waits until the driver's time reaches its wake time, but
    // never longer than the real span, so nothing can wait on it for ever.
    const std::uint64_t wake = g_virtual_ns.load() + span;
    std::unique_lock<std::mutex> lock(g_wait_mutex);
    g_wait_cv.wait_for(lock, std::chrono::milliseconds(milliseconds),
                       [wake] { return !g_virtual || g_virtual_ns.load() >= wake; });
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::int64_t QueryPerformanceCounter() {
  return static_cast<std::int64_t>(now_ns());
}

namespace scripted {

void use_virtual_clock(std::uint64_t start_ms) {
  {
    std::lock_guard<std::mutex> lock(g_wait_mutex);
    g_driver = std::this_thread::get_id();
  }
  g_virtual_ns = start_ms * 1000000u;
  g_virtual = true;
  advanced();
}

void use_real_clock() {
  g_virtual = false;
  advanced();
}

bool virtual_clock_active() { return g_virtual; }

void advance_ms(std::uint64_t milliseconds) {
  g_virtual_ns += milliseconds * 1000000u;
  advanced();
}

void advance_ns(std::uint64_t nanoseconds) {
  g_virtual_ns += nanoseconds;
  advanced();
}

}  // namespace scripted
}  // namespace platform

#include "vetra/HighResTimer.h"

#include "platform/Clock.h"

namespace vetra {
namespace {

// The counter's reading, or false where the system has none.
bool read_counter(std::int64_t& value) {
  value = platform::QueryPerformanceCounter();
  return value >= 0;
}

bool read_frequency(std::int64_t& value) {
  value = platform::QueryPerformanceFrequency();
  return value > 0;
}

}  // namespace

Timer::Ticks Timer::now() {
  std::int64_t value;
  if (read_counter(value)) return static_cast<Ticks>(value);
  return platform::GetTickCount();
}

Timer::Ticks Timer::frequency() {
  static const Ticks ticks_per_second = [] {
    std::int64_t value;
    return read_frequency(value) ? static_cast<Ticks>(value) : Ticks(1000);
  }();
  return ticks_per_second;
}

}  // namespace vetra

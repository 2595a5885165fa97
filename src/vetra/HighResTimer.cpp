/*
 * Reads the counter and its frequency through a CounterSource held in an atomic pointer, which
 * tests can swap. The frequency is cached in an atomic after the first query and forgotten when
 * the source changes.
 */
#include "vetra/HighResTimer.h"

#include <atomic>

#include "platform/Clock.h"

namespace vetra {
namespace {

bool read_counter(std::int64_t& value) {
  value = platform::QueryPerformanceCounter();
  return value >= 0;
}

bool read_frequency(std::int64_t& value) {
  value = platform::QueryPerformanceFrequency();
  return value > 0;
}

const Timer::CounterSource system_source{&read_counter, &read_frequency};
std::atomic<const Timer::CounterSource*> g_source{&system_source};
// 0 until the system has been asked.
std::atomic<Timer::Ticks> g_frequency{0};

}  // namespace

Timer::Ticks Timer::now() {
  std::int64_t value = 0;
  if (g_source.load()->counter(value)) return static_cast<Ticks>(value);
  return platform::GetTickCount();
}

Timer::Ticks Timer::frequency() {
  Ticks known = g_frequency.load();
  if (known != 0) return known;
  std::int64_t value = 0;
  // A failed or zero answer gives 1,000, so to_milliseconds never divides by zero.
  known = g_source.load()->frequency(value) && value > 0 ? static_cast<Ticks>(value) : Ticks(1000);
  g_frequency.store(known);
  return known;
}

void Timer::use_counter_source(const CounterSource* source) {
  g_source.store(source ? source : &system_source);
  // Clearing the cache makes the next frequency() ask the new source.
  g_frequency.store(0);
}

}  // namespace vetra

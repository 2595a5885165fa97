#pragma once
// Ticks of the high-resolution counter, with the millisecond tick count as the
// fallback where the counter cannot be read.
#include <cstdint>

namespace vetra {

class Timer {
 public:
  using Ticks = std::uint64_t;

  // A moment to measure from.
  struct StartRecord {
    Ticks start = 0;
  };
  // A stopwatch that can be frozen; while frozen its elapsed time is `frozen`.
  struct StopwatchRecord {
    Ticks start = 0;
    Ticks frozen = 0;
    bool is_frozen = false;
  };

  // The counter's value; the millisecond tick count where there is none.
  static Ticks now();
  // Ticks per second, asked of the system once per process; 1,000 where the
  // counter cannot give it.
  static Ticks frequency();
  static Ticks elapsed(const StartRecord& record) { return now() - record.start; }
  static Ticks elapsed(const StopwatchRecord& record) {
    return record.is_frozen ? record.frozen : now() - record.start;
  }
  static StartRecord start() { return StartRecord{now()}; }
  static Ticks to_milliseconds(Ticks ticks) { return ticks * 1000u / frequency(); }

  // The system calls behind the timer; each reading function returns false
  // when the system cannot give the value.
  struct CounterSource {
    bool (*counter)(std::int64_t& value);
    bool (*frequency)(std::int64_t& value);
  };
  // Test hook: replaces the system's counter (null restores it) and forgets
  // the frequency asked so far.
  static void use_counter_source(const CounterSource* source);
};

}  // namespace vetra

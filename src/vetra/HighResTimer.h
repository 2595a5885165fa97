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

  static Ticks now();
  // Ticks per second, asked of the system once per process.
  static Ticks frequency();
  static Ticks elapsed(const StartRecord& record) { return now() - record.start; }
  static Ticks elapsed(const StopwatchRecord& record) {
    return record.is_frozen ? record.frozen : now() - record.start;
  }
  static StartRecord start() { return StartRecord{now()}; }
  static Ticks to_milliseconds(Ticks ticks) { return ticks * 1000u / frequency(); }
};

}  // namespace vetra

/*
 * Measures tick intervals and the tick rate with three stopwatches from the factory: interval_ is
 * read each tick and restarted by the owner, window_ bounds the shortest and longest intervals to
 * twice the frequency, and report_ triggers a rate update after half the frequency.
 */
#include "vetra/FrameRateCounter.h"

namespace vetra {

FrameRateCounter::FrameRateCounter(const FrameStopwatchFactory& make_stopwatch, std::uint64_t frequency)
    : interval_(make_stopwatch()),
      report_period_(frequency / 2),
      window_length_(frequency * 2),
      report_(make_stopwatch()),
      window_(make_stopwatch()) {}

void FrameRateCounter::tick() {
    const std::uint64_t interval = interval_->elapsed_ticks();
    const std::uint64_t window = window_->elapsed_ticks();
    // Once the window has passed, the extremes start again from this interval alone.
    if (window <= window_length_) {
        if (interval < shortest_) shortest_ = interval;
        if (interval > longest_) longest_ = interval;
    } else {
        shortest_ = longest_ = interval;
        window_->restart(0);
    }
    ++tick_count_;
    if (report_->elapsed_ticks() > report_period_) {
        const std::uint64_t ms = report_->elapsed_ms();
        // A report stopwatch under one millisecond cannot give a rate yet.
        if (ms > 0) {
            // 31 ticks over 516 ms give about 60.1 per second.
            rate_ = static_cast<float>(static_cast<double>(tick_count_) * 1000.0 / static_cast<double>(ms));
            tick_count_ = 0;
            report_->restart(0);
        }
    }
}

}  // namespace vetra

#pragma once
// Frame statistics of the shell's fixed-step tick: the shortest and longest
// interval between ticks over two-second windows and the ticks per second,
// recomputed every half second.
//
// The counter times with the shell's stopwatch, which lives above this
// library; it reaches it through the FrameStopwatch interface and a factory
// the shell hands in.
#include <cstdint>
#include <functional>
#include <memory>

namespace vetra {

class FrameStopwatch {
public:
    virtual ~FrameStopwatch() = default;
    // Counter ticks since the start, or the held value while held.
    virtual std::uint64_t elapsed_ticks() const = 0;
    virtual std::uint64_t elapsed_ms() const = 0;
    // start = now - offset.
    virtual void restart(std::int64_t offset) = 0;
};

using FrameStopwatchFactory = std::function<std::unique_ptr<FrameStopwatch>()>;

class FrameRateCounter {
public:
    static constexpr std::uint64_t initial_shortest = 10000000000000ull;

    // frequency: the counter frequency in ticks per second.
    FrameRateCounter(const FrameStopwatchFactory& make_stopwatch, std::uint64_t frequency);

    void tick();
    float rate() const { return rate_; }
    std::uint64_t shortest() const { return shortest_; }
    std::uint64_t longest() const { return longest_; }
    std::uint64_t tick_count() const { return tick_count_; }

    // The owner restarts it after each tick.
    FrameStopwatch& interval_stopwatch() { return *interval_; }

private:
    std::unique_ptr<FrameStopwatch> interval_;
    float rate_ = 0;
    std::uint64_t tick_count_ = 0;
    std::uint64_t shortest_ = initial_shortest;
    std::uint64_t longest_ = 0;
    std::uint64_t report_period_;
    std::uint64_t window_length_;
    std::unique_ptr<FrameStopwatch> report_;
    std::unique_ptr<FrameStopwatch> window_;
};

}  // namespace vetra

/*
 * Tests the timer against the scripted virtual clock. Elapsed time is measured across a sleep and
 * across manual advances, and a frozen stopwatch is checked. A counter source whose callbacks fail
 * makes ticks fall back to clock milliseconds at a frequency of 1000, and that frequency is
 * queried only once.
 */
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "vetra/HighResTimer.h"

TEST(Timer, MeasuresWithTheVirtualClock) {
  platform::scripted::use_virtual_clock(1000);
  const vetra::Timer::StartRecord start = vetra::Timer::start();
  platform::Sleep(250);
  const vetra::Timer::Ticks ticks = vetra::Timer::elapsed(start);
  EXPECT_EQ(vetra::Timer::to_milliseconds(ticks), 250u);
  EXPECT_EQ(vetra::Timer::frequency(), 1000000000u);

  vetra::Timer::StopwatchRecord watch{vetra::Timer::now(), 0, false};
  platform::scripted::advance_ms(40);
  EXPECT_EQ(vetra::Timer::to_milliseconds(vetra::Timer::elapsed(watch)), 40u);
  // Once is_frozen is set, elapsed returns the stored 7 regardless of the following 40 ms advance.
  watch.frozen = 7;
  watch.is_frozen = true;
  platform::scripted::advance_ms(40);
  EXPECT_EQ(vetra::Timer::elapsed(watch), 7u);
  platform::scripted::use_real_clock();
}

namespace {
int g_frequency_queries = 0;
bool no_counter(std::int64_t&) { return false; }
bool no_frequency(std::int64_t&) {
  ++g_frequency_queries;
  return false;
}
}  // namespace

TEST(Timer, WithoutACounterCountsMillisecondTicksAndAsksTheFrequencyOnce) {
  platform::scripted::use_virtual_clock(5000);
  const vetra::Timer::CounterSource none{&no_counter, &no_frequency};
  // Both callbacks fail, so start records the virtual clock's 5000 ms and elapsed counts
  // milliseconds.
  vetra::Timer::use_counter_source(&none);
  g_frequency_queries = 0;

  const vetra::Timer::StartRecord start = vetra::Timer::start();
  EXPECT_EQ(start.start, 5000u);
  platform::Sleep(250);
  EXPECT_EQ(vetra::Timer::elapsed(start), 250u);
  EXPECT_EQ(vetra::Timer::frequency(), 1000u);
  EXPECT_EQ(vetra::Timer::to_milliseconds(vetra::Timer::elapsed(start)), 250u);
  EXPECT_EQ(vetra::Timer::frequency(), 1000u);
  EXPECT_EQ(g_frequency_queries, 1);

  // Clearing the source before `none` leaves scope restores the nanosecond frequency.
  vetra::Timer::use_counter_source(nullptr);
  EXPECT_EQ(vetra::Timer::frequency(), 1000000000u);
  platform::scripted::use_real_clock();
}

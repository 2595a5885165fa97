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
  watch.frozen = 7;
  watch.is_frozen = true;
  platform::scripted::advance_ms(40);
  EXPECT_EQ(vetra::Timer::elapsed(watch), 7u);
  platform::scripted::use_real_clock();
}

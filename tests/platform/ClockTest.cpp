#include "platform/Clock.h"

#include <gtest/gtest.h>

class VirtualClock : public ::testing::Test {
 protected:
  void TearDown() override { platform::scripted::use_real_clock(); }
};

TEST_F(VirtualClock, StandsStillUntilAdvancedAndSleepAdvancesIt) {
  platform::scripted::use_virtual_clock(1000);
  EXPECT_EQ(platform::timeGetTime(), 1000u);
  platform::Sleep(15);
  EXPECT_EQ(platform::GetTickCount(), 1015u);
  platform::scripted::advance_ns(999999);
  EXPECT_EQ(platform::timeGetTime(), 1015u);
  EXPECT_EQ(platform::QueryPerformanceCounter(), 1015999999);
}

TEST_F(VirtualClock, TickWrapsAt32Bits) {
  platform::scripted::use_virtual_clock(0xFFFFFFFFull);
  EXPECT_EQ(platform::timeGetTime(), 0xFFFFFFFFu);
  platform::scripted::advance_ms(2);
  EXPECT_EQ(platform::timeGetTime(), 1u);
}

TEST(RealClock, IsMonotonic) {
  auto a = platform::QueryPerformanceCounter();
  platform::Sleep(2);
  auto b = platform::QueryPerformanceCounter();
  EXPECT_GE(b - a, 1000000);
}

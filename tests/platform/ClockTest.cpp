/*
 * Tests the platform clock in its virtual mode, where time moves only through advance_ns,
 * advance_ms or a Sleep on the driving thread, and in its real mode. timeGetTime and GetTickCount
 * report milliseconds cut to 32 bits, and QueryPerformanceCounter reports nanoseconds. The fixture
 * switches back to the real clock after each test, because the mode is global.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

class VirtualClock : public ::testing::Test {
 protected:
  void TearDown() override { platform::scripted::use_real_clock(); }
};

TEST_F(VirtualClock, StandsStillUntilAdvancedAndSleepAdvancesIt) {
  platform::scripted::use_virtual_clock(1000);
  EXPECT_EQ(platform::timeGetTime(), 1000u);
  platform::Sleep(15);
  EXPECT_EQ(platform::GetTickCount(), 1015u);
  // 999999 ns is just short of a millisecond, so the millisecond readers stay at 1015 while the
  // counter shows 1015 * 10^6 + 999999.
  platform::scripted::advance_ns(999999);
  EXPECT_EQ(platform::timeGetTime(), 1015u);
  EXPECT_EQ(platform::QueryPerformanceCounter(), 1015999999);
}

TEST_F(VirtualClock, TickWrapsAt32Bits) {
  // 0xFFFFFFFF + 2 ms wraps the 32-bit tick to 1.
  platform::scripted::use_virtual_clock(0xFFFFFFFFull);
  EXPECT_EQ(platform::timeGetTime(), 0xFFFFFFFFu);
  platform::scripted::advance_ms(2);
  EXPECT_EQ(platform::timeGetTime(), 1u);
}

TEST_F(VirtualClock, OnlyTheDrivingThreadMovesItAndSleepersWakeWithIt) {
  platform::scripted::use_virtual_clock(1000);
  std::atomic<bool> asleep{false};
  std::atomic<std::uint32_t> woke_at{0};
  std::thread other([&] {
    asleep = true;
    platform::Sleep(5000);  // a cursor or loading thread pausing
    woke_at = platform::timeGetTime();
  });
  while (!asleep) std::this_thread::yield();
  std::uint64_t driven = 0;
  // Steps of 100 ms with a real 1 ms pause let the sleeper notice its deadline, 1000 + 5000 ms.
  // The 400-step cap stops the loop if it never wakes.
  for (int i = 0; i < 400 && woke_at == 0; ++i) {
    platform::scripted::advance_ms(100);
    driven += 100;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  other.join();
  // The other thread's sleep never moved the clock: it shows only what was driven.
  EXPECT_EQ(platform::timeGetTime(), 1000u + driven);
  EXPECT_GE(woke_at.load(), 6000u);
  EXPECT_LT(driven, 40000u);  // woken by the driven time, not by its real limit
}

TEST(RealClock, IsMonotonic) {
  auto a = platform::QueryPerformanceCounter();
  platform::Sleep(2);
  auto b = platform::QueryPerformanceCounter();
  // The bound is 10^6 ns, half of the 2 ms requested, so it checks only that the counter moved
  // forward in nanoseconds.
  EXPECT_GE(b - a, 1000000);
}

/*
 * Tests window timers against the scripted virtual clock: a timer fires only when ps::advance_ms
 * moves time. Drain collects the delivered messages, and Only keeps the WM_TIMER ones.
 */
#include <gtest/gtest.h>

#include "ScriptedWindow.h"
#include "platform/Clock.h"
#include "platform/Timers.h"

namespace ps = platform::scripted;
using namespace platform;
using platform_test::ScriptedWindow;

TEST_F(ScriptedWindow, TimerPostsAsTheVirtualClockAdvances) {
  ASSERT_EQ(SetTimer(window, 100, 10), 100u);
  // At 9 ms the 10 ms timer has not expired; the tenth millisecond fires it once, with its id in
  // wParam.
  ps::advance_ms(9);
  EXPECT_TRUE(Only(Drain(), {WM_TIMER}).empty());
  ps::advance_ms(1);
  auto got = Only(Drain(), {WM_TIMER});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].wParam, 100u);
  EXPECT_EQ(got[0].lParam, 0);
  ps::advance_ms(10);
  EXPECT_EQ(Only(Drain(), {WM_TIMER}).size(), 1u);
}

TEST_F(ScriptedWindow, AStalledLoopGetsOneTimerMessageNotABurst) {
  SetTimer(window, 100, 10);
  // 35 ms spans three periods, yet only one message is waiting.
  ps::advance_ms(35);
  // Pumping twice without taking the message: it is still only one.
  Message m;
  EXPECT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  ps::advance_ms(35);
  EXPECT_EQ(Only(Drain(), {WM_TIMER}).size(), 1u);
  // The next expiry counts from when the message was taken.
  ps::advance_ms(9);
  EXPECT_TRUE(Only(Drain(), {WM_TIMER}).empty());
}

TEST_F(ScriptedWindow, TimersOfTwoIdsAreIndependentAndKillRemovesTheWaitingOne) {
  SetTimer(window, 1, 10);
  SetTimer(window, 2, 20);
  ps::advance_ms(20);
  Message m;
  // Both timers are due at 20 ms, and killing id 2 also removes its waiting message.
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_TRUE(KillTimer(window, 2));
  EXPECT_FALSE(KillTimer(window, 2));
  const auto got = Only(Drain(), {WM_TIMER});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].wParam, 1u);
}

TEST_F(ScriptedWindow, DestroyingTheWindowStopsItsTimers) {
  SetTimer(window, 5, 10);
  DestroyWindow(window);
  ps::advance_ms(50);
  EXPECT_TRUE(Only(Drain(), {WM_TIMER}).empty());
  // A destroyed window takes no new timer, and SetTimer returns 0.
  EXPECT_EQ(SetTimer(window, 5, 10), 0u);
}

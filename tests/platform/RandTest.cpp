/*
 * Checks platform::rand against its seeded linear congruential sequence and its range, and checks
 * that values queued by the scripted helpers are drawn first and can be discarded.
 */
#include "platform/Rand.h"

#include <gtest/gtest.h>

TEST(PlatformRand, FollowsTheClassicSequence) {
  platform::srand(1);
  // state 1 -> 1*214013+2531011 = 2745024, >> 16 = 41
  EXPECT_EQ(platform::rand(), 41);
  EXPECT_EQ(platform::rand(), 18467);
  EXPECT_EQ(platform::rand(), 6334);
  platform::srand(1);
  EXPECT_EQ(platform::rand(), 41);
}

TEST(PlatformRand, StaysWithinRandMax) {
  platform::srand(0xFFFFFFFFu);
  for (int i = 0; i < 10000; ++i) {
    int r = platform::rand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, platform::RAND_MAX_VALUE);
  }
}

TEST(PlatformRand, ScriptedDrawsComeFirstThenTheSequenceResumes) {
  platform::srand(1);
  platform::scripted::queue_rand({7, 32767});
  EXPECT_EQ(platform::rand(), 7);
  EXPECT_EQ(platform::rand(), 32767);
  // Queued values do not advance the sequence, so 41 still comes after them.
  EXPECT_EQ(platform::rand(), 41);
  platform::scripted::queue_rand({3});
  platform::scripted::clear_rand_queue();
  EXPECT_EQ(platform::rand(), 18467);
}

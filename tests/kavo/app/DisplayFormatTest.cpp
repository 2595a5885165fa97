/*
 * Tests the calculations behind display setup: reading shift and width from a colour channel mask,
 * building a saturating sum table for a channel width, choosing a refresh rate and frame time, and
 * fitting the logical screen into a full-screen mode.
 */
#include "kavo/graphics/DisplayFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayFormat, ChannelMasksGiveShiftsBitsAndSumTables) {
  struct Case {
    std::uint32_t mask, shift, bits;
    std::size_t tableSize;
  };
  const Case cases[] = {
      {0xF800, 11, 5, 63}, {0x07E0, 5, 6, 127}, {0x001F, 0, 5, 63},
      {0xFF0000, 16, 8, 511}, {0x00FF00, 8, 8, 511}, {0x0000FF, 0, 8, 511},
      {0x7C00, 10, 5, 63},
  };
  // For 0xF800 the lowest set bit is 11 and five bits are set, so m is 31. The table holds 2m + 1
  // = 63 entries (indices 0 to 62, the largest sum of two channel values). It maps each index up
  // to m to itself and clamps every index past m to m.
  for (const Case& c : cases) {
    const Kavo::ChannelLayout l = Kavo::DescribeChannelMask(c.mask);
    EXPECT_EQ(l.shift, c.shift) << std::hex << c.mask;
    EXPECT_EQ(l.bits, c.bits) << std::hex << c.mask;
    const std::vector<int> table = Kavo::MakeChannelSumTable(l.bits);
    ASSERT_EQ(table.size(), c.tableSize);
    const int m = static_cast<int>((1u << c.bits) - 1);
    EXPECT_EQ(table[m - 1], m - 1);
    EXPECT_EQ(table[m], m);
    EXPECT_EQ(table.back(), m);
  }
}

TEST(DisplayFormat, RefreshRateRules) {
  struct Case {
    bool read;
    int rate, expectRate, expectFrame;
    bool pacingOff;
  };
  // When the rate was not read, or is 0, 50 or 85, the result falls back to 60 with pacing off.
  // 120 is cut to 100, also with pacing off. 60, 75 and 100 are kept with pacing on. The frame
  // time is 1000 divided by the rate, truncated, so 75 gives 13.
  const Case cases[] = {
      {true, 0, 60, 16, true},   {true, 50, 60, 16, true}, {false, 85, 60, 16, true},
      {true, 120, 100, 10, true}, {true, 75, 75, 13, false}, {true, 60, 60, 16, false},
      {true, 100, 100, 10, false},
  };
  for (const Case& c : cases) {
    const Kavo::RefreshChoice r = Kavo::ChooseRefreshRate(c.read, c.rate);
    EXPECT_EQ(r.rate, c.expectRate) << c.rate;
    EXPECT_EQ(r.frameTimeMs, c.expectFrame) << c.rate;
    EXPECT_EQ(r.pacingOff, c.pacingOff) << c.rate;
  }
}

TEST(DisplayFormat, FullScreenFitsTheLogicalScreenToTheDesktop) {
  // With 3D, the 4:3 picture scaled to the desktop height of 1080 is 1440 wide, and (1920 - 1440)
  // / 2 = 240 centres it.
  Kavo::FullScreenLayout l = Kavo::LayoutFullScreen(800, 600, 1920, 1080, true, false);
  EXPECT_TRUE(l.aspectCorrected);
  EXPECT_EQ(l.displayWidth, 1920);
  EXPECT_EQ(l.displayHeight, 1080);
  EXPECT_EQ(l.presentation, Kavo::Rect(240, 0, 1440, 1080));
  EXPECT_EQ(l.drawWidth, 800);

  // The last flag widens the drawing area instead: 800 × 1920 / 1440 is 1066.67, truncated to
  // 1066, and the picture fills the whole desktop.
  l = Kavo::LayoutFullScreen(800, 600, 1920, 1080, true, true);
  EXPECT_EQ(l.drawWidth, 1066);
  EXPECT_EQ(l.presentation, Kavo::Rect(0, 0, 1920, 1080));

  l = Kavo::LayoutFullScreen(800, 600, 1280, 1024, true, false);  // 5:4 is narrower than 4:3
  EXPECT_FALSE(l.aspectCorrected);
  EXPECT_EQ(l.displayWidth, 800);

  l = Kavo::LayoutFullScreen(800, 600, 1920, 1080, false, false);  // without 3D: own mode
  EXPECT_FALSE(l.aspectCorrected);
  EXPECT_EQ(l.displayWidth, 800);
  EXPECT_EQ(l.displayHeight, 600);
  EXPECT_EQ(l.presentation, Kavo::Rect(0, 0, 800, 600));
}

}  // namespace

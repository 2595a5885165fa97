/*
 * Checks the conversions between stored settings and runtime values: volumes become whole percent,
 * truncated and clamped to 0–100 (0.999 gives 99, 7.0 gives 100), stored percent maps back clamped
 * to 0–1, mute counts clamp to 0 or 1, and window positions to −32768..32767.
 */
#include "kavo/app/RegistrySettings.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingsConversion, VolumesArePercentTruncatedAndClamped) {
  EXPECT_EQ(Kavo::VolumeToSetting(0.85), 85);
  EXPECT_EQ(Kavo::VolumeToSetting(0.999), 99);
  EXPECT_EQ(Kavo::VolumeToSetting(1.0), 100);
  EXPECT_EQ(Kavo::VolumeToSetting(-0.5), 0);
  EXPECT_EQ(Kavo::VolumeToSetting(7.0), 100);
  EXPECT_DOUBLE_EQ(Kavo::VolumeFromSetting(85), 0.85);
  EXPECT_DOUBLE_EQ(Kavo::VolumeFromSetting(-20), 0.0);
  EXPECT_DOUBLE_EQ(Kavo::VolumeFromSetting(1000000), 1.0);
}

TEST(SettingsConversion, StoredCountsAndPositionsAreKeptInRange) {
  EXPECT_EQ(Kavo::MuteCountFromSetting(0), 0);
  EXPECT_EQ(Kavo::MuteCountFromSetting(1), 1);
  EXPECT_EQ(Kavo::MuteCountFromSetting(-7), 0);
  EXPECT_EQ(Kavo::MuteCountFromSetting(2000000000), 1);
  EXPECT_EQ(Kavo::WindowPositionFromSetting(-1), -1);
  EXPECT_EQ(Kavo::WindowPositionFromSetting(2147483647), 32767);
  EXPECT_EQ(Kavo::WindowPositionFromSetting(-2147483647 - 1), -32768);
}

}  // namespace

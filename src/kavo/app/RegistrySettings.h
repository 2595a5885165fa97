#pragma once
// Conversions between the application's settings and their stored values.
// Stored values are outside input: every read is clamped to its valid range.
#include <cstdint>

namespace Kavo {

// Volumes are stored as whole percent, truncated: 0.85 -> 85, 0.999 -> 99.
std::int32_t VolumeToSetting(double volume);
double VolumeFromSetting(std::int32_t stored);

// A user mute count (never negative, never absurd).
int MuteCountFromSetting(std::int32_t stored);

// A remembered window position; -1 means centred.
int WindowPositionFromSetting(std::int32_t stored);

}  // namespace Kavo

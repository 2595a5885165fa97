#pragma once
// The display's arithmetic that needs no surface: the channel layout of a pixel
// format, the saturating sum tables, the refresh-rate rules and where the
// logical screen lands on a full-screen display of another aspect.
#include <cstdint>
#include <vector>

#include "kavo/graphics/Rect.h"

namespace Kavo {

struct ChannelLayout {
  std::uint32_t shift = 0;  // index of the mask's lowest set bit
  std::uint32_t bits = 0;   // bits from the lowest to the highest set bit
};

ChannelLayout DescribeChannelMask(std::uint32_t mask);

// 2m + 1 entries for an n-bit channel (m = 2^n - 1); entry i is min(i, m), so
// the sum of two channel values saturates by one look-up.
std::vector<int> MakeChannelSumTable(std::uint32_t bits);

struct RefreshChoice {
  int rate = 60;          // Hz, 60 to 100
  int frameTimeMs = 16;   // 1000 / rate
  bool pacingOff = false; // the rate was unreadable or out of range
};

// rateRead false means the system could not tell the rate.
RefreshChoice ChooseRefreshRate(bool rateRead, int rate);

// A reduced aspect n : d.
struct Aspect {
  int num = 1;
  int den = 1;
};
Aspect ReduceAspect(int width, int height);

// a is narrower than t, in truncating signed integer arithmetic.
bool AspectNarrower(const Aspect& a, const Aspect& t);

struct FullScreenLayout {
  int drawWidth = 0, drawHeight = 0;        // the draw buffer
  int displayWidth = 0, displayHeight = 0;  // the display mode
  Rect presentation;                        // where the draw buffer lands
  bool aspectCorrected = false;
};

// Only a 3D display fits a narrower logical screen to a wider desktop; a 2D
// one sets the display mode to the logical size.
FullScreenLayout LayoutFullScreen(int width, int height, int desktopWidth, int desktopHeight,
                                  bool is3D, bool widenDrawBuffer);

}  // namespace Kavo

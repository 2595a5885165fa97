/*
 * Pure arithmetic used by the display: decoding channel masks, building saturating sum tables,
 * clamping the refresh rate, and comparing and reducing aspects. LayoutFullScreen combines the
 * last two to place a logical screen on a full-screen desktop.
 */
#include "kavo/graphics/DisplayFormat.h"

namespace Kavo {

// Example: mask 0x07E0 gives shift 5 and bits 6. A zero mask returns 0 and 0 at once, which also
// keeps the shift loop from running forever. Gaps inside a mask count toward bits, so 0x11 gives
// 5.
ChannelLayout DescribeChannelMask(std::uint32_t mask) {
  ChannelLayout layout;
  if (mask == 0) return layout;
  while (((mask >> layout.shift) & 1u) == 0) ++layout.shift;
  for (std::uint32_t t = 0; layout.shift + t < 32; ++t)
    if ((mask >> (layout.shift + t)) != 0) layout.bits = t + 1;
  return layout;
}

// Example: 5 bits give max 31 and 63 entries, with table[40] = 31. 0 bits give a single entry of
// 0.
std::vector<int> MakeChannelSumTable(std::uint32_t bits) {
  if (bits > 16) bits = 16;  // no display channel is wider; keeps the table bounded
  const int maxValue = static_cast<int>((1u << bits) - 1);
  std::vector<int> table(static_cast<std::size_t>(2 * maxValue + 1));
  for (int i = 0; i < static_cast<int>(table.size()); ++i) table[i] = i < maxValue ? i : maxValue;
  return table;
}

// Example: 120 Hz becomes 100 Hz with pacing off, giving 10 ms frames. Rates from 60 to 100 are
// kept as read.
RefreshChoice ChooseRefreshRate(bool rateRead, int rate) {
  RefreshChoice choice;
  if (!rateRead || rate < 60) {
    choice.rate = 60;
    choice.pacingOff = true;
  } else if (rate > 100) {
    choice.rate = 100;
    choice.pacingOff = true;
  } else {
    choice.rate = rate;
  }
  choice.frameTimeMs = 1000 / choice.rate;
  return choice;
}

// Divides by the greatest common divisor, so 1920x1080 gives gcd 120 and 16:9. When both sizes are
// 0, the default 1:1 is returned.
Aspect ReduceAspect(int width, int height) {
  int g = width, r = height;
  while (r != 0) {
    const int t = g % r;
    g = r;
    r = t;
  }
  if (g == 0) return Aspect{};
  return Aspect{width / g, height / g};
}

// Either test can fire after truncation. Example: 5:4 against 4:3 gives 5 × 3 / 4 = 3 < 4, so the
// first is narrower. Equal aspects return false.
bool AspectNarrower(const Aspect& a, const Aspect& t) {
  if (a.den == 0 || t.den == 0) return false;
  return a.num * t.den / a.den < t.num || a.num < t.num * a.den / t.den;
}

// Example: 640x480 on a 3D 1920x1080 desktop is corrected. Widening gives drawWidth = 480 × 16 / 9
// = 853. Otherwise w = 640 × 1080 / 480 = 1440, centred at x = 240. The height check guards that
// division.
FullScreenLayout LayoutFullScreen(int width, int height, int desktopWidth, int desktopHeight,
                                  bool is3D, bool widenDrawBuffer) {
  FullScreenLayout l;
  l.drawWidth = width;
  l.drawHeight = height;
  l.displayWidth = width;
  l.displayHeight = height;
  l.presentation = Rect(0, 0, width, height);
  const Aspect draw = ReduceAspect(width, height);
  const Aspect desktop = ReduceAspect(desktopWidth, desktopHeight);
  if (!is3D || height <= 0 || !AspectNarrower(draw, desktop)) return l;

  l.aspectCorrected = true;
  l.displayWidth = desktopWidth;
  l.displayHeight = desktopHeight;
  if (widenDrawBuffer) {
    l.drawWidth = height * desktop.num / desktop.den;
    l.presentation = Rect(0, 0, desktopWidth, desktopHeight);
  } else {
    const int w = width * desktopHeight / height;
    l.presentation = Rect((desktopWidth - w) / 2, 0, w, desktopHeight);
  }
  return l;
}

}  // namespace Kavo

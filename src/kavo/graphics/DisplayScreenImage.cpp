/*
 * Fills rectangles either into its own ARGB memory or into a locked external target of 16 or 32
 * bits. For the target path, each ARGB colour is packed once through the masks given by
 * SetPixelFormat and written row by row at the target's pitch. The target is unlocked after each
 * fill.
 */
#include "kavo/graphics/DisplayScreenImage.h"

#include <algorithm>

#include "kavo/graphics/DisplayFormat.h"

namespace Kavo {
namespace {

// Takes the 8-bit channel at sourceShift and scales it to the mask's width and position. Example:
// green 0xC0 into 0x07E0 becomes 0xC0 >> 2 = 0x30, then << 5 = 0x600. A zero mask contributes
// nothing.
std::uint32_t pack(std::uint32_t argb, std::uint32_t mask, std::uint32_t sourceShift) {
  const ChannelLayout l = DescribeChannelMask(mask);
  if (l.bits == 0) return 0;
  const std::uint32_t value = (argb >> sourceShift) & 0xFF;
  const std::uint32_t scaled = l.bits >= 8 ? value << (l.bits - 8) : value >> (8 - l.bits);
  return (scaled << l.shift) & mask;
}

}  // namespace

// Negative sizes clamp to 0. Memory is allocated only without a lock function and starts as opaque
// black 0xFF000000.
DisplayScreenImage::DisplayScreenImage(int width, int height, Target target)
    : mWidth(std::max(width, 0)), mHeight(std::max(height, 0)), mTarget(std::move(target)) {
  if (!mTarget.lock) mMemory.assign(static_cast<std::size_t>(mWidth) * mHeight, 0xFF000000u);
}

void DisplayScreenImage::SetPixelFormat(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  mRedMask = red;
  mGreenMask = green;
  mBlueMask = blue;
}

// Alpha is stored only on the memory path; packing for a target drops it.
void DisplayScreenImage::Fill(const Rect& rect, std::uint32_t argb) {
  const Rect r = rect.Intersection(Rect(0, 0, mWidth, mHeight));
  if (r.width <= 0 || r.height <= 0) return;
  if (!mTarget.lock) {
    for (int y = r.y; y < r.y + r.height; ++y)
      std::fill_n(mMemory.begin() + static_cast<std::ptrdiff_t>(y) * mWidth + r.x, r.width, argb);
    return;
  }
  std::uint8_t* bits = nullptr;
  int pitch = 0, bpp = 0;
  // A failed lock returns without calling unlock.
  if (!mTarget.lock(&bits, &pitch, &bpp) || bits == nullptr) return;
  const std::uint32_t packed =
      pack(argb, mRedMask, 16) | pack(argb, mGreenMask, 8) | pack(argb, mBlueMask, 0);
  for (int y = r.y; y < r.y + r.height; ++y) {
    std::uint8_t* row = bits + static_cast<std::ptrdiff_t>(y) * pitch;
    // Depths other than 32 or 16 write nothing, but the target is still unlocked.
    if (bpp == 32) {
      std::uint32_t* p = reinterpret_cast<std::uint32_t*>(row) + r.x;
      std::fill_n(p, r.width, packed);
    } else if (bpp == 16) {
      std::uint16_t* p = reinterpret_cast<std::uint16_t*>(row) + r.x;
      std::fill_n(p, r.width, static_cast<std::uint16_t>(packed));
    }
  }
  if (mTarget.unlock) mTarget.unlock();
}

}  // namespace Kavo

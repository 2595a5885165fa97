#pragma once
// The display's screen image, in its least form until the surface-backed
// image lands: the widget manager paints onto it and the display presents
// it. It writes straight into the display's draw surface when it has one,
// otherwise into memory pixels of its own (tests, a display not yet made).
#include <cstdint>
#include <functional>
#include <vector>

#include "kavo/graphics/Rect.h"

namespace Kavo {

class DisplayScreenImage {
public:
  // Locks the target and gives its 32-bit or 16-bit rows; false when it
  // cannot be locked now. The display provides it over its draw surface.
  struct Target {
    std::function<bool(std::uint8_t** bits, int* pitch, int* bitsPerPixel)> lock;
    std::function<void()> unlock;
  };

  DisplayScreenImage(int width, int height, Target target = Target());

  int Width() const { return mWidth; }
  int Height() const { return mHeight; }

  // Fills the rectangle (clipped to the image) with an ARGB colour.
  void Fill(const Rect& rect, std::uint32_t argb);

  // Memory pixels when no target is attached (ARGB, row-major).
  const std::vector<std::uint32_t>& MemoryPixels() const { return mMemory; }

  // Channel layout used to pack colours into a 16-bit target.
  void SetPixelFormat(std::uint32_t red, std::uint32_t green, std::uint32_t blue);

private:
  int mWidth;
  int mHeight;
  Target mTarget;
  std::vector<std::uint32_t> mMemory;
  std::uint32_t mRedMask = 0xFF0000, mGreenMask = 0x00FF00, mBlueMask = 0x0000FF;
};

}  // namespace Kavo

#pragma once
#include <cstdint>

namespace Kavo {

// The screen's pixel format, filled by the display when it starts. A shift is
// the position of a mask's lowest set bit; a bit count the number of bits
// from its lowest to its highest set bit.
class NativeDisplay {
public:
    NativeDisplay() = default;
    virtual ~NativeDisplay() = default;

    std::uint32_t mRGBBits = 0;  // bits per pixel
    std::uint32_t mRedMask = 0;
    std::uint32_t mGreenMask = 0;
    std::uint32_t mBlueMask = 0;
    std::uint32_t mRedBits = 0;
    std::uint32_t mGreenBits = 0;
    std::uint32_t mBlueBits = 0;
    std::uint32_t mRedShift = 0;
    std::uint32_t mGreenShift = 0;
    std::uint32_t mBlueShift = 0;
};

}  // namespace Kavo

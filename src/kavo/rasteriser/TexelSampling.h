#pragma once
// Reading a texture at a pixel's u and v, shared by every textured routine of
// every destination format.

#include <cstdint>

#include "kavo/rasteriser/Rasteriser.h"

namespace Kavo {
namespace raster {

// Only the linear index is checked: a column past a row's end reads on into
// the next row, and nothing outside the texel array is ever read.
inline uint32_t TexelAt(const TriangleTextureInfo& t, uint32_t index) {
  return index < static_cast<uint32_t>(t.texelCount) ? t.texels[index] : 0u;
}

struct NearestSampler {
  static constexpr bool bilinear = false;
  static uint32_t Sample(const TriangleTextureInfo& t, uint32_t u, uint32_t v) {
    return TexelAt(t, (v >> 16) * static_cast<uint32_t>(t.width) + (u >> 16));
  }
};

// Four texels weighted by area and by their own alpha. The colour comes out
// premultiplied by that weight and is never divided back; the alpha byte is
// the sum of the weights (at most 254 for an opaque texture).
struct BilinearSampler {
  static constexpr bool bilinear = true;
  static uint32_t Sample(const TriangleTextureInfo& t, uint32_t u, uint32_t v) {
    const int32_t U = static_cast<int32_t>(u - 0x8000u);
    const int32_t V = static_cast<int32_t>(v - 0x8000u);
    const uint32_t width = static_cast<uint32_t>(t.width);
    const uint32_t column = static_cast<uint32_t>(FixedFloor(U) >> 16);
    const uint32_t row = static_cast<uint32_t>(FixedFloor(V) >> 16);
    const uint32_t base = row * width + column;
    const uint32_t t0 = TexelAt(t, base);
    const uint32_t t1 = TexelAt(t, base + 1);
    const uint32_t t2 = TexelAt(t, base + width);
    const uint32_t t3 = TexelAt(t, base + width + 1);

    // The forced low bit keeps 65536 - f below 65536, so products fit.
    const uint32_t fx = (static_cast<uint32_t>(U) & 0xFFFFu) | 1u;
    const uint32_t fy = (static_cast<uint32_t>(V) & 0xFFFFu) | 1u;
    const uint32_t gx = 65536u - fx;
    const uint32_t gy = 65536u - fy;
    const uint32_t k0 = ((t0 >> 24) * ((gx * gy) >> 16)) >> 16;
    const uint32_t k1 = ((t1 >> 24) * ((fx * gy) >> 16)) >> 16;
    const uint32_t k2 = ((t2 >> 24) * ((gx * fy) >> 16)) >> 16;
    const uint32_t k3 = ((t3 >> 24) * ((fx * fy) >> 16)) >> 16;

    auto channel = [&](uint32_t mask) {
      return (((t0 & mask) * k0 + (t1 & mask) * k1 + (t2 & mask) * k2 + (t3 & mask) * k3) >> 8) & mask;
    };
    return ((k0 + k1 + k2 + k3) << 24) | channel(0xFF0000u) | channel(0xFF00u) | channel(0xFFu);
  }
};

}  // namespace raster
}  // namespace Kavo

#pragma once
// Pixel stages for XRGB8888 destinations. The destination's top byte takes
// no part: it is ignored when read and 0xFF in every pixel written. Blends
// weigh the destination by 255 - a and add the truncated terms, red and blue
// in one product under 0xFF00FF and green in another.

#include <cstdint>

#include "kavo/rasteriser/StageTypes.h"
#include "kavo/rasteriser/TexelSampling.h"
#include "kavo/rasteriser/TriangleWalk.h"

namespace Kavo {
namespace raster {

namespace xrgb {

// Each channel of x times its factor over 256, in its own byte; alpha byte 0.
inline uint32_t ScaleChannels(uint32_t x, uint32_t fr, uint32_t fg, uint32_t fb) {
  return ((((x & 0xFF0000u) * fr) >> 8) & 0xFF0000u) | ((((x & 0xFF00u) * fg) >> 8) & 0xFF00u) |
         ((((x & 0xFFu) * fb) >> 8) & 0xFFu);
}

// Red, green and blue times w over 256: red and blue share one product.
inline uint32_t Weigh(uint32_t x, uint32_t w) {
  return ((((x & 0xFF00FFu) * w) >> 8) & 0xFF00FFu) | ((((x & 0xFF00u) * w) >> 8) & 0xFF00u);
}

// Untextured, vertex colours: opaque above 240.0, blended by the integer part
// of alpha above 8.0, left alone otherwise.
template <bool ScalesVertexColours>
struct VertexColourStage {
  using Pixel = uint32_t;
  static constexpr unsigned attributes = kColourAttributes;
  static constexpr bool scalesVertexColours = ScalesVertexColours;

  VertexColourStage(const TriangleTextureInfo*, const TriangleColor*) {}

  void operator()(uint32_t* pixel, const uint32_t* in) const {
    const uint32_t A = in[0];
    const uint32_t R = in[1];
    const uint32_t G = in[2];
    const uint32_t B = in[3];
    if (A > 0xF00000u) {
      *pixel = 0xFF000000u | (R & 0xFF0000u) | ((G >> 8) & 0xFF00u) | ((B >> 16) & 0xFFu);
    } else if (A > 0x80000u) {
      const uint32_t a = A >> 16;
      const uint32_t d = *pixel;
      const uint32_t sourceRB = ((((R & 0xFF0000u) | (B >> 16)) * a) >> 8) & 0xFF00FFu;
      const uint32_t sourceG = (((G & 0xFF0000u) * a) >> 16) & 0xFF00u;
      *pixel = ((sourceRB | sourceG) + Weigh(d, 255u - a)) | 0xFF000000u;
    }
  }
};

// Textured routines, opaque (not Blended) or blended by the sample's alpha.
template <class Sampler, Tint T, bool Blended>
struct TextureStage {
  using Pixel = uint32_t;
  static constexpr unsigned attributes =
      kTextureAttributes | (UsesVertexColours(T) ? kColourAttributes : 0u);
  static constexpr bool scalesVertexColours = T == Tint::ScaledVertex;
  using Set = Attributes<attributes>;

  const TriangleTextureInfo& texture;
  ColourFactors modulation{};

  TextureStage(const TriangleTextureInfo* t, const TriangleColor* c) : texture(*t) {
    if constexpr (T == Tint::Modulation) {
      modulation = {static_cast<uint32_t>(c->alpha), static_cast<uint32_t>(c->red),
                    static_cast<uint32_t>(c->green), static_cast<uint32_t>(c->blue)};
    }
  }

  ColourFactors FactorsAt(const uint32_t* in) const {
    if constexpr (UsesVertexColours(T)) {
      return {in[Set::alphaAt] >> 16, in[Set::alphaAt + 1] >> 16, in[Set::alphaAt + 2] >> 16,
              in[Set::alphaAt + 3] >> 16};
    } else {
      return modulation;
    }
  }

  void operator()(uint32_t* pixel, const uint32_t* in) const {
    const uint32_t s = Sampler::Sample(texture, in[Set::uAt], in[Set::uAt + 1]);
    uint32_t a;
    uint32_t c;
    if constexpr (Blended) {
      const uint32_t A = s >> 24;
      if (A <= 8) return;
      if constexpr (T == Tint::None) {
        a = A;
        c = s;
        if (a >= 240) {
          *pixel = s | 0xFF000000u;
          return;
        }
      } else {
        const ColourFactors f = FactorsAt(in);
        a = (A * f.alpha) >> 8;
        c = ScaleChannels(s, f.red, f.green, f.blue);
        // The bilinear colour already carries the texels' alphas; keep it in
        // step with a.
        if constexpr (Sampler::bilinear) c = ScaleChannels(c, f.alpha, f.alpha, f.alpha);
        if (a >= 240) {
          *pixel = c | 0xFF000000u;
          return;
        }
      }
    } else {
      if constexpr (T == Tint::None) {
        *pixel = s | 0xFF000000u;
        return;
      } else {
        const ColourFactors f = FactorsAt(in);
        a = (255u * f.alpha) >> 8;
        c = ScaleChannels(s, f.red, f.green, f.blue);
        if constexpr (Sampler::bilinear) c = ScaleChannels(c, f.alpha, f.alpha, f.alpha);
        if (a >= 240) {
          *pixel = c | 0xFF000000u;
          return;
        }
      }
    }
    const uint32_t source = Sampler::bilinear ? (c & 0xFF00FFu) | (c & 0xFF00u) : Weigh(c, a);
    *pixel = (source + Weigh(*pixel, 255u - a)) | 0xFF000000u;
  }
};

}  // namespace xrgb
}  // namespace raster
}  // namespace Kavo

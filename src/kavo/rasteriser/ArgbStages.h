#pragma once
// Pixel stages for ARGB8888 destinations, whose alpha byte is composed like
// the colour bytes. Unlike the XRGB stages, the drawing colour of a textured
// routine enters per pixel (the vertex records are never scaled beforehand)
// and the blend divides by the composed alpha.

#include <cstdint>

#include "kavo/rasteriser/StageTypes.h"
#include "kavo/rasteriser/TexelSampling.h"
#include "kavo/rasteriser/TriangleWalk.h"

namespace Kavo {
namespace raster {
namespace argb {

struct Rgb {
  uint32_t red;
  uint32_t green;
  uint32_t blue;
};

// Source over destination. `terms` are the source's scaled terms N (256 times
// the source channel's contribution), s its alpha, 0 to 239.
inline void Blend(uint32_t* pixel, const Rgb& terms, uint32_t s) {
  const uint32_t d = *pixel;
  const uint32_t da = d >> 24;
  const uint32_t h = 256u - (((256u - s) * (256u - da)) >> 8);
  // h is 0 only for a fully transparent source over a fully transparent
  // pixel: nothing to add, so the pixel stays as it is.
  if (h == 0) return;
  auto channel = [&](uint32_t n, int shift) {
    const uint32_t D = (((d >> shift) & 0xFFu) * da) >> 8;
    return ((n + (256u - s) * D) / h) & 0xFFu;
  };
  *pixel = ((h - 1u) << 24) | (channel(terms.red, 16) << 16) | (channel(terms.green, 8) << 8) |
           channel(terms.blue, 0);
}

inline void WriteOpaque(uint32_t* pixel, const Rgb& c) {
  *pixel = 0xFF000000u | (c.red << 16) | (c.green << 8) | c.blue;
}

// Untextured, vertex colours.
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
      const uint32_t s = A >> 16;
      const Rgb terms{256u * (((R * s) >> 24) & 0xFFu), 256u * ((((G >> 8) * s) >> 16) & 0xFFu),
                      256u * ((((B >> 16) * s) >> 8) & 0xFFu)};
      Blend(pixel, terms, s);
    }
  }
};

// Textured routines. AlphaUsed: the sample's alpha is the source alpha;
// otherwise the source alpha is 255 (the bilinear colour stays premultiplied
// all the same).
template <class Sampler, Tint T, bool AlphaUsed>
struct TextureStage {
  using Pixel = uint32_t;
  static constexpr unsigned attributes =
      kTextureAttributes | (UsesVertexColours(T) ? kColourAttributes : 0u);
  static constexpr bool scalesVertexColours = false;
  using Set = Attributes<attributes>;

  const TriangleTextureInfo& texture;
  ColourFactors drawing{};

  TextureStage(const TriangleTextureInfo* t, const TriangleColor* c) : texture(*t) {
    if constexpr (T == Tint::Modulation || T == Tint::ScaledVertex) {
      drawing = {static_cast<uint32_t>(c->alpha), static_cast<uint32_t>(c->red),
                 static_cast<uint32_t>(c->green), static_cast<uint32_t>(c->blue)};
    }
  }

  void operator()(uint32_t* pixel, const uint32_t* in) const {
    const uint32_t sample = Sampler::Sample(texture, in[Set::uAt], in[Set::uAt + 1]);
    uint32_t s = AlphaUsed ? sample >> 24 : 255u;
    if (s <= 8) return;
    Rgb c{(sample >> 16) & 0xFFu, (sample >> 8) & 0xFFu, sample & 0xFFu};

    if constexpr (T != Tint::None) {
      uint32_t ka;
      Rgb k;
      if constexpr (T == Tint::Modulation) {
        ka = drawing.alpha;
        k = {drawing.red, drawing.green, drawing.blue};
      } else if constexpr (T == Tint::Vertex) {
        ka = in[Set::alphaAt] >> 16;
        k = {in[Set::alphaAt + 1] >> 16, in[Set::alphaAt + 2] >> 16, in[Set::alphaAt + 3] >> 16};
      } else {
        // The drawing colour enters here, once, per pixel.
        ka = (drawing.alpha * in[Set::alphaAt]) >> 24;
        k = {(drawing.red * in[Set::alphaAt + 1]) >> 24, (drawing.green * in[Set::alphaAt + 2]) >> 24,
             (drawing.blue * in[Set::alphaAt + 3]) >> 24};
      }
      s = (s * ka) >> 8;
      c = {(c.red * k.red) >> 8, (c.green * k.green) >> 8, (c.blue * k.blue) >> 8};
      if constexpr (Sampler::bilinear) c = {(c.red * ka) >> 8, (c.green * ka) >> 8, (c.blue * ka) >> 8};
    }

    if (s >= 240) {
      WriteOpaque(pixel, c);
      return;
    }
    Rgb terms;
    if constexpr (Sampler::bilinear) {
      terms = {256u * c.red, 256u * c.green, 256u * c.blue};
    } else {
      terms = {256u * ((c.red * s) >> 8), 256u * ((c.green * s) >> 8), 256u * ((c.blue * s) >> 8)};
    }
    Blend(pixel, terms, s);
  }
};

}  // namespace argb
}  // namespace raster
}  // namespace Kavo

#pragma once
// The one scan conversion that every span routine runs: a template over the
// pixel stage, which names its pixel type (size), its attribute set and what
// it does at a pixel. Per pixel the walk only adds; every choice between
// formats and flags is made by which instantiation the table holds.
//
// All 16.16 arithmetic wraps like the 32-bit two's complement machine it was
// designed for; it is done in unsigned types so that nothing overflows a
// signed type.

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "kavo/rasteriser/Rasteriser.h"

namespace Kavo {
namespace raster {

// Attribute sets. Colour is alpha, red, green, blue; texture is u, v. In the
// interpolated array colour comes first.
enum : unsigned { kNoAttributes = 0, kColourAttributes = 1, kTextureAttributes = 2 };

template <unsigned Set>
struct Attributes {
  static constexpr bool hasColour = (Set & kColourAttributes) != 0;
  static constexpr bool hasTexture = (Set & kTextureAttributes) != 0;
  static constexpr int count = (hasColour ? 4 : 0) + (hasTexture ? 2 : 0);
  static constexpr int alphaAt = 0;  // then red, green, blue
  static constexpr int uAt = hasColour ? 4 : 0;  // then v
  // Storage needs at least one slot even when nothing is interpolated.
  static constexpr int slots = count > 0 ? count : 1;
};

inline int32_t ToSigned(uint32_t v) { return static_cast<int32_t>(v); }
inline int32_t Add32(int32_t a, int32_t b) {
  return ToSigned(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Sub32(int32_t a, int32_t b) {
  return ToSigned(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// Low 64 bits of a * b, shifted right arithmetically.
inline int64_t MulShift(int64_t a, int64_t b, int shift) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)) >> shift;
}
// Low 32 bits of (a * b) >> shift.
inline int32_t MulShift32(int64_t a, int64_t b, int shift) {
  return ToSigned(static_cast<uint32_t>(MulShift(a, b, shift)));
}
// Whether (a * b) >> 32 keeps its meaning: the exact product fits 64 bits and
// the shifted value fits 32.
inline bool SlopeFits(int64_t a, int64_t b) {
  const __int128 exact = static_cast<__int128>(a) * b;
  if (exact > INT64_MAX || exact < INT64_MIN) return false;
  const __int128 slope = exact >> 32;
  return slope >= INT32_MIN && slope <= INT32_MAX;
}
// Smallest whole number not below v.
inline int32_t CeilInt(int32_t v) { return static_cast<int32_t>((static_cast<int64_t>(v) + 0xFFFF) >> 16); }
// The same as a 16.16 value, wrapping like the 32-bit original.
inline int32_t Ceil16(int32_t v) { return ToSigned((static_cast<uint32_t>(v) + 0xFFFFu) & 0xFFFF0000u); }
inline int64_t Ceil16Wide(int32_t v) { return ((static_cast<int64_t>(v) + 0xFFFF) >> 16) << 16; }

constexpr int64_t kOne48 = int64_t(1) << 48;

// A stage is a class with:
//   using Pixel = uint32_t or uint16_t;
//   static constexpr unsigned attributes;          // a set above
//   static constexpr bool scalesVertexColours;     // vertex colours times the modulation colour
//   Stage(const TriangleTextureInfo*, const TriangleColor*);
//   void operator()(Pixel* pixel, const uint32_t* attributes) const;
// The attribute values it receives are the interpolated 16.16 values, colour
// channels clamped at 0 from below.
template <class Stage>
void WalkTriangle(const FixedTriVertex* records, void* bits, int32_t pitch,
                  const TriangleTextureInfo* texture, const TriangleColor* color) {
  using Pixel = typename Stage::Pixel;
  using Set = Attributes<Stage::attributes>;
  constexpr int N = Set::count;
  constexpr int S = static_cast<int>(sizeof(Pixel));

  struct Vertex {
    int32_t x;
    int32_t y;
    int32_t a[Set::slots];
  };
  // Working copies: the caller's records stay untouched, and a routine that
  // scales vertex colours scales its own copies.
  Vertex work[3];
  for (int i = 0; i < 3; ++i) {
    work[i].x = records[i].x;
    work[i].y = records[i].y;
    work[i].a[0] = 0;
    if constexpr (Set::hasColour) {
      work[i].a[Set::alphaAt + 0] = records[i].alpha;
      work[i].a[Set::alphaAt + 1] = records[i].red;
      work[i].a[Set::alphaAt + 2] = records[i].green;
      work[i].a[Set::alphaAt + 3] = records[i].blue;
      if constexpr (Stage::scalesVertexColours) {
        const int32_t m[4] = {color->alpha, color->red, color->green, color->blue};
        for (int c = 0; c < 4; ++c) {
          work[i].a[Set::alphaAt + c] =
              ToSigned((static_cast<uint32_t>(work[i].a[Set::alphaAt + c]) * static_cast<uint32_t>(m[c])) >> 8);
        }
      }
    }
    if constexpr (Set::hasTexture) {
      work[i].a[Set::uAt + 0] = records[i].u;
      work[i].a[Set::uAt + 1] = records[i].v;
    }
  }

  // Sort by y; equal y keeps the order received.
  const Vertex* top = &work[0];
  const Vertex* mid = &work[1];
  const Vertex* bot = &work[2];
  if (top->y > mid->y) std::swap(top, mid);
  if (mid->y > bot->y) std::swap(mid, bot);
  if (top->y > mid->y) std::swap(top, mid);

  const int32_t firstRow = CeilInt(top->y);
  const int32_t midRow = CeilInt(mid->y);
  const int32_t endRow = CeilInt(bot->y);
  if (firstRow == endRow) return;

  // Long edge, top to bottom.
  const int64_t D = static_cast<int64_t>(bot->y) - top->y;
  const int64_t R = kOne48 / D;
  const int32_t longDx = Sub32(bot->x, top->x);
  const int32_t longSlope = MulShift32(longDx, R, 32);
  bool guard = !SlopeFits(longDx, R);
  int32_t attrSlope[Set::slots] = {0};
  for (int k = 0; k < N; ++k) attrSlope[k] = MulShift32(Sub32(bot->a[k], top->a[k]), R, 32);

  // Where the long edge passes the middle vertex's height.
  const int32_t dy = Sub32(mid->y, top->y);
  const int32_t xm = Add32(top->x, MulShift32(dy, longSlope, 16));
  if (xm == mid->x) return;

  // Long edge at the first row.
  const int32_t p = Sub32(ToSigned(static_cast<uint32_t>(firstRow) << 16), top->y);
  int32_t longX = Add32(top->x, MulShift32(longSlope, p, 16));
  int32_t longA[Set::slots] = {0};
  for (int k = 0; k < N; ++k) longA[k] = Add32(top->a[k], MulShift32(attrSlope[k], p, 16));

  // Gradients along a row, pointing left to right whichever side the long
  // edge is on.
  const int32_t W = Sub32(mid->x, xm);
  const int64_t G = kOne48 / W;
  int32_t gradient[Set::slots] = {0};
  for (int k = 0; k < N; ++k) {
    const int64_t onLong = static_cast<int64_t>(top->a[k]) + MulShift(dy, attrSlope[k], 16);
    const int64_t distance = static_cast<int64_t>(mid->a[k]) - onLong;
    gradient[k] = MulShift32(distance, G, 32);
  }
  const bool longOnLeft = xm < mid->x;

  // Short edges; either one's slope may not fit for a nearly flat edge.
  int32_t upperSlope = 0;
  int32_t upperX = 0;
  if (midRow - firstRow > 0) {
    const int64_t H = kOne48 / dy;
    const int32_t dx = Sub32(mid->x, top->x);
    upperSlope = MulShift32(dx, H, 32);
    guard = guard || !SlopeFits(dx, H);
    upperX = Add32(top->x, MulShift32(upperSlope, p, 16));
  }
  int32_t lowerSlope = 0;
  int32_t lowerX = 0;
  if (endRow - midRow > 0) {
    const int64_t H = kOne48 / (static_cast<int64_t>(bot->y) - mid->y);
    const int32_t dx = Sub32(bot->x, mid->x);
    lowerSlope = MulShift32(dx, H, 32);
    guard = guard || !SlopeFits(dx, H);
    const int32_t q = Sub32(ToSigned(static_cast<uint32_t>(midRow) << 16), mid->y);
    lowerX = Add32(mid->x, MulShift32(lowerSlope, q, 16));
  }

  // Only when an edge's slope lost its meaning are spans kept within the
  // vertices' horizontal extent; every other triangle is walked as is.
  int32_t minX = top->x;
  int32_t maxX = top->x;
  for (const Vertex* v : {mid, bot}) {
    if (v->x < minX) minX = v->x;
    if (v->x > maxX) maxX = v->x;
  }
  const int64_t guardLeft = Ceil16Wide(minX);
  const int64_t guardRight = Ceil16Wide(maxX);

  const uint32_t rowUnit = static_cast<uint32_t>(pitch) >> (S == 4 ? 2 : 1);
  const int64_t rowStep = static_cast<int64_t>(ToSigned(rowUnit * static_cast<uint32_t>(S)));
  unsigned char* row = static_cast<unsigned char*>(bits) +
                       static_cast<int64_t>(ToSigned(static_cast<uint32_t>(firstRow) * rowUnit)) * S;

  const Stage stage(texture, color);

  auto drawRows = [&](int32_t rows, int32_t& shortX, int32_t shortSlope) {
    for (; rows > 0; --rows) {
      int32_t L;
      int32_t E;
      if (longOnLeft) {
        L = Ceil16(longX);
        E = Ceil16(shortX);
      } else {
        L = Ceil16(shortX);
        E = Ceil16(longX);
      }
      int32_t n = Sub32(E, L) >> 16;
      if (guard) {
        const int64_t l = L < guardLeft ? guardLeft : L;
        const int64_t e = E > guardRight ? guardRight : E;
        n = e > l ? static_cast<int32_t>((e - l) >> 16) : 0;
        L = static_cast<int32_t>(l);
      }
      if (n > 0) {
        uint32_t value[Set::slots] = {0};
        const int32_t back = Sub32(L, longX);
        for (int k = 0; k < N; ++k) {
          value[k] = static_cast<uint32_t>(Add32(longA[k], MulShift32(gradient[k], back, 16)));
        }
        Pixel* pixel = reinterpret_cast<Pixel*>(row + static_cast<int64_t>(L >> 16) * S);
        for (; n > 0; --n) {
          uint32_t in[Set::slots];
          for (int k = 0; k < N; ++k) in[k] = value[k];
          if constexpr (Set::hasColour) {
            // A hair below zero from rounding reads as 0, not as a huge value.
            for (int k = Set::alphaAt; k < Set::alphaAt + 4; ++k) {
              in[k] &= ~static_cast<uint32_t>(ToSigned(in[k]) >> 31);
            }
          }
          stage(pixel, in);
          ++pixel;
          for (int k = 0; k < N; ++k) value[k] += static_cast<uint32_t>(gradient[k]);
        }
      }
      longX = Add32(longX, longSlope);
      shortX = Add32(shortX, shortSlope);
      for (int k = 0; k < N; ++k) longA[k] = Add32(longA[k], attrSlope[k]);
      row += rowStep;
    }
  };

  drawRows(Sub32(midRow, firstRow), upperX, upperSlope);
  drawRows(Sub32(endRow, midRow), lowerX, lowerSlope);
}

}  // namespace raster
}  // namespace Kavo

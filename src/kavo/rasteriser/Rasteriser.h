#pragma once
// The software triangle rasteriser: the entry point that image classes call to
// draw transformed images and textured or vertex-coloured triangles into a
// pixel buffer, the span-function table and its dispatcher, and the records
// that every span routine receives.
//
// Road of one triangle: RasterizeTriangleList clips it against the clip
// rectangle, converts the polygon to 16.16 fixed point and calls
// DispatchTriangleFill once per triangle of the polygon's fan; the dispatcher
// picks one of the 128 routines of TriangleFillerTable by destination format
// and five flags, and the routine scan-converts the triangle.
//
// Threads: InitTriangleFillers fills the table once at start-up; after that the
// table is only read, and every call keeps its working state on its own stack,
// so draws into different buffers may run at the same time.

#include <cstdint>

#include "kavo/graphics/Color.h"
#include "kavo/graphics/Rect.h"

namespace Kavo {

// Destination pixel format codes. Any other code is drawn as ARGB8888.
enum : int32_t {
  kTriangleFormatArgb8888 = 0x8888,  // 32 bits, destination alpha composed
  kTriangleFormatXrgb8888 = 0x888,   // 32 bits, destination treated as opaque
  kTriangleFormatRgb565 = 0x565,
  kTriangleFormatRgb555 = 0x555,
};

// One vertex as the span routines see it: signed 16.16 values. x and y are
// destination pixel coordinates (whole numbers are pixel centres); the colour
// channels are the 8-bit values shifted left 16; u and v are texel
// coordinates (texture coordinate times width or height, shifted left 16).
// Only the fields that the routine's flags call for are meaningful.
struct FixedTriVertex {
  int32_t x;
  int32_t y;
  int32_t alpha;
  int32_t red;
  int32_t green;
  int32_t blue;
  int32_t u;
  int32_t v;
};

// The texture as the span routines see it. The routines read texels, width
// and texelCount only; the others are filled for completeness.
struct TriangleTextureInfo {
  const uint32_t* texels;  // width * height ARGB texels, row after row
  int32_t widthShift;      // 16 - floor(log2(width))
  int32_t maxU;            // (width - 1) << 16
  int32_t maxV;            // (height - 1) << 16
  int32_t width;
  int32_t texelCount;      // width * height; an index at or past it reads 0
  int32_t height;
};

// The drawing colour used for modulation, each channel 0 to 255.
struct TriangleColor {
  int32_t alpha;
  int32_t red;
  int32_t green;
  int32_t blue;
};

// Every span routine: draws one triangle from three consecutive records and
// leaves all three records exactly as it found them.
using TriangleSpanFunc = void (*)(const FixedTriVertex* vertices, void* bits, int32_t pitch,
                                  const TriangleTextureInfo* texture, const TriangleColor* color);

// Index: bilinear 1 | modulated 2 | vertex colours 4 | blended 8 | textured 16,
// plus 0x20 for XRGB8888, 0x40 for RGB565, 0x60 for RGB555.
// Null in every entry until InitTriangleFillers runs.
extern TriangleSpanFunc TriangleFillerTable[128];

// Fills all 128 entries. Call once at start-up, before any draw; calling it
// again stores the same routines.
void InitTriangleFillers();

// Picks the routine for the flags and format and draws one triangle with it.
// Each flag byte counts as on when non-zero. Draws nothing while the table is
// still empty.
void DispatchTriangleFill(uint8_t textured, uint8_t blended, uint8_t vertexColors, uint8_t modulated,
                          const FixedTriVertex* vertices, void* bits, int32_t pitch,
                          const TriangleTextureInfo* texture, const TriangleColor* color,
                          int32_t format, uint8_t bilinear);

// Largest whole 16.16 value not above v: FixedFloor(0x18000) = 0x10000,
// FixedFloor(0) = 0, FixedFloor(-0x8000) = -0x10000.
// Inline: the bilinear routines call it twice per pixel.
inline int32_t FixedFloor(int32_t v) {
  // Clearing the fraction bits of a two's complement value rounds toward
  // minus infinity for negative values too.
  return static_cast<int32_t>(static_cast<uint32_t>(v) & 0xFFFF0000u);
}

// The caller's vertex (20 bytes): destination position in pixels, texture
// coordinates as fractions of the texture's width and height, and the colour
// as alpha << 24 | red << 16 | green << 8 | blue.
struct TriVertex {
  float x;
  float y;
  float u;
  float v;
  uint32_t color;
};
static_assert(sizeof(TriVertex) == 20, "TriVertex is 20 bytes");

// What the driver needs of a texture image. The image's owner fills it after
// scanning its pixels: hasTransparency when some pixel has alpha 0,
// hasTranslucency when some pixel has alpha 1 to 254.
struct TriangleTexture {
  const uint32_t* pixels;  // width * height ARGB pixels, row after row
  int32_t width;
  int32_t height;
  bool hasTransparency;
  bool hasTranslucency;
};

// Draws `count` vertices as a strip: triangle k takes vertices k, k+1, k+2,
// every odd one in the order k, k+2, k+1. Each triangle is clipped to the
// columns clip->x to clip->x + width - 1 and rows clip->y to y + height - 1
// (the caller keeps that inside the destination) and handed to
// DispatchTriangleFill as a fan.
// - texture: null for untextured triangles.
// - color: the drawing colour; opaque white leaves the result unmodulated
//   (null counts as white).
// - drawMode: accepted and ignored; every routine blends by alpha.
// - bits, pitch: pixel 0 of row 0 and the bytes from one row to the next.
// - format: one of the codes above; any other draws as ARGB8888.
// Triangles with a position that is not finite are skipped; a null clip draws
// nothing.
void RasterizeTriangleList(const TriVertex* vertices, int count, const TriangleTexture* texture,
                           const Color* color, int drawMode, const Rect* clip, void* bits,
                           int32_t pitch, int32_t format, bool bilinear, bool vertexColors);

// Room for clipped polygons: at most 7 vertices come out of one triangle, but
// the lists keep the classic 64 slots.
constexpr int kClipListSize = 64;

// Vertices that clipping creates; one per draw call (never shared between
// calls), reset for every triangle.
struct TriVertexPool {
  TriVertex records[kClipListSize];
  int used = 0;
};

// Clips the null-terminated polygon `in` against left <= x <= right and
// top <= y <= bottom (a vertex on a bound is inside) into `out` (room
// kClipListSize, null-terminated) and returns the vertex count, 0 or 3 and
// more. New vertices take records of `pool`, which is reset first.
int ClipPolygonToRect(const TriVertex** out, const TriVertex* const* in, float left, float right,
                      float top, float bottom, TriVertexPool& pool);

}  // namespace Kavo

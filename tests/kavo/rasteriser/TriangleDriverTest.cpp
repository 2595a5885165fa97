// The triangle-list driver: strips, clipping, conversion to 16.16, flags and
// the fan of a clipped polygon.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "RasterTestSupport.h"

using namespace Kavo;
using namespace rastertest;

namespace {

// Packs a vertex as x, y, u, v and colour. The colour holds one ARGB byte per channel, so
// 0x80FF4020 is alpha 0x80, red 0xFF, green 0x40 and blue 0x20.
TriVertex V(float x, float y, uint32_t color = 0xFFFFFFFF, float u = 0, float v = 0) {
  return TriVertex{x, y, u, v, color};
}

// Color takes red, green, blue, alpha, so Color(10, 20, 30, 40) has alpha 40; all 255 keeps the
// modulated bit off.
const Color kWhite{255, 255, 255, 255};

// SetUp fills the real span table. Draw aims at the four-pixel pixel_ buffer with pitch 400, and
// every Draw call in this file runs under a RecordingTable, so no routine writes there.
class TriangleDriver : public ::testing::Test {
 protected:
  void SetUp() override { InitTriangleFillers(); }
  uint32_t pixel_[4] = {};
  void Draw(const TriVertex* v, int count, const Rect& clip, const TriangleTexture* texture = nullptr,
            const Color& color = kWhite, bool bilinear = false, bool vertexColors = false, int32_t format = 0x888) {
    RasterizeTriangleList(v, count, texture, &color, 0, &clip, pixel_, 400, format, bilinear, vertexColors);
  }
};

// Triangle i of a strip takes vertices i, i+1 and i+2, with odd triangles swapping the last two: 4
// vertices give (0, 1, 2) then (1, 3, 2). Fewer than 3 vertices draw nothing.
TEST_F(TriangleDriver, StripsAlternateTheirWinding) {
  const TriVertex v[6] = {V(0, 0), V(1, 0), V(2, 0), V(3, 0), V(4, 0), V(5, 0)};
  const Rect clip(-10, -10, 100, 100);
  struct Case {
    int count;
    std::vector<std::array<int, 3>> triangles;  // vertex indices by their x
  } cases[] = {
      {2, {}},
      {3, {{0, 1, 2}}},
      {4, {{0, 1, 2}, {1, 3, 2}}},
      {5, {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}}},
  };
  // Collinear points would clip to nothing only if outside; they stay inside
  // and reach the routines as they are.
  for (const auto& c : cases) {
    RecordingTable table;
    Draw(v, c.count, clip);
    ASSERT_EQ(table.calls().size(), c.triangles.size()) << c.count;
    for (size_t i = 0; i < c.triangles.size(); ++i)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(table.calls()[i].vertices[k].x, c.triangles[i][k] << 16);
  }
}

// Positions go to 16.16 by truncation toward zero: -0.3 times 65536 is -19660.8, stored as -19660
// where a floor would give -19661, and 0.75 becomes 0xC000. Texture coordinates are first scaled
// by the texture size, u by width 4 and v by height 8, so (0.5, 0.25) becomes (2.0, 2.0) and (1,
// 1) becomes (4.0, 8.0).
TEST_F(TriangleDriver, ConvertsToFixedPointTruncatingTowardZero) {
  std::vector<uint32_t> texels(4 * 8, 0xFF00FF00);
  const TriangleTexture texture{texels.data(), 4, 8, false, false};
  const TriVertex v[3] = {V(-0.3f, 0.75f, 0x80FF4020, 0.5f, 0.25f), V(5, 1, 0, 1, 1), V(1, 5, 0, 0, 1)};
  RecordingTable table;
  const Color color(10, 20, 30, 40);
  Draw(v, 3, Rect(-1, -1, 20, 20), &texture, color, false, true);
  ASSERT_EQ(table.calls().size(), 1u);
  const RecordedCall& call = table.calls()[0];
  EXPECT_EQ(call.vertices[0].x, -19660);
  EXPECT_EQ(call.vertices[0].y, 0xC000);
  EXPECT_EQ(call.vertices[0].u, 0x20000);
  EXPECT_EQ(call.vertices[0].v, 0x20000);
  EXPECT_EQ(call.vertices[0].alpha, 0x800000);
  EXPECT_EQ(call.vertices[0].red, 0xFF0000);
  EXPECT_EQ(call.vertices[0].green, 0x400000);
  EXPECT_EQ(call.vertices[0].blue, 0x200000);
  EXPECT_EQ(call.vertices[1].u, 0x40000);
  EXPECT_EQ(call.vertices[1].v, 0x80000);
  EXPECT_EQ(call.textureCopy.texels, texels.data());
  EXPECT_EQ(call.textureCopy.widthShift, 14);
  // maxU and maxV are the last texel column and row, 3.0 and 7.0.
  EXPECT_EQ(call.textureCopy.maxU, 3 << 16);
  EXPECT_EQ(call.textureCopy.maxV, 7 << 16);
  EXPECT_EQ(call.textureCopy.width, 4);
  EXPECT_EQ(call.textureCopy.texelCount, 32);
  EXPECT_EQ(call.textureCopy.height, 8);
  EXPECT_EQ(call.color.alpha, 40);
  EXPECT_EQ(call.color.red, 10);
  EXPECT_EQ(call.color.green, 20);
  EXPECT_EQ(call.color.blue, 30);
  // XRGB block 32, plus textured 16, vertex colours 4 and modulated 2, the last because the colour
  // is not white.
  EXPECT_EQ(call.entry, 0x20 + 16 + 4 + 2);
}

// A texture sets textured. Bilinear on a texture also sets blended (57 = 32 + 16 + 8 + 1), but
// without a texture it does not (33). The translucent and transparent textures both set blended
// (24), and any colour channel below 255 sets modulated (50 = 32 + 16 + 2). The RGB565 case is 64
// + vertex colours 4 + modulated 2 + bilinear 1.
TEST_F(TriangleDriver, FlagsFollowTheTextureAndColour) {
  std::vector<uint32_t> texels(4, 0xFFFFFFFF);
  const TriangleTexture opaque{texels.data(), 2, 2, false, false};
  const TriangleTexture translucent{texels.data(), 2, 2, false, true};
  const TriangleTexture transparent{texels.data(), 2, 2, true, false};
  struct Case {
    const char* what;
    const TriangleTexture* texture;
    Color color;
    bool bilinear, vertexColors;
    int32_t format;
    int entry;
  } cases[] = {
      {"opaque texture, nearest", &opaque, kWhite, false, false, 0x888, 48},
      {"opaque texture, bilinear is blended", &opaque, kWhite, true, false, 0x888, 57},
      {"translucent texture", &translucent, kWhite, false, false, 0x8888, 24},
      {"transparent texture", &transparent, kWhite, false, false, 0x8888, 24},
      {"alpha 254 modulates", &opaque, Color(255, 255, 255, 254), false, false, 0x888, 50},
      {"blue 254 modulates", &opaque, Color(255, 255, 254, 255), false, false, 0x888, 50},
      {"untextured with vertex colours", nullptr, Color(1, 2, 3, 4), true, true, 0x565, 64 + 7},
      {"untextured bilinear is not blended", nullptr, kWhite, true, false, 0x888, 33},
  };
  const TriVertex v[3] = {V(0, 0), V(5, 0), V(0, 5)};
  for (const auto& c : cases) {
    RecordingTable table;
    Draw(v, 3, Rect(0, 0, 10, 10), c.texture, c.color, c.bilinear, c.vertexColors, c.format);
    ASSERT_EQ(table.calls().size(), 1u) << c.what;
    EXPECT_EQ(table.calls()[0].entry, c.entry) << c.what;
  }
}

// A triangle crossing all four bounds of (0, 0, 10, 10) clips to a heptagon,
// drawn as five triangles fanned round its first vertex.
TEST_F(TriangleDriver, SevenVertexPolygonDrawsAFanOfFive) {
  // The clip rect (0, 0, 10, 10) matches ClipPolygonToRect bounds 0 to 9, which this call uses to
  // compute the vertices the driver should produce.
  const TriVertex v[3] = {V(-3, 4), V(6, -4), V(13, 13)};
  const TriVertex* in[4] = {&v[0], &v[1], &v[2], nullptr};
  const TriVertex* out[kClipListSize];
  // The pool holds the vertices made at cuts; out points into it or at the inputs.
  TriVertexPool pool;
  ASSERT_EQ(ClipPolygonToRect(out, in, 0, 9, 0, 9, pool), 7);

  RecordingTable table;
  Draw(v, 3, Rect(0, 0, 10, 10));
  ASSERT_EQ(table.calls().size(), 5u);
  // out[0] is checked through call 0's copy, the other two vertices through the clipper's floats
  // truncated to 16.16.
  for (int i = 0; i < 5; ++i) {
    const RecordedCall& call = table.calls()[i];
    EXPECT_EQ(std::memcmp(&call.vertices[0], &table.calls()[0].vertices[0], sizeof(FixedTriVertex)), 0);
    EXPECT_EQ(call.vertices[1].x, int32_t(out[i + 1]->x * 65536.0f));
    EXPECT_EQ(call.vertices[1].y, int32_t(out[i + 1]->y * 65536.0f));
    EXPECT_EQ(call.vertices[2].x, int32_t(out[i + 2]->x * 65536.0f));
    EXPECT_EQ(call.vertices[2].y, int32_t(out[i + 2]->y * 65536.0f));
  }
}

// Bounds are inclusive: a vertex on x = 0 or x = 9 counts as inside. No cut is made, the pool
// stays unused, and the output is the input pointers followed by a null.
TEST(ClipPolygon, VerticesOnTheBoundsCountAsInside) {
  TriVertexPool pool;
  const TriVertex* out[kClipListSize];
  // Touching left, right, top and bottom with one vertex each: unchanged.
  const TriVertex a = V(0, 5), b = V(9, 0), c = V(5, 9);
  const TriVertex* in[4] = {&a, &b, &c, nullptr};
  ASSERT_EQ(ClipPolygonToRect(out, in, 0, 9, 0, 9, pool), 3);
  EXPECT_EQ(pool.used, 0);
  EXPECT_EQ(out[0], &a);
  EXPECT_EQ(out[1], &b);
  EXPECT_EQ(out[2], &c);
  EXPECT_EQ(out[3], nullptr);

  // On the bound with an outside neighbour: the vertex, then a cut at the
  // same point.
  const TriVertex d = V(0, 0), e = V(-4, 4), f = V(4, 4);
  const TriVertex* in2[4] = {&d, &e, &f, nullptr};
  const int n = ClipPolygonToRect(out, in2, 0, 9, 0, 9, pool);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(out[0], &d);
  EXPECT_EQ(out[1]->x, 0.0f);
  EXPECT_EQ(out[1]->y, 0.0f);

  // Wholly outside, and a clip of no width.
  const TriVertex g = V(20, 20), h = V(30, 20), k = V(20, 30);
  const TriVertex* in3[4] = {&g, &h, &k, nullptr};
  // A clip with right -1 below left 0 has no width and yields nothing, even for the inside
  // triangle a, b, c.
  EXPECT_EQ(ClipPolygonToRect(out, in3, 0, 9, 0, 9, pool), 0);
  EXPECT_EQ(ClipPolygonToRect(out, in, 0, -1, 0, 9, pool), 0);
}

// a is at x = -10, outside, and b at x = 10, so the a-b edge crosses x = 0 halfway and out[0] is
// that cut. u goes 0 to 1, giving 0.5, and v goes 0 to 0.5, giving 0.25. Each colour byte halves
// from 0 with truncation: 0xC8 to 0x64, 0xFF to 0x7F, 0x64 to 0x32.
TEST(ClipPolygon, CutsInterpolateFromTheOutsideVertex) {
  TriVertexPool pool;
  const TriVertex* out[kClipListSize];
  const TriVertex a = V(-10, 0, 0x00000000, 0, 0), b = V(10, 0, 0xC8FF6400, 1, 0.5f), c = V(10, 8, 0xC8FF6400);
  const TriVertex* in[4] = {&a, &b, &c, nullptr};
  ASSERT_EQ(ClipPolygonToRect(out, in, 0, 99, 0, 99, pool), 4);
  // The cut on a-b lies halfway: colour bytes halve, truncated.
  const TriVertex* cut = out[0];
  ASSERT_EQ(cut->x, 0.0f);
  EXPECT_EQ(cut->u, 0.5f);
  EXPECT_EQ(cut->v, 0.25f);
  EXPECT_EQ(cut->color, 0x647F3200u);
}

// The triangle covers the whole 12 x 12 canvas, yet with clip (0, 0, 10, 10) only columns and rows
// 0 to 8 change. Column 9 and row 9, though inside the rect, stay unwritten, as do 10 and 11.
TEST_F(TriangleDriver, ClipEdgeColumnAndRowAreNotWritten) {
  Canvas canvas(12, 12, 0);
  const TriVertex v[3] = {V(-5, -5), V(30, -5), V(-5, 30)};
  const Rect clip(0, 0, 10, 10);
  RasterizeTriangleList(v, 3, nullptr, &kWhite, 0, &clip, canvas.bits(), canvas.pitch(), 0x888, false, true);
  EXPECT_TRUE(canvas.MarginIntact());
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) EXPECT_EQ(canvas.at(x, y) != 0, x < 9 && y < 9) << x << "," << y;
}

// NaN or infinite positions, a two-vertex list, a null clip and a zero-width clip must each change
// nothing. Positions near the float limit only have to keep the margin intact, so the canvas is
// rebuilt before the counted cases.
TEST_F(TriangleDriver, BadInputDrawsNothing) {
  Canvas canvas(8, 8, 0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const TriVertex bad[][3] = {
      {V(nan, 0), V(5, 0), V(0, 5)},
      {V(0, 0), V(inf, 0), V(0, 5)},
      {V(0, 0), V(5, 0), V(0, -inf)},
  };
  // Finite but at the edge of the float range: cuts may lose their meaning.
  const float big = 3.4e38f;
  const TriVertex huge[3] = {V(-big, -big, 0x12345678), V(big, -big, 0xFFFFFFFF), V(0, big, 0)};
  const Rect clip(0, 0, 8, 8);
  RasterizeTriangleList(huge, 3, nullptr, &kWhite, 0, &clip, canvas.bits(), canvas.pitch(), 0x888, false, true);
  EXPECT_TRUE(canvas.MarginIntact());
  canvas = Canvas(8, 8, 0);
  for (const auto& tri : bad)
    RasterizeTriangleList(tri, 3, nullptr, &kWhite, 0, &clip, canvas.bits(), canvas.pitch(), 0x888, false, true);
  const TriVertex good[3] = {V(0, 0), V(5, 0), V(0, 5)};
  RasterizeTriangleList(good, 2, nullptr, &kWhite, 0, &clip, canvas.bits(), canvas.pitch(), 0x888, false, true);
  RasterizeTriangleList(good, 3, nullptr, &kWhite, 0, nullptr, canvas.bits(), canvas.pitch(), 0x888, false, true);
  const Rect empty(0, 0, 0, 8);
  RasterizeTriangleList(good, 3, nullptr, &kWhite, 0, &empty, canvas.bits(), canvas.pitch(), 0x888, false, true);
  EXPECT_EQ(canvas.CountChanged(0), 0);

  // Texture coordinates that do not fit still draw, reading inside the texture.
  std::vector<uint32_t> texels(4, 0xFF336699);
  const TriangleTexture texture{texels.data(), 2, 2, false, false};
  // NaN, huge and infinite texture coordinates must still draw without writing outside the canvas.
  const TriVertex wild[3] = {V(0, 0, 0, nan, 1e30f), V(5, 0, 0, -1e30f, inf), V(0, 5, 0, 0, 0)};
  RasterizeTriangleList(wild, 3, &texture, &kWhite, 0, &clip, canvas.bits(), canvas.pitch(), 0x888, true, false);
  EXPECT_TRUE(canvas.MarginIntact());
}

// Modes 0 and 1 give identical pixels. The strip of four vertices makes two triangles over (1, 1)
// to (9, 9), which write the 8 x 8 = 64 pixels of columns and rows 1 to 8.
TEST_F(TriangleDriver, DrawModeIsIgnored) {
  std::vector<uint32_t> texels(16, 0x80FF8040);
  const TriangleTexture texture{texels.data(), 4, 4, false, true};
  const TriVertex v[4] = {V(1, 1, 0, 0, 0), V(9, 1, 0, 1, 0), V(1, 9, 0, 0, 1), V(9, 9, 0, 1, 1)};
  const Rect clip(0, 0, 10, 10);
  Canvas normal(10, 10, 0xFF204060);
  Canvas additive(10, 10, 0xFF204060);
  RasterizeTriangleList(v, 4, &texture, &kWhite, 0, &clip, normal.bits(), normal.pitch(), 0x888, false, false);
  RasterizeTriangleList(v, 4, &texture, &kWhite, 1, &clip, additive.bits(), additive.pitch(), 0x888, false, false);
  EXPECT_EQ(normal.data, additive.data);
  EXPECT_EQ(normal.CountChanged(0xFF204060), 64);
}

// Every routine leaves the records as it found them, so a fan that hands
// record 0 to each of its triangles draws what fresh records would.
TEST_F(TriangleDriver, RoutinesLeaveTheirRecordsUntouched) {
  Texture texture(4, 4, 0x80C08040);
  const TriangleTextureInfo info = texture.Info();
  const TriangleColor color{128, 200, 100, 50};
  const FixedTriVertex records[3] = {Vx(1, 1, Argb(255, 200, 100, 0), 0x10000, 0x8000),
                                     Vx(7, 2, Argb(100, 0, 255, 30), 0x30000, 0x20000),
                                     Vx(3, 7, Argb(0, 10, 20, 255), 0x8000, 0x38000)};
  // Each of the 128 real routines gets copies of the records, texture info and colour. It must
  // leave all three byte for byte as they were and write nothing outside the canvas.
  for (int entry = 0; entry < 128; ++entry) {
    FixedTriVertex copy[3];
    std::memcpy(copy, records, sizeof copy);
    const TriangleTextureInfo infoCopy = info;
    const TriangleColor colorCopy = color;
    Canvas canvas(8, 8, 0x40404040);
    TriangleFillerTable[entry](copy, canvas.bits(), canvas.pitch(), &infoCopy, &colorCopy);
    EXPECT_EQ(std::memcmp(copy, records, sizeof copy), 0) << entry;
    EXPECT_EQ(std::memcmp(&infoCopy, &info, sizeof info), 0) << entry;
    EXPECT_EQ(std::memcmp(&colorCopy, &color, sizeof color), 0) << entry;
    EXPECT_TRUE(canvas.MarginIntact()) << entry;
  }
}

// For each format, with and without texture, and with bilinear off and on, draws the clipped
// triangle directly, then records the five fan calls and replays them on a fresh canvas. Equal
// pixels show the routines need nothing beyond the recorded arguments. More than 40 changed pixels
// keep the comparison from passing on an empty draw.
TEST_F(TriangleDriver, FanMatchesFreshRecords) {
  std::vector<uint32_t> texels(16, 0xC0FFFFFF);
  const TriangleTexture texture{texels.data(), 4, 4, false, true};
  const TriVertex v[3] = {V(-3, 4, 0xFF20A0FF, 0, 0), V(6, -4, 0x80FF0000, 1, 0), V(13, 13, 0xC000FF40, 1, 1)};
  const Rect clip(0, 0, 10, 10);
  const Color color(200, 150, 100, 128);
  for (int32_t format : {0x8888, 0x888}) {
    for (const TriangleTexture* tex : {static_cast<const TriangleTexture*>(nullptr), &texture}) {
      for (bool bilinear : {false, true}) {
        Canvas direct(10, 10, 0x80404040);
        RasterizeTriangleList(v, 3, tex, &color, 0, &clip, direct.bits(), direct.pitch(), format, bilinear, true);

        std::vector<RecordedCall> calls;
        {
          RecordingTable table;
          // This pass targets direct but writes nothing, since every entry only records.
          RasterizeTriangleList(v, 3, tex, &color, 0, &clip, direct.bits(), direct.pitch(), format, bilinear, true);
          calls = table.calls();
        }
        ASSERT_EQ(calls.size(), 5u);
        Canvas fresh(10, 10, 0x80404040);
        for (const RecordedCall& call : calls) {
          FixedTriVertex copy[3];
          std::memcpy(copy, call.vertices, sizeof copy);
          // Replays with the texture info copied at call time, or null when untextured.
          TriangleFillerTable[call.entry](copy, fresh.bits(), fresh.pitch(), tex ? &call.textureCopy : nullptr,
                                          &call.color);
        }
        EXPECT_EQ(direct.data, fresh.data) << format << " " << (tex != nullptr) << " " << bilinear;
        EXPECT_GT(direct.CountChanged(0x80404040), 40);
      }
    }
  }
}

}  // namespace

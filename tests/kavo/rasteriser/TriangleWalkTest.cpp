// Which pixels the walk visits, in which order and with which interpolated
// values; and that nearly flat edges never carry a write outside the
// triangle's extent.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "RasterTestSupport.h"
#include "kavo/rasteriser/TriangleWalk.h"

using namespace Kavo;
using namespace rastertest;

namespace {

// Adds one to every pixel it visits.
struct CountStage {
  using Pixel = uint32_t;
  static constexpr unsigned attributes = raster::kNoAttributes;
  static constexpr bool scalesVertexColours = false;
  CountStage(const TriangleTextureInfo*, const TriangleColor*) {}
  void operator()(uint32_t* p, const uint32_t*) const { ++*p; }
};

// Same, with 2-byte pixels.
struct CountStage16 {
  using Pixel = uint16_t;
  static constexpr unsigned attributes = raster::kNoAttributes;
  static constexpr bool scalesVertexColours = false;
  CountStage16(const TriangleTextureInfo*, const TriangleColor*) {}
  void operator()(uint16_t* p, const uint32_t*) const { ++*p; }
};

void Count(Canvas& canvas, FixedTriVertex a, FixedTriVertex b, FixedTriVertex c) {
  const FixedTriVertex tri[3] = {a, b, c};
  raster::WalkTriangle<CountStage>(tri, canvas.bits(), canvas.pitch(), nullptr, nullptr);
}

struct RowSpan {
  int row, first, last;  // columns first..last inclusive
};

TEST(TriangleWalk, RowAndColumnCoverage) {
  struct Case {
    const char* what;
    FixedTriVertex a, b, c;
    std::vector<RowSpan> rows;  // every drawn row, in full
  } cases[] = {
      // A right-angled triangle with its vertical edge at x = 2: row r reaches
      // x = 2 + (r - top), so whole-number edges include the left pixel and
      // exclude the right one.
      {"top on a row is drawn, bottom is not", Vx(2, 10), Vx(2, 13), Vx(5, 10),
       {{10, 2, 4}, {11, 2, 3}, {12, 2, 2}}},
      {"half-row vertices shift the rows", Vx(2, 10.5), Vx(2, 13.5), Vx(5, 10.5),
       {{11, 2, 4}, {12, 2, 3}, {13, 2, 2}}},
      {"left 5.0, right 9.0 gives columns 5-8", Vx(5, 1), Vx(9, 1), Vx(5, 3),
       {{1, 5, 8}, {2, 5, 6}}},
      {"left 5.25, right 9.25 gives columns 6-9", Vx(5.25, 1), Vx(9.25, 1), Vx(5.25, 3),
       {{1, 6, 9}, {2, 6, 7}}},
      {"horizontal top edge, the other order", Vx(9, 1), Vx(5, 1), Vx(5, 3), {{1, 5, 8}, {2, 5, 6}}},
      {"top and bottom within one row", Vx(1, 10.25), Vx(15, 10.5), Vx(3, 10.75), {}},
      {"all on one row", Vx(1, 4), Vx(9, 4), Vx(5, 4), {}},
      {"collinear", Vx(0, 0), Vx(5, 5), Vx(10, 10), {}},
      {"collinear, middle first", Vx(5, 5), Vx(0, 0), Vx(10, 10), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas canvas(20, 20, 0);
    Count(canvas, c.a, c.b, c.c);
    EXPECT_TRUE(canvas.MarginIntact());
    std::map<int, std::vector<int>> drawn;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        EXPECT_LE(canvas.at(x, y), 1u);
        if (canvas.at(x, y)) drawn[y].push_back(x);
      }
    }
    std::map<int, std::vector<int>> expected;
    for (const auto& r : c.rows)
      for (int x = r.first; x <= r.last; ++x) expected[r.row].push_back(x);
    EXPECT_EQ(drawn, expected);
  }
}

TEST(TriangleWalk, TallTriangleRows10To19) {
  Canvas canvas(30, 30, 0);
  Count(canvas, Vx(3, 10), Vx(20, 10), Vx(3, 20));
  for (int y = 0; y < 30; ++y) EXPECT_EQ(!canvas.ChangedColumns(y, 0).empty(), y >= 10 && y <= 19) << y;
  Canvas shifted(30, 30, 0);
  Count(shifted, Vx(3, 10.5), Vx(20, 10.5), Vx(3, 20.5));
  for (int y = 0; y < 30; ++y) EXPECT_EQ(!shifted.ChangedColumns(y, 0).empty(), y >= 11 && y <= 20) << y;
}

TEST(TriangleWalk, RowStepDropsThePitchsOddBytes) {
  // 32-bit pixels with a pitch of 3202 bytes step 3200 bytes a row; 16-bit
  // pixels with a pitch of 641 step 640.
  std::vector<uint32_t> buffer(800 * 8 + 16, 0);
  const FixedTriVertex tri[3] = {Vx(0, 0), Vx(3, 0), Vx(0, 3)};
  raster::WalkTriangle<CountStage>(tri, buffer.data(), 3202, nullptr, nullptr);
  EXPECT_EQ(buffer[0], 1u);
  EXPECT_EQ(buffer[800], 1u);
  EXPECT_EQ(buffer[1600], 1u);
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 1u), 6);

  std::vector<uint16_t> buffer16(320 * 8 + 16, 0);
  raster::WalkTriangle<CountStage16>(tri, buffer16.data(), 641, nullptr, nullptr);
  EXPECT_EQ(buffer16[320], 1u);
  EXPECT_EQ(buffer16[640], 1u);
  EXPECT_EQ(std::count(buffer16.begin(), buffer16.end(), uint16_t(1)), 6);
}

// Two triangles on either side of a shared edge cover each pixel at most
// once, and every row of their convex union is one unbroken run.
TEST(TriangleWalk, SharedEdgesAreDrawnExactlyOnce) {
  std::mt19937 rng(20261212);
  std::uniform_real_distribution<double> angle(0, 2 * M_PI);
  std::uniform_real_distribution<double> radius(4, 30);
  for (int round = 0; round < 300; ++round) {
    double a[4];
    for (double& x : a) x = angle(rng);
    std::sort(a, a + 4);
    const double r = radius(rng);
    FixedTriVertex q[4];
    for (int i = 0; i < 4; ++i) q[i] = Vx(32 + r * std::cos(a[i]), 32 + r * std::sin(a[i]));
    Canvas canvas(64, 64, 0);
    // The shared diagonal q0-q2 is handed over in opposite directions.
    Count(canvas, q[0], q[1], q[2]);
    Count(canvas, q[2], q[3], q[0]);
    ASSERT_TRUE(canvas.MarginIntact());
    for (int y = 0; y < 64; ++y) {
      const auto cols = canvas.ChangedColumns(y, 0);
      for (int x : cols) ASSERT_EQ(canvas.at(x, y), 1u) << "round " << round << " pixel " << x << "," << y;
      if (!cols.empty()) {
        ASSERT_EQ(cols.back() - cols.front() + 1, int(cols.size())) << "gap in row " << y;
      }
    }
  }
}

TEST(TriangleWalk, GradientCarriedBackFromALongEdgeOnTheRight) {
  // Top (10,0), middle (0,10), bottom (10,20), white, alpha 0 / 200 / 0, on
  // black: 100 pixels, row 10 fading from 200 at the middle vertex.
  Canvas canvas(24, 24, 0xFF000000);
  const FixedTriVertex tri[3] = {Vx(10, 0, Argb(0, 255, 255, 255)), Vx(0, 10, Argb(200, 255, 255, 255)),
                                 Vx(10, 20, Argb(0, 255, 255, 255))};
  FillTriangleXrgbVertexColor(tri, canvas.bits(), canvas.pitch(), nullptr, nullptr);
  EXPECT_TRUE(canvas.MarginIntact());
  const std::vector<uint32_t> row10 = {0xFFC7C7C7, 0xFFB3B3B3, 0xFF9F9F9F, 0xFF8B8B8B, 0xFF777777,
                                       0xFF636363, 0xFF4F4F4F, 0xFF3B3B3B, 0xFF272727, 0xFF131313};
  for (int x = 0; x < 10; ++x) EXPECT_EQ(canvas.at(x, 10), row10[x]) << x;
  EXPECT_EQ(canvas.at(10, 10), 0xFF000000u);

  // Coverage does not depend on the colour: count it with a stage that
  // writes every pixel.
  Canvas counted(24, 24, 0);
  Count(counted, tri[0], tri[1], tri[2]);
  EXPECT_EQ(counted.CountChanged(0), 100);
}

// Edges far flatter than 1/32768 of their width overflow the 16.16 slope.
// Such spans are kept within the vertices' horizontal extent, so a sliver
// never writes outside the buffer or its own columns.
TEST(TriangleWalk, NearlyFlatEdgesStayWithinTheTriangle) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> x(0, 799 << 16);
  std::uniform_int_distribution<int32_t> jitter(-3, 3);
  std::uniform_int_distribution<int32_t> row(1, 6);
  for (int round = 0; round < 2000; ++round) {
    const int32_t boundary = row(rng) << 16;
    FixedTriVertex v[3];
    for (auto& p : v) {
      p = FixedTriVertex{};
      p.x = x(rng);
      p.y = boundary + jitter(rng);
    }
    Canvas canvas(800, 8, 0, 2);
    raster::WalkTriangle<CountStage>(v, canvas.bits(), canvas.pitch(), nullptr, nullptr);
    ASSERT_TRUE(canvas.MarginIntact()) << round;
    const int32_t lo = std::min({v[0].x, v[1].x, v[2].x});
    const int32_t hi = std::max({v[0].x, v[1].x, v[2].x});
    for (int y = 0; y < 8; ++y)
      for (int c : canvas.ChangedColumns(y, 0)) {
        ASSERT_GE(int64_t(c) << 16, lo) << round;
        ASSERT_LT(int64_t(c) << 16, hi) << round;
      }
  }
}

TEST(TriangleWalk, SliversWithColourAndTextureStayInside) {
  // The same through real routines, whose garbled attributes must still read
  // inside the texture.
  Texture texture(8, 8, 0x80FFFFFF);
  const TriangleTextureInfo info = texture.Info();
  const TriangleColor color{200, 100, 150, 250};
  const TriangleSpanFunc routines[] = {FillTriangleXrgbVertexColor, FillTriangleArgbVertexColorMod,
                                       FillTriangleXrgbAlphaTextureBilinearVertexColorMod,
                                       FillTriangleArgbAlphaTextureBilinearVertexColor, FillTriangle32OpaqueTexture};
  std::mt19937 rng(11);
  std::uniform_int_distribution<int32_t> x(0, 399 << 16);
  std::uniform_int_distribution<int32_t> jitter(-2, 2);
  std::uniform_int_distribution<int32_t> any(0, 255 << 16);
  for (int round = 0; round < 500; ++round) {
    FixedTriVertex v[3];
    for (auto& p : v) {
      p = Vx(0, 0, {any(rng), any(rng), any(rng), any(rng)}, any(rng) / 32, any(rng) / 32);
      p.x = x(rng);
      p.y = (3 << 16) + jitter(rng);
    }
    for (TriangleSpanFunc f : routines) {
      Canvas canvas(400, 6, 0xFF000000, 2);
      f(v, canvas.bits(), canvas.pitch(), &info, &color);
      ASSERT_TRUE(canvas.MarginIntact()) << round;
    }
  }
}

}  // namespace

namespace {

// Rounding in the walk can carry a channel a hair below zero next to a vertex
// whose value is 0; read as unsigned that would be an opaque alpha or a full
// channel. Such values count as 0.
TEST(TriangleWalk, ValuesJustBelowZeroCountAsZero) {
  // Triangles whose walk rounds alpha and red below zero somewhere; vertex 1
  // has alpha 200 and red 100, the others 0.
  const int32_t cases[][6] = {
      {107501, 3262910, 3018889, 876404, 4122640, 2701017},
      {1538661, 3734305, 841368, 1965246, 3535707, 3002906},
      {1091754, 565520, 3111183, 4043543, 2185520, 3871558},
      {350457, 2751806, 1475055, 3836777, 673672, 776244},
      {2912248, 1439322, 3229295, 183343, 2472329, 3899347},
  };
  for (const auto& c : cases) {
    FixedTriVertex v[3];
    for (int i = 0; i < 3; ++i) {
      v[i] = FixedTriVertex{c[2 * i], c[2 * i + 1], 0, 0, 0, 0, 0, 0};
    }
    v[1].alpha = 200 << 16;
    v[1].red = 100 << 16;
    for (TriangleSpanFunc f : {FillTriangleXrgbVertexColor, FillTriangleArgbVertexColor}) {
      Canvas canvas(64, 64, 0xFF808080);
      f(v, canvas.bits(), canvas.pitch(), nullptr, nullptr);
      int written = 0;
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
          const uint32_t p = canvas.at(x, y);
          written += p != 0xFF808080;
          // Alpha at most 200 keeps at least 55/255 of the grey, in every
          // channel; an opaque write would drop green and blue to 0.
          ASSERT_GE(p & 0xFF, 27u) << c[0] << " at " << x << "," << y;
          ASSERT_GE((p >> 8) & 0xFF, 27u) << c[0] << " at " << x << "," << y;
          ASSERT_LE((p >> 16) & 0xFF, 0x80u + 78u) << c[0] << " at " << x << "," << y;
        }
      EXPECT_GT(written, 0);
    }
  }
}

}  // namespace

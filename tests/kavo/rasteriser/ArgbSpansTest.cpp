// Pixel values of the ARGB8888 routines, whose blend composes the
// destination's alpha.

#include <gtest/gtest.h>

#include "RasterTestSupport.h"

using namespace Kavo;
using namespace rastertest;

namespace {

// 2.5 in 16.16 fixed point (0x20000 plus the half 0x8000), a point well inside the 4 x 4 texture
// for nearest or bilinear reads of the uniform fill.
constexpr int32_t kCentre = (2 << 16) + 0x8000;

struct Case {
  const char* what;
  TriangleSpanFunc routine;
  uint32_t texel;  // fills a 4 x 4 texture
  int32_t u;
  int32_t v;
  // Vertex channels alpha, red, green and blue in 16.16, the same on all three vertices.
  std::array<int32_t, 4> argb16;
  TriangleColor color;
  // dest is the pixel before drawing, expected the pixel after.
  uint32_t dest;
  uint32_t expected;
};

// The cases pin the alpha thresholds: texel alpha below 9 leaves the pixel, 240 and above writes
// the texel opaque, and values in between blend. Blending composes the destination's alpha, so
// half red over opaque black gives 0xFF7F0000 but over transparent black gives 0x7FFE0000. The
// outside-texture pair uses v = 4.0, one row past the last: the alpha routine skips the pixel
// while the plain copy writes opaque black.
TEST(ArgbSpans, PixelValues) {
  const TriangleColor white{255, 255, 255, 255};
  const auto all255 = Argb(255, 255, 255, 255);
  const int32_t c = kCentre;
  const Case cases[] = {
      {"texel alpha 8 leaves the pixel", FillTriangleArgbAlphaTexture, 0x08FFFFFF, c, c, all255, white, 0x80ABCDEF, 0x80ABCDEF},
      {"texel alpha 9 blends", FillTriangleArgbAlphaTexture, 0x09FFFFFF, c, c, all255, white, 0xFF000000, 0xFF080808},
      {"texel alpha 239 blends", FillTriangleArgbAlphaTexture, 0xEFFFFFFF, c, c, all255, white, 0xFF000000, 0xFFEEEEEE},
      {"texel alpha 240 is written opaque", FillTriangleArgbAlphaTexture, 0xF0123456, c, c, all255, white, 0x00000000, 0xFF123456},
      {"texel alpha 255 is written opaque", FillTriangleArgbAlphaTexture, 0xFF123456, c, c, all255, white, 0x80ABCDEF, 0xFF123456},
      {"half red over opaque black", FillTriangleArgbAlphaTexture, 0x80FF0000, c, c, all255, white, 0xFF000000, 0xFF7F0000},
      {"half red over transparent black", FillTriangleArgbAlphaTexture, 0x80FF0000, c, c, all255, white, 0x00000000, 0x7FFE0000},
      {"half white over half-transparent white", FillTriangleArgbAlphaTexture, 0x80FFFFFF, c, c, all255, white, 0x80FFFFFF, 0xBFFEFEFE},
      {"modulation alpha 241 is opaque", FillTriangleArgbOpaqueTextureMod, 0xFF123456, c, c, all255, {241, 255, 255, 255}, 0xFF000000, 0xFF113355},
      {"modulation alpha 240 blends with 239", FillTriangleArgbOpaqueTextureMod, 0xFF123456, c, c, all255, {240, 255, 255, 255}, 0xFF000000, 0xFF0F2F4F},
      {"opaque bilinear keeps the premultiplied colour", FillTriangleArgbOpaqueTextureBilinearMod, 0xFFFFFFFF, c, c, all255, {255, 128, 128, 128}, 0, 0xFF7D7D7D},
      {"drawing colour times vertex colour, per pixel", FillTriangleArgbOpaqueTextureVertexColorMod, 0xFFFFFFFF, c, c, all255, {128, 255, 255, 255}, 0xFF000000, 0xFF7C7C7C},
      {"outside the texture: alpha routine skips", FillTriangleArgbAlphaTexture, 0xFFFFFFFF, 0, 4 << 16, all255, white, 0x80ABCDEF, 0x80ABCDEF},
      {"outside the texture: plain copy writes black", FillTriangle32OpaqueTexture, 0xFFFFFFFF, 0, 4 << 16, all255, white, 0x80ABCDEF, 0xFF000000},
      {"nothing over nothing leaves the pixel (no division by 0)", FillTriangleArgbAlphaTextureMod, 0xFFFFFFFF, c, c, all255, {0, 255, 255, 255}, 0x00123456, 0x00123456},
      {"vertex alpha exactly 240.0 blends with 240", FillTriangleArgbVertexColor, 0, 0, 0, Argb(240, 255, 255, 255), white, 0xFF000000, 0xFFEFEFEF},
      {"vertex alpha 240.5 is opaque", FillTriangleArgbVertexColor, 0, 0, 0, {0xF08000, 255 << 16, 255 << 16, 255 << 16}, white, 0xFF000000, 0xFFFFFFFF},
      {"vertex alpha 8.0 leaves the pixel", FillTriangleArgbVertexColor, 0, 0, 0, Argb(8, 255, 255, 255), white, 0x00ABCDEF, 0x00ABCDEF},
      {"modulated vertex colours at half", FillTriangleArgbVertexColorMod, 0, 0, 0, all255, {128, 255, 255, 255}, 0xFF000000, 0xFF7E7E7E},
      {"no vertex colours: nothing drawn", FillTriangle32NoSource, 0, 0, 0, all255, {1, 2, 3, 4}, 0x00ABCDEF, 0x00ABCDEF},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // A fresh texture for each case, every texel set to k.texel.
    Texture texture(4, 4, k.texel);
    const TriangleTextureInfo info = texture.Info();
    // ShadeUniform also fails the case if the margin or the uncovered pixel (1, 1) changed.
    EXPECT_EQ(ShadeUniform(k.routine, k.dest, k.argb16, k.u, k.v, &info, &k.color), k.expected);
  }
}

// FixedFloor clears the 16 fraction bits, rounding toward minus infinity: -1 gives -0x10000 and
// -0x10001 gives -0x20000. INT32_MAX keeps its whole part 0x7FFF, and INT32_MIN is already whole.
TEST(FixedFloor, IsATrueFloor) {
  const struct {
    int32_t in, out;
  } cases[] = {
      {0x18000, 0x10000}, {0x8000, 0},        {0x10000, 0x10000},    {0x1C000, 0x10000}, {0, 0},
      {-1, -0x10000},     {-0x8000, -0x10000}, {-0x10000, -0x10000}, {-0x10001, -0x20000},
      {INT32_MAX, 0x7FFF0000}, {INT32_MIN, INT32_MIN},
  };
  // std::hex prints the failing input in hexadecimal.
  for (const auto& c : cases) EXPECT_EQ(FixedFloor(c.in), c.out) << std::hex << c.in;
}

}  // namespace

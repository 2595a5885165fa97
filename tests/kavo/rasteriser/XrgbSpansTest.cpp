// Pixel values of the XRGB8888 routines: untextured vertex colours, textured
// opaque and textured blended, each against the values worked out by hand.

#include <gtest/gtest.h>

#include <string>

#include "RasterTestSupport.h"

using namespace Kavo;
using namespace rastertest;

namespace {

// The channel value 255.0 in the 16.16 fixed point used by the vertex colours and the u and v
// coordinates: 255 × 65536 = 0xFF0000.
constexpr int32_t kWhite16 = 255 << 16;

// One pixel check for a routine that reads no texture: the vertex colour and modulation colour go
// in, and the pixel written over dest must equal expected.
struct UntexturedCase {
  const char* what;
  TriangleSpanFunc routine;
  // Alpha, red, green and blue in 16.16, in that order, as the 0xF00001 case shows: its first
  // entry is alpha 240.0 plus one unit.
  std::array<int32_t, 4> argb16;
  // Read only by the Mod routines; the others get white or an arbitrary value.
  TriangleColor color;
  uint32_t dest;
  uint32_t expected;
};

// The cases pin the alpha thresholds: 240.0 still blends and anything above it writes the colour
// with top byte 0xFF, while 8.0 leaves the pixel untouched, top byte included, and anything above
// 8.0 blends.
TEST(XrgbVertexColourSpans, PixelValues) {
  const TriangleColor white{255, 255, 255, 255};
  const UntexturedCase cases[] = {
      {"opaque colour replaces the pixel, top byte too", FillTriangleXrgbVertexColor, Argb(255, 255, 128, 64), white, 0x00123456, 0xFFFF8040},
      {"alpha exactly 240.0 still blends", FillTriangleXrgbVertexColor, Argb(240, 255, 255, 255), white, 0xFF000000, 0xFFEFEFEF},
      {"alpha 240.0 plus one unit is opaque", FillTriangleXrgbVertexColor, {0xF00001, kWhite16, kWhite16, kWhite16}, white, 0xFF000000, 0xFFFFFFFF},
      {"alpha exactly 8.0 leaves the pixel", FillTriangleXrgbVertexColor, Argb(8, 0, 0, 0), white, 0x00FFFFFF, 0x00FFFFFF},
      {"alpha 8.0 plus one unit blends with 8", FillTriangleXrgbVertexColor, {0x80001, 0, 0, 0}, white, 0x00FFFFFF, 0xFFF6F6F6},
      {"half white over black", FillTriangleXrgbVertexColor, Argb(128, 255, 255, 255), white, 0xFF000000, 0xFF7F7F7F},
      {"half black over white", FillTriangleXrgbVertexColor, Argb(128, 0, 0, 0), white, 0xFFFFFFFF, 0xFF7E7E7E},
      {"half white over white", FillTriangleXrgbVertexColor, Argb(128, 255, 255, 255), white, 0xFFFFFFFF, 0xFFFDFDFD},
      {"half colour over colour", FillTriangleXrgbVertexColor, Argb(128, 255, 128, 64), white, 0x120040FF, 0xFF7F5F9E},
      {"modulation alpha 128 blends with 127", FillTriangleXrgbVertexColorMod, Argb(255, 255, 255, 255), {128, 255, 255, 255}, 0xFF000000, 0xFF7E7E7E},
      {"modulation alpha 0 leaves the pixel", FillTriangleXrgbVertexColorMod, Argb(255, 255, 255, 255), {0, 255, 255, 255}, 0x00ABCDEF, 0x00ABCDEF},
      {"modulation alpha 241 stays opaque; 255 x 255 / 256 gives 254", FillTriangleXrgbVertexColorMod, Argb(255, 255, 255, 255), {241, 255, 255, 255}, 0xFF000000, 0xFFFEFEFE},
      {"modulation alpha 240 blends with 239", FillTriangleXrgbVertexColorMod, Argb(255, 255, 255, 255), {240, 255, 255, 255}, 0xFF000000, 0xFFEDEDED},
      {"no vertex colours: nothing drawn", FillTriangle32NoSource, Argb(255, 255, 255, 255), {0, 1, 2, 3}, 0x00ABCDEF, 0x00ABCDEF},
  };
  // SCOPED_TRACE names the case in any failure, since every case uses the same EXPECT_EQ line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Texture coordinates 0 and a null texture, as none of these routines samples a texture.
    EXPECT_EQ(ShadeUniform(c.routine, c.dest, c.argb16, 0, 0, nullptr, &c.color), c.expected);
  }
}

// A texel centre away from the first row and column, and the point midway
// between four texel centres.
constexpr int32_t kCentre = (2 << 16) + 0x8000;
// Centres sit at n + 0.5, so 3.0 lies half a texel from 2.5 and 3.5 on both axes and gives each of
// four texels a quarter weight.
constexpr int32_t kMidway = 3 << 16;

// One pixel check for a textured routine, sampled at u, v in 16.16 texel units.
struct TexturedCase {
  const char* what;
  TriangleSpanFunc routine;
  uint32_t texel;  // fills the whole 4 x 4 texture
  int32_t u;
  int32_t v;
  std::array<int32_t, 4> argb16;  // vertex colours, where the routine reads them
  TriangleColor color;            // modulation, where the routine reads it
  uint32_t dest;
  uint32_t expected;
};

// Every texel holds the same value, so a nearest or bilinear read at kCentre or kMidway sees that
// colour from all neighbours, and the expected value reflects only the blend and modulation
// arithmetic. Both points keep every neighbour inside the 4 × 4 texture.
void CheckTextured(const TexturedCase& c) {
  SCOPED_TRACE(c.what);
  Texture texture(4, 4, c.texel);
  const TriangleTextureInfo info = texture.Info();
  EXPECT_EQ(ShadeUniform(c.routine, c.dest, c.argb16, c.u, c.v, &info, &c.color), c.expected);
}

// Opaque routines always set the top byte to 0xFF, whatever the texel's alpha and whatever the
// modulation alpha, even 0. Bilinear white comes out 0xFD at a centre and 0xFB midway, below the
// 0xFE of nearest with colours.
TEST(XrgbTexturedOpaqueSpans, PixelValues) {
  const auto all255 = Argb(255, 255, 255, 255);
  const TriangleColor white{255, 255, 255, 255};
  const TexturedCase cases[] = {
      {"plain copy ignores the texel's alpha", FillTriangle32OpaqueTexture, 0x00123456, kCentre, kCentre, all255, white, 0x00000000, 0xFF123456},
      {"plain bilinear at a texel's centre", FillTriangle32OpaqueTextureBilinear, 0xFFFFFFFF, kCentre, kCentre, all255, white, 0, 0xFFFDFDFD},
      {"plain bilinear midway between four texels", FillTriangle32OpaqueTextureBilinear, 0xFFFFFFFF, kMidway, kMidway, all255, white, 0, 0xFFFBFBFB},
      {"modulation alpha 241 is opaque", FillTriangleXrgbOpaqueTextureMod, 0xFF123456, kCentre, kCentre, all255, {241, 255, 255, 255}, 0xFF000000, 0xFF113355},
      {"modulation alpha 240 blends", FillTriangleXrgbOpaqueTextureMod, 0xFF123456, kCentre, kCentre, all255, {240, 255, 255, 255}, 0xFF000000, 0xFF0F2F4F},
      {"modulated nearest, magenta at half", FillTriangleXrgbOpaqueTextureMod, 0xFFFFFFFF, kCentre, kCentre, all255, {128, 255, 0, 255}, 0xFFFFFFFF, 0xFFFD7FFD},
      {"modulated bilinear, magenta at half", FillTriangleXrgbOpaqueTextureBilinearMod, 0xFFFFFFFF, kCentre, kCentre, all255, {128, 255, 0, 255}, 0xFFFFFFFF, 0xFFFD7FFD},
      {"modulation alpha 0 still writes (grey)", FillTriangleXrgbOpaqueTextureMod, 0xFFFFFFFF, kCentre, kCentre, all255, {0, 255, 255, 255}, 0x00808080, 0xFF7F7F7F},
      {"modulation alpha 0 still writes (white)", FillTriangleXrgbOpaqueTextureMod, 0xFFFFFFFF, kCentre, kCentre, all255, {0, 255, 255, 255}, 0xFFFFFFFF, 0xFFFEFEFE},
      {"modulated bilinear, grey colour", FillTriangleXrgbOpaqueTextureBilinearMod, 0xFFFFFFFF, kCentre, kCentre, all255, {255, 128, 128, 128}, 0, 0xFF7D7D7D},
      {"modulated nearest, grey colour", FillTriangleXrgbOpaqueTextureMod, 0xFFFFFFFF, kCentre, kCentre, all255, {255, 128, 128, 128}, 0, 0xFF7F7F7F},
      {"vertex colours 255 give a = 254, opaque", FillTriangleXrgbOpaqueTextureVertexColor, 0xFFFFFFFF, kCentre, kCentre, all255, white, 0, 0xFFFEFEFE},
      {"vertex colours 255, bilinear", FillTriangleXrgbOpaqueTextureBilinearVertexColor, 0xFFFFFFFF, kCentre, kCentre, all255, white, 0, 0xFFFBFBFB},
      {"scaled vertices, nearest", FillTriangleXrgbOpaqueTextureVertexColorMod, 0xFFFFFFFF, kCentre, kCentre, all255, {255, 128, 128, 128}, 0, 0xFF7E7E7E},
      {"scaled vertices, bilinear", FillTriangleXrgbOpaqueTextureBilinearVertexColorMod, 0xFFFFFFFF, kCentre, kCentre, all255, {255, 128, 128, 128}, 0, 0xFF7C7C7C},
  };
  // Each case builds its own texture through CheckTextured, so no case sees another's texels.
  for (const auto& c : cases) CheckTextured(c);
}

// The texel's alpha picks the path: 8 or less leaves the pixel, top byte included; 240 or more
// writes the colour; values between blend. The destination's top byte never affects the colour
// channels, and a written pixel gets 0xFF there.
TEST(XrgbTexturedBlendedSpans, PixelValues) {
  const auto all255 = Argb(255, 255, 255, 255);
  const TriangleColor white{255, 255, 255, 255};
  const TexturedCase cases[] = {
      {"alpha 8 leaves the pixel, top byte included", FillTriangleXrgbAlphaTexture, 0x08FFFFFF, kCentre, kCentre, all255, white, 0x00ABCDEF, 0x00ABCDEF},
      {"alpha 9 blends", FillTriangleXrgbAlphaTexture, 0x09FFFFFF, kCentre, kCentre, all255, white, 0xFF000000, 0xFF080808},
      {"alpha 239 weighs the destination by 16", FillTriangleXrgbAlphaTexture, 0xEFFFFFFF, kCentre, kCentre, all255, white, 0xFF000000, 0xFFEEEEEE},
      {"alpha 240 writes the colour", FillTriangleXrgbAlphaTexture, 0xF0123456, kCentre, kCentre, all255, white, 0x00ABCDEF, 0xFF123456},
      {"opaque white", FillTriangleXrgbAlphaTexture, 0xFFFFFFFF, kCentre, kCentre, all255, white, 0x00ABCDEF, 0xFFFFFFFF},
      {"half white over white", FillTriangleXrgbAlphaTexture, 0x80FFFFFF, kCentre, kCentre, all255, white, 0xFFFFFFFF, 0xFFFDFDFD},
      {"half white over black", FillTriangleXrgbAlphaTexture, 0x80FFFFFF, kCentre, kCentre, all255, white, 0xFF000000, 0xFF7F7F7F},
      {"half black over white", FillTriangleXrgbAlphaTexture, 0x80000000, kCentre, kCentre, all255, white, 0xFFFFFFFF, 0xFF7E7E7E},
      {"half red over blue", FillTriangleXrgbAlphaTexture, 0x80FF0000, kCentre, kCentre, all255, white, 0x000000FF, 0xFF7F007E},
      {"destination's top byte takes no part", FillTriangleXrgbAlphaTexture, 0x80FFFFFF, kCentre, kCentre, all255, white, 0x00FFFFFF, 0xFFFDFDFD},
      {"modulated nearest, magenta at half", FillTriangleXrgbAlphaTextureMod, 0xFFFFFFFF, kCentre, kCentre, all255, {128, 255, 0, 255}, 0xFFFFFFFF, 0xFFFD7FFD},
      {"modulation alpha 0 fades white", FillTriangleXrgbAlphaTextureMod, 0xFFFFFFFF, kCentre, kCentre, all255, {0, 255, 255, 255}, 0xFFFFFFFF, 0xFFFEFEFE},
      {"modulation alpha 0 fades to black", FillTriangleXrgbAlphaTextureMod, 0xFFFFFFFF, kCentre, kCentre, all255, {0, 255, 255, 255}, 0x01010101, 0xFF000000},
      {"alpha 8 skips whatever the modulation", FillTriangleXrgbAlphaTextureMod, 0x08FFFFFF, kCentre, kCentre, all255, {0, 0, 0, 0}, 0x00ABCDEF, 0x00ABCDEF},
      {"vertex colours half yellow", FillTriangleXrgbAlphaTextureVertexColor, 0xFFFFFFFF, kCentre, kCentre, Argb(128, 255, 255, 0), white, 0xFF000000, 0xFF7E7E00},
      {"scaled vertices at half", FillTriangleXrgbAlphaTextureVertexColorMod, 0xFFFFFFFF, kCentre, kCentre, all255, {128, 255, 255, 255}, 0xFF000000, 0xFF7C7C7C},
      {"plain bilinear on white", FillTriangleXrgbAlphaTextureBilinear, 0xFFFFFFFF, kCentre, kCentre, all255, white, 0xFF000000, 0xFFFDFDFD},
      {"plain bilinear half white over white", FillTriangleXrgbAlphaTextureBilinear, 0x80FFFFFF, kCentre, kCentre, all255, white, 0xFFFFFFFF, 0xFFFDFDFD},
      {"plain bilinear half white over black", FillTriangleXrgbAlphaTextureBilinear, 0x80FFFFFF, kCentre, kCentre, all255, white, 0xFF000000, 0xFF7E7E7E},
      {"modulated bilinear at half", FillTriangleXrgbAlphaTextureBilinearMod, 0xFFFFFFFF, kCentre, kCentre, all255, {128, 255, 255, 255}, 0xFF000000, 0xFF7E7E7E},
      {"outside the texture reads alpha 0", FillTriangleXrgbAlphaTexture, 0xFFFFFFFF, 0, 4 << 16, all255, white, 0x00ABCDEF, 0x00ABCDEF},
  };
  // The last case reads row 4 of a 4-row texture, index 16, one past the end, which gives alpha 0
  // and so leaves the pixel.
  for (const auto& c : cases) CheckTextured(c);
}

// This sweeps the whole blending band from 9 to 239, between the skip at 8 and the plain write at
// 240. White over white stays at 0xFD for each alpha, so the blend never reaches 255.
TEST(XrgbTexturedBlendedSpans, WhiteOverWhiteNeverReaches255) {
  for (uint32_t alpha = 9; alpha <= 239; ++alpha) {
    Texture texture(1, 1, (alpha << 24) | 0xFFFFFF);
    const TriangleTextureInfo info = texture.Info();
    const TriangleColor white{255, 255, 255, 255};
    // u = v = 0x8000 is the centre of the single texel.
    EXPECT_EQ(ShadeUniform(FillTriangleXrgbAlphaTexture, 0xFFFFFFFF, Argb(255, 255, 255, 255), 0x8000, 0x8000,
                           &info, &white),
              0xFFFDFDFDu)
        << "alpha " << alpha;
  }
}

TEST(XrgbTexturedBlendedSpans, BilinearIgnoresTheColourOfATransparentNeighbour) {
  // Row 1: opaque white at column 1, transparent black at column 2; sample on
  // the row's centre line halfway between the two centres.
  Texture texture(4, 4, 0xFFFFFFFF);
  // Clearing the texel below as well keeps the lower row of the bilinear footprint transparent
  // too.
  texture.at(2, 1) = 0;
  texture.at(2, 2) = 0;
  const TriangleTextureInfo info = texture.Info();
  const TriangleColor white{255, 255, 255, 255};
  // This gives equal weight to the opaque white texel and the transparent black one.
  const int32_t u = 2 << 16;  // between the centres 1.5 and 2.5
  const int32_t v = (1 << 16) + 0x8000;
  // Over black the result matches half white; over white it stays 0xFD, so the transparent texel's
  // black does not darken the sample.
  EXPECT_EQ(ShadeUniform(FillTriangleXrgbAlphaTextureBilinear, 0xFF000000, {}, u, v, &info, &white), 0xFF7E7E7Eu);
  EXPECT_EQ(ShadeUniform(FillTriangleXrgbAlphaTextureBilinear, 0xFFFFFFFF, {}, u, v, &info, &white), 0xFFFDFDFDu);
}

// Both cases compare against what the neighbours' alpha allows. Half of opaque red gives 0x7E, and
// a quarter weight of opaque white gives 0x3E, while the transparent or zero neighbours add
// nothing.
TEST(XrgbTexturedOpaqueSpans, BilinearWeighsTexelsByTheirAlpha) {
  const TriangleColor white{255, 255, 255, 255};
  // Opaque red beside transparent blue, halfway (fx = 0x8001) on the red
  // texel's centre line (fy = 1): the blue takes no part.
  Texture texture(4, 4, 0);
  texture.at(1, 1) = 0xFFFF0000;
  texture.at(2, 1) = 0x000000FF;
  const TriangleTextureInfo info = texture.Info();
  // u = 1.5 + 0x8001 / 65536, just over 2.0, so the red texel weighs just under half.
  EXPECT_EQ(ShadeUniform(FillTriangle32OpaqueTextureBilinear, 0, {}, (1 << 16) + 0x8000 + 0x8001,
                         (1 << 16) + 0x8000, &info, &white),
            0xFF7E0000u);

  // Last column of a 3 x 2 texture, between rows 0 and 1, half a texel right
  // of the column's centre: the upper-right texel is row 1's first, and the
  // lower-right one (index 6) lies past the end and reads 0.
  Texture small(3, 2, 0);
  small.at(0, 1) = 0xFFFFFFFF;
  const TriangleTextureInfo smallInfo = small.Info();
  // u = 3.0 and v = 1.0 put the sample half a texel right of column 2's centre (2.5) and halfway
  // between the centres of rows 0 and 1.
  EXPECT_EQ(ShadeUniform(FillTriangle32OpaqueTextureBilinear, 0, {}, 3 << 16, 1 << 16, &smallInfo, &white),
            0xFF3E3E3Eu);
}

// The nearest read indexes v × width + u with no wrap per row. The top byte of the result is
// always 0xFF, and an index at or past the texel count reads 0.
TEST(XrgbTexturedOpaqueSpans, NearestTexelAddressing) {
  // Every texel of a 4 x 3 texture holds its own index as its colour.
  Texture texture(4, 3, 0);
  // The low bits name the index, so 0xFF100006 means texel 6 was read.
  for (int i = 0; i < 12; ++i) texture.texels[i] = 0x00100000u + uint32_t(i);
  const TriangleTextureInfo info = texture.Info();
  struct Case {
    int32_t u, v;
    uint32_t expected;
  } cases[] = {
      {0x20000, 0x10000, 0xFF100006},  // column 2 of row 1
      {0x40000, 0, 0xFF100004},        // past the row's end: the next row's first texel
      {0, 0x30000, 0xFF000000},        // index 12 = texel count reads 0
      {-1, 0, 0xFF000000},             // column 65535: outside a small texture
  };
  const TriangleColor white{255, 255, 255, 255};
  // std::hex prints the coordinates in the 16.16 form used in the table.
  for (const auto& c : cases) {
    EXPECT_EQ(ShadeUniform(FillTriangle32OpaqueTexture, 0, {}, c.u, c.v, &info, &white), c.expected)
        << std::hex << c.u << " " << c.v;
  }
  // In a 256 x 256 texture, u = -1 on row 0 reads the very last texel.
  Texture big(256, 256, 0);
  big.texels.back() = 0x00ABCDEF;
  const TriangleTextureInfo bigInfo = big.Info();
  // Column 65535 on row 0 is index 65535, the last of the 256 × 256 = 65536 texels.
  EXPECT_EQ(ShadeUniform(FillTriangle32OpaqueTexture, 0, {}, -1, 0, &bigInfo, &white), 0xFFABCDEFu);
}

}  // namespace

// The span table's contents and the dispatcher's choice of entry.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "RasterTestSupport.h"

using namespace Kavo;
using namespace rastertest;

namespace {

// The routine that each entry is meant to hold, by the naming rule
// FillTriangle + format word + variant; NoSource and the two plain opaque
// texture routines are shared.
std::string IntendedRoutine(int entry) {
  // Variant by the low five bits of the entry: bit 0 bilinear, bit 1 modulated, bit 2 vertex
  // colours, bit 3 blended, bit 4 textured. Untextured entries without vertex colours name
  // NoSource, and untextured entries ignore bilinear and blending. A blended textured entry names
  // an AlphaTexture routine.
  static const char* const kVariant[32] = {
      "NoSource", "NoSource", "NoSource", "NoSource",
      "VertexColor", "VertexColor", "VertexColorMod", "VertexColorMod",
      "NoSource", "NoSource", "NoSource", "NoSource",
      "VertexColor", "VertexColor", "VertexColorMod", "VertexColorMod",
      "OpaqueTexture", "OpaqueTextureBilinear", "OpaqueTextureMod", "OpaqueTextureBilinearMod",
      "OpaqueTextureVertexColor", "OpaqueTextureBilinearVertexColor",
      "OpaqueTextureVertexColorMod", "OpaqueTextureBilinearVertexColorMod",
      "AlphaTexture", "AlphaTextureBilinear", "AlphaTextureMod", "AlphaTextureBilinearMod",
      "AlphaTextureVertexColor", "AlphaTextureBilinearVertexColor",
      "AlphaTextureVertexColorMod", "AlphaTextureBilinearVertexColorMod"};
  // One format word per block of 32 entries; entry >> 5 gives 0 to 3.
  static const char* const kFormat[4] = {"Argb", "Xrgb", "Rgb565", "Rgb555"};
  const std::string variant = kVariant[entry & 31];
  const int block = entry >> 5;
  // Blocks 0 and 1 are the 32-bit formats and blocks 2 and 3 the 16-bit ones, each pair sharing
  // one NoSource routine.
  if (variant == "NoSource") return block < 2 ? "FillTriangle32NoSource" : "FillTriangle16NoSource";
  // Entry 48 (block 1, variant 16) thus names FillTriangle32OpaqueTexture, the same routine entry
  // 16 names.
  if (block < 2 && (variant == "OpaqueTexture" || variant == "OpaqueTextureBilinear")) return "FillTriangle32" + variant;
  // Entry 91 is block 2 (91 >> 5) and variant 27 (91 & 31), giving
  // FillTriangleRgb565AlphaTextureBilinearMod.
  return "FillTriangle" + std::string(kFormat[block]) + variant;
}

// The built routines, each keyed by its own name through the stringizing macro, so the keys match
// the strings IntendedRoutine builds.
const std::map<std::string, TriangleSpanFunc>& BuiltRoutines() {
#define ROUTINE(name) {#name, name}
  static const std::map<std::string, TriangleSpanFunc> routines = {
      ROUTINE(FillTriangle32NoSource), ROUTINE(FillTriangle16NoSource),
      ROUTINE(FillTriangle32OpaqueTexture), ROUTINE(FillTriangle32OpaqueTextureBilinear),
      ROUTINE(FillTriangleArgbVertexColor), ROUTINE(FillTriangleArgbVertexColorMod),
      ROUTINE(FillTriangleArgbOpaqueTextureMod), ROUTINE(FillTriangleArgbOpaqueTextureBilinearMod),
      ROUTINE(FillTriangleArgbOpaqueTextureVertexColor), ROUTINE(FillTriangleArgbOpaqueTextureBilinearVertexColor),
      ROUTINE(FillTriangleArgbOpaqueTextureVertexColorMod), ROUTINE(FillTriangleArgbOpaqueTextureBilinearVertexColorMod),
      ROUTINE(FillTriangleArgbAlphaTexture), ROUTINE(FillTriangleArgbAlphaTextureBilinear),
      ROUTINE(FillTriangleArgbAlphaTextureMod), ROUTINE(FillTriangleArgbAlphaTextureBilinearMod),
      ROUTINE(FillTriangleArgbAlphaTextureVertexColor), ROUTINE(FillTriangleArgbAlphaTextureBilinearVertexColor),
      ROUTINE(FillTriangleArgbAlphaTextureVertexColorMod), ROUTINE(FillTriangleArgbAlphaTextureBilinearVertexColorMod),
      ROUTINE(FillTriangleXrgbVertexColor), ROUTINE(FillTriangleXrgbVertexColorMod),
      ROUTINE(FillTriangleXrgbOpaqueTextureMod), ROUTINE(FillTriangleXrgbOpaqueTextureBilinearMod),
      ROUTINE(FillTriangleXrgbOpaqueTextureVertexColor), ROUTINE(FillTriangleXrgbOpaqueTextureBilinearVertexColor),
      ROUTINE(FillTriangleXrgbOpaqueTextureVertexColorMod), ROUTINE(FillTriangleXrgbOpaqueTextureBilinearVertexColorMod),
      ROUTINE(FillTriangleXrgbAlphaTexture), ROUTINE(FillTriangleXrgbAlphaTextureBilinear),
      ROUTINE(FillTriangleXrgbAlphaTextureMod), ROUTINE(FillTriangleXrgbAlphaTextureBilinearMod),
      ROUTINE(FillTriangleXrgbAlphaTextureVertexColor), ROUTINE(FillTriangleXrgbAlphaTextureBilinearVertexColor),
      ROUTINE(FillTriangleXrgbAlphaTextureVertexColorMod), ROUTINE(FillTriangleXrgbAlphaTextureBilinearVertexColorMod),
  };
#undef ROUTINE
  return routines;
}

// Fills the table, then checks that each of the 128 entries holds the function its name resolves
// to.
TEST(SpanTable, EveryEntryHoldsItsIntendedRoutine) {
  InitTriangleFillers();
  const auto& built = BuiltRoutines();
  for (int entry = 0; entry < 128; ++entry) {
    const std::string name = IntendedRoutine(entry);
    const auto it = built.find(name);
    if (it != built.end()) {
      EXPECT_EQ(TriangleFillerTable[entry], it->second) << entry << " should be " << name;
    } else {
      // The 16-bit routines are not built yet: their entries walk only.
      EXPECT_GE(entry, 64) << name;
      // A name missing from the map must belong to a 16-bit block, entries 64 to 127, and that
      // entry must hold the 16-bit NoSource routine.
      EXPECT_EQ(TriangleFillerTable[entry], &FillTriangle16NoSource) << entry << " stands in for " << name;
    }
  }
  // Spot checks of the naming rule against the table's own examples.
  EXPECT_EQ(IntendedRoutine(91), "FillTriangleRgb565AlphaTextureBilinearMod");
  EXPECT_EQ(IntendedRoutine(4), "FillTriangleArgbVertexColor");
  EXPECT_EQ(IntendedRoutine(48), "FillTriangle32OpaqueTexture");
  // Entries 16 and 48 resolve to the shared 32-bit opaque texture routine, as 17 and 49 do to its
  // bilinear form.
  EXPECT_EQ(TriangleFillerTable[16], TriangleFillerTable[48]);
  EXPECT_EQ(TriangleFillerTable[17], TriangleFillerTable[49]);
  // In the XRGB block, 36 is vertex colours alone. 37 adds bilinear and 44 and 45 add blending,
  // which untextured variants ignore, so all four hold one routine; 38, 46 and 47 do the same for
  // the modulated form.
  for (int e : {37, 44, 45}) EXPECT_EQ(TriangleFillerTable[e], TriangleFillerTable[36]) << e;
  for (int e : {39, 46, 47}) EXPECT_EQ(TriangleFillerTable[e], TriangleFillerTable[38]) << e;

  // Filling again stores the same routines.
  TriangleSpanFunc before[128];
  // Snapshot, so the test can show that a second InitTriangleFillers stores identical pointers.
  std::copy(TriangleFillerTable, TriangleFillerTable + 128, before);
  InitTriangleFillers();
  EXPECT_TRUE(std::equal(before, before + 128, TriangleFillerTable));
}

// The entry is the format block times 32 plus the flag bits (textured 16, blended 8, vertex
// colours 4, modulated 2, bilinear 1). Codes 0x8888, 0x888, 0x565 and 0x555 pick blocks 0 to 3.
// Any other code, including 0 and -1, falls to block 0, and any nonzero flag byte counts as set:
// every flag with 0x555 gives 96 + 31 = 127.
TEST(SpanTable, DispatchChoosesTheEntry) {
  struct Case {
    const char* what;
    uint8_t textured, blended, vertexColors, modulated, bilinear;
    int32_t format;
    int entry;
  } cases[] = {
      {"all textured flags, ARGB8888", 1, 1, 0, 1, 1, 0x8888, 27},
      {"all textured flags, XRGB8888", 1, 1, 0, 1, 1, 0x888, 59},
      {"all textured flags, RGB565", 1, 1, 0, 1, 1, 0x565, 91},
      {"all textured flags, RGB555", 1, 1, 0, 1, 1, 0x555, 123},
      {"unknown code 0x8880 is ARGB8888", 1, 1, 0, 1, 1, 0x8880, 27},
      {"code 0 is ARGB8888", 1, 1, 0, 1, 1, 0, 27},
      {"code -1 is ARGB8888", 1, 1, 0, 1, 1, -1, 27},
      {"a flag byte of 2 counts as on", 2, 2, 0, 2, 2, 0x888, 59},
      {"vertex colours, XRGB8888", 0, 0, 1, 0, 0, 0x888, 36},
      {"vertex colours and bilinear, XRGB8888", 0, 0, 1, 0, 1, 0x888, 37},
      {"every flag, RGB555", 0xFF, 0x80, 0x40, 0x20, 0x10, 0x555, 127},
      {"no flag, ARGB8888", 0, 0, 0, 0, 0, 0x8888, 0},
  };
  for (const auto& c : cases) {
    // A new RecordingTable for each case, so the recorded list holds only this dispatch and the
    // real table is put back at the end of each pass.
    RecordingTable table;
    const FixedTriVertex tri[3] = {Vx(0, 0), Vx(1, 0), Vx(0, 1)};
    uint32_t pixel = 0;
    const TriangleTextureInfo info{};
    const TriangleColor color{1, 2, 3, 4};
    // Pitch 1234, the colour and the vertices are distinctive values, checked below to arrive at
    // the routine unchanged.
    DispatchTriangleFill(c.textured, c.blended, c.vertexColors, c.modulated, tri, &pixel, 1234, &info, &color,
                         c.format, c.bilinear);
    ASSERT_EQ(table.calls().size(), 1u) << c.what;
    const RecordedCall& call = table.calls()[0];
    EXPECT_EQ(call.entry, c.entry) << c.what;
    EXPECT_EQ(call.pitch, 1234);
    EXPECT_EQ(call.bits, &pixel);
    EXPECT_EQ(call.texture, &info);
    EXPECT_EQ(call.color.blue, 4);
    EXPECT_EQ(call.vertices[1].x, 1 << 16);
  }
}

// With every entry null, dispatching a triangle that covers the canvas must write nothing. The
// real table is copied back before the checks run.
TEST(SpanTable, EmptyTableDrawsNothing) {
  TriangleSpanFunc saved[128];
  std::copy(TriangleFillerTable, TriangleFillerTable + 128, saved);
  std::fill(TriangleFillerTable, TriangleFillerTable + 128, nullptr);
  Canvas canvas(4, 4, 0x11223344);
  const FixedTriVertex tri[3] = {Vx(0, 0, Argb(255, 255, 255, 255)), Vx(4, 0, Argb(255, 255, 255, 255)),
                                 Vx(0, 4, Argb(255, 255, 255, 255))};
  DispatchTriangleFill(0, 0, 1, 0, tri, canvas.bits(), canvas.pitch(), nullptr, nullptr, 0x888, 0);
  std::copy(saved, saved + 128, TriangleFillerTable);
  EXPECT_EQ(canvas.CountChanged(0x11223344), 0);
  EXPECT_TRUE(canvas.MarginIntact());
}

// Untextured and without vertex colours, for each format and every mix of blended (bit 3),
// modulated (bit 1) and bilinear (bit 0), the entry reached is a NoSource one. A full-cover
// triangle with a red colour must then leave every pixel as it was.
TEST(SpanTable, UntexturedWithoutVertexColoursDrawsNothing) {
  InitTriangleFillers();
  const TriangleColor red{255, 255, 0, 0};
  for (int32_t format : {0x8888, 0x888, 0x565, 0x555}) {
    for (int flags = 0; flags < 16; ++flags) {
      // Bit 2 is never passed to the dispatcher, so its cases would repeat the others.
      if (flags & 4) continue;
      Canvas canvas(8, 8, 0x11223344);
      const FixedTriVertex tri[3] = {Vx(0, 0, Argb(255, 255, 255, 255)), Vx(8, 0, Argb(255, 255, 255, 255)),
                                     Vx(0, 8, Argb(255, 255, 255, 255))};
      DispatchTriangleFill(0, flags & 8, 0, flags & 2, tri, canvas.bits(), canvas.pitch(), nullptr, &red, format,
                           flags & 1);
      EXPECT_EQ(canvas.CountChanged(0x11223344), 0) << format << " " << flags;
      EXPECT_TRUE(canvas.MarginIntact());
    }
  }
}

}  // namespace

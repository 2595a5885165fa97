/*
 * Fills the 128-entry span-routine table and draws one triangle through it. InitTriangleFillers
 * writes the ARGB8888 block at 0x00 and the XRGB8888 block at 0x20 through FillBlock, and points
 * both 16-bit blocks at a routine that writes nothing. FillBlock spreads three untextured routines
 * over 16 flag values and copies 16 textured ones. DispatchTriangleFill turns its flags and format
 * into an index and calls that entry, so InitTriangleFillers must run before any draw.
 */
#include "kavo/rasteriser/Rasteriser.h"
#include "kavo/rasteriser/SpanRoutines.h"

namespace Kavo {

// Zero-initialised, so every entry is null until InitTriangleFillers runs.
TriangleSpanFunc TriangleFillerTable[128] = {};

namespace {

// One 32-entry block: flags 0-15 untextured, 16-23 textured opaque, 24-31
// textured blended; within a textured group of eight: plain, modulated,
// vertex colours, vertex colours and modulated, each nearest then bilinear.
struct Block {
  TriangleSpanFunc noSource;
  TriangleSpanFunc vertexColor;
  TriangleSpanFunc vertexColorMod;
  TriangleSpanFunc textured[16];
};

void FillBlock(int base, const Block& block) {
  for (int flags = 0; flags < 16; ++flags) {
    TriangleSpanFunc f = block.noSource;
    // Untextured entries ignore the bilinear and blended bits: flags 13 (8|4|1) get vertexColor, 6
    // (4|2) get vertexColorMod, and 3 (2|1) get noSource.
    if (flags & 4) f = (flags & 2) ? block.vertexColorMod : block.vertexColor;
    TriangleFillerTable[base + flags] = f;
  }
  // Textured entry base + 16 + i takes textured[i], with i = blended 8 | vertex colours 4 |
  // modulated 2 | bilinear 1.
  for (int i = 0; i < 16; ++i) TriangleFillerTable[base + 16 + i] = block.textured[i];
}

}  // namespace

void InitTriangleFillers() {
  FillBlock(0x00, {FillTriangle32NoSource,
                   FillTriangleArgbVertexColor,
                   FillTriangleArgbVertexColorMod,
                   {FillTriangle32OpaqueTexture, FillTriangle32OpaqueTextureBilinear,
                    FillTriangleArgbOpaqueTextureMod, FillTriangleArgbOpaqueTextureBilinearMod,
                    FillTriangleArgbOpaqueTextureVertexColor, FillTriangleArgbOpaqueTextureBilinearVertexColor,
                    FillTriangleArgbOpaqueTextureVertexColorMod, FillTriangleArgbOpaqueTextureBilinearVertexColorMod,
                    FillTriangleArgbAlphaTexture, FillTriangleArgbAlphaTextureBilinear,
                    FillTriangleArgbAlphaTextureMod, FillTriangleArgbAlphaTextureBilinearMod,
                    FillTriangleArgbAlphaTextureVertexColor, FillTriangleArgbAlphaTextureBilinearVertexColor,
                    FillTriangleArgbAlphaTextureVertexColorMod, FillTriangleArgbAlphaTextureBilinearVertexColorMod}});
  // XRGB8888 shares the no-source routine and the two plain texture routines with the ARGB8888
  // block.
  FillBlock(0x20, {FillTriangle32NoSource,
                   FillTriangleXrgbVertexColor,
                   FillTriangleXrgbVertexColorMod,
                   {FillTriangle32OpaqueTexture, FillTriangle32OpaqueTextureBilinear,
                    FillTriangleXrgbOpaqueTextureMod, FillTriangleXrgbOpaqueTextureBilinearMod,
                    FillTriangleXrgbOpaqueTextureVertexColor, FillTriangleXrgbOpaqueTextureBilinearVertexColor,
                    FillTriangleXrgbOpaqueTextureVertexColorMod, FillTriangleXrgbOpaqueTextureBilinearVertexColorMod,
                    FillTriangleXrgbAlphaTexture, FillTriangleXrgbAlphaTextureBilinear,
                    FillTriangleXrgbAlphaTextureMod, FillTriangleXrgbAlphaTextureBilinearMod,
                    FillTriangleXrgbAlphaTextureVertexColor, FillTriangleXrgbAlphaTextureBilinearVertexColor,
                    FillTriangleXrgbAlphaTextureVertexColorMod, FillTriangleXrgbAlphaTextureBilinearVertexColorMod}});
  // The 16-bit routines are still to come; until then these blocks walk and
  // write nothing.
  for (int i = 0x40; i < 0x80; ++i) TriangleFillerTable[i] = FillTriangle16NoSource;
}

void DispatchTriangleFill(uint8_t textured, uint8_t blended, uint8_t vertexColors, uint8_t modulated,
                          const FixedTriVertex* vertices, void* bits, int32_t pitch,
                          const TriangleTextureInfo* texture, const TriangleColor* color,
                          int32_t format, uint8_t bilinear) {
  // Textured, blended and bilinear give 16 | 8 | 1 = 25; for XRGB8888 the switch then adds 0x20,
  // giving 57.
  int index = (bilinear ? 1 : 0) | (modulated ? 2 : 0) | (vertexColors ? 4 : 0) | (blended ? 8 : 0) |
              (textured ? 16 : 0);
  switch (format) {
    case kTriangleFormatXrgb8888: index += 0x20; break;
    case kTriangleFormatRgb565: index += 0x40; break;
    case kTriangleFormatRgb555: index += 0x60; break;
    // ARGB8888 and every unknown format code keep base 0x00.
    default: break;
  }
  if (TriangleSpanFunc f = TriangleFillerTable[index]) f(vertices, bits, pitch, texture, color);
}

}  // namespace Kavo

#pragma once
// The span routines that TriangleFillerTable holds. Each draws one triangle of
// three FixedTriVertex records into one destination format; the table entry
// that each serves is noted beside it.

#include "kavo/rasteriser/Rasteriser.h"

namespace Kavo {

#define KAVO_SPAN_ROUTINE(name)                                                          \
  void name(const FixedTriVertex* vertices, void* bits, int32_t pitch,                   \
            const TriangleTextureInfo* texture, const TriangleColor* color)

// Walk only, writing nothing: 32-bit entries 0-3, 8-11, 32-35, 40-43;
// 16-bit entries 64-67, 72-75, 96-99, 104-107.
KAVO_SPAN_ROUTINE(FillTriangle32NoSource);
KAVO_SPAN_ROUTINE(FillTriangle16NoSource);

// Shared by the ARGB8888 and XRGB8888 blocks: plain texture copy (16, 48) and
// plain bilinear (17, 49).
KAVO_SPAN_ROUTINE(FillTriangle32OpaqueTexture);
KAVO_SPAN_ROUTINE(FillTriangle32OpaqueTextureBilinear);

// ARGB8888 (entries 4-7, 12-15, 18-31).
KAVO_SPAN_ROUTINE(FillTriangleArgbVertexColor);
KAVO_SPAN_ROUTINE(FillTriangleArgbVertexColorMod);
KAVO_SPAN_ROUTINE(FillTriangleArgbOpaqueTextureMod);
KAVO_SPAN_ROUTINE(FillTriangleArgbOpaqueTextureBilinearMod);
KAVO_SPAN_ROUTINE(FillTriangleArgbOpaqueTextureVertexColor);
KAVO_SPAN_ROUTINE(FillTriangleArgbOpaqueTextureBilinearVertexColor);
KAVO_SPAN_ROUTINE(FillTriangleArgbOpaqueTextureVertexColorMod);
KAVO_SPAN_ROUTINE(FillTriangleArgbOpaqueTextureBilinearVertexColorMod);
KAVO_SPAN_ROUTINE(FillTriangleArgbAlphaTexture);
KAVO_SPAN_ROUTINE(FillTriangleArgbAlphaTextureBilinear);
KAVO_SPAN_ROUTINE(FillTriangleArgbAlphaTextureMod);
KAVO_SPAN_ROUTINE(FillTriangleArgbAlphaTextureBilinearMod);
KAVO_SPAN_ROUTINE(FillTriangleArgbAlphaTextureVertexColor);
KAVO_SPAN_ROUTINE(FillTriangleArgbAlphaTextureBilinearVertexColor);
KAVO_SPAN_ROUTINE(FillTriangleArgbAlphaTextureVertexColorMod);
KAVO_SPAN_ROUTINE(FillTriangleArgbAlphaTextureBilinearVertexColorMod);

// XRGB8888 (entries 36-39, 44-47, 50-63).
KAVO_SPAN_ROUTINE(FillTriangleXrgbVertexColor);
KAVO_SPAN_ROUTINE(FillTriangleXrgbVertexColorMod);
KAVO_SPAN_ROUTINE(FillTriangleXrgbOpaqueTextureMod);
KAVO_SPAN_ROUTINE(FillTriangleXrgbOpaqueTextureBilinearMod);
KAVO_SPAN_ROUTINE(FillTriangleXrgbOpaqueTextureVertexColor);
KAVO_SPAN_ROUTINE(FillTriangleXrgbOpaqueTextureBilinearVertexColor);
KAVO_SPAN_ROUTINE(FillTriangleXrgbOpaqueTextureVertexColorMod);
KAVO_SPAN_ROUTINE(FillTriangleXrgbOpaqueTextureBilinearVertexColorMod);
KAVO_SPAN_ROUTINE(FillTriangleXrgbAlphaTexture);
KAVO_SPAN_ROUTINE(FillTriangleXrgbAlphaTextureBilinear);
KAVO_SPAN_ROUTINE(FillTriangleXrgbAlphaTextureMod);
KAVO_SPAN_ROUTINE(FillTriangleXrgbAlphaTextureBilinearMod);
KAVO_SPAN_ROUTINE(FillTriangleXrgbAlphaTextureVertexColor);
KAVO_SPAN_ROUTINE(FillTriangleXrgbAlphaTextureBilinearVertexColor);
KAVO_SPAN_ROUTINE(FillTriangleXrgbAlphaTextureVertexColorMod);
KAVO_SPAN_ROUTINE(FillTriangleXrgbAlphaTextureBilinearVertexColorMod);

#undef KAVO_SPAN_ROUTINE

}  // namespace Kavo

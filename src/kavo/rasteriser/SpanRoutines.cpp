/*
 * Defines each span routine of SpanRoutines.h as a call to raster::WalkTriangle with one pixel
 * stage type, which fixes the destination pixel width and the per-pixel work. Every stage offers
 * the same members: Pixel, an attribute mask, a scalesVertexColours flag, a constructor taking the
 * texture and colour records, and an operator() that takes a destination pixel and that pixel's
 * inputs. The walk-only routines use NoSourceStage; the textured and vertex-colour routines use
 * the xrgb or argb stages.
 */
#include "kavo/rasteriser/SpanRoutines.h"

#include "kavo/rasteriser/ArgbStages.h"
#include "kavo/rasteriser/TriangleWalk.h"
#include "kavo/rasteriser/XrgbStages.h"

namespace Kavo {

namespace {

// Walks the triangle and writes nothing.
template <class PixelType>
struct NoSourceStage {
  using Pixel = PixelType;
  // No attribute bits are requested, unlike the texture and colour masks that the other stages
  // combine.
  static constexpr unsigned attributes = raster::kNoAttributes;
  static constexpr bool scalesVertexColours = false;
  // Reads neither pointer, whereas TextureStage dereferences its texture pointer in its
  // constructor; untextured draws pass a null texture.
  NoSourceStage(const TriangleTextureInfo*, const TriangleColor*) {}
  // Typed by Pixel, so one stage serves both the uint32_t and the uint16_t walk-only routines.
  void operator()(Pixel*, const uint32_t*) const {}
};

using raster::BilinearSampler;
using raster::NearestSampler;
using raster::Tint;

}  // namespace

// Variadic because the stage argument can hold commas, as in TextureStage<Sampler, Tint, bool>.
// Each expansion is a function with the TriangleSpanFunc signature that forwards all five
// arguments.
#define KAVO_SPAN(name, ...)                                                                 \
  void name(const FixedTriVertex* vertices, void* bits, int32_t pitch,                       \
            const TriangleTextureInfo* texture, const TriangleColor* color) {                \
    raster::WalkTriangle<__VA_ARGS__>(vertices, bits, pitch, texture, color);                \
  }

// For textured routines, Bilinear in the name selects BilinearSampler and its absence selects
// NearestSampler. Opaque means AlphaUsed false and Alpha means true. Mod alone is
// Tint::Modulation, VertexColor is Tint::Vertex, VertexColorMod is Tint::ScaledVertex, and none of
// these is Tint::None. The two plain FillTriangle32 texture routines use the xrgb stage and fill
// the plain entries of both 32-bit blocks.
KAVO_SPAN(FillTriangle32NoSource, NoSourceStage<uint32_t>)
KAVO_SPAN(FillTriangle16NoSource, NoSourceStage<uint16_t>)

KAVO_SPAN(FillTriangle32OpaqueTexture, raster::xrgb::TextureStage<NearestSampler, Tint::None, false>)
KAVO_SPAN(FillTriangle32OpaqueTextureBilinear, raster::xrgb::TextureStage<BilinearSampler, Tint::None, false>)

// ARGB8888
KAVO_SPAN(FillTriangleArgbVertexColor, raster::argb::VertexColourStage<false>)
KAVO_SPAN(FillTriangleArgbVertexColorMod, raster::argb::VertexColourStage<true>)
KAVO_SPAN(FillTriangleArgbOpaqueTextureMod, raster::argb::TextureStage<NearestSampler, Tint::Modulation, false>)
KAVO_SPAN(FillTriangleArgbOpaqueTextureBilinearMod, raster::argb::TextureStage<BilinearSampler, Tint::Modulation, false>)
KAVO_SPAN(FillTriangleArgbOpaqueTextureVertexColor, raster::argb::TextureStage<NearestSampler, Tint::Vertex, false>)
KAVO_SPAN(FillTriangleArgbOpaqueTextureBilinearVertexColor, raster::argb::TextureStage<BilinearSampler, Tint::Vertex, false>)
KAVO_SPAN(FillTriangleArgbOpaqueTextureVertexColorMod, raster::argb::TextureStage<NearestSampler, Tint::ScaledVertex, false>)
KAVO_SPAN(FillTriangleArgbOpaqueTextureBilinearVertexColorMod, raster::argb::TextureStage<BilinearSampler, Tint::ScaledVertex, false>)
KAVO_SPAN(FillTriangleArgbAlphaTexture, raster::argb::TextureStage<NearestSampler, Tint::None, true>)
KAVO_SPAN(FillTriangleArgbAlphaTextureBilinear, raster::argb::TextureStage<BilinearSampler, Tint::None, true>)
KAVO_SPAN(FillTriangleArgbAlphaTextureMod, raster::argb::TextureStage<NearestSampler, Tint::Modulation, true>)
KAVO_SPAN(FillTriangleArgbAlphaTextureBilinearMod, raster::argb::TextureStage<BilinearSampler, Tint::Modulation, true>)
KAVO_SPAN(FillTriangleArgbAlphaTextureVertexColor, raster::argb::TextureStage<NearestSampler, Tint::Vertex, true>)
KAVO_SPAN(FillTriangleArgbAlphaTextureBilinearVertexColor, raster::argb::TextureStage<BilinearSampler, Tint::Vertex, true>)
KAVO_SPAN(FillTriangleArgbAlphaTextureVertexColorMod, raster::argb::TextureStage<NearestSampler, Tint::ScaledVertex, true>)
KAVO_SPAN(FillTriangleArgbAlphaTextureBilinearVertexColorMod, raster::argb::TextureStage<BilinearSampler, Tint::ScaledVertex, true>)

// XRGB8888
KAVO_SPAN(FillTriangleXrgbVertexColor, raster::xrgb::VertexColourStage<false>)
KAVO_SPAN(FillTriangleXrgbVertexColorMod, raster::xrgb::VertexColourStage<true>)
KAVO_SPAN(FillTriangleXrgbOpaqueTextureMod, raster::xrgb::TextureStage<NearestSampler, Tint::Modulation, false>)
KAVO_SPAN(FillTriangleXrgbOpaqueTextureBilinearMod, raster::xrgb::TextureStage<BilinearSampler, Tint::Modulation, false>)
KAVO_SPAN(FillTriangleXrgbOpaqueTextureVertexColor, raster::xrgb::TextureStage<NearestSampler, Tint::Vertex, false>)
KAVO_SPAN(FillTriangleXrgbOpaqueTextureBilinearVertexColor, raster::xrgb::TextureStage<BilinearSampler, Tint::Vertex, false>)
KAVO_SPAN(FillTriangleXrgbOpaqueTextureVertexColorMod, raster::xrgb::TextureStage<NearestSampler, Tint::ScaledVertex, false>)
KAVO_SPAN(FillTriangleXrgbOpaqueTextureBilinearVertexColorMod, raster::xrgb::TextureStage<BilinearSampler, Tint::ScaledVertex, false>)
KAVO_SPAN(FillTriangleXrgbAlphaTexture, raster::xrgb::TextureStage<NearestSampler, Tint::None, true>)
KAVO_SPAN(FillTriangleXrgbAlphaTextureBilinear, raster::xrgb::TextureStage<BilinearSampler, Tint::None, true>)
KAVO_SPAN(FillTriangleXrgbAlphaTextureMod, raster::xrgb::TextureStage<NearestSampler, Tint::Modulation, true>)
KAVO_SPAN(FillTriangleXrgbAlphaTextureBilinearMod, raster::xrgb::TextureStage<BilinearSampler, Tint::Modulation, true>)
KAVO_SPAN(FillTriangleXrgbAlphaTextureVertexColor, raster::xrgb::TextureStage<NearestSampler, Tint::Vertex, true>)
KAVO_SPAN(FillTriangleXrgbAlphaTextureBilinearVertexColor, raster::xrgb::TextureStage<BilinearSampler, Tint::Vertex, true>)
KAVO_SPAN(FillTriangleXrgbAlphaTextureVertexColorMod, raster::xrgb::TextureStage<NearestSampler, Tint::ScaledVertex, true>)
KAVO_SPAN(FillTriangleXrgbAlphaTextureBilinearVertexColorMod, raster::xrgb::TextureStage<BilinearSampler, Tint::ScaledVertex, true>)

#undef KAVO_SPAN

}  // namespace Kavo

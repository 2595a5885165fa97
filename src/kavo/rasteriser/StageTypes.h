#pragma once
// Names shared by the pixel stages of every destination format.

#include <cstdint>

namespace Kavo {
namespace raster {

// Where a textured routine's colour factors come from.
enum class Tint {
  None,          // plain
  Modulation,    // the drawing colour
  Vertex,        // the interpolated vertex colours
  ScaledVertex,  // vertex colours together with the drawing colour
};

constexpr bool UsesVertexColours(Tint t) { return t == Tint::Vertex || t == Tint::ScaledVertex; }

// Four factors, each 0 to 255 in normal use.
struct ColourFactors {
  uint32_t alpha;
  uint32_t red;
  uint32_t green;
  uint32_t blue;
};

}  // namespace raster
}  // namespace Kavo

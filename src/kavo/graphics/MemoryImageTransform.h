#pragma once
// The rasteriser entry that memory images hand their matrix and triangle
// draws to. Tests put a recorder in its place to see exactly what is handed
// over.

#include <cstdint>

#include "kavo/rasteriser/Rasteriser.h"

namespace Kavo {

using TriangleRasterFunc = void (*)(const TriVertex* vertices, int count, const TriangleTexture* texture,
                                    const Color* color, int drawMode, const Rect* clip, void* bits,
                                    std::int32_t pitch, std::int32_t format, bool bilinear, bool vertexColors);

// Installs fn (null restores the real rasteriser) and returns the previous one.
TriangleRasterFunc SetTriangleRasterizer(TriangleRasterFunc fn);

}  // namespace Kavo

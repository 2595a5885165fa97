#pragma once
// How the software drawing reads a source memory image.

#include "kavo/graphics/MemoryImage.h"
#include "kavo/graphics/SoftPixel.h"

namespace Kavo {
namespace soft {

// The source's palette through its indices when it has one, else its 32-bit
// pixels (rebuilt from another form when needed).
inline Texels SourceTexels(MemoryImage* source) {
    Texels t;
    t.width = source->mWidth;
    t.height = source->mHeight;
    if (source->mPalette != nullptr && source->mIndices != nullptr) {
        t.palette = source->mPalette;
        t.indices = source->mIndices;
    } else {
        t.pixels = source->GetPixels();
    }
    return t;
}

}  // namespace soft
}  // namespace Kavo

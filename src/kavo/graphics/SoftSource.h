#pragma once
// How the software drawing reads a source memory image.

#include <cstdint>
#include <vector>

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

// The source's texels for a draw into dest. Call it after dest->GetPixels():
// turning dest into 32-bit form drops a palette, which must not be read after.
// An image drawn onto itself reads a copy of its picture (guard word
// included) taken before the first write.
inline Texels SourceTexelsFor(MemoryImage* source, MemoryImage* dest, std::vector<std::uint32_t>& copy) {
    if (source != dest) return SourceTexels(source);
    const std::uint32_t* bits = dest->GetPixels();
    Texels t;
    if (bits == nullptr) return t;  // empty
    copy.assign(bits, bits + dest->PixelCount() + 1);
    t.width = dest->mWidth;
    t.height = dest->mHeight;
    t.pixels = copy.data();
    return t;
}

}  // namespace soft
}  // namespace Kavo

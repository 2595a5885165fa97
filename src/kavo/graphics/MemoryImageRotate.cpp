// Rotated and sub-pixel blits into a memory image.
#include "kavo/graphics/MemoryImage.h"

namespace Kavo {

// software drawing lands with the blitters
void MemoryImage::BlitImageSubpixel(Image*, float, float, const Rect&, const Rect&, const Color&, int) {}

// software drawing lands with the blitters
void MemoryImage::BlitRotated(Image*, float, float, const Rect&, const Rect&, const Color&, int, double, float,
                              float) {}

}  // namespace Kavo

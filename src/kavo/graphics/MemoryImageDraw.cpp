// Fills, lines, coverage spans and plain blits into a memory image.
#include "kavo/graphics/MemoryImage.h"

namespace Kavo {

// software drawing lands with the blitters
void MemoryImage::FillRect(const Rect&, const Color&, int) {}

// software drawing lands with the blitters
void MemoryImage::ClearRect(const Rect&) {}

// software drawing lands with the blitters
void MemoryImage::DrawLine(double, double, double, double, const Color&, int) {}

// software drawing lands with the blitters
void MemoryImage::DrawLineSmooth(double, double, double, double, const Color&, int) {}

// software drawing lands with the blitters
void MemoryImage::FillSpansWithCoverage(const Span*, int, const Color&, int, const unsigned char*, int, int, int,
                                        int) {}

// software drawing lands with the blitters
void MemoryImage::BlitImage(Image*, int, int, const Rect&, const Color&, int) {}

}  // namespace Kavo

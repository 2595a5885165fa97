// Matrix and triangle blits into a memory image, through the software
// rasteriser (kavo/rasteriser/Rasteriser.h).
#include "kavo/graphics/MemoryImage.h"

namespace Kavo {

// software drawing lands with the blitters
void MemoryImage::BlitMatrix(Image*, float, float, const Matrix3&, const Rect&, const Color&, int, const Rect&, bool) {}

// software drawing lands with the blitters
void MemoryImage::BlitTriangles(Image*, const TriVertex*, int, const Rect&, const Color&, int, float, float, bool) {}

}  // namespace Kavo

// Stretched blits into a memory image.
#include "kavo/graphics/MemoryImage.h"

namespace Kavo {

// software drawing lands with the blitters
void MemoryImage::BlitStretched(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}

}  // namespace Kavo

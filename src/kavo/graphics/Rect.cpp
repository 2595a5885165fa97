#include "kavo/graphics/Rect.h"

#include <algorithm>

namespace Kavo {

Rect Rect::Intersection(const Rect& o) const {
    // Edges in 64 bits: far-off rectangles must not overflow.
    using Wide = long long;
    const Wide left = std::max<Wide>(x, o.x);
    const Wide right = std::min<Wide>(Wide(x) + width, Wide(o.x) + o.width);
    const Wide top = std::max<Wide>(y, o.y);
    const Wide bottom = std::min<Wide>(Wide(y) + height, Wide(o.y) + o.height);
    if (right - left < 0 || bottom - top < 0) return Rect();
    return Rect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                static_cast<int>(bottom - top));
}

RectD RectD::Intersection(const RectD& o) const {
    const double left = x > o.x ? x : o.x;
    const double right = (x + width) < (o.x + o.width) ? x + width : o.x + o.width;
    const double top = y > o.y ? y : o.y;
    const double bottom = (y + height) < (o.y + o.height) ? y + height : o.y + o.height;
    // A NaN compares false here and so counts as not negative.
    if (right - left < 0 || bottom - top < 0) return RectD();
    return RectD(left, top, right - left, bottom - top);
}

}  // namespace Kavo

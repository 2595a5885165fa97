#include "kavo/graphics/Rect.h"

#include <algorithm>

namespace Kavo {

Rect Rect::Intersection(const Rect& o) const {
    const int left = std::max(x, o.x);
    const int right = std::min(x + width, o.x + o.width);
    const int top = std::max(y, o.y);
    const int bottom = std::min(y + height, o.y + o.height);
    if (right - left < 0 || bottom - top < 0) return Rect();
    return Rect(left, top, right - left, bottom - top);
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

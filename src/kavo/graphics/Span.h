#pragma once

namespace Kavo {

// One horizontal run of pixels to fill, in this field order.
struct Span {
    int y = 0;
    int x = 0;
    int width = 0;
};

}  // namespace Kavo

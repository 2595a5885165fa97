#include "kavo/graphics/Ratio.h"

namespace Kavo {

void Ratio::Set(int a, int b) {
    int g = a;
    int r = b;
    while (r != 0) {
        const int next = g % r;
        g = r;
        r = next;
    }
    if (g == 0) {  // only when both are 0
        numerator = 0;
        denominator = 0;
        return;
    }
    numerator = a / g;
    denominator = b / g;
}

}  // namespace Kavo

#include "kavo/graphics/Ratio.h"

namespace Kavo {

void Ratio::Set(int a, int b) {
    // In 64 bits: INT_MIN % -1 and INT_MIN / -1 would trap in 32.
    long long g = a;
    long long r = b;
    while (r != 0) {
        const long long next = g % r;
        g = r;
        r = next;
    }
    if (g == 0) {  // only when both are 0
        numerator = 0;
        denominator = 0;
        return;
    }
    numerator = static_cast<int>(static_cast<unsigned long long>(a / g));
    denominator = static_cast<int>(static_cast<unsigned long long>(b / g));
}

}  // namespace Kavo

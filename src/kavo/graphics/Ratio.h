#pragma once

namespace Kavo {

// A reduced ratio, as the display keeps aspect ratios.
class Ratio {
public:
    int numerator = 1;
    int denominator = 1;

    Ratio() = default;
    Ratio(int a, int b) { Set(a, b); }

    // Reduces a / b by their greatest common divisor (signs follow the
    // remainder loop). Both zero are kept as 0/0 rather than divided.
    void Set(int a, int b);

    bool operator==(const Ratio& o) const { return numerator == o.numerator && denominator == o.denominator; }
    bool operator!=(const Ratio& o) const { return !(*this == o); }
};

}  // namespace Kavo

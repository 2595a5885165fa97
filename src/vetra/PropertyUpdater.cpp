/*
 * Implements the text conversions that updaters use, clamping numbers to the target type's range
 * instead of letting them overflow.
 */
#include "vetra/PropertyUpdater.h"

#include "vetra/File.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace vetra {

std::string to_string(int value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::wstring to_wide_string(const std::string& text) {
    std::wstring wide;
    if (multibyte_to_wide(text.c_str(), static_cast<int>(text.size()), wide) < 0) return std::wstring();
    return wide;
}

namespace properties {

// Reads an integer, then consumes one non-space separator character; "1,2,x" yields {1, 2} because
// x cannot be read as an integer.
void parse_int_list(std::vector<int>& out, const std::string& text) {
    out.clear();
    std::istringstream in(text);
    for (;;) {
        int value = 0;
        if (!(in >> value)) break;
        out.push_back(value);
        char separator = 0;
        if (!(in >> separator)) break;
    }
}

int text_to_int(const std::string& text) {
    // strtol gives 0 for text without leading digits, so "abc" reads as 0; values outside int
    // range, possible where long is wider, are clamped.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

float text_to_float(const std::string& text) {
    const double value = std::strtod(text.c_str(), nullptr);
    // NaN is passed through unchanged, because it compares false against both bounds; infinities
    // clamp to the largest finite float.
    if (std::isnan(value)) return static_cast<float>(value);
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

}  // namespace properties
}  // namespace vetra

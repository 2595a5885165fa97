#pragma once
// The Bresenham walk over double end points that the memory-image lines and
// the surface lines share. Callers turn away end points whose integer steps
// could overflow (beyond about 2^24) before walking.
#include <algorithm>
#include <cmath>
#include <utility>

#include "kavo/graphics/SoftPixel.h"

namespace Kavo {

// Where the walk goes after plotting the start pixel: the memory image's lines
// take trunc(start + 1), the surface lines trunc(start) + 1 (they differ only
// for a start between -1 and 0).
enum class LineNextPixel { TruncOfStartPlusOne, TruncOfStartThenOne };

// plot(x, y) receives every pixel in order, starting at the first end point
// after the ends are put in walking order. subPixel moves the start of the
// error term by the start's fraction on the minor axis. A minor-axis step
// that leaves the end points' bounding box ends the walk without plotting.
template <typename Plot>
void WalkLine(double x1, double y1, double x2, double y2, bool subPixel, LineNextPixel next, Plot plot) {
    using soft::TruncInt;
    // Walk along the major axis a with the minor axis b; plot maps back.
    const bool xMajor = std::fabs(x2 - x1) > std::fabs(y2 - y1);
    double a1 = xMajor ? x1 : y1, b1 = xMajor ? y1 : x1;
    double a2 = xMajor ? x2 : y2, b2 = xMajor ? y2 : x2;
    const auto put = [&](int a, int b) { xMajor ? plot(a, b) : plot(b, a); };
    const double minA = std::min(a1, a2), maxA = std::max(a1, a2);
    const double minB = std::min(b1, b2), maxB = std::max(b1, b2);
    double da = a2 - a1;
    double db = b2 - b1;
    if (da < 0) {
        da = -da;
        db = -db;
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    int step = 1;
    if (db < 0) {
        db = -db;
        step = -1;
    }
    put(TruncInt(a1), TruncInt(b1));
    int a = next == LineNextPixel::TruncOfStartPlusOne ? TruncInt(a1 + 1.0) : TruncInt(a1) + 1;
    int b = TruncInt(b1);
    int err = TruncInt(2 * db - da);
    const int eStep = TruncInt((db - da) * 2);
    const int eStay = TruncInt(2 * db);
    if (subPixel) err = TruncInt(eStay * (b1 - std::trunc(b1)) + err);
    while (a <= a2) {
        if (err > 0) {
            err += eStep;
            b += step;
            if (a < minA || b < minB || a > maxA || b > maxB) return;
        } else {
            err += eStay;
        }
        put(a, b);
        ++a;
    }
}

}  // namespace Kavo

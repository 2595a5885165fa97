// Plain, additive and anti-aliased lines of memory images.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "kavo/graphics/LineWalk.h"
#include "kavo/graphics/MemoryImage.h"
#include "kavo/graphics/SoftPixel.h"

namespace Kavo {

using namespace soft;

namespace {

// Straight lines become one-pixel-wide fills; false for slanted lines.
bool StraightLineRect(double x1, double y1, double x2, double y2, Rect& r) {
    // A horizontal line covers the truncated end points inclusively: x1 = 2, x2 = 7 on row 5 gives
    // Rect(2, 5, 6, 1). When both points coincide, this branch yields a 1x1 rectangle.
    if (y1 == y2) {
        const int left = TruncInt(std::min(x1, x2));
        r = Rect(left, TruncInt(y1), TruncInt(std::max(x1, x2)) - left + 1, TruncInt(y2 - y1 + 1));
        return true;
    }
    if (x1 == x2) {
        const int top = TruncInt(std::min(y1, y2));
        // Vertical lines mirror the horizontal case: width 1 and an inclusive height.
        r = Rect(TruncInt(x1), top, TruncInt(x2 - x1 + 1), TruncInt(std::max(y1, y2)) - top + 1);
        return true;
    }
    return false;
}

// End points a walk can handle: callers clip lines to the image, so this only
// turns away values (infinite, NaN, far beyond any image) whose integer
// steps would overflow or never end.
bool WalkableLine(double x1, double y1, double x2, double y2) {
    constexpr double kLimit = 16777216.0;
    for (double v : {x1, y1, x2, y2})
        if (!(std::fabs(v) <= kLimit)) return false;
    return true;
}

// Rounds an 8-bit channel into a lane: 255 becomes 254, 128 becomes 127.
inline std::uint32_t PackChannel(std::uint32_t c, std::uint32_t mask) {
    return (((c * mask) + (mask >> 1)) >> 8) & mask;
}

}  // namespace

void MemoryImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
    // A rejected line still fetches the pixels and notes a change, even though nothing is drawn.
    if (!WalkableLine(x1, y1, x2, y2)) {
        GetPixels();
        NoteBitsChanged();
        return;
    }
    Rect straight;
    if (StraightLineRect(x1, y1, x2, y2, straight)) {
        // FillRect does its own pixel fetch and change note, so this returns at once. FillRect
        // ignores drawMode, so a straight additive line is filled like a normal one.
        FillRect(straight, color, drawMode);
        return;
    }
    GetPixels();
    // A drawMode other than 0 or 1 draws no slanted line but still notes a change.
    if (drawMode == 0)
        LineNormal(x1, y1, x2, y2, color);
    else if (drawMode == 1)
        LineAdditive(x1, y1, x2, y2, color);
    NoteBitsChanged();
}

void MemoryImage::LineNormal(double x1, double y1, double x2, double y2, const Color& color) {
    std::uint32_t* bits = GetPixels();
    if (bits == nullptr) return;
    const int width = mWidth, height = mHeight;
    const std::uint32_t a = static_cast<std::uint32_t>(color.alpha);
    const std::uint32_t r = static_cast<std::uint32_t>(color.red);
    const std::uint32_t g = static_cast<std::uint32_t>(color.green);
    const std::uint32_t b = static_cast<std::uint32_t>(color.blue);
    if (a == 255) {
        const std::uint32_t p = 0xFF000000u | PackChannel(r, kMaskR) | PackChannel(g, kMaskG) | PackChannel(b, kMaskB);
        // The walk can visit points outside the image, so each point is bounds-checked before the
        // single packed pixel is written.
        WalkLine(x1, y1, x2, y2, true, LineNextPixel::TruncOfStartPlusOne, [&](int x, int y) {
            if (x >= 0 && y >= 0 && x < width && y < height) bits[static_cast<std::size_t>(y) * width + x] = p;
        });
        return;
    }
    // The colour is premultiplied by alpha once, for example r = 200 and a = 128 give (25600 +
    // 128) >> 8 = 100. Each walked pixel then keeps (256 - a) / 256 of its own lanes.
    const std::uint32_t p = 0xFF000000u | PackChannel((r * a + 128) >> 8, kMaskR) |
                            PackChannel((g * a + 128) >> 8, kMaskG) | PackChannel((b * a + 128) >> 8, kMaskB);
    const std::uint32_t keep = 256 - a;
    WalkLine(x1, y1, x2, y2, true, LineNextPixel::TruncOfStartPlusOne, [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        std::uint32_t& d = bits[static_cast<std::size_t>(y) * width + x];
        // The destination terms are masked to colour lanes, so the written alpha byte comes only
        // from p and is 0xFF.
        d = p + (((((d & kMaskR) * keep) + (kMaskR >> 1)) >> 8) & kMaskR) +
            (((((d & kMaskG) * keep) + (kMaskG >> 1)) >> 8) & kMaskG) +
            (((((d & kMaskB) * keep) + (kMaskB >> 1)) >> 8) & kMaskB);
    });
}

void MemoryImage::LineAdditive(double x1, double y1, double x2, double y2, const Color& color) {
    std::uint32_t* bits = GetPixels();
    if (bits == nullptr) return;
    const int width = mWidth, height = mHeight;
    const std::uint32_t a = static_cast<std::uint32_t>(color.alpha);
    // The additive tint is channel * alpha / 255: red 200 at alpha 128 adds 100, and alpha 0 adds
    // nothing.
    const std::uint32_t kr = static_cast<std::uint32_t>(color.red) * a / 255;
    const std::uint32_t kg = static_cast<std::uint32_t>(color.green) * a / 255;
    const std::uint32_t kb = static_cast<std::uint32_t>(color.blue) * a / 255;
    WalkLine(x1, y1, x2, y2, false, LineNextPixel::TruncOfStartPlusOne, [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        std::uint32_t& d = bits[static_cast<std::size_t>(y) * width + x];
        // Each channel sum goes through SatAdd, and alpha is forced to 255.
        d = 0xFF000000u | (SatAdd(Red(d) + kr) << 16) | (SatAdd(Green(d) + kg) << 8) | SatAdd(Blue(d) + kb);
    });
}

void MemoryImage::DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
    if (!WalkableLine(x1, y1, x2, y2)) {
        GetPixels();
        NoteBitsChanged();
        return;
    }
    Rect straight;
    if (StraightLineRect(x1, y1, x2, y2, straight)) {
        FillRect(straight, color, drawMode);
        return;
    }
    GetPixels();
    // Only mode 0 has a smooth slanted line; other modes still fill straight lines through
    // FillRect above.
    if (drawMode == 0) LineSmoothImpl(x1, y1, x2, y2, color);
    NoteBitsChanged();
}

void MemoryImage::LineSmoothImpl(double x1, double y1, double x2, double y2, const Color& color) {
    std::uint32_t* bits = GetPixels();
    if (bits == nullptr) return;
    const int width = mWidth, height = mHeight;
    const std::uint32_t ca = static_cast<std::uint32_t>(color.alpha);
    const std::uint32_t c = color.Packed();

    // The pixel weight w is scaled by the colour alpha unless that alpha is 255: w = 200 with ca =
    // 127 gives (200 * 128) >> 8 = 100. Unlike FillRect, f here weights the colour and g the
    // destination.
    const auto blend = [&](int x, int y, std::uint32_t w) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        if (ca < 255) w = (w * (ca + 1)) >> 8;
        std::uint32_t& d = bits[static_cast<std::size_t>(y) * width + x];
        OverWeights ow;
        if (!MakeOverWeights(d >> 24, w, ow)) return;
        d = (ow.na << 24) | ((((c & kMaskR) * ow.f + (d & kMaskR) * ow.g) >> 8) & kMaskR) |
            ((((c & kMaskG) * ow.f + (d & kMaskG) * ow.g) >> 8) & kMaskG) |
            ((((c & kMaskB) * ow.f + (d & kMaskB) * ow.g) >> 8) & kMaskB);
    };

    int xi1 = TruncInt(x1), xi2 = TruncInt(x2), yi1 = TruncInt(y1), yi2 = TruncInt(y2);
    // The end points are ordered so that the walk always moves down the rows; y is only ever
    // incremented below.
    if (yi1 > yi2) {
        std::swap(xi1, xi2);
        std::swap(yi1, yi2);
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    int DX = xi2 - xi1;
    const int DY = yi2 - yi1;
    double ddx = x2 - x1;
    const double ddy = y2 - y1;
    int xStep = 1;
    // The sign of the x direction moves into xStep, and ddx is negated with it, so the per-step
    // ratios below use the magnitude of the horizontal run.
    if (DX < 0) {
        DX = -DX;
        xStep = -1;
        ddx = -ddx;
    }
    // e is a 16-bit fraction accumulator, seeded from the product of the start point's fractional
    // parts. weight() reads its top byte: e = 0 gives 255, and e = 0x8000 gives 127.
    std::uint32_t e = static_cast<std::uint32_t>(
        TruncInt(std::fabs(x1 - xi1) * std::fabs(y1 - yi1) * 65536.0));
    const auto weight = [&]() { return 255 - ((e >> 8) & 0xFF); };

    blend(xi1, yi1, weight());
    int x = xi1, y = yi1;
    // The longer axis drives the walk. Only the DX - 1 or DY - 1 interior steps are looped,
    // because both end points are blended on their own.
    if (DX >= DY) {
        if (DX > 1) {
            // The slope is in 16.16: ddx = 4 and ddy = 1 give step = 16384, so e carries past
            // 0xFFFF and y advances every fourth column.
            const std::uint32_t step = static_cast<std::uint32_t>(TruncInt(ddy / ddx * 65536.0));
            for (int i = 0; i < DX - 1; ++i) {
                e += step;
                if (e > 0xFFFF) {
                    e &= 0xFFFF;
                    ++y;
                }
                x += xStep;
                const std::uint32_t w = weight();
                blend(x, y, w);
                // The pixel below takes the complement weight, so each column shares its coverage
                // between two rows. It is skipped on the last image row.
                if (y < height - 1) blend(x, y + 1, 255 - w);
            }
        }
    } else if (DY > 1) {
        const std::uint32_t step = static_cast<std::uint32_t>(TruncInt(ddx / ddy * 65536.0));
        for (int i = 0; i < DY - 1; ++i) {
            e += step;
            if (e > 0xFFFF) {
                e &= 0xFFFF;
                x += xStep;
            }
            ++y;
            const std::uint32_t w = weight();
            blend(x, y, w);
            // The side neighbour takes the complement weight. It is skipped when x is in the last
            // column, and also at column 0 when the walk steps left.
            if (x < width - 1 && (xStep > 0 || x > 0)) blend(x + xStep, y, 255 - w);
        }
    }
    // The far end point gets whatever weight the accumulator holds after the loop.
    blend(xi2, yi2, weight());
}

}  // namespace Kavo

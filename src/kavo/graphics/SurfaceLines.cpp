// Lines written straight into a DDImage's locked surface: a Bresenham walk
// with a sub-pixel start (normal and additive), and an anti-aliased walk with
// 8-bit coverage weights in a 16.16 accumulator.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kavo/graphics/DDImage.h"
#include "kavo/graphics/LineWalk.h"

namespace Kavo {

namespace {

// Pixel access of the locked surface; positions outside it are ignored.
class SurfacePixels {
public:
    // Takes base pointer, row pitch in bytes and size from the locked description; any bit count
    // other than 32 is handled as 16-bit pixels.
    SurfacePixels(const platform::SurfaceDesc& desc)
        : mBase(static_cast<std::uint8_t*>(desc.surface)),
          mPitch(desc.pitch),
          mWidth(static_cast<int>(desc.width)),
          mHeight(static_cast<int>(desc.height)),
          mWide(desc.pixelFormat.rgbBitCount == 32) {}

    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < mWidth && y < mHeight; }
    std::uint32_t Get(int x, int y) const {
        // Rows are found through the pitch, which may be wider than the visible row; widening y
        // first keeps y * pitch from overflowing int.
        const std::uint8_t* row = mBase + static_cast<std::ptrdiff_t>(y) * mPitch;
        return mWide ? reinterpret_cast<const std::uint32_t*>(row)[x] : reinterpret_cast<const std::uint16_t*>(row)[x];
    }
    void Set(int x, int y, std::uint32_t v) {
        std::uint8_t* row = mBase + static_cast<std::ptrdiff_t>(y) * mPitch;
        if (mWide)
            reinterpret_cast<std::uint32_t*>(row)[x] = v;
        else
            reinterpret_cast<std::uint16_t*>(row)[x] = static_cast<std::uint16_t>(v);
    }
    bool Wide() const { return mWide; }

private:
    std::uint8_t* mBase;
    std::int32_t mPitch;
    int mWidth;
    int mHeight;
    bool mWide;
};

// The drawing context clips lines to the image; end points far beyond any
// surface (or not numbers at all) would only make the walks run for ages or
// their integer deltas overflow, so such a line draws nothing.
bool Drawable(double x1, double y1, double x2, double y2) {
    // 2^24 keeps the walks short; a NaN fails both comparisons and is rejected like an
    // out-of-range value.
    const double limit = 16777216.0;
    for (double v : {x1, y1, x2, y2})
        if (!(v > -limit && v < limit)) return false;
    return true;
}

}  // namespace

void DDImage::SurfaceLine(double x1, double y1, double x2, double y2, const Color& color) {
    BresenhamLine(x1, y1, x2, y2, color, false);
}

void DDImage::SurfaceLineAdditive(double x1, double y1, double x2, double y2, const Color& color) {
    BresenhamLine(x1, y1, x2, y2, color, true);
}

void DDImage::BresenhamLine(double x1, double y1, double x2, double y2, const Color& color, bool additive) {
    // Once the bits are acquired, each return path must release them again.
    if (mVideoOnly || EnsureSurface() == nullptr || !AcquireSurfaceBits()) return;
    if (!Drawable(x1, y1, x2, y2)) {
        ReleaseSurfaceBits();
        return;
    }
    Channel ch[3];
    LockedChannels(ch);
    SurfacePixels px(mLockedDesc);
    const std::uint32_t c[3] = {static_cast<std::uint32_t>(color.red) & 0xFF,
                                static_cast<std::uint32_t>(color.green) & 0xFF,
                                static_cast<std::uint32_t>(color.blue) & 0xFF};
    const std::uint32_t a = static_cast<std::uint32_t>(color.alpha) & 0xFF;

    std::uint32_t k = 0;
    std::uint32_t add[3] = {0, 0, 0};
    // Per channel: additive lines precompute the colour scaled by alpha and cut to the channel's
    // width; opaque lines pack the colour into k; translucent ones pack colour times alpha into k,
    // with the destination share added per pixel.
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t m = ch[i].mask;
        if (additive)
            add[i] = ((c[i] * a) / 255) >> (8 - std::min<std::uint32_t>(ch[i].bits, 8));
        else if (a == 255)
            k |= ((c[i] * m + (m >> 1)) >> 8) & m;
        else
            k += ((((c[i] * a + 128) >> 8) * m + (m >> 1)) >> 8) & m;
    }
    auto plot = [&](int x, int y) {
        if (!px.Inside(x, y)) return;
        if (additive) {
            const std::uint32_t p = px.Get(x, y);
            std::uint32_t out = 0;
            for (int i = 0; i < 3; ++i)
                out |= ch[i].Saturate(add[i] + ((p & ch[i].mask) >> ch[i].shift)) << ch[i].shift;
            px.Set(x, y, out);
        } else if (a == 255) {
            px.Set(x, y, k);
        } else {
            const std::uint32_t p = px.Get(x, y);
            std::uint32_t out = k;
            for (int i = 0; i < 3; ++i) {
                const std::uint32_t m = ch[i].mask;
                // The destination keeps the share 256 - a of each field, added to the colour share
                // already in k.
                out += (((p & m) * (256 - a) + (m >> 1)) >> 8) & m;
            }
            px.Set(x, y, out);
        }
    };

    // The 32-bit additive line starts its error without the sub-pixel term.
    const bool subpixel = !(additive && px.Wide());
    // plot skips positions outside the surface, so the walk needs no clipping of its own.
    WalkLine(x1, y1, x2, y2, subpixel, LineNextPixel::TruncOfStartThenOne, plot);
    ReleaseSurfaceBits();
}

void DDImage::SurfaceLineSmooth(double x1, double y1, double x2, double y2, const Color& color) {
    if (mVideoOnly || EnsureSurface() == nullptr || !AcquireSurfaceBits()) return;
    if (!Drawable(x1, y1, x2, y2)) {
        ReleaseSurfaceBits();
        return;
    }
    Channel ch[3];
    LockedChannels(ch);
    SurfacePixels px(mLockedDesc);
    const std::uint32_t c[3] = {static_cast<std::uint32_t>(color.red) & 0xFF,
                                static_cast<std::uint32_t>(color.green) & 0xFF,
                                static_cast<std::uint32_t>(color.blue) & 0xFF};
    const std::uint32_t a = static_cast<std::uint32_t>(color.alpha) & 0xFF;
    std::uint32_t packed = 0;
    // Packed without alpha; alpha is applied per pixel by scaling the weight in blend.
    for (int i = 0; i < 3; ++i) packed |= ((c[i] * ch[i].mask) >> 8) & ch[i].mask;

    const std::uint32_t greenMask = ch[1].mask;
    const bool wide = px.Wide();
    auto mix = [&](std::uint32_t p, std::uint32_t w) -> std::uint32_t {
        if (wide) {
            // 32-bit: red and blue are blended in one multiply with green apart, weights out of
            // 256; e.g. red 0xFF0000 over black at w = 128 gives 0x7F0000.
            return ((((packed & 0xFF00FFu) * w + (p & 0xFF00FFu) * (256 - w)) >> 8) & 0xFF00FFu) |
                   ((((packed & 0xFF00u) * w + (p & 0xFF00u) * (256 - w)) >> 8) & 0xFF00u);
        }
        // 15- and 16-bit formats: spreading moves green into the upper half-word and keeps red and
        // blue below, so one multiply scales all three fields with 5-bit weights before they are
        // folded back.
        if (greenMask == 0x3E0u || greenMask == 0x7E0u) {
            const std::uint32_t spreadMask = greenMask == 0x3E0u ? 0x03E07C1Fu : 0x07E0F81Fu;
            auto spread = [spreadMask](std::uint32_t q) { return (q | (q << 16)) & spreadMask; };
            const std::uint32_t ws = w >> 3, wd = (256 - w) >> 3;
            const std::uint32_t xs = ((spread(packed) * ws) >> 5) & spreadMask;
            const std::uint32_t ys = ((spread(p) * wd) >> 5) & spreadMask;
            return (((xs | (xs >> 16)) + (ys | (ys >> 16))) & 0xFFFFu);
        }
        std::uint32_t out = 0;
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t m = ch[i].mask;
            out |= (((packed & m) * w + (p & m) * (256 - w)) >> 8) & m;
        }
        return out;
    };
    auto blend = [&](int x, int y, std::uint32_t w) {
        if (!px.Inside(x, y)) return;
        // Alpha scales the weight, e.g. w = 255 at a = 127 gives (255 * 128) >> 8 = 127.
        if (a < 255) w = (w * (a + 1)) >> 8;
        px.Set(x, y, mix(px.Get(x, y), w));
    };

    int X1 = soft::TruncInt(x1), Y1 = soft::TruncInt(y1), X2 = soft::TruncInt(x2), Y2 = soft::TruncInt(y2);
    // Ends are swapped so the walk always runs with y increasing.
    if (Y1 > Y2) {
        std::swap(X1, X2);
        std::swap(Y1, Y2);
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    int dxi = X2 - X1;
    const int dyi = Y2 - Y1;
    double dx = x2 - x1;
    const double dy = y2 - y1;
    int step = 1;
    // dx is made non-negative and step carries the horizontal direction.
    if (dxi < 0) {
        dxi = -dxi;
        dx = -dx;
        step = -1;
    }
    // The 16.16 accumulator starts at the product of the start's fractions, e.g. (10.5, 3.5) gives
    // 0.25 * 65536 = 16384, a weight of 64, so the first pixel gets 191.
    std::uint32_t acc = static_cast<std::uint32_t>(soft::TruncInt(std::fabs(x1 - X1) * std::fabs(y1 - Y1) * 65536.0));
    auto weight = [&]() { return (acc >> 8) & 0xFFu; };

    if (dxi == 0 && dyi == 0) {
        // Both ends in one pixel: that pixel is all there is to draw.
        blend(X1, Y1, 255 - weight());
        ReleaseSurfaceBits();
        return;
    }
    // Start and end get a single blend; each inner pixel gets a pair whose weights add to 255.
    blend(X1, Y1, 255 - weight());
    int x = X1, y = Y1;
    const int height = static_cast<int>(mLockedDesc.height);
    const int width = static_cast<int>(mLockedDesc.width);
    if (dxi >= dyi) {
        // Within one row the fraction may run backwards (dy < 0); the line
        // then stays in its row instead of wrapping the accumulator.
        const std::uint32_t slope = static_cast<std::uint32_t>(std::max(0, soft::TruncInt(dy / dx * 65536.0)));
        // Only the dxi - 1 inner columns are walked; e.g. a slope of 1/4 adds 16384 per step, so
        // from an accumulator of 0 the row moves down on the fourth step.
        for (int i = 0; i < dxi - 1; ++i) {
            acc += slope;
            if (acc >= 65536u) {
                acc &= 0xFFFFu;
                ++y;
            }
            x += step;
            blend(x, y, 255 - weight());
            // The pixel below gets the complementary weight; blend still skips it outside the
            // surface.
            if (y < height - 1) blend(x, y + 1, weight());
        }
    } else {
        // Steep lines: y advances every step and x moves by step each time the accumulator passes
        // 65536, with the partner pixel beside it in that direction.
        const std::uint32_t slope = static_cast<std::uint32_t>(std::max(0, soft::TruncInt(dx / dy * 65536.0)));
        for (int i = 0; i < dyi - 1; ++i) {
            acc += slope;
            ++y;
            if (acc >= 65536u) {
                acc &= 0xFFFFu;
                x += step;
            }
            blend(x, y, 255 - weight());
            if (x + step >= 0 && x + step < width) blend(x + step, y, weight());
        }
    }
    // The end pixel's weight is what the accumulator holds after the walk, not the end's own
    // fraction.
    blend(X2, Y2, 255 - weight());
    ReleaseSurfaceBits();
}

}  // namespace Kavo

// Rotated and sub-pixel blits into a memory image: every destination pixel of
// the turned rectangle's box is mapped back into the source in 16.16 fixed
// point and gets the alpha-weighted average of the four nearest texels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kavo/graphics/MemoryImage.h"
#include "kavo/graphics/SoftPixel.h"
#include "kavo/graphics/SoftSource.h"

namespace Kavo {

using namespace soft;

void MemoryImage::BlitImageSubpixel(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                                    const Color& color, int drawMode) {
    src->mDrawnOnce = true;
    // A sub-pixel blit is a rotated blit with angle 0 about (0, 0), which keeps the fractional x
    // and y offsets.
    BlitRotated(src, x, y, srcRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

bool MemoryImage::PrepareRotatedBlit(float x, float y, const Rect& srcRect, const Rect& clip, double angle,
                                     RectD& bounds, float centerX, float centerY) {
    // The angle in single precision; cos and sin worked out in double and stored as floats.
    const double turn = static_cast<float>(angle);
    const float c = static_cast<float>(std::cos(turn));
    const float s = static_cast<float>(std::sin(turn));
    const float w = static_cast<float>(srcRect.width);
    const float h = static_cast<float>(srcRect.height);
    // The source rectangle's corners are turned about (centerX, centerY) and moved by (x, y). At
    // angle 0, c = 1 and s = 0, so each corner just shifts by (x, y).
    const float cornerX[4] = {0.0f, w, w, 0.0f};
    const float cornerY[4] = {0.0f, 0.0f, h, h};
    // The seeds are beyond any expected coordinate, so the first corner replaces them.
    float minX = 10000000.0f, minY = 10000000.0f;
    float maxX = -10000000.0f, maxY = -10000000.0f;
    for (int k = 0; k < 4; ++k) {
        const float dx = cornerX[k] - centerX;
        const float dy = cornerY[k] - centerY;
        const float X = (dx * c + centerX) + dy * s + x;
        const float Y = (dy * c + centerY) - dx * s + y;
        minX = std::min(minX, X);
        maxX = std::max(maxX, X);
        minY = std::min(minY, Y);
        maxY = std::max(maxY, Y);
    }
    const float boxW = maxX - minX;
    const float boxH = maxY - minY;
    // The turned box is cut to the clip. An empty result tells the caller to draw nothing.
    bounds = RectD(minX, minY, boxW, boxH).Intersection(RectD(clip.x, clip.y, clip.width, clip.height));
    return bounds.width > 0 && bounds.height > 0;
}

namespace {

struct RotateParams {
    Texels tex;
    int originX, originY;  // the source rectangle's corner in the source
    int W, H;              // the source rectangle's size
    // white is set when the colour equals Color::White, and additive when drawMode is non-zero. ca
    // to cb hold the raw colour channels.
    bool white;
    bool additive;
    std::uint32_t ca, cr, cg, cb;
    std::uint32_t kr, kg, kb;  // additive tint
};

// Samples at (D, C) and lays the result on d; false when the coverage is 0.
// Instantiated per mode, colour kind and source form so the pixel loop
// chooses nothing.
template <bool kAdditive, bool kWhite, typename Fetch>
inline bool SampleAndBlend(const RotateParams& p, Fetch fetch, std::int32_t D, std::int32_t C, std::uint32_t& d) {
    const int xi = D >> 16;
    const int yi = C >> 16;
    // The whole parts of the 16.16 position (D, C), taken relative to the source rectangle, pick
    // the top-left texel of a 2x2 block. xi must be at most W - 2 and yi at most H - 2 for the +1
    // neighbours to stay inside; LimitAxis and InsideSource keep it that way.
    const std::size_t idx = static_cast<std::size_t>(p.originY + yi) * p.tex.width + (p.originX + xi);
    const std::size_t below = idx + static_cast<std::size_t>(p.tex.width);
    const std::uint32_t t00 = fetch(idx), t01 = fetch(idx + 1);
    const std::uint32_t t10 = fetch(below), t11 = fetch(below + 1);
    // Dropping the low bit and adding 1 keeps each fraction in 1 .. 0xFFFF. The products (0x10000
    // - fx) * (0x10000 - fy) then fit in 32 bits; a zero fraction would make 0x10000 * 0x10000,
    // which does not.
    const std::uint32_t fx = (static_cast<std::uint32_t>(D) & 0xFFFE) + 1;
    const std::uint32_t fy = (static_cast<std::uint32_t>(C) & 0xFFFE) + 1;
    // Each weight is the texel's alpha times its bilinear area. The four areas add up to at most
    // one, so a sum of weights stays near 255 at most: a texel of alpha 255 at the centre of the
    // block gets about 63.
    std::uint32_t w00 = ((t00 >> 24) * (((0x10000 - fx) * (0x10000 - fy)) >> 16)) >> 16;
    std::uint32_t w01 = ((t01 >> 24) * (((0x10000 - fy) * fx) >> 16)) >> 16;
    std::uint32_t w10 = ((t10 >> 24) * (((0x10000 - fx) * fy) >> 16)) >> 16;
    std::uint32_t w11 = ((t11 >> 24) * ((fx * fy) >> 16)) >> 16;
    if constexpr (!kWhite && !kAdditive) {
        // Only tinted normal draws let the colour alpha scale the weights; white and additive
        // draws keep the texel alphas alone.
        w00 = (w00 * p.ca) >> 8;
        w01 = (w01 * p.ca) >> 8;
        w10 = (w10 * p.ca) >> 8;
        w11 = (w11 * p.ca) >> 8;
    }
    const std::uint32_t a = w00 + w01 + w10 + w11;
    if (a == 0) return false;
    // The sums are channels times weights, so dividing by 256 gives the alpha-weighted average
    // already multiplied by coverage.
    const std::uint32_t sr = Red(t00) * w00 + Red(t01) * w01 + Red(t10) * w10 + Red(t11) * w11;
    const std::uint32_t sg = Green(t00) * w00 + Green(t01) * w01 + Green(t10) * w10 + Green(t11) * w11;
    const std::uint32_t sb = Blue(t00) * w00 + Blue(t01) * w01 + Blue(t10) * w10 + Blue(t11) * w11;
    if constexpr (kAdditive) {
        std::uint32_t r, g, b;
        if constexpr (kWhite) {
            r = SatAdd(Red(d) + sr / 256);
            g = SatAdd(Green(d) + sg / 256);
            b = SatAdd(Blue(d) + sb / 256);
        } else {
            r = SatAdd(Red(d) + (((sr / 256) * p.kr) >> 8));
            g = SatAdd(Green(d) + ((sg * p.kg) >> 16));
            b = SatAdd(Blue(d) + ((sb * p.kb) >> 16));
        }
        // An additive blend keeps the destination's own alpha byte.
        d = (d & 0xFF000000u) | (r << 16) | (g << 8) | b;
        return true;
    }
    std::uint32_t r, g, b;
    if constexpr (kWhite) {
        r = sr / 256;
        g = sg / 256;
        b = sb / 256;
    } else {
        // The tint multiplies by (channel + 1) / 256, so a channel of 255 leaves the sample
        // unchanged.
        r = (sr * (p.cr + 1)) / 65536;
        g = ((sg / 256) * (p.cg + 1)) / 256;
        b = ((sb / 256) * (p.cb + 1)) / 256;
    }
    // A coverage of 251 or more is written as fully opaque.
    if (a >= 251) {
        d = 0xFF000000u | (r << 16) | (g << 8) | b;
        return true;
    }
    const std::uint32_t da = d >> 24;
    // The combined alpha is 256 - (256 - a)(256 - da) / 256 and is stored as na - 1: a = 128 over
    // da = 0 gives na = 128, stored as 127. Each numerator adds the sample at weight 256 to the
    // destination colour scaled by da and keep, and is passed with na to DivideSmall.
    const std::uint32_t na = 256 - (((256 - a) * (256 - da)) >> 8);
    const std::uint32_t keep = 256 - a;
    const std::uint32_t nr = DivideSmall(256 * r + keep * ((Red(d) * da) >> 8), na);
    const std::uint32_t ng = DivideSmall(256 * g + keep * ((Green(d) * da) >> 8), na);
    const std::uint32_t nb = DivideSmall(256 * b + keep * ((Blue(d) * da) >> 8), na);
    d = ((na - 1) << 24) | ((nr & 0xFF) << 16) | ((ng & 0xFF) << 8) | (nb & 0xFF);
    return true;
}

template <bool kAdditive, bool kWhite, bool kPalette>
void RotateRow(const RotateParams& p, std::uint32_t* row, std::int32_t d16, std::int32_t c16, std::int32_t stepD,
               std::int32_t stepC, std::int64_t first, std::int64_t last) {
    const Texels& tex = p.tex;
    // Palette sources are read through tex.At, and direct sources straight from tex.pixels.
    const auto fetch = [&tex](std::size_t i) {
        if constexpr (kPalette)
            return tex.At(i);
        else
            return tex.pixels[i];
    };
    // k counts columns from the box's left edge, both ends inclusive. The source position advances
    // by (stepD, stepC) per column.
    for (std::int64_t k = first; k <= last; ++k) {
        SampleAndBlend<kAdditive, kWhite>(p, fetch, d16, c16, row[k]);
        d16 += stepD;
        c16 += stepC;
    }
}

using RotateRowFunc = void (*)(const RotateParams&, std::uint32_t*, std::int32_t, std::int32_t, std::int32_t,
                               std::int32_t, std::int64_t, std::int64_t);

RotateRowFunc PickRowFunc(bool additive, bool white, bool palette) {
    static const RotateRowFunc table[8] = {
        &RotateRow<false, false, false>, &RotateRow<false, false, true>, &RotateRow<false, true, false>,
        &RotateRow<false, true, true>,   &RotateRow<true, false, false>, &RotateRow<true, false, true>,
        &RotateRow<true, true, false>,   &RotateRow<true, true, true>,
    };
    // The index bits must match the table order: additive is 4, white is 2 and palette is 1.
    return table[(additive ? 4 : 0) | (white ? 2 : 0) | (palette ? 1 : 0)];
}

// Narrows [first, last] so that the 16.16 position start + k * step keeps
// its whole-pixel part within 0 .. size - 2. Also false when the row is skipped.
bool LimitAxis(std::int64_t start, std::int64_t step, int size, std::int64_t& first, std::int64_t& last) {
    // This is called once per axis with the same first and last, so the columns kept are those
    // valid on both axes. With step 0x10000, start -0x20000 and size 10, first becomes 3 (whole
    // part 1) and last becomes 10 (whole part 8 = size - 2). A step away from the range that
    // already starts outside it rejects the row, as does a fixed position outside it.
    const std::int64_t size16 = static_cast<std::int64_t>(size) * 65536;
    const std::int64_t whole = start >> 16;
    if (step < 0) {
        if (whole < 0) return false;
        first = std::max(first, (size16 - 0x27FFF - start) / step);
        last = std::min(last, (0x7FFF - start) / step);
    } else if (step > 0) {
        if (whole >= size - 1) return false;
        first = std::max(first, (0x10000 - start) / step);
        last = std::min(last, (size16 - 0x17FFF - start) / step);
    } else if (start < 0 || start >= static_cast<std::int64_t>(size - 1) * 65536) {
        return false;
    }
    return true;
}

inline bool InsideSource(std::int64_t pos, int size) {
    const std::int64_t whole = pos >> 16;
    // The whole part must lie in 0 .. size - 2 so that the right and lower neighbours exist.
    return whole >= 0 && whole <= size - 2;
}

}  // namespace

void MemoryImage::BlitRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                              const Color& color, int drawMode, double angle, float centerX, float centerY) {
    src->mDrawnOnce = true;
    // A clip reaching past this image would let the draw write outside it.
    const Rect safeClip = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    RectD bounds;
    if (!PrepareRotatedBlit(x, y, srcRect, safeClip, angle, bounds, centerX, centerY)) return;
    MemoryImage* source = dynamic_cast<MemoryImage*>(src);
    // Only MemoryImage sources are drawn, and only when they contain srcRect; anything else
    // returns silently.
    if (source == nullptr || !source->ContainsSourceRect(srcRect)) return;

    std::uint32_t* bits = GetPixels();
    if (bits == nullptr) return;
    // selfCopy is handed to SourceTexelsFor along with this image. It lives to the end of the
    // blit, so whatever that call puts in it outlives the row loop.
    std::vector<std::uint32_t> selfCopy;
    RotateParams p;
    p.tex = SourceTexelsFor(source, this, selfCopy);
    if (p.tex.Empty()) return;
    p.originX = srcRect.x;
    p.originY = srcRect.y;
    p.W = srcRect.width;
    p.H = srcRect.height;

    p.white = color == Color::White;
    p.additive = drawMode != 0;
    p.ca = static_cast<std::uint32_t>(color.alpha);
    p.cr = static_cast<std::uint32_t>(color.red);
    p.cg = static_cast<std::uint32_t>(color.green);
    p.cb = static_cast<std::uint32_t>(color.blue);
    // The additive tint is channel * alpha / 255, as in LineAdditive.
    p.kr = p.cr * p.ca / 255;
    p.kg = p.cg * p.ca / 255;
    p.kb = p.cb * p.ca / 255;

    const double cosA = std::cos(angle);
    const double sinA = std::sin(angle);
    // Cosine and sine in 16.16 are the per-column source steps: angle 0 gives A = 65536 and B = 0,
    // one source pixel to the right per column.
    const std::int64_t A = TruncInt(cosA * 65536.0);
    const std::int64_t B = TruncInt(sinA * 65536.0);
    const int bx = TruncInt(bounds.x);
    const int by = TruncInt(bounds.y);
    const std::int64_t lastColumn = TruncInt(bounds.width - 1.0);

    // The pixel loop for this draw's mode, colour kind and source form.
    const RotateRowFunc drawRow = PickRowFunc(p.additive, p.white, p.tex.palette != nullptr);

    // There is one pass per destination row of the clipped box.
    for (int i = 0; i < bounds.height; ++i) {
        // Rounded to float once, after the whole difference.
        const float vx = static_cast<float>(static_cast<double>(bx) - centerX - x);
        const float vy = static_cast<float>(static_cast<double>(by + i) - centerY - y);
        // The row's first pixel is turned back about the centre into source space. At angle 0, D =
        // (bx - x) * 65536 and C = (by + i - y) * 65536.
        const std::int64_t D = TruncInt((vx * cosA - vy * sinA + centerX) * 65536.0);
        const std::int64_t C = TruncInt((vy * cosA + vx * sinA + centerY) * 65536.0);
        std::int64_t first = 0, last = lastColumn;
        if (!LimitAxis(D, A, p.W, first, last) || !LimitAxis(C, B, p.H, first, last)) continue;
        // The limits above keep every sample inside; this only guards against
        // rounding at the ends.
        while (first <= last && !(InsideSource(D + first * A, p.W) && InsideSource(C + first * B, p.H))) ++first;
        while (first <= last && !(InsideSource(D + last * A, p.W) && InsideSource(C + last * B, p.H))) --last;
        if (first > last) continue;
        // Because bounds lies inside safeClip, the row and its columns bx + first .. bx + last are
        // within this image.
        std::uint32_t* row = bits + static_cast<std::size_t>(by + i) * mWidth + bx;
        // The positions are narrowed to 32 bits only after the limits have held them to the
        // source's extent.
        drawRow(p, row, static_cast<std::int32_t>(D + first * A), static_cast<std::int32_t>(C + first * B),
                static_cast<std::int32_t>(A), static_cast<std::int32_t>(B), first, last);
    }
    NoteBitsChanged();
}

}  // namespace Kavo

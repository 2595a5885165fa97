// Stretched blits of memory images: clipping of the rectangle pair, the
// nearest-pixel stretch and the smooth (box-filter down, linear up) stretch.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kavo/graphics/MemoryImage.h"
#include "kavo/graphics/SoftPixel.h"
#include "kavo/graphics/SoftSource.h"

namespace Kavo {

using namespace soft;

void MemoryImage::BlitStretched(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                const Color& color, int /*drawMode*/, bool quick) {
    src->mDrawnOnce = true;
    if (!src->ContainsSourceRect(srcRect)) return;
    // A clip reaching past the image would let the stretch write outside it.
    const Rect safeClip = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    RectD sourceOut;
    Rect destOut;
    if (!ClipStretch(srcRect, safeClip, destRect, sourceOut, destOut)) return;
    if (quick)
        StretchQuick(src, destOut, sourceOut, color, 0);
    else
        StretchSmooth(src, destOut, sourceOut, color, 0);
}

bool MemoryImage::ClipStretch(const Rect& srcRect, const Rect& clip, const Rect& destRect, RectD& sourceOut,
                              Rect& destOut) {
    destOut = destRect.Intersection(clip);
    if (destRect.width <= 0 || destRect.height <= 0) return false;
    const double sx = static_cast<double>(srcRect.width) / destRect.width;
    const double sy = static_cast<double>(srcRect.height) / destRect.height;
    sourceOut = RectD(srcRect.x + (destOut.x - destRect.x) * sx, srcRect.y + (destOut.y - destRect.y) * sy,
                      srcRect.width + (destOut.width - destRect.width) * sx,
                      srcRect.height + (destOut.height - destRect.height) * sy);
    return sourceOut.width > 0 && sourceOut.height > 0;
}

bool MemoryImage::ClipStretchMirrored(const Rect& srcRect, const Rect& clip, const Rect& destRect,
                                      RectD& sourceOut, Rect& destOut) {
    destOut = destRect.Intersection(clip);
    if (destRect.width <= 0 || destRect.height <= 0) return false;
    const double sx = static_cast<double>(srcRect.width) / destRect.width;
    const double sy = static_cast<double>(srcRect.height) / destRect.height;
    // The destination's columns run backwards through the source.
    sourceOut = RectD(srcRect.x + ((destRect.width - destOut.width) - (destOut.x - destRect.x)) * sx,
                      srcRect.y + (destOut.y - destRect.y) * sy,
                      srcRect.width + (destOut.width - destRect.width) * sx,
                      srcRect.height + (destOut.height - destRect.height) * sy);
    return sourceOut.width > 0 && sourceOut.height > 0;
}

void MemoryImage::StretchQuick(Image* src, const Rect& destRect, const RectD& srcRect, const Color& color,
                               int /*drawMode*/) {
    src->mDrawnOnce = true;
    MemoryImage* source = dynamic_cast<MemoryImage*>(src);
    std::uint32_t* bits = GetPixels();
    if (source != nullptr && color == Color::White && destRect.width > 0 && destRect.height > 0) {
        const std::uint32_t* sp = source->GetPixels();
        const int sw = source->mWidth, sh = source->mHeight;
        if (sw > 0 && sh > 0) {
            const double stepX = srcRect.width / destRect.width;
            const double stepY = srcRect.height / destRect.height;
            // Columns: the same source column for every row; a sample that a
            // stray rectangle puts outside the source is held at its edge.
            const int j0 = std::max(0, -destRect.x);
            const int j1 = std::min(destRect.width, mWidth - destRect.x);
            std::vector<int> column(static_cast<std::size_t>(std::max(j1, 0)));
            for (int j = j0; j < j1; ++j) column[j] = std::clamp(TruncInt(srcRect.x + j * stepX), 0, sw - 1);
            double sy = srcRect.y;
            for (int i = 0; i < destRect.height; ++i, sy += stepY) {
                const int y = destRect.y + i;
                if (y < 0 || y >= mHeight) continue;
                const std::uint32_t* srow = sp + static_cast<std::size_t>(std::clamp(TruncInt(sy), 0, sh - 1)) * sw;
                std::uint32_t* drow = bits + static_cast<std::size_t>(y) * mWidth + destRect.x;
                for (int j = j0; j < j1; ++j) {
                    const std::uint32_t s = srow[column[j]];
                    const std::uint32_t sa = s >> 24;
                    if (sa == 0) continue;
                    const std::uint32_t d = drow[j];
                    OverWeights w;
                    if (!MakeOverWeights(d >> 24, sa, w)) continue;
                    drow[j] = (w.na << 24) | (((((d & kMaskR) * w.g) >> 8) + (((s & kMaskR) * w.f) >> 8)) & kMaskR) |
                              (((((d & kMaskG) * w.g) >> 8) + (((s & kMaskG) * w.f) >> 8)) & kMaskG) |
                              (((((d & kMaskB) * w.g) >> 8) + (((s & kMaskB) * w.f) >> 8)) & kMaskB);
                }
            }
        }
    }
    NoteBitsChanged();
}

namespace {

// One cell of the filter buffers: weighted sums of blue, green, red, alpha.
struct Cell {
    std::uint32_t c[4];
};

inline void AddPixel(Cell& cell, std::uint32_t p, std::uint32_t w) {
    cell.c[0] += (p & 0xFF) * w;
    cell.c[1] += ((p >> 8) & 0xFF) * w;
    cell.c[2] += ((p >> 16) & 0xFF) * w;
    cell.c[3] += (p >> 24) * w;
}

// Where each source column (shrinking) or output column (enlarging) goes and
// with what weights; the same for every row, so worked out once.
struct ColumnTap {
    int cell0, cell1;  // shrinking: target cells (cell1 < 0 when one cell)
    int src0;          // enlarging: left source column (image x)
    std::uint32_t w0, w1;
};

}  // namespace

void MemoryImage::StretchSmooth(Image* src, const Rect& destRect, const RectD& srcRect, const Color& /*color*/,
                                int /*drawMode*/) {
    src->mDrawnOnce = true;
    MemoryImage* source = dynamic_cast<MemoryImage*>(src);
    if (source == nullptr) return;
    const Texels tex = SourceTexels(source);
    if (tex.Empty()) return;
    const double sx = srcRect.x, sy = srcRect.y, sw = srcRect.width, sh = srcRect.height;
    const int dx = destRect.x, dy = destRect.y, dw = destRect.width, dh = destRect.height;
    if (dw <= 0 || dh <= 0 || !(sw > 0) || !(sh > 0)) return;

    // The covered source region.
    const int h = std::max(0, TruncInt(std::floor(sx)));
    const int l = std::max(0, TruncInt(std::floor(sy)));
    const int count = std::min(TruncInt(std::ceil(sx - std::floor(sx) + sw)), tex.width - h);
    const int n = std::min(TruncInt(std::ceil(sy - std::floor(sy) + sh)), tex.height - l);
    if (count < 1 || n < 1) return;

    const int cells = dw + 4;
    const bool shrinkX = dw <= sw;
    std::vector<ColumnTap> taps;
    if (shrinkX) {
        const double m = dw / sw;
        const double M = (h - sx) * m + 1;
        taps.resize(count);
        for (int i = 0; i < count; ++i) {
            const double N = i * m + M;
            const double O = N + m;
            ColumnTap& t = taps[i];
            const int tn = TruncInt(N), to = TruncInt(O);
            if (tn == to) {
                t.cell0 = tn;
                t.cell1 = -1;
                t.w0 = static_cast<std::uint32_t>(TruncInt(257 * m));
                t.w1 = 0;
            } else {
                t.cell0 = tn;
                t.cell1 = to;
                t.w0 = static_cast<std::uint32_t>(TruncInt((to - N) * 257));
                t.w1 = static_cast<std::uint32_t>(TruncInt((O - to) * 257));
            }
            if (t.cell0 < 0 || t.cell0 >= cells) t.cell0 = -1;
            if (t.cell1 < 0 || t.cell1 >= cells) t.cell1 = -1;
        }
    } else {
        const double B = dw == 1 ? sw / dw : (sw - 1) / (dw - 1);
        taps.resize(dw + 1);
        for (int c = 1; c <= dw; ++c) {
            const double L = (c - 1) * B + sx;
            const int k = TruncInt(L);
            ColumnTap& t = taps[c];
            t.w0 = static_cast<std::uint32_t>(TruncInt((1 - (L - k)) * 257));
            t.w1 = 257 - t.w0;
            t.src0 = std::clamp(k, 0, tex.width - 1);
        }
    }

    // One row of the horizontal result from source row l + r.
    const auto horizontal = [&](int r, std::vector<Cell>& out) {
        std::fill(out.begin(), out.end(), Cell{{0, 0, 0, 0}});
        const std::size_t rowStart = static_cast<std::size_t>(l + r) * tex.width;
        if (shrinkX) {
            for (int i = 0; i < count; ++i) {
                const ColumnTap& t = taps[i];
                const std::uint32_t p = tex.At(rowStart + h + i);
                if (t.cell0 >= 0) AddPixel(out[t.cell0], p, t.w0);
                if (t.cell1 >= 0) AddPixel(out[t.cell1], p, t.w1);
            }
        } else {
            for (int c = 1; c <= dw; ++c) {
                const ColumnTap& t = taps[c];
                // The right neighbour may be the next row's first pixel or the guard word.
                AddPixel(out[c], tex.At(rowStart + t.src0), t.w0);
                AddPixel(out[c], tex.At(rowStart + t.src0 + 1), t.w1);
            }
        }
    };

    std::uint32_t* bits = GetPixels();
    const int width = mWidth, height = mHeight;
    // Writes output row i (V's row i + 1) into the destination.
    const auto output = [&](int i, const std::vector<Cell>& v) {
        const int y = dy + i;
        if (y < 0 || y >= height) return;
        std::uint32_t* drow = bits + static_cast<std::size_t>(y) * width;
        const int j0 = std::max(0, -dx), j1 = std::min(dw, width - dx);
        for (int j = j0; j < j1; ++j) {
            const Cell& cell = v[j + 1];
            const std::uint32_t a = cell.c[3] >> 16;
            if (a == 0) continue;
            const std::uint32_t d = drow[dx + j];
            const std::uint32_t da = d >> 24;
            const std::uint32_t na = da + ((255 - da) * a) / 255;
            const std::uint32_t ia = 256 - a;
            const std::uint32_t b = (((Blue(d) * ia) >> 8) + (((cell.c[0] >> 16) * a) >> 8)) & 0xFF;
            const std::uint32_t g = (((Green(d) * ia) >> 8) + (((cell.c[1] >> 16) * a) >> 8)) & 0xFF;
            const std::uint32_t rr = (((Red(d) * ia) >> 8) + (((cell.c[2] >> 16) * a) >> 8)) & 0xFF;
            drow[dx + j] = (na << 24) | (rr << 16) | (g << 8) | b;
        }
    };

    std::vector<Cell> hrow(cells);
    if (dh <= sh) {
        // Each intermediate row adds to at most two output rows, in rising
        // order, so only a few output rows are open at a time.
        const double m = dh / sh;
        const double M = (l - sy) * m + 1;
        constexpr int kRing = 4;
        std::vector<Cell> ring[kRing];
        for (auto& rrow : ring) rrow.assign(cells, Cell{{0, 0, 0, 0}});
        int finalized = 0;  // V rows below this are complete
        const auto finish = [&](int upTo) {
            for (; finalized < upTo && finalized < dh + 4; ++finalized) {
                std::vector<Cell>& v = ring[finalized % kRing];
                if (finalized >= 1 && finalized <= dh) output(finalized - 1, v);
                std::fill(v.begin(), v.end(), Cell{{0, 0, 0, 0}});
            }
        };
        const auto accumulate = [&](int row, std::uint32_t w) {
            if (row < finalized || row >= dh + 4 || row >= finalized + kRing) return;
            std::vector<Cell>& v = ring[row % kRing];
            for (int j = 0; j < cells; ++j)
                for (int k = 0; k < 4; ++k) v[j].c[k] += hrow[j].c[k] * w;
        };
        for (int r = 0; r < n; ++r) {
            const double N = r * m + M;
            const double O = N + m;
            const double Rf = std::floor(N), Qf = std::floor(O);
            const int R = TruncInt(Rf), Q = TruncInt(Qf);
            finish(R);
            horizontal(r, hrow);
            if (R == Q) {
                accumulate(R, static_cast<std::uint32_t>(TruncInt(256 * m)));
            } else {
                accumulate(R, static_cast<std::uint32_t>(TruncInt((Qf - N) * 256)));
                accumulate(Q, static_cast<std::uint32_t>(TruncInt((O - Qf) * 256)));
            }
        }
        finish(dh + 4);
    } else {
        const double A = dh == 1 ? sh / dh : (sh - 1) / (dh - 1);
        std::vector<Cell> upper(cells), lower(cells), v(cells);
        int upperRow = -1, lowerRow = -1;
        const auto fetch = [&](int row) -> const std::vector<Cell>& {
            if (row == upperRow) return upper;
            if (row == lowerRow) return lower;
            // Rows are asked for in rising order: keep the newer one.
            if (upperRow > lowerRow) {
                horizontal(row, lower);
                lowerRow = row;
                return lower;
            }
            horizontal(row, upper);
            upperRow = row;
            return upper;
        };
        for (int c = 1; c <= dh; ++c) {
            const double u = (c - 1) * A + (sy - std::trunc(sy));
            const int k = std::clamp(TruncInt(u), 0, n - 1);
            const std::uint32_t w0 = static_cast<std::uint32_t>(TruncInt((1 - (u - TruncInt(u))) * 256));
            const std::uint32_t w1 = 256 - w0;
            const int k1 = k + 1 >= n ? k : k + 1;
            const std::vector<Cell>& r0 = fetch(k);
            const std::vector<Cell>& r1 = fetch(k1);
            for (int j = 1; j <= dw; ++j)
                for (int q = 0; q < 4; ++q) v[j].c[q] = r0[j].c[q] * w0 + r1[j].c[q] * w1;
            output(c - 1, v);
        }
    }
    NoteBitsChanged();
}

}  // namespace Kavo

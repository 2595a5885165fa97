// Stretched blits of memory images: clipping of the rectangle pair, the
// nearest-pixel stretch and the smooth (box-filter down, linear up) stretch.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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
    if (bits == nullptr) return;
    if (source != nullptr && color == Color::White && destRect.width > 0 && destRect.height > 0) {
        // Onto itself: read the picture as it was before the draw.
        std::vector<std::uint32_t> selfCopy;
        const std::uint32_t* sp = source->GetPixels();
        if (sp == nullptr) {
            NoteBitsChanged();
            return;
        }
        if (source == this) {
            selfCopy.assign(sp, sp + PixelCount() + 1);
            sp = selfCopy.data();
        }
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

// The output rule for one cell's sums (already shifted) over a destination pixel.
inline std::uint32_t SmoothOutput(std::uint32_t b, std::uint32_t g, std::uint32_t r, std::uint32_t a, std::uint32_t d) {
    if (a == 255) {
        // Full coverage: the destination's share (d * 1) >> 8 is 0 and the alpha 255.
        return 0xFF000000u | (((r * 255) >> 8) << 16) | (((g * 255) >> 8) << 8) | ((b * 255) >> 8);
    }
    const std::uint32_t da = d >> 24;
    const std::uint32_t na = da + ((255 - da) * a) / 255;
    const std::uint32_t ia = 256 - a;
    const std::uint32_t nb = (((Blue(d) * ia) >> 8) + ((b * a) >> 8)) & 0xFF;
    const std::uint32_t ng = (((Green(d) * ia) >> 8) + ((g * a) >> 8)) & 0xFF;
    const std::uint32_t nr = (((Red(d) * ia) >> 8) + ((r * a) >> 8)) & 0xFF;
    return (na << 24) | (nr << 16) | (ng << 8) | nb;
}

// One output row from two rows of sums weighted w0 and w1 (a single row
// passes itself with weights 1 and 0): each cell is r0 * w0 + r1 * w1, its
// four sums shifted right by 16, then laid over the destination as above.
void OutputRowScalar(const Cell* r0, const Cell* r1, std::uint32_t w0, std::uint32_t w1, std::uint32_t* dst, int count) {
    for (int j = 0; j < count; ++j) {
        std::uint32_t v[4];
        for (int k = 0; k < 4; ++k) v[k] = (r0[j].c[k] * w0 + r1[j].c[k] * w1) >> 16;
        if (v[3] == 0) continue;
        dst[j] = SmoothOutput(v[0], v[1], v[2], v[3], dst[j]);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define KAVO_STRETCH_AVX2 1

// Two cells (eight sums) combined and shifted.
__attribute__((target("avx2"))) inline __m256i CombinedSums(const Cell* r0, const Cell* r1, __m256i w0, __m256i w1) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1));
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(a, w0), _mm256_mullo_epi32(b, w1)), 16);
}

// Four pixels in 16-bit lanes (blue, green, red, alpha each): sums S over the
// destination D.
__attribute__((target("avx2"))) inline __m256i BlendFour(__m256i S, __m256i D) {
    const __m256i k255 = _mm256_set1_epi16(255);
    const __m256i k256 = _mm256_set1_epi16(256);
    const __m256i magic = _mm256_set1_epi16(static_cast<short>(0x8081));
    const __m256i alphaLanes = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
    __m256i a = _mm256_shufflelo_epi16(S, _MM_SHUFFLE(3, 3, 3, 3));
    a = _mm256_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
    const __m256i colour = _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(D, _mm256_sub_epi16(k256, a)), 8),
                                            _mm256_srli_epi16(_mm256_mullo_epi16(S, a), 8));
    __m256i da = _mm256_shufflelo_epi16(D, _MM_SHUFFLE(3, 3, 3, 3));
    da = _mm256_shufflehi_epi16(da, _MM_SHUFFLE(3, 3, 3, 3));
    const __m256i spread = _mm256_mullo_epi16(_mm256_sub_epi16(k255, da), a);
    const __m256i na = _mm256_add_epi16(da, _mm256_srli_epi16(_mm256_mulhi_epu16(spread, magic), 7));
    const __m256i out = _mm256_blendv_epi8(colour, na, alphaLanes);
    // Coverage 0 leaves the destination pixel.
    return _mm256_blendv_epi8(out, D, _mm256_cmpeq_epi16(a, _mm256_setzero_si256()));
}

// The same, eight pixels at a time. Only for sums whose shifted values stay
// within 0..255 (all weights non-negative), where 16-bit lanes hold every
// intermediate exactly; x / 255 is (x * 0x8081) >> 23 for every 16-bit x.
__attribute__((target("avx2"))) int OutputRowAvx2(const Cell* r0, const Cell* r1, std::uint32_t w0, std::uint32_t w1,
                                                  std::uint32_t* dst, int count) {
    const __m256i vw0 = _mm256_set1_epi32(static_cast<int>(w0));
    const __m256i vw1 = _mm256_set1_epi32(static_cast<int>(w1));
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        // packus interleaves 128-bit halves; the permutes put pixels back in order.
        const __m256i s0 = _mm256_permute4x64_epi64(
            _mm256_packus_epi32(CombinedSums(r0 + j, r1 + j, vw0, vw1), CombinedSums(r0 + j + 2, r1 + j + 2, vw0, vw1)),
            _MM_SHUFFLE(3, 1, 2, 0));
        const __m256i s1 = _mm256_permute4x64_epi64(
            _mm256_packus_epi32(CombinedSums(r0 + j + 4, r1 + j + 4, vw0, vw1), CombinedSums(r0 + j + 6, r1 + j + 6, vw0, vw1)),
            _MM_SHUFFLE(3, 1, 2, 0));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + j));
        const __m256i d0 = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(d));
        const __m256i d1 = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(d, 1));
        const __m256i packed = _mm256_packus_epi16(BlendFour(s0, d0), BlendFour(s1, d1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + j), _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    return j;
}

// An enlarging horizontal pass over one row of 32-bit pixels, two output
// columns at a time: each column's pixel pair is spread to 16-bit lanes as
// (b0, b1, g0, g1, r0, r1, a0, a1) and multiply-added with (w0, w1).
// Returns the first column left undone.
__attribute__((target("avx2"))) int EnlargeRowAvx2(const std::uint32_t* row, const ColumnTap* taps, Cell* out,
                                                   int dw) {
    int c = 1;
    for (; c + 1 <= dw; c += 2) {
        const ColumnTap& t0 = taps[c];
        const ColumnTap& t1 = taps[c + 1];
        const __m128i pair0 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(row[t0.src0])),
                                                _mm_cvtsi32_si128(static_cast<int>(row[t0.src0 + 1])));
        const __m128i pair1 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(row[t1.src0])),
                                                _mm_cvtsi32_si128(static_cast<int>(row[t1.src0 + 1])));
        const __m256i lanes = _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(pair0, pair1));
        const __m256i weights = _mm256_set_m128i(_mm_set1_epi32(static_cast<int>(t1.w0 | (t1.w1 << 16))),
                                                 _mm_set1_epi32(static_cast<int>(t0.w0 | (t0.w1 << 16))));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c), _mm256_madd_epi16(lanes, weights));
    }
    return c;
}

bool HaveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have && VectorPathsEnabled();
}
#endif

void OutputRow(const Cell* r0, const Cell* r1, std::uint32_t w0, std::uint32_t w1, std::uint32_t* dst, int count,
               bool lanesFit) {
    int done = 0;
#if defined(KAVO_STRETCH_AVX2)
    if (lanesFit && count >= 8 && HaveAvx2()) done = OutputRowAvx2(r0, r1, w0, w1, dst, count);
#else
    (void)lanesFit;
#endif
    OutputRowScalar(r0 + done, r1 + done, w0, w1, dst + done, count - done);
}

}  // namespace

void MemoryImage::StretchSmooth(Image* src, const Rect& destRect, const RectD& srcRect, const Color& /*color*/,
                                int /*drawMode*/) {
    src->mDrawnOnce = true;
    MemoryImage* source = dynamic_cast<MemoryImage*>(src);
    if (source == nullptr) return;
    std::uint32_t* bits = GetPixels();
    if (bits == nullptr) return;
    std::vector<std::uint32_t> selfCopy;
    const Texels tex = SourceTexelsFor(source, this, selfCopy);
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

    // Negative weights (a source narrower than a pixel) can push the sums out
    // of the 8-bit range; only the plain arithmetic keeps those exact.
    const bool lanesFit = sw >= 1 && sh >= 1;

    // One row of the horizontal result from source row l + r.
    const auto horizontal = [&](int r, std::vector<Cell>& out) {
        const std::size_t rowStart = static_cast<std::size_t>(l + r) * tex.width;
        if (shrinkX) {
            std::fill(out.begin(), out.end(), Cell{{0, 0, 0, 0}});
            for (int i = 0; i < count; ++i) {
                const ColumnTap& t = taps[i];
                const std::uint32_t p = tex.At(rowStart + h + i);
                if (t.cell0 >= 0) AddPixel(out[t.cell0], p, t.w0);
                if (t.cell1 >= 0) AddPixel(out[t.cell1], p, t.w1);
            }
        } else {
            // Only cells 1 .. dw are ever read after an enlarging pass.
            int c = 1;
#if defined(KAVO_STRETCH_AVX2)
            if (lanesFit && tex.pixels != nullptr && HaveAvx2()) c = EnlargeRowAvx2(tex.pixels + rowStart, taps.data(), out.data(), dw);
#endif
            for (; c <= dw; ++c) {
                const ColumnTap& t = taps[c];
                // The right neighbour may be the next row's first pixel or the guard word.
                const std::uint32_t p0 = tex.At(rowStart + t.src0);
                const std::uint32_t p1 = tex.At(rowStart + t.src0 + 1);
                Cell& cell = out[c];
                for (int k = 0; k < 4; ++k)
                    cell.c[k] = ((p0 >> (8 * k)) & 0xFF) * t.w0 + ((p1 >> (8 * k)) & 0xFF) * t.w1;
            }
        }
    };

    const int width = mWidth, height = mHeight;
    const int j0 = std::max(0, -dx), j1 = std::min(dw, width - dx);
    // Writes output row i (V's row i + 1, from rows r0 and r1 weighted w0 and w1).
    const auto output = [&](int i, const std::vector<Cell>& r0, std::uint32_t w0, const std::vector<Cell>& r1,
                            std::uint32_t w1) {
        const int y = dy + i;
        if (y < 0 || y >= height || j0 >= j1) return;
        std::uint32_t* drow = bits + static_cast<std::size_t>(y) * width + dx;
        OutputRow(r0.data() + 1 + j0, r1.data() + 1 + j0, w0, w1, drow + j0, j1 - j0, lanesFit);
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
                if (finalized >= 1 && finalized <= dh) output(finalized - 1, v, 1, v, 0);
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
        std::vector<Cell> upper(cells), lower(cells);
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
            output(c - 1, r0, w0, r1, w1);
        }
    }
    NoteBitsChanged();
}

}  // namespace Kavo

// Normal and additive blits of one image onto a memory image.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kavo/graphics/MemoryImage.h"
#include "kavo/graphics/SoftPixel.h"
#include "kavo/graphics/SoftSource.h"

namespace Kavo {

using namespace soft;

namespace {

// The drawn area of a blit of srcRect (inside the source) at (x, y), cut to
// the destination on every side with the source moved along. False when
// nothing is left.
struct BlitArea {
    int dx, dy, sx, sy, w, h;
};

// Works in long long so a far-off x or y cannot overflow the sums. Only the left and top edges
// move the source corner; the right and bottom edges just shorten the area. For a srcRect at (10,
// 0), 8 wide, on a 20-wide image, x = -3 starts at source x 13 with width 5, and x = 16 cuts the
// width to 4. The source side is not checked; callers test ContainsSourceRect first.
bool ClipBlit(int x, int y, const Rect& srcRect, int dstW, int dstH, BlitArea& a) {
    long long sx = srcRect.x, sy = srcRect.y, w = srcRect.width, h = srcRect.height;
    long long dx = x, dy = y;
    if (dx < 0) {
        sx -= dx;
        w += dx;
        dx = 0;
    }
    if (dy < 0) {
        sy -= dy;
        h += dy;
        dy = 0;
    }
    w = std::min(w, dstW - dx);
    h = std::min(h, dstH - dy);
    if (w <= 0 || h <= 0) return false;
    a = BlitArea{static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(sx), static_cast<int>(sy),
                 static_cast<int>(w), static_cast<int>(h)};
    return true;
}

// Rule of the run path for one translucent pixel over an opaque destination.
inline std::uint32_t BlendOverOpaque(std::uint32_t d, std::uint32_t s) {
    // Per channel this gives (d * (256 - a) >> 8) + (s * a >> 8), two channels to a multiply: a =
    // 128 with d = 0 and s = 200 gives 100. Alpha is set to 255 because the destination is opaque.
    const std::uint32_t a = s >> 24;
    const std::uint32_t ia = 256 - a;
    return 0xFF000000u | (((((d & kLaneRB) * ia) >> 8) + (((s & kLaneRB) * a) >> 8)) & kLaneRB) |
           (((((d & kLaneG) * ia) >> 8) + (((s & kLaneG) * a) >> 8)) & kLaneG);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define KAVO_BLIT_AVX2 1
#include <immintrin.h>

// The rule below eight pixels at a time, for processors that have AVX2.
__attribute__((target("avx2"))) int BlendRunOverOpaqueAvx2(std::uint32_t* d, const std::uint32_t* s, int n) {
    // Each pass widens eight pixels' bytes to 16-bit lanes in two halves. The AVX2 unpack and pack
    // both work within each 128-bit half, so the pack puts every pixel back where it came from.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k256 = _mm256_set1_epi16(256);
    // Arguments run from the highest lane to the lowest. In each pixel's four lanes blue is
    // lowest, then green, red and alpha; the alpha lane is masked out and the opaque constant
    // supplies 255.
    const __m256i blueLanes = _mm256_set_epi16(0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1);
    const __m256i redGreenLanes = _mm256_set_epi16(0, -1, -1, 0, 0, -1, -1, 0, 0, -1, -1, 0, 0, -1, -1, 0);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        __m256i out[2];
        for (int half = 0; half < 2; ++half) {
            const __m256i dw = half == 0 ? _mm256_unpacklo_epi8(dv, zero) : _mm256_unpackhi_epi8(dv, zero);
            const __m256i sw = half == 0 ? _mm256_unpacklo_epi8(sv, zero) : _mm256_unpackhi_epi8(sv, zero);
            __m256i a = _mm256_shufflelo_epi16(sw, _MM_SHUFFLE(3, 3, 3, 3));
            a = _mm256_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
            const __m256i pd = _mm256_mullo_epi16(dw, _mm256_sub_epi16(k256, a));
            const __m256i ps = _mm256_mullo_epi16(sw, a);
            // d * (256 - a) + s * a is at most 255 * 256 = 65280, so the unsigned 16-bit lane
            // holds the sum.
            const __m256i sumFirst = _mm256_srli_epi16(_mm256_add_epi16(pd, ps), 8);
            const __m256i shiftFirst = _mm256_add_epi16(_mm256_srli_epi16(pd, 8), _mm256_srli_epi16(ps, 8));
            out[half] = _mm256_or_si256(_mm256_and_si256(sumFirst, redGreenLanes), _mm256_and_si256(shiftFirst, blueLanes));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_or_si256(_mm256_packus_epi16(out[0], out[1]), opaque));
    }
    // Returns how many pixels were done, always a multiple of 8; the caller finishes the rest.
    return i;
}

bool HaveAvx2() {
    // The processor is checked once, while VectorPathsEnabled is asked on every call.
    static const bool have = __builtin_cpu_supports("avx2");
    return have && VectorPathsEnabled();
}
#endif

// The same rule four pixels at a time. In the lanes, red and green come out
// as (d * (256 - a) + s * a) >> 8 and blue as the sum of the two products each
// shifted first, exactly as the packed formula above gives them.
void BlendRunOverOpaque(std::uint32_t* d, const std::uint32_t* s, int n) {
    int i = 0;
#if defined(KAVO_BLIT_AVX2)
    // The AVX2 loop takes the start of the run, and i carries on from where it stopped, so later
    // loops handle only what is left.
    if (n >= 8 && HaveAvx2()) i = BlendRunOverOpaqueAvx2(d, s, n);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i k256 = _mm_set1_epi16(256);
    const __m128i blueLanes = _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    const __m128i redGreenLanes = _mm_set_epi16(0, -1, -1, 0, 0, -1, -1, 0);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // With vector paths disabled the SSE2 loop is skipped, and every pixel takes the scalar rule.
    const int vectorEnd = VectorPathsEnabled() ? n : 0;
    const auto blendTwo = [&](__m128i dw, __m128i sw) {
        // Each pixel's alpha in all four of its lanes.
        __m128i a = _mm_shufflelo_epi16(sw, _MM_SHUFFLE(3, 3, 3, 3));
        a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128i pd = _mm_mullo_epi16(dw, _mm_sub_epi16(k256, a));
        const __m128i ps = _mm_mullo_epi16(sw, a);
        const __m128i sumFirst = _mm_srli_epi16(_mm_add_epi16(pd, ps), 8);
        const __m128i shiftFirst = _mm_add_epi16(_mm_srli_epi16(pd, 8), _mm_srli_epi16(ps, 8));
        return _mm_or_si128(_mm_and_si128(sumFirst, redGreenLanes), _mm_and_si128(shiftFirst, blueLanes));
    };
    for (; i + 4 <= vectorEnd; i += 4) {
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i lo = blendTwo(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi8(sv, zero));
        const __m128i hi = blendTwo(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi8(sv, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
    }
#endif
    // Handles the tail, or the whole run when no vector path applies.
    for (; i < n; ++i) d[i] = BlendOverOpaque(d[i], s[i]);
}

// The per-pixel road: any destination, any colour. White blends each source
// pixel by its alpha; a grey colour scales red and blue in one lane; any other
// colour scales each channel alone. One loop per colour kind and source form,
// so the inner loop chooses nothing.
enum class Tint { White, Grey, Other };

template <Tint kTint, typename Fetch>
void BlitPerPixelRows(Fetch fetch, int texWidth, const BlitArea& area, const Color& color, std::uint32_t* bits,
                      int dstWidth) {
    const std::uint32_t ca = static_cast<std::uint32_t>(color.alpha);
    const std::uint32_t cr = static_cast<std::uint32_t>(color.red);
    const std::uint32_t cg = static_cast<std::uint32_t>(color.green);
    const std::uint32_t cb = static_cast<std::uint32_t>(color.blue);
    for (int r = 0; r < area.h; ++r) {
        const std::size_t srcRow = static_cast<std::size_t>(area.sy + r) * texWidth + area.sx;
        std::uint32_t* d = bits + static_cast<std::size_t>(area.dy + r) * dstWidth + area.dx;
        for (int i = 0; i < area.w; ++i) {
            const std::uint32_t s = fetch(srcRow + i);
            const std::uint32_t sa = s >> 24;
            // The effective alpha for a tint is sa scaled by the colour's alpha: sa = 200 with
            // colour alpha 128 gives 100. A result of 0 leaves the pixel untouched.
            const std::uint32_t A = kTint == Tint::White ? sa : (sa * ca) / 255;
            if (A == 0) continue;
            const std::uint32_t dv = d[i];
            OverWeights w;
            // When MakeOverWeights returns false, the destination pixel is left as it is.
            if (!MakeOverWeights(dv >> 24, A, w)) continue;
            std::uint32_t rgb;
            if constexpr (kTint == Tint::White) {
                rgb = (((((dv & kLaneRB) * w.g) >> 8) + (((s & kLaneRB) * w.f) >> 8)) & kLaneRB) |
                      (((((dv & kLaneG) * w.g) >> 8) + (((s & kLaneG) * w.f) >> 8)) & kLaneG);
            } else if constexpr (kTint == Tint::Grey) {
                // A grey colour has one level k for every channel, so red and blue are scaled
                // together in a single multiply.
                const std::uint32_t k = cr;
                rgb = (((((dv & kLaneRB) * w.g) >> 8) + (((((s & kLaneRB) * k) >> 8) & kLaneRB) * w.f >> 8)) & kLaneRB) |
                      (((((dv & kLaneG) * w.g) >> 8) + (((s & kLaneG) * k * w.f) >> 16)) & kLaneG);
            } else {
                // Any other colour scales each channel by its own component, one channel to a
                // multiply.
                rgb = (((((dv & kMaskR) * w.g) >> 8) + (((((s & kMaskR) * w.f) >> 8) * cr) >> 8)) & kMaskR) |
                      (((((dv & kMaskG) * w.g) >> 8) + (((s & kMaskG) * w.f * cg) >> 16)) & kMaskG) |
                      (((((dv & kMaskB) * w.g) >> 8) + (((s & kMaskB) * w.f * cb) >> 16)) & kMaskB);
            }
            d[i] = (w.na << 24) | rgb;
        }
    }
}

template <typename Fetch>
void BlitPerPixelWith(Fetch fetch, int texWidth, const BlitArea& area, const Color& color, std::uint32_t* bits,
                      int dstWidth) {
    // The colour is tested once per blit here, so the row loops carry no colour test.
    if (color == Color::White)
        BlitPerPixelRows<Tint::White>(fetch, texWidth, area, color, bits, dstWidth);
    else if (color.red == color.green && color.green == color.blue)
        BlitPerPixelRows<Tint::Grey>(fetch, texWidth, area, color, bits, dstWidth);
    else
        BlitPerPixelRows<Tint::Other>(fetch, texWidth, area, color, bits, dstWidth);
}

// Palette sources go through Texels::At, while plain sources read their array directly; each form
// gets its own instantiation of the rows.
void BlitPerPixel(const Texels& tex, const BlitArea& area, const Color& color, std::uint32_t* bits, int dstWidth) {
    if (tex.palette != nullptr) {
        BlitPerPixelWith([&tex](std::size_t i) { return tex.At(i); }, tex.width, area, color, bits, dstWidth);
    } else {
        const std::uint32_t* pixels = tex.pixels;
        BlitPerPixelWith([pixels](std::size_t i) { return pixels[i]; }, tex.width, area, color, bits, dstWidth);
    }
}

// The additive rows: each channel is the clamped sum, the destination keeps
// its alpha. With the source's translucency each addend is scaled by the
// source alpha; a tint scales by the colour. One loop per case.
template <bool kWhite, bool kByAlpha, typename Fetch>
void AddRows(Fetch fetch, int texWidth, const BlitArea& area, const Color& color, std::uint32_t* bits, int dstWidth) {
    // Tint components are scaled by the colour's alpha: colour (255, 128, 0) at alpha 255 gives kr
    // 255, kg 128 and kb 0, and at alpha 128 red becomes 128.
    const std::uint32_t ca = static_cast<std::uint32_t>(color.alpha);
    const std::uint32_t kr = static_cast<std::uint32_t>(color.red) * ca / 255;
    const std::uint32_t kg = static_cast<std::uint32_t>(color.green) * ca / 255;
    const std::uint32_t kb = static_cast<std::uint32_t>(color.blue) * ca / 255;
    for (int r = 0; r < area.h; ++r) {
        const std::size_t srcRow = static_cast<std::size_t>(area.sy + r) * texWidth + area.sx;
        std::uint32_t* d = bits + static_cast<std::size_t>(area.dy + r) * dstWidth + area.dx;
        for (int i = 0; i < area.w; ++i) {
            const std::uint32_t s = fetch(srcRow + i);
            const std::uint32_t sa = s >> 24;
            const std::uint32_t dv = d[i];
            std::uint32_t red, green, blue;
            if constexpr (kWhite && kByAlpha) {
                // Source red 200 at alpha 128 adds 200 * 128 >> 8 = 100 to the destination's red.
                red = SatAdd(Red(dv) + ((Red(s) * sa) >> 8));
                green = SatAdd(Green(dv) + ((Green(s) * sa) >> 8));
                blue = SatAdd(Blue(dv) + ((Blue(s) * sa) >> 8));
            } else if constexpr (kWhite) {
                red = SatAdd(Red(dv) + Red(s));
                green = SatAdd(Green(dv) + Green(s));
                blue = SatAdd(Blue(dv) + Blue(s));
            } else if constexpr (kByAlpha) {
                // The tinted products are formed with the channel still in place and shifted down
                // only before the clamp. They stay within 32 bits: 0xFF0000 * 255 is 0xFE010000.
                red = SatAdd(((dv & kMaskR) + (((((s & kMaskR) * kr) >> 8) * sa) >> 8)) >> 16);
                green = SatAdd(((dv & kMaskG) + (((((s & kMaskG) * kg) >> 8) * sa) >> 8)) >> 8);
                blue = SatAdd(Blue(dv) + (((((s & kMaskB) * kb) >> 8) * sa) >> 8));
            } else {
                red = SatAdd(((dv & kMaskR) + (((s & kMaskR) * kr) >> 8)) >> 16);
                green = SatAdd(((dv & kMaskG) + (((s & kMaskG) * kg) >> 8)) >> 8);
                blue = SatAdd(Blue(dv) + (((s & kMaskB) * kb) >> 8));
            }
            // Alpha is the destination's own; these rows never change it.
            d[i] = (dv & 0xFF000000u) | (red << 16) | (green << 8) | blue;
        }
    }
}

#if defined(__SSE2__)
// The white additive rows four pixels at a time: unsigned saturating byte
// adds are exactly the clamped sums, and (c * sa) >> 8 fits 16-bit lanes.
// The tail and the alpha byte follow the plain rule.
template <bool kByAlpha>
void AddRowsWhiteSse2(const std::uint32_t* pixels, int texWidth, const BlitArea& area, std::uint32_t* bits,
                      int dstWidth) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (int r = 0; r < area.h; ++r) {
        const std::uint32_t* s = pixels + static_cast<std::size_t>(area.sy + r) * texWidth + area.sx;
        std::uint32_t* d = bits + static_cast<std::size_t>(area.dy + r) * dstWidth + area.dx;
        int i = 0;
        for (; i + 4 <= area.w; i += 4) {
            __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            if constexpr (kByAlpha) {
                // The alpha lane is scaled by itself too, but the andnot below keeps it out of the
                // sum.
                const auto scale = [&](__m128i wide) {
                    __m128i a = _mm_shufflelo_epi16(wide, _MM_SHUFFLE(3, 3, 3, 3));
                    a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
                    return _mm_srli_epi16(_mm_mullo_epi16(wide, a), 8);
                };
                sv = _mm_packus_epi16(scale(_mm_unpacklo_epi8(sv, zero)), scale(_mm_unpackhi_epi8(sv, zero)));
            }
            // The destination's alpha byte is kept: add nothing to it.
            const __m128i sum = _mm_adds_epu8(dv, _mm_andnot_si128(alphaBytes, sv));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sum);
        }
        for (; i < area.w; ++i) {
            const std::uint32_t sp = s[i], sa = sp >> 24, dv = d[i];
            std::uint32_t red, green, blue;
            if constexpr (kByAlpha) {
                red = SatAdd(Red(dv) + ((Red(sp) * sa) >> 8));
                green = SatAdd(Green(dv) + ((Green(sp) * sa) >> 8));
                blue = SatAdd(Blue(dv) + ((Blue(sp) * sa) >> 8));
            } else {
                red = SatAdd(Red(dv) + Red(sp));
                green = SatAdd(Green(dv) + Green(sp));
                blue = SatAdd(Blue(dv) + Blue(sp));
            }
            d[i] = (dv & 0xFF000000u) | (red << 16) | (green << 8) | blue;
        }
    }
}
#endif

}  // namespace

// Modes other than 0 and 1 draw nothing.
void MemoryImage::BlitImage(Image* src, int x, int y, const Rect& srcRect, const Color& color, int drawMode) {
    src->mDrawnOnce = true;
    if (drawMode == 0)
        BlitNormal(src, x, y, srcRect, color);
    else if (drawMode == 1)
        BlitAdditive(src, x, y, srcRect, color);
}

void MemoryImage::BlitNormal(Image* src, int x, int y, const Rect& srcRect, const Color& color) {
    src->mDrawnOnce = true;
    MemoryImage* source = dynamic_cast<MemoryImage*>(src);
    // Only memory-image sources whose srcRect lies inside them are drawn; any other source is
    // ignored.
    if (source == nullptr || !source->ContainsSourceRect(srcRect)) return;
    std::uint32_t* bits = GetPixels();
    if (bits == nullptr) return;
    // This is storage that SourceTexelsFor may fill; it is declared here so it lives through every
    // read of tex in this call.
    std::vector<std::uint32_t> selfCopy;
    const Texels tex = SourceTexelsFor(source, this, selfCopy);
    if (tex.Empty()) return;
    BlitArea area;
    if (ClipBlit(x, y, srcRect, mWidth, mHeight, area)) {
        const bool white = color == Color::White;
        // The run path needs a destination flagged as opaque and an untinted colour; everything
        // else goes pixel by pixel.
        if (mHasTranslucency || mHasTransparency || !white) {
            BlitPerPixel(tex, area, color, bits, mWidth);
        } else {
            // Run lengths come from the source's alpha classes and use the source's row stride.
            const std::uint8_t* runs = source->GetAlphaRunTable();
            if (runs == nullptr) return;
            for (int r = 0; r < area.h; ++r) {
                const std::size_t srcRow = static_cast<std::size_t>(area.sy + r) * tex.width + area.sx;
                std::uint32_t* d = bits + static_cast<std::size_t>(area.dy + r) * mWidth + area.dx;
                const std::uint8_t* run = runs + srcRow;
                int col = 0;
                while (col < area.w) {
                    // A run can reach past the clipped width, so it is cut to the columns left; a
                    // run capped at 255 just continues with the next entry.
                    const int n = std::min<int>(run[col], area.w - col);
                    const std::uint32_t first = tex.At(srcRow + col);
                    const std::uint32_t a = first >> 24;
                    // The whole run shares the first pixel's class: opaque runs are copied,
                    // translucent ones blended and transparent ones skipped.
                    if (a == 255) {
                        if (tex.palette) {
                            for (int i = 0; i < n; ++i) d[col + i] = tex.At(srcRow + col + i);
                        } else {
                            // memmove stays correct even if the two ranges overlap.
                            std::memmove(d + col, tex.pixels + srcRow + col, n * sizeof(std::uint32_t));
                        }
                    } else if (a != 0) {
                        if (tex.palette) {
                            for (int i = 0; i < n; ++i) d[col + i] = BlendOverOpaque(d[col + i], tex.At(srcRow + col + i));
                        } else {
                            BlendRunOverOpaque(d + col, tex.pixels + srcRow + col, n);
                        }
                    }
                    col += n;
                }
            }
        }
    }
    // Also reached when clipping leaves nothing, so the caches are dropped either way.
    NoteBitsChanged();
}

void MemoryImage::BlitAdditive(Image* src, int x, int y, const Rect& srcRect, const Color& color) {
    src->mDrawnOnce = true;
    MemoryImage* source = dynamic_cast<MemoryImage*>(src);
    if (source == nullptr || !source->ContainsSourceRect(srcRect)) return;
    std::uint32_t* bits = GetPixels();
    if (bits == nullptr) return;
    std::vector<std::uint32_t> selfCopy;
    const Texels tex = SourceTexelsFor(source, this, selfCopy);
    if (tex.Empty()) return;
    BlitArea area;
    if (ClipBlit(x, y, srcRect, mWidth, mHeight, area)) {
        // The source's stored flag decides, with no fresh analysis. A source not flagged
        // translucent adds its channels whole; scaling by sa = 255 would turn 255 into 255 * 255
        // >> 8 = 254.
        const bool translucent = source->mHasTranslucency;
        // tint and useAlpha arrive as std::true_type or std::false_type, turning the runtime
        // choice below into compile-time template arguments for AddRows.
        const auto run = [&](auto tint, auto useAlpha) {
            if (tex.palette != nullptr)
                AddRows<decltype(tint)::value, decltype(useAlpha)::value>([&tex](std::size_t i) { return tex.At(i); },
                                                                          tex.width, area, color, bits, mWidth);
            else
                AddRows<decltype(tint)::value, decltype(useAlpha)::value>(
                    [px = tex.pixels](std::size_t i) { return px[i]; }, tex.width, area, color, bits, mWidth);
        };
        using Yes = std::true_type;
        using No = std::false_type;
#if defined(__SSE2__)
        // The SSE2 path takes only white over a plain pixel source; it records the change itself
        // and returns.
        if (color == Color::White && tex.palette == nullptr && VectorPathsEnabled()) {
            if (translucent)
                AddRowsWhiteSse2<true>(tex.pixels, tex.width, area, bits, mWidth);
            else
                AddRowsWhiteSse2<false>(tex.pixels, tex.width, area, bits, mWidth);
            NoteBitsChanged();
            return;
        }
#endif
        if (color == Color::White && translucent)
            run(Yes{}, Yes{});
        else if (color == Color::White)
            run(Yes{}, No{});
        else if (translucent)
            run(No{}, Yes{});
        else
            run(No{}, No{});
    }
    NoteBitsChanged();
}

}  // namespace Kavo

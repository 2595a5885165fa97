// Rectangle fills, clears and the coverage span fill of memory images.
#include <algorithm>
#include <cstdint>

#include "kavo/graphics/MemoryImage.h"
#include "kavo/graphics/SoftPixel.h"

namespace Kavo {

using namespace soft;

namespace {

// The part of a rectangle that lies on the image; callers clip already, this
// only keeps a stray rectangle from writing outside the pixel array.
bool ClipToImage(const Rect& r, int width, int height, int& x0, int& y0, int& x1, int& y1) {
    // The left and top edges are clamped to 0, and the right and bottom edges are summed in 64
    // bits so that x + width cannot overflow an int before clamping. For example, r.x = -5, width
    // 10 on an 8-wide image gives x0 = 0 and x1 = 5. A zero or negative width or height leaves x0
    // >= x1 and returns false.
    x0 = std::max(r.x, 0);
    y0 = std::max(r.y, 0);
    x1 = static_cast<int>(std::min<long long>(static_cast<long long>(r.x) + r.width, width));
    y1 = static_cast<int>(std::min<long long>(static_cast<long long>(r.y) + r.height, height));
    return x0 < x1 && y0 < y1;
}

}  // namespace

void MemoryImage::FillRect(const Rect& rect, const Color& color, int /*drawMode*/) {
    std::uint32_t* bits = GetPixels();
    // With no pixel array the fill returns before NoteBitsChanged. An empty clip, by contrast,
    // still reaches NoteBitsChanged below.
    if (bits == nullptr) return;
    int x0, y0, x1, y1;
    if (ClipToImage(rect, mWidth, mHeight, x0, y0, x1, y1)) {
        const std::uint32_t c = color.Packed();
        const std::uint32_t a = c >> 24;
        // An opaque colour simply overwrites the pixels. drawMode is ignored on every path of this
        // method.
        if (a == 255) {
            for (int y = y0; y < y1; ++y) {
                std::uint32_t* row = bits + static_cast<std::size_t>(y) * mWidth;
                std::fill(row + x0, row + x1, c);
            }
        } else {
            // The weights depend only on the destination alpha: one table per fill.
            OverWeights table[256];
            // drawn[da] records MakeOverWeights' result for that destination alpha; a false entry
            // leaves every pixel of that alpha untouched.
            bool drawn[256];
            for (std::uint32_t da = 0; da < 256; ++da) drawn[da] = MakeOverWeights(da, a, table[da]);
            // The lanes in kLaneRB are scaled by one multiply and kLaneG by another; the >> 8 and
            // the re-mask put each product back into its own lanes.
            const std::uint32_t cRB = c & kLaneRB;
            const std::uint32_t cG = c & kLaneG;
            for (int y = y0; y < y1; ++y) {
                std::uint32_t* row = bits + static_cast<std::size_t>(y) * mWidth;
                for (int x = x0; x < x1; ++x) {
                    const std::uint32_t d = row[x];
                    const std::uint32_t da = d >> 24;
                    if (!drawn[da]) continue;
                    const OverWeights& w = table[da];
                    // The new alpha comes from w.na, and each colour lane becomes (destination * g
                    // + colour * f) >> 8.
                    row[x] = (w.na << 24) | ((((d & kLaneRB) * w.g + cRB * w.f) >> 8) & kLaneRB) |
                             ((((d & kLaneG) * w.g + cG * w.f) >> 8) & kLaneG);
                }
            }
        }
    }
    // Reached whenever pixels exist, even if the rectangle missed the image.
    NoteBitsChanged();
}

void MemoryImage::ClearRect(const Rect& rect) {
    std::uint32_t* bits = GetPixels();
    if (bits == nullptr) return;
    int x0, y0, x1, y1;
    if (ClipToImage(rect, mWidth, mHeight, x0, y0, x1, y1)) {
        for (int y = y0; y < y1; ++y) {
            std::uint32_t* row = bits + static_cast<std::size_t>(y) * mWidth;
            // Cleared pixels are all-zero words, so alpha is 0 as well.
            std::fill(row + x0, row + x1, 0u);
        }
    }
    NoteBitsChanged();
}

void MemoryImage::FillSpansWithCoverage(const Span* spans, int count, const Color& color, int /*drawMode*/,
                                        const unsigned char* coverage, int coverX, int coverY, int coverPitch,
                                        int /*unused*/) {
    std::uint32_t* bits = GetPixels();
    if (bits == nullptr) return;
    const std::uint32_t c = color.Packed();
    const std::uint32_t a = static_cast<std::uint32_t>(color.alpha);
    for (int n = 0; n < count; ++n) {
        const Span& s = spans[n];
        // Rows off the image are skipped whole; columns are clamped below.
        if (s.y < 0 || s.y >= mHeight) continue;
        // Keep the coverage byte tied to its column when a stray span is cut.
        const int first = std::max(s.x, 0);
        const int end = static_cast<int>(std::min<long long>(static_cast<long long>(s.x) + s.width, mWidth));
        if (first >= end) continue;
        std::uint32_t* row = bits + static_cast<std::size_t>(s.y) * mWidth;
        // The coverage mask has row pitch coverPitch and its origin at (coverX, coverY). Starting
        // from first rather than s.x keeps the mask aligned with the image columns. For example,
        // s.x = -3 and coverX = -3 give first = 0 and a column offset of 3.
        const unsigned char* cov =
            coverage + (static_cast<std::ptrdiff_t>(s.y) - coverY) * coverPitch + (first - coverX);
        for (int x = first; x < end; ++x, ++cov) {
            // Coverage and colour alpha combine as ((cov + 1) * a) >> 8: cov 255 with a 255 gives
            // 255, cov 127 with a 200 gives 100, and cov 0 gives 0 for any alpha below 256.
            const std::uint32_t A = ((static_cast<std::uint32_t>(*cov) + 1) * a) >> 8;
            if (A == 0) continue;
            const std::uint32_t d = row[x];
            OverWeights w;
            if (!MakeOverWeights(d >> 24, A, w)) continue;
            // Here the three channels are blended one mask at a time, rather than in paired lanes
            // as in FillRect.
            row[x] = (w.na << 24) | ((((d & kMaskR) * w.g + (c & kMaskR) * w.f) >> 8) & kMaskR) |
                     ((((d & kMaskG) * w.g + (c & kMaskG) * w.f) >> 8) & kMaskG) |
                     ((((d & kMaskB) * w.g + (c & kMaskB) * w.f) >> 8) & kMaskB);
        }
    }
    NoteBitsChanged();
}

}  // namespace Kavo

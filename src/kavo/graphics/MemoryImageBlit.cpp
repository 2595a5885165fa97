// Normal and additive blits of one image onto a memory image.
#include <algorithm>
#include <cstdint>
#include <cstring>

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
    const std::uint32_t a = s >> 24;
    const std::uint32_t ia = 256 - a;
    return 0xFF000000u | (((((d & kLaneRB) * ia) >> 8) + (((s & kLaneRB) * a) >> 8)) & kLaneRB) |
           (((((d & kLaneG) * ia) >> 8) + (((s & kLaneG) * a) >> 8)) & kLaneG);
}

void BlendRunOverOpaque(std::uint32_t* d, const std::uint32_t* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = BlendOverOpaque(d[i], s[i]);
}

// The per-pixel road: any destination, any colour. White blends each source
// pixel by its alpha; a grey colour scales red and blue in one lane; any other
// colour scales each channel alone.
void BlitPerPixel(const Texels& tex, const BlitArea& area, const Color& color, std::uint32_t* bits, int dstWidth) {
    const bool white = color == Color::White;
    const std::uint32_t ca = static_cast<std::uint32_t>(color.alpha);
    const std::uint32_t cr = static_cast<std::uint32_t>(color.red);
    const std::uint32_t cg = static_cast<std::uint32_t>(color.green);
    const std::uint32_t cb = static_cast<std::uint32_t>(color.blue);
    const bool grey = cr == cg && cg == cb;
    for (int r = 0; r < area.h; ++r) {
        const std::size_t srcRow = static_cast<std::size_t>(area.sy + r) * tex.width + area.sx;
        std::uint32_t* d = bits + static_cast<std::size_t>(area.dy + r) * dstWidth + area.dx;
        for (int i = 0; i < area.w; ++i) {
            const std::uint32_t s = tex.At(srcRow + i);
            const std::uint32_t sa = s >> 24;
            const std::uint32_t A = white ? sa : (sa * ca) / 255;
            if (A == 0) continue;
            const std::uint32_t dv = d[i];
            OverWeights w;
            if (!MakeOverWeights(dv >> 24, A, w)) continue;
            std::uint32_t rgb;
            if (white) {
                rgb = (((((dv & kLaneRB) * w.g) >> 8) + (((s & kLaneRB) * w.f) >> 8)) & kLaneRB) |
                      (((((dv & kLaneG) * w.g) >> 8) + (((s & kLaneG) * w.f) >> 8)) & kLaneG);
            } else if (grey) {
                const std::uint32_t k = cr;
                rgb = (((((dv & kLaneRB) * w.g) >> 8) + (((((s & kLaneRB) * k) >> 8) & kLaneRB) * w.f >> 8)) & kLaneRB) |
                      (((((dv & kLaneG) * w.g) >> 8) + (((s & kLaneG) * k * w.f) >> 16)) & kLaneG);
            } else {
                rgb = (((((dv & kMaskR) * w.g) >> 8) + (((((s & kMaskR) * w.f) >> 8) * cr) >> 8)) & kMaskR) |
                      (((((dv & kMaskG) * w.g) >> 8) + (((s & kMaskG) * w.f * cg) >> 16)) & kMaskG) |
                      (((((dv & kMaskB) * w.g) >> 8) + (((s & kMaskB) * w.f * cb) >> 16)) & kMaskB);
            }
            d[i] = (w.na << 24) | rgb;
        }
    }
}

}  // namespace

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
    if (source == nullptr || !source->ContainsSourceRect(srcRect)) return;
    const Texels tex = SourceTexels(source);
    if (tex.Empty()) return;
    std::uint32_t* bits = GetPixels();
    BlitArea area;
    if (ClipBlit(x, y, srcRect, mWidth, mHeight, area)) {
        const bool white = color == Color::White;
        if (mHasTranslucency || mHasTransparency || !white) {
            BlitPerPixel(tex, area, color, bits, mWidth);
        } else {
            const std::uint8_t* runs = source->GetAlphaRunTable();
            for (int r = 0; r < area.h; ++r) {
                const std::size_t srcRow = static_cast<std::size_t>(area.sy + r) * tex.width + area.sx;
                std::uint32_t* d = bits + static_cast<std::size_t>(area.dy + r) * mWidth + area.dx;
                const std::uint8_t* run = runs + srcRow;
                int col = 0;
                while (col < area.w) {
                    const int n = std::min<int>(run[col], area.w - col);
                    const std::uint32_t first = tex.At(srcRow + col);
                    const std::uint32_t a = first >> 24;
                    if (a == 255) {
                        if (tex.palette) {
                            for (int i = 0; i < n; ++i) d[col + i] = tex.At(srcRow + col + i);
                        } else {
                            std::memcpy(d + col, tex.pixels + srcRow + col, n * sizeof(std::uint32_t));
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
    NoteBitsChanged();
}

void MemoryImage::BlitAdditive(Image* src, int x, int y, const Rect& srcRect, const Color& color) {
    src->mDrawnOnce = true;
    MemoryImage* source = dynamic_cast<MemoryImage*>(src);
    if (source == nullptr || !source->ContainsSourceRect(srcRect)) return;
    const Texels tex = SourceTexels(source);
    if (tex.Empty()) return;
    std::uint32_t* bits = GetPixels();
    BlitArea area;
    if (ClipBlit(x, y, srcRect, mWidth, mHeight, area)) {
        const bool translucent = source->mHasTranslucency;
        const bool white = color == Color::White;
        const std::uint32_t ca = static_cast<std::uint32_t>(color.alpha);
        const std::uint32_t kr = static_cast<std::uint32_t>(color.red) * ca / 255;
        const std::uint32_t kg = static_cast<std::uint32_t>(color.green) * ca / 255;
        const std::uint32_t kb = static_cast<std::uint32_t>(color.blue) * ca / 255;
        for (int r = 0; r < area.h; ++r) {
            const std::size_t srcRow = static_cast<std::size_t>(area.sy + r) * tex.width + area.sx;
            std::uint32_t* d = bits + static_cast<std::size_t>(area.dy + r) * mWidth + area.dx;
            for (int i = 0; i < area.w; ++i) {
                const std::uint32_t s = tex.At(srcRow + i);
                const std::uint32_t sa = s >> 24;
                const std::uint32_t dv = d[i];
                std::uint32_t red, green, blue;
                if (white) {
                    if (translucent) {
                        red = SatAdd(Red(dv) + ((Red(s) * sa) >> 8));
                        green = SatAdd(Green(dv) + ((Green(s) * sa) >> 8));
                        blue = SatAdd(Blue(dv) + ((Blue(s) * sa) >> 8));
                    } else {
                        red = SatAdd(Red(dv) + Red(s));
                        green = SatAdd(Green(dv) + Green(s));
                        blue = SatAdd(Blue(dv) + Blue(s));
                    }
                } else if (translucent) {
                    red = SatAdd(((dv & kMaskR) + (((((s & kMaskR) * kr) >> 8) * sa) >> 8)) >> 16);
                    green = SatAdd(((dv & kMaskG) + (((((s & kMaskG) * kg) >> 8) * sa) >> 8)) >> 8);
                    blue = SatAdd(Blue(dv) + (((((s & kMaskB) * kb) >> 8) * sa) >> 8));
                } else {
                    red = SatAdd(((dv & kMaskR) + (((s & kMaskR) * kr) >> 8)) >> 16);
                    green = SatAdd(((dv & kMaskG) + (((s & kMaskG) * kg) >> 8)) >> 8);
                    blue = SatAdd(Blue(dv) + (((s & kMaskB) * kb) >> 8));
                }
                d[i] = (dv & 0xFF000000u) | (red << 16) | (green << 8) | blue;
            }
        }
    }
    NoteBitsChanged();
}

}  // namespace Kavo

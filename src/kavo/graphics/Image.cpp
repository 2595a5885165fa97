/*
 * These are the base image's behaviours. Most drawing operations do nothing here, and FillPolygon
 * reports failure. DrawRect is built from four FillRect calls and FillSpans from one-pixel-high
 * FillRect calls, so an image that overrides only FillRect gets outlines and spans too. The cel
 * helpers divide the image into a rows-by-columns grid.
 */
#include "kavo/graphics/Image.h"

namespace Kavo {

// The animation is copied deeply, so each image owns its own.
Image::Image(const Image& other)
    : mDrawnOnce(false),
      mFilePath(other.mFilePath),
      mWidth(other.mWidth),
      mHeight(other.mHeight),
      mRows(other.mRows),
      mCols(other.mCols),
      mAnimation(other.mAnimation ? std::make_unique<CelAnimation>(*other.mAnimation) : nullptr) {}

Image::~Image() = default;

bool Image::FillPolygon(const Point*, int, const Rect*, const Color&, int, int, int, int) { return false; }

void Image::FillRect(const Rect&, const Color&, int) {}

// Take r = (0, 0, 4, 2). The top and bottom rows are (0,0,5,1) and (0,2,5,1), and the sides are
// (0,1,1,1) and (4,1,1,1). Each pixel is filled once, which matters for additive and multiply
// modes.
void Image::DrawRect(const Rect& r, const Color& color, int drawMode) {
    FillRect(Rect(r.x, r.y, r.width + 1, 1), color, drawMode);
    FillRect(Rect(r.x, r.y + r.height, r.width + 1, 1), color, drawMode);
    FillRect(Rect(r.x, r.y + 1, 1, r.height - 1), color, drawMode);
    FillRect(Rect(r.x + r.width, r.y + 1, 1, r.height - 1), color, drawMode);
}

void Image::ClearRect(const Rect&) {}

void Image::DrawLine(double, double, double, double, const Color&, int) {}

void Image::DrawLineSmooth(double, double, double, double, const Color&, int) {}

void Image::FillSpans(const Span* spans, int count, const Color& color, int drawMode) {
    for (int i = 0; i < count; ++i) FillRect(Rect(spans[i].x, spans[i].y, spans[i].width, 1), color, drawMode);
}

void Image::FillSpansWithCoverage(const Span*, int, const Color&, int, const unsigned char*, int, int, int, int) {}

void Image::BlitImage(Image*, int, int, const Rect&, const Color&, int) {}

void Image::BlitImageSubpixel(Image*, float, float, const Rect&, const Rect&, const Color&, int) {}

void Image::BlitRotated(Image*, float, float, const Rect&, const Rect&, const Color&, int, double, float, float) {}

void Image::BlitStretched(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}

void Image::BlitMatrix(Image*, float, float, const Matrix3&, const Rect&, const Color&, int, const Rect&, bool) {}

void Image::BlitTriangles(Image*, const TriVertex*, int, const Rect&, const Color&, int, float, float, bool) {}

void Image::BlitMirrored(Image*, int, int, const Rect&, const Color&, int) {}

void Image::BlitStretchedMirrored(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}

// The remainder is dropped: 100 pixels in 3 columns gives 33.
int Image::CelWidth() const { return mWidth / (mCols < 1 ? 1 : mCols); }

int Image::CelHeight() const { return mHeight / (mRows < 1 ? 1 : mRows); }

// Column 2 of 33-wide cels starts at x 66.
Rect Image::CelRect(int col, int row) const {
    const int w = CelWidth();
    const int h = CelHeight();
    return Rect(col * w, row * h, w, h);
}

// The sums use long long, so a huge width cannot wrap around and pass. An empty rectangle at the
// right edge, with x equal to mWidth, passes.
bool Image::ContainsSourceRect(const Rect& r) const {
    if (r.x < 0 || r.y < 0 || r.width < 0 || r.height < 0) return false;
    return static_cast<long long>(r.x) + r.width <= mWidth && static_cast<long long>(r.y) + r.height <= mHeight;
}

// Path, size and the drawn-once flag are left as they were.
void Image::CopyAttributes(const Image* other) {
    if (other == nullptr || other == this) return;
    mRows = other->mRows;
    mCols = other->mCols;
    mAnimation = other->mAnimation ? std::make_unique<CelAnimation>(*other->mAnimation) : nullptr;
}

}  // namespace Kavo

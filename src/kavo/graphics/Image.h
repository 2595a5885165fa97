#pragma once
#include <memory>
#include <string>

#include "kavo/graphics/CelAnimation.h"
#include "kavo/graphics/Color.h"
#include "kavo/graphics/Matrix3.h"
#include "kavo/graphics/Point.h"
#include "kavo/graphics/Rect.h"
#include "kavo/graphics/Span.h"

namespace Kavo {

struct TriVertex;  // the rasteriser's vertex

// The abstract picture that everything draws into and from. A drawing context
// translates and clips, then calls one of these operations on its
// destination; the image class decides how pixels are made. The base gives
// an outline of four fills, spans of one-pixel-high fills, a polygon fill that
// declines, and nothing for the rest.
class Image {
public:
    bool mDrawnOnce = false;  // some blit has read this image as its source
    std::string mFilePath;
    int mWidth = 0;
    int mHeight = 0;
    int mRows = 1;
    int mCols = 1;
    std::unique_ptr<CelAnimation> mAnimation;

    Image() = default;
    // Copies path, size, cel grid and a deep copy of the animation; the
    // drawn-once flag starts false again.
    Image(const Image& other);
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    // --- drawing operations; coordinates are destination pixels ---

    // False: this image cannot fill polygons.
    virtual bool FillPolygon(const Point* points, int count, const Rect* clip, const Color& color,
                             int drawMode, int offsetX, int offsetY, int unused);
    virtual void FillRect(const Rect& rect, const Color& color, int drawMode);
    // Outlines x .. x + w by y .. y + h with four fills.
    virtual void DrawRect(const Rect& rect, const Color& color, int drawMode);
    virtual void ClearRect(const Rect& rect);
    virtual void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode);
    virtual void DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color, int drawMode);
    virtual void FillSpans(const Span* spans, int count, const Color& color, int drawMode);
    // The coverage byte of pixel (x, y) is coverage[(x - coverX) + (y - coverY) * coverPitch].
    virtual void FillSpansWithCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                       const unsigned char* coverage, int coverX, int coverY,
                                       int coverPitch, int unused);
    virtual void BlitImage(Image* src, int x, int y, const Rect& srcRect, const Color& color, int drawMode);
    virtual void BlitImageSubpixel(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                                   const Color& color, int drawMode);
    virtual void BlitRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                             const Color& color, int drawMode, double angle, float centerX, float centerY);
    virtual void BlitStretched(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                               const Color& color, int drawMode, bool quick);
    virtual void BlitMatrix(Image* src, float x, float y, const Matrix3& matrix, const Rect& clip,
                            const Color& color, int drawMode, const Rect& srcRect, bool bilinear);
    // triangleCount triangles of three consecutive vertices, moved by the offset.
    virtual void BlitTriangles(Image* src, const TriVertex* vertices, int triangleCount, const Rect& clip,
                               const Color& color, int drawMode, float offsetX, float offsetY, bool bilinear);
    virtual void BlitMirrored(Image* src, int x, int y, const Rect& srcRect, const Color& color, int drawMode);
    virtual void BlitStretchedMirrored(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                       const Color& color, int drawMode, bool quick);

    // True only for the display's Direct3D draw surface; the surface-backed
    // image answers for itself. Transformed draws onto it go through matrices.
    virtual bool IsDisplaySurface3D() const { return false; }

    // --- size and cels ---
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    // Fewer than one row or column counts as one, so these never divide by 0.
    int CelWidth() const;
    int CelHeight() const;
    Rect CelRect(int col, int row) const;
    // The rectangle lies wholly inside this image (left and top included);
    // draws reading outside it draw nothing.
    bool ContainsSourceRect(const Rect& r) const;
    // Takes the other's cel grid and a copy of its animation (or none).
    void CopyAttributes(const Image* other);
};

}  // namespace Kavo

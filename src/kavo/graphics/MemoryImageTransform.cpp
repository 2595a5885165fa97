// Matrix and triangle blits into a memory image: the memory image turns them
// into triangles and hands them, with its pixels, to the software rasteriser.
#include "kavo/graphics/MemoryImageTransform.h"

#include <cstdint>
#include <vector>

#include "kavo/graphics/MemoryImage.h"

namespace Kavo {

namespace {

// Every matrix and triangle blit below draws through this pointer; SetTriangleRasterizer swaps it,
// and it starts at RasterizeTriangleList.
TriangleRasterFunc gRasterize = &RasterizeTriangleList;

// What the rasteriser needs of a texture image, after its analysis.
TriangleTexture TextureOf(MemoryImage* image) {
    // Called before the two flags are copied, so the texture carries them as they stand after this
    // analysis.
    image->AnalyzeBits();
    TriangleTexture t;
    t.pixels = image->GetPixels();
    t.width = image->mWidth;
    t.height = image->mHeight;
    t.hasTransparency = image->mHasTransparency;
    t.hasTranslucency = image->mHasTranslucency;
    return t;
}

// A texture that is the destination itself is read from a copy taken before
// the first write, so the draw does not read its own output.
void SeparateFromDestination(TriangleTexture& texture, const void* bits, std::vector<std::uint32_t>& copy) {
    // Matched by address only: a texture with no pixels, or one from another image, is left as it
    // is.
    if (texture.pixels == nullptr || texture.pixels != bits) return;
    // The copy holds width * height pixels, e.g. 6400 words for an 80 x 80 texture.
    copy.assign(texture.pixels, texture.pixels + static_cast<std::size_t>(texture.width) * texture.height);
    texture.pixels = copy.data();
}

}  // namespace

// A null function puts the default rasteriser back; the previous one is returned so a caller can
// restore it later.
TriangleRasterFunc SetTriangleRasterizer(TriangleRasterFunc fn) {
    const TriangleRasterFunc previous = gRasterize;
    gRasterize = fn != nullptr ? fn : &RasterizeTriangleList;
    return previous;
}

// XRGB is chosen only when alpha is declared and the flags show neither transparency nor
// translucency; any other case gets ARGB.
int MemoryImage::RasterFormat() const {
    return mAlphaDeclared && !mHasTransparency && !mHasTranslucency ? kTriangleFormatXrgb8888
                                                                    : kTriangleFormatArgb8888;
}

void MemoryImage::BlitMatrix(Image* src, float x, float y, const Matrix3& matrix, const Rect& clip,
                             const Color& color, int drawMode, const Rect& srcRect, bool bilinear) {
    src->mDrawnOnce = true;
    std::uint32_t* bits = GetPixels();
    if (bits == nullptr) return;
    // The rasteriser trusts the clip to lie on the destination.
    const Rect safeClip = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    // The pitch is in bytes: four per 32-bit pixel, so a 100-pixel-wide image gives 400.
    MatrixBlitImpl(src, x, y, matrix, safeClip, color, drawMode, srcRect, bits, mWidth * 4, RasterFormat(), bilinear);
    NoteBitsChanged();
}

void MemoryImage::MatrixBlitImpl(Image* src, float x, float y, const Matrix3& matrix, const Rect& clip,
                                 const Color& color, int drawMode, const Rect& srcRect, void* bits, int pitch,
                                 int format, bool bilinear) {
    MemoryImage* source = dynamic_cast<MemoryImage*>(src);
    // A source that is not a memory image, has no pixels, or does not contain the source rectangle
    // draws nothing.
    if (source == nullptr || source->PixelCount() == 0 || !source->ContainsSourceRect(srcRect)) return;
    // Half sizes centre the quad on the origin, so the matrix turns and scales it about the
    // rectangle's middle.
    const float hw = static_cast<float>(srcRect.width) / 2.0f;
    const float hh = static_cast<float>(srcRect.height) / 2.0f;
    const float sw = static_cast<float>(source->mWidth);
    const float sh = static_cast<float>(source->mHeight);
    // Texture coordinates are fractions of the whole source: x 10, width 20 on a 40-wide source
    // gives u from 0.25 to 0.75.
    const float uLeft = static_cast<float>(srcRect.x) / sw;
    const float uRight = static_cast<float>(srcRect.x + srcRect.width) / sw;
    const float vTop = static_cast<float>(srcRect.y) / sh;
    const float vBottom = static_cast<float>(srcRect.y + srcRect.height) / sh;
    // The source rectangle centred on the origin, then through the matrix.
    TriVertex quad[4] = {{-hw, -hh, uLeft, vTop, 0xFFFFFFFFu},
                         {hw, -hh, uRight, vTop, 0xFFFFFFFFu},
                         {-hw, hh, uLeft, vBottom, 0xFFFFFFFFu},
                         {hw, hh, uRight, vBottom, 0xFFFFFFFFu}};
    // Corners go through the matrix with a third component of 1, then move by (x, y) and back half
    // a pixel.
    for (TriVertex& v : quad) {
        const Vector3 p = matrix.TransformVector(Vector3{v.x, v.y, 1.0f});
        v.x = p.x + x - 0.5f;
        v.y = p.y + y - 0.5f;
    }
    TriangleTexture texture = TextureOf(source);
    if (texture.pixels == nullptr) return;  // a source that yields no pixels draws nothing
    std::vector<std::uint32_t> selfCopy;
    // Only a source sharing the destination's pixel buffer is copied.
    SeparateFromDestination(texture, bits, selfCopy);
    // The quad's four vertices are all white, so vertex colours are passed as off.
    gRasterize(quad, 4, &texture, &color, drawMode, &clip, bits, pitch, format, bilinear, false);
}

void MemoryImage::BlitTriangles(Image* src, const TriVertex* vertices, int triangleCount, const Rect& clip,
                                const Color& color, int drawMode, float offsetX, float offsetY, bool bilinear) {
    src->mDrawnOnce = true;
    std::uint32_t* bits = GetPixels();
    if (bits == nullptr) return;
    const Rect safeClip = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    TrianglesImpl(src, vertices, triangleCount, safeClip, color, drawMode, bits, mWidth * 4, RasterFormat(), offsetX,
                  offsetY, bilinear);
    NoteBitsChanged();
}

void MemoryImage::TrianglesImpl(Image* src, const TriVertex* vertices, int triangleCount, const Rect& clip,
                                const Color& color, int drawMode, void* bits, int pitch, int format, float offsetX,
                                float offsetY, bool bilinear) {
    // A null vertex array or a count of zero or less draws nothing.
    if (vertices == nullptr || triangleCount <= 0) return;
    MemoryImage* source = dynamic_cast<MemoryImage*>(src);
    // Zero-initialised, so an untextured draw has null pixels and SeparateFromDestination returns
    // at once.
    TriangleTexture texture{};
    const bool textured = source != nullptr;
    if (textured) {
        if (source->mWidth <= 0 || source->mHeight <= 0) return;
        texture = TextureOf(source);
        if (texture.pixels == nullptr) return;
    }
    std::vector<std::uint32_t> selfCopy;
    SeparateFromDestination(texture, bits, selfCopy);
    // Vertices are read three per triangle, so the array must hold 3 * triangleCount entries.
    for (int t = 0; t < triangleCount; ++t) {
        TriVertex tri[3];
        bool vertexColors = false;
        for (int k = 0; k < 3; ++k) {
            tri[k] = vertices[3 * t + k];
            tri[k].x += offsetX;
            tri[k].y += offsetY;
            // One non-zero vertex colour turns vertex colours on for this triangle; all three zero
            // leaves them off.
            if (tri[k].color != 0) vertexColors = true;
        }
        // One rasteriser call per triangle; a source that is not a memory image is drawn with no
        // texture.
        gRasterize(tri, 3, textured ? &texture : nullptr, &color, drawMode, &clip, bits, pitch, format, bilinear,
                   vertexColors);
    }
}

}  // namespace Kavo

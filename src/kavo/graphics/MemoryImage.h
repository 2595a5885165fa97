#pragma once
#include <cstddef>
#include <cstdint>

#include "kavo/graphics/Image.h"

namespace Kavo {

class ImageHost;
class NativeDisplay;
class TextureSet;  // the Direct3D renderer's textures of an image

// The picture in the program's memory: 32-bit ARGB pixels, or a 256-entry
// palette with one index byte per pixel, plus caches built lazily for the
// surface blitters (display-format words, alpha-run and black-run tables).
// Every change drops the caches; forms can be dropped to save memory and are
// rebuilt on demand. Destination of all software drawing.
class MemoryImage : public Image {
public:
    static constexpr std::uint32_t kGuardWord = 0x4BEEFADE;

    // width * height ARGB words and one guard word after them.
    std::uint32_t* mBits = nullptr;
    int mChangeCount = 0;                 // raised by every NoteBitsChanged
    TextureSet* mTextureData = nullptr;   // made and owned by the renderer
    std::uint32_t mTextureFlags = 0;
    std::uint32_t* mPalette = nullptr;    // 256 ARGB entries
    std::uint8_t* mIndices = nullptr;     // width * height, present with the palette
    bool mAlphaDeclared = false;          // DeclareAlphaUse: analysis is skipped
    bool mHasTransparency = false;        // some pixel has alpha 0
    bool mHasTranslucency = false;        // some pixel has alpha 1..254
    bool mUncachedBlits = false;          // blit from pixels, not display-format data
    bool mPurgeBits = false;              // drop the pixels once another copy exists
    bool mPalettize = false;              // reduce to a palette
    // width * height words, or 256 (one per palette entry) for a palette image.
    std::uint32_t* mDisplayFormatData = nullptr;
    std::uint8_t* mAlphaRunTable = nullptr;
    std::uint8_t* mBlackRunTable = nullptr;
    bool mAnalysisPending = false;
    ImageHost* mApp = nullptr;

    // Owned by the current host (the application).
    MemoryImage();
    explicit MemoryImage(ImageHost* app);
    // Deep copy of every form and cache the source holds; textures are not shared.
    MemoryImage(const MemoryImage& other);
    MemoryImage& operator=(const MemoryImage&) = delete;
    ~MemoryImage() override;

    // --- software drawing ---
    void FillRect(const Rect& rect, const Color& color, int drawMode) override;
    void ClearRect(const Rect& rect) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void FillSpansWithCoverage(const Span* spans, int count, const Color& color, int drawMode,
                               const unsigned char* coverage, int coverX, int coverY, int coverPitch,
                               int unused) override;
    void BlitImage(Image* src, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override;
    void BlitImageSubpixel(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                           int drawMode) override;
    void BlitRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                     int drawMode, double angle, float centerX, float centerY) override;
    void BlitStretched(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip, const Color& color,
                       int drawMode, bool quick) override;
    void BlitMatrix(Image* src, float x, float y, const Matrix3& matrix, const Rect& clip, const Color& color,
                    int drawMode, const Rect& srcRect, bool bilinear) override;
    void BlitTriangles(Image* src, const TriVertex* vertices, int triangleCount, const Rect& clip,
                       const Color& color, int drawMode, float offsetX, float offsetY, bool bilinear) override;

    // --- storage and caches ---
    // Built first when missing; an existing one is returned whatever the display.
    // Null when the picture cannot be had (an image whose GetPixels gives null).
    virtual std::uint32_t* GetDisplayFormatData(NativeDisplay* display);
    virtual std::uint8_t* GetAlphaRunTable();
    virtual std::uint8_t* GetBlackRunTable(NativeDisplay* display);
    virtual void DropMemoryBits();
    virtual void DropSoftwareCaches();
    virtual void DropTextures();
    virtual void DropAllCaches();
    virtual void ApplyLoadOptions();
    virtual void NoteBitsChanged();
    virtual void AnalyzeBits();
    virtual void DropDisplayFormatData();
    virtual void ClearPixels();
    virtual void AssignPixels(const std::uint32_t* bits, int width, int height, bool analyse);
    // A new blank picture of that size (any palette is dropped too).
    virtual void SetSize(int width, int height);
    // The 32-bit pixels, rebuilt from whatever form exists; never null here,
    // though a surface-backed image's may be (drawing then draws nothing).
    virtual std::uint32_t* GetPixels();
    virtual void DeclareAlphaUse(bool hasTransparency, bool hasTranslucency);
    virtual void SetUncachedBlits(bool uncached);
    // False, keeping the pixels, for more than 256 colours.
    virtual bool ReduceToPalette();

    // Fills indices and palette with the colours in order of first
    // appearance; false when there are more than 256. Entries past the
    // colour count are not written. colourCount receives the count.
    static bool BuildPalette(const std::uint32_t* bits, int width, int height, std::uint8_t* indices,
                             std::uint32_t* palette, int* colourCount = nullptr);

    // One display-format word of an ARGB pixel: premultiplied by (alpha + 1)
    // and cut to the display's channels, alpha kept in the top byte.
    static std::uint32_t ToDisplayFormat(std::uint32_t argb, const NativeDisplay& display);
    // The ARGB pixel back from a display-format word; low bits are lost and
    // pixels of alpha 0 come back black.
    static std::uint32_t FromDisplayFormat(std::uint32_t word, const NativeDisplay& display);

    // width * height, or 0 for an empty or negative size.
    std::size_t PixelCount() const;

    // --- software drawing internals (defined with the drawing operations) ---
    void LineNormal(double x1, double y1, double x2, double y2, const Color& color);
    void LineAdditive(double x1, double y1, double x2, double y2, const Color& color);
    void LineSmoothImpl(double x1, double y1, double x2, double y2, const Color& color);
    void BlitNormal(Image* src, int x, int y, const Rect& srcRect, const Color& color);
    void BlitAdditive(Image* src, int x, int y, const Rect& srcRect, const Color& color);
    // The rectangle pair of a stretched blit cut to the clip; false when nothing is left.
    static bool ClipStretch(const Rect& srcRect, const Rect& clip, const Rect& destRect, RectD& sourceOut,
                            Rect& destOut);
    static bool ClipStretchMirrored(const Rect& srcRect, const Rect& clip, const Rect& destRect, RectD& sourceOut,
                                    Rect& destOut);
    void StretchQuick(Image* src, const Rect& destRect, const RectD& srcRect, const Color& color, int drawMode);
    void StretchSmooth(Image* src, const Rect& destRect, const RectD& srcRect, const Color& color, int drawMode);
    static bool PrepareRotatedBlit(float x, float y, const Rect& srcRect, const Rect& clip, double angle,
                                   RectD& bounds, float centerX, float centerY);
    // Hands the draw to the software rasteriser with the caller's bits, pitch and format code.
    void MatrixBlitImpl(Image* src, float x, float y, const Matrix3& matrix, const Rect& clip, const Color& color,
                        int drawMode, const Rect& srcRect, void* bits, int pitch, int format, bool bilinear);
    void TrianglesImpl(Image* src, const TriVertex* vertices, int triangleCount, const Rect& clip,
                       const Color& color, int drawMode, void* bits, int pitch, int format, float offsetX,
                       float offsetY, bool bilinear);
    // 0x888 when declared opaque (DeclareAlphaUse with both flags clear), else 0x8888.
    int RasterFormat() const;

protected:
    // The display whose format conversions use: the current host's, else a
    // 32-bit format.
    static NativeDisplay* ConversionDisplay();
    void FreeAllArrays();
};

}  // namespace Kavo

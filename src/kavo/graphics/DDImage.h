#pragma once
// The display's image class: a memory image whose picture can also live in a
// DirectDraw surface in the display's 16- or 32-bit format. Fills and lines
// go straight into the locked surface when the picture is opaque; images with
// transparent or translucent pixels draw in memory. Blits draw through the
// memory form for now; afterwards the surface is dropped and made again from
// the pixels when next needed. An attached surface (the screen) is drawn
// through a memory copy that is written back into it.
#include <cstdint>
#include <vector>

#include "kavo/graphics/MemoryImage.h"
#include "platform/DirectDraw.h"

namespace Kavo {

class DDInterface;

class DDImage : public MemoryImage {
public:
    DDInterface* mDisplay = nullptr;                 // not owned
    platform::IDirectDrawSurface* mSurface = nullptr;  // one reference owned
    bool mAttached = false;     // surface handed in; never dropped before destruction
    bool mVideoOnly = false;    // the display's video-memory draw buffer: never locked
    bool mVideoMemory = false;  // create the surface in video memory
    bool mWantsSurface = false;
    int mLockCount = 0;
    platform::SurfaceDesc mLockedDesc;
    // An attached surface whose memory form was drawn while locked: the
    // picture goes up once, when the outermost lock ends.
    bool mUploadPending = false;

    explicit DDImage(DDInterface* display);
    DDImage(const DDImage&) = delete;
    DDImage& operator=(const DDImage&) = delete;
    ~DDImage() override;

    // True when the image is a DDImage drawing on the display's Direct3D surface.
    static bool DrawsOn3DSurface(const Image* image);
    bool IsDisplaySurface3D() const override;

    // --- routed drawing ---
    bool FillPolygon(const Point* points, int count, const Rect* clip, const Color& color, int drawMode,
                     int offsetX, int offsetY, int unused) override;
    void FillRect(const Rect& rect, const Color& color, int drawMode) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;

    // --- drawing through the memory form (a picture that cannot be read back draws nothing) ---
    void ClearRect(const Rect& rect) override;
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

    // --- storage ---
    void DropMemoryBits() override;
    void DropAllCaches() override;
    void ApplyLoadOptions() override;
    void NoteBitsChanged() override;
    void AnalyzeBits() override;
    void DropDisplayFormatData() override;
    void SetSize(int width, int height) override;
    // The memory pixels; else the surface read back (alpha 255); null for a
    // video-only surface or when the surface cannot be locked.
    std::uint32_t* GetPixels() override;
    virtual void SetPreferVideoMemory(bool videoMemory);
    virtual bool PrepareSurface() { return CreateSurface(); }

    // --- surface ---
    // Makes the surface from the memory picture; false for a translucent
    // image or when the display cannot make or lock one.
    bool CreateSurface();
    platform::IDirectDrawSurface* EnsureSurface();
    bool AcquireSurfaceBits();
    bool ReleaseSurfaceBits();
    void AttachSurface(platform::IDirectDrawSurface* surface);
    void DiscardSurface();
    void DropMemoryData();

    // --- surface drawing; coordinates are surface pixels, clipped by the caller ---
    virtual void SurfaceFillRect(const Rect& rect, const Color& color);
    virtual void SurfaceFillRectAdditive(const Rect& rect, const Color& color);
    virtual void SurfaceLine(double x1, double y1, double x2, double y2, const Color& color);
    virtual void SurfaceLineAdditive(double x1, double y1, double x2, double y2, const Color& color);
    virtual void SurfaceLineSmooth(double x1, double y1, double x2, double y2, const Color& color);
    virtual void SurfaceLineSmoothAdditive(double, double, double, double, const Color&) {}

    // One channel of the locked surface: its mask, and the display's bit
    // count and shift (taken from the mask when the display gives none).
    struct Channel {
        std::uint32_t mask = 0;
        std::uint32_t bits = 0;
        std::uint32_t shift = 0;
        const std::vector<int>* sums = nullptr;  // the display's saturating sums, may be null
        std::uint32_t Saturate(std::uint32_t i) const;
    };
    // Red, green, blue of the surface; valid while locked.
    void LockedChannels(Channel out[3]) const;

private:
    bool Display3D() const;
    bool SoftwareDrawReady();
    bool SoftwarePath();
    void ReleaseSurface();
    void UploadToSurface();
    void FlushUpload();
    void BresenhamLine(double x1, double y1, double x2, double y2, const Color& color, bool additive);
};

}  // namespace Kavo

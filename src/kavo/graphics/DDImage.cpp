/*
 * Keeps an image's picture in two forms, the memory ARGB pixels inherited from MemoryImage and a
 * DirectDraw surface in the display's 16- or 32-bit channel layout, and converts between them with
 * ToSurface and FromSurface. CreateSurface builds the surface from the memory pixels, adding a
 * colour key for see-through pixels, while GetPixels reads a surface back into a fresh memory
 * array. AcquireSurfaceBits and ReleaseSurfaceBits nest through mLockCount, so only the outermost
 * pair really locks and unlocks. Opaque fills and lines go straight into the locked surface and
 * then free the memory arrays; every other draw goes through the memory form. An attached surface
 * stays the picture: memory draws are uploaded into it at once, or when the outermost lock ends.
 */
#include "kavo/graphics/DDImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kavo/app/CriticalSection.h"
#include "kavo/app/KavoAppBase.h"
#include "kavo/graphics/DDInterface.h"
#include "kavo/graphics/ImageHost.h"

namespace Kavo {

namespace {

// Index of the lowest set bit, counted from bit 0; 0x07E0 gives 5, and a zero mask gives 32.
std::uint32_t LowestBit(std::uint32_t mask) {
    std::uint32_t shift = 0;
    while (shift < 32 && (mask & (1u << shift)) == 0) ++shift;
    return shift;
}

// Each pass clears the lowest set bit, so the loop runs once per set bit; 0xF800 gives 5.
std::uint32_t BitCount(std::uint32_t mask) {
    std::uint32_t n = 0;
    for (; mask != 0; mask &= mask - 1) ++n;
    return n;
}

// One ARGB pixel in the surface's layout.
std::uint32_t ToSurface(std::uint32_t p, const DDImage::Channel ch[3]) {
    // The bit just above each channel's byte in ARGB. Shifting right by top - bits leaves the
    // channel's highest `bits` bits at the bottom. For 565 red (5 bits, shift 11, mask 0xF800) and
    // red byte 0x80, this gives 0x10 << 11 = 0x8000 after the mask.
    const std::uint32_t top[3] = {24, 16, 8};
    std::uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        // Capping bits at top keeps the right-shift count from going negative.
        const std::uint32_t bits = std::min<std::uint32_t>(ch[i].bits, top[i]);
        out |= ((p >> (top[i] - bits)) << ch[i].shift) & ch[i].mask;
    }
    return out;
}

// The surface keeps red, green and blue in the bytes of ARGB: a pixel moves
// between the forms by masking alone.
bool IsPlainXrgb(const DDImage::Channel ch[3], bool wide) {
    // When this holds, UploadToSurface and GetPixels copy rows by masking, skipping the
    // per-channel loops.
    return wide && ch[0].mask == 0xFF0000u && ch[1].mask == 0xFF00u && ch[2].mask == 0xFFu && ch[0].shift == 16 &&
           ch[1].shift == 8 && ch[2].shift == 0 && ch[0].bits == 8 && ch[1].bits == 8 && ch[2].bits == 8;
}

// One surface pixel back to opaque ARGB.
std::uint32_t FromSurface(std::uint32_t p, const DDImage::Channel ch[3]) {
    // The surface keeps no alpha, so every pixel read back is opaque.
    std::uint32_t out = 0xFF000000u;
    const std::uint32_t place[3] = {16, 8, 0};
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t bits = std::min<std::uint32_t>(ch[i].bits, 8);
        // The channel's value is moved to the top of its byte and its low bits are left zero. For
        // 565 green, surface 0x07E0 gives 63 << 2 = 0xFC, not 0xFF.
        const std::uint32_t v = (((p & ch[i].mask) >> ch[i].shift) << (8 - bits)) & 0xFF;
        out |= v << place[i];
    }
    return out;
}

// End points a surface line can be drawn between: numbers within reach of
// any surface (the drawing context clips; this only keeps conversions defined).
bool LineInReach(double x1, double y1, double x2, double y2) {
    // The limit is 2^24, and the check runs before DrawLine turns any coordinate into an int.
    const double limit = 16777216.0;
    // The comparison is negated so that a NaN, which fails both tests, is also rejected.
    for (double v : {x1, y1, x2, y2})
        if (!(v > -limit && v < limit)) return false;
    return true;
}

// Replaces every pixel of the rectangle (already inside the surface) of a
// locked 32-bit or 16-bit surface by what `change` makes of it.
template <typename Change>
void ChangeLockedPixels(const platform::SurfaceDesc& desc, const Rect& r, Change change) {
    // AcquireSurfaceBits admits only 16 and 32 bits, so any depth other than 32 is handled as
    // 16-bit.
    const bool wide = desc.pixelFormat.rgbBitCount == 32;
    auto* base = static_cast<std::uint8_t*>(desc.surface);
    for (int y = r.y; y < r.y + r.height; ++y) {
        // Rows are found by pitch, the surface's byte stride, which may be wider than width times
        // pixel size.
        std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * desc.pitch;
        for (int x = r.x; x < r.x + r.width; ++x) {
            if (wide) {
                auto* p = reinterpret_cast<std::uint32_t*>(row) + x;
                *p = change(*p);
            } else {
                // For 16-bit pixels the value is widened for `change`, and the result is cut back
                // to 16 bits.
                auto* p = reinterpret_cast<std::uint16_t*>(row) + x;
                *p = static_cast<std::uint16_t>(change(*p));
            }
        }
    }
}

}  // namespace

// Uses the display's sums table when it has an entry at i. Otherwise it clamps to the largest
// value `bits` bits hold: with 5 bits, 40 becomes 31.
std::uint32_t DDImage::Channel::Saturate(std::uint32_t i) const {
    if (sums != nullptr && i < sums->size()) return static_cast<std::uint32_t>((*sums)[i]);
    // The test avoids shifting by 32, which is undefined for a 32-bit value.
    const std::uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    return std::min(i, max);
}

namespace {
// The image belongs to the display's application; a display made without one
// (tests) lends the image to the application that serves images.
ImageHost* HostOf(DDInterface* display) {
    // The display's application is used as the image host whenever the display has one.
    if (display != nullptr && display->mApp != nullptr) return static_cast<ImageHost*>(display->mApp);
    return ImageHost::Current();
}
}  // namespace

// The host is chosen before MemoryImage is built, since the base constructor takes it.
DDImage::DDImage(DDInterface* display) : MemoryImage(HostOf(display)), mDisplay(display) {}

// Outstanding locks are unwound through ReleaseSurfaceBits, so a pending upload reaches the
// surface before the last unlock.
DDImage::~DDImage() {
    while (mLockCount > 0 && mSurface != nullptr) ReleaseSurfaceBits();
    if (mSurface != nullptr) mSurface->Release();
    mSurface = nullptr;
}

// dynamic_cast yields null for any image that is not a DDImage, which answers false.
bool DDImage::DrawsOn3DSurface(const Image* image) {
    const auto* dd = dynamic_cast<const DDImage*>(image);
    return dd != nullptr && dd->IsDisplaySurface3D();
}

bool DDImage::IsDisplaySurface3D() const {
    // Only the display's own draw surface in 3D mode counts. Locking, releasing and every surface
    // draw refuse it.
    return mDisplay != nullptr && mDisplay->mIs3D && mSurface != nullptr && mSurface == mDisplay->mDrawSurface;
}

bool DDImage::Display3D() const { return mDisplay != nullptr && mDisplay->mIs3D; }

// Masks always come from the locked surface's format, with bits and shift derived from them. When
// the display reports a nonzero red bit count, its bit counts, shifts and additive tables replace
// the derived ones.
void DDImage::LockedChannels(Channel out[3]) const {
    const platform::PixelFormat& pf = mLockedDesc.pixelFormat;
    const std::uint32_t masks[3] = {pf.rBitMask, pf.gBitMask, pf.bBitMask};
    for (int i = 0; i < 3; ++i) {
        out[i].mask = masks[i];
        out[i].bits = BitCount(masks[i]);
        out[i].shift = LowestBit(masks[i]);
        out[i].sums = nullptr;
    }
    if (mDisplay != nullptr && mDisplay->mRedBits != 0) {
        out[0].bits = mDisplay->mRedBits;
        out[0].shift = mDisplay->mRedShift;
        out[0].sums = &mDisplay->mRedAddTable;
        out[1].bits = mDisplay->mGreenBits;
        out[1].shift = mDisplay->mGreenShift;
        out[1].sums = &mDisplay->mGreenAddTable;
        out[2].bits = mDisplay->mBlueBits;
        out[2].shift = mDisplay->mBlueShift;
        out[2].sums = &mDisplay->mBlueAddTable;
    }
}

// --- surface life ------------------------------------------------------------

bool DDImage::AcquireSurfaceBits() {
    // The display's 3D surface is never locked here.
    if (IsDisplaySurface3D()) return false;
    // Only the outermost acquire locks; nested acquires only count.
    if (mLockCount == 0) {
        if (mSurface == nullptr) return false;
        // The description is cleared before Lock fills it in.
        mLockedDesc = platform::SurfaceDesc();
        if (platform::FAILED(mSurface->Lock(nullptr, &mLockedDesc, platform::DDLOCK_WAIT, nullptr))) return false;
        const std::uint32_t bpp = mLockedDesc.pixelFormat.rgbBitCount;
        // A lock with no pixel pointer, or a depth other than 16 or 32, is undone at once, so
        // callers only ever see those two depths.
        if (mLockedDesc.surface == nullptr || (bpp != 16 && bpp != 32)) {
            mSurface->Unlock(nullptr);
            return false;
        }
    }
    // The count grows only on success, so each true result needs one ReleaseSurfaceBits.
    ++mLockCount;
    return true;
}

bool DDImage::ReleaseSurfaceBits() {
    if (IsDisplaySurface3D()) return false;
    // A release with no lock held does nothing and still reports success.
    if (mLockCount <= 0) return true;
    // At the outermost release a pending upload is written first. Its nested acquire and release
    // only move the count 1→2→1, so the real unlock still happens below.
    if (mLockCount == 1 && mUploadPending) {
        FlushUpload();
        // Between locks the surface is the true picture: whatever else writes
        // into it is read back before the next memory draw.
        DropMemoryData();
    }
    // The surface is unlocked only when the count returns to zero.
    if (--mLockCount == 0 && mSurface != nullptr) mSurface->Unlock(nullptr);
    return true;
}

void DDImage::FlushUpload() {
    if (!mUploadPending) return;
    // The flag is cleared before uploading, so the release inside UploadToSurface does not start a
    // second flush.
    mUploadPending = false;
    UploadToSurface();
}

// Drops any lock at once whatever the count, releases the owned reference, and discards a pending
// upload without writing it.
void DDImage::ReleaseSurface() {
    mUploadPending = false;
    if (mSurface == nullptr) return;
    if (mLockCount > 0) mSurface->Unlock(nullptr);
    mLockCount = 0;
    mSurface->Release();
    mSurface = nullptr;
}

void DDImage::AttachSurface(platform::IDirectDrawSurface* surface) {
    // Attaching the same surface again returns early, so its owned reference is not released
    // before it is taken again.
    if (surface == mSurface) return;
    ReleaseSurface();
    // The image counts as attached even when the surface given is null.
    mAttached = true;
    mSurface = surface;
    mVideoOnly = false;
    if (surface == nullptr) return;
    // This reference is the one ReleaseSurface gives back.
    surface->AddRef();
    platform::SurfaceDesc desc;
    // If the description cannot be read, the image keeps its previous size.
    if (platform::SUCCEEDED(surface->GetSurfaceDesc(&desc))) {
        mWidth = static_cast<int>(desc.width);
        mHeight = static_cast<int>(desc.height);
    }
}

// With the memory arrays freed, the next GetPixels reads the surface back.
void DDImage::DropMemoryData() { FreeAllArrays(); }

void DDImage::DiscardSurface() {
    if (mSurface == nullptr) return;
    // The surface is read into memory before being let go, unless bits, a palette or texture data
    // already hold the picture.
    if (mBits == nullptr && mPalette == nullptr && mTextureData == nullptr) GetPixels();
    // A surface handed in from outside is the image; only its copy was wanted.
    if (mAttached) return;
    ReleaseSurface();
}

// Creates the surface on demand. It may still return null when creation fails.
platform::IDirectDrawSurface* DDImage::EnsureSurface() {
    if (mSurface == nullptr) CreateSurface();
    // Whoever writes into the surface now must find the memory draws in it.
    FlushUpload();
    return mSurface;
}

bool DDImage::CreateSurface() {
    if (mSurface != nullptr) return true;
    // Analysis sets mHasTranslucency and mHasTransparency, which decide below whether a surface
    // can exist and whether it needs a colour key.
    AnalyzeBits();
    if (mHasTranslucency) return false;
    // Recorded before the checks that can fail, so DropMemoryBits and ApplyLoadOptions try again
    // later.
    mWantsSurface = true;
    // A palette picture is expanded to 32-bit memory pixels before converting.
    if (mPalette != nullptr) GetPixels();
    if (mDisplay == nullptr || mWidth <= 0 || mHeight <= 0) return false;

    platform::SurfaceDesc desc;
    desc.flags = platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT;
    desc.caps.caps = mVideoMemory ? platform::DDSCAPS_VIDEOMEMORY : platform::DDSCAPS_SYSTEMMEMORY;
    desc.width = static_cast<std::uint32_t>(mWidth);
    desc.height = static_cast<std::uint32_t>(mHeight);
    // A pixel format is asked for only at 16 or 32 bits; otherwise the surface takes the display's
    // default format.
    if (mDisplay->mRGBBits == 16 || mDisplay->mRGBBits == 32) {
        desc.flags |= platform::DDSD_PIXELFORMAT;
        desc.pixelFormat.flags = platform::DDPF_RGB;
        desc.pixelFormat.rgbBitCount = mDisplay->mRGBBits;
        desc.pixelFormat.rBitMask = mDisplay->mRedMask;
        desc.pixelFormat.gBitMask = mDisplay->mGreenMask;
        desc.pixelFormat.bBitMask = mDisplay->mBlueMask;
    }

    // The display's lock is held through creating and filling the surface.
    AutoCrit lock(mDisplay->mLock);
    platform::IDirectDrawSurface* surface = nullptr;
    if (platform::FAILED(mDisplay->CreateSurface(desc, &surface)) || surface == nullptr) return false;
    mSurface = surface;
    // A surface that cannot be locked is released, so no blank surface is left in place.
    if (!AcquireSurfaceBits()) {
        ReleaseSurface();
        return false;
    }
    // The base call reads memory pixels. The override would now find mSurface set and, without
    // mBits, read back the blank new surface.
    const std::uint32_t* pixels = MemoryImage::GetPixels();
    Channel ch[3];
    LockedChannels(ch);
    const bool wide = mLockedDesc.pixelFormat.rgbBitCount == 32;
    auto* base = static_cast<std::uint8_t*>(mLockedDesc.surface);
    const int w = mWidth, h = mHeight;
    auto store = [&](int x, int y, std::uint32_t v) {
        std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * mLockedDesc.pitch;
        if (wide)
            reinterpret_cast<std::uint32_t*>(row)[x] = v;
        else
            reinterpret_cast<std::uint16_t*>(row)[x] = static_cast<std::uint16_t>(v);
    };

    // Opaque pictures are converted pixel by pixel with no key.
    if (!mHasTransparency) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) store(x, y, ToSurface(pixels[static_cast<std::size_t>(y) * w + x], ch));
    } else {
        // For example, in 565 the first see-through pixel may map to 0. If an opaque black pixel
        // also maps to 0, the key becomes the lowest value no visible pixel uses.
        const std::size_t n = static_cast<std::size_t>(w) * h;
        // The key: the first see-through pixel's own value, unless an opaque
        // pixel shares it; then the lowest value no visible pixel uses.
        const std::uint32_t valueMask = wide ? 0xFFFFFFu : 0xFFFFu;
        std::uint32_t key = 0;
        for (std::size_t i = 0; i < n; ++i)
            if ((pixels[i] >> 24) < 255) {
                key = ToSurface(pixels[i], ch) & valueMask;
                break;
            }
        bool collides = false;
        for (std::size_t i = 0; i < n && !collides; ++i)
            collides = (pixels[i] >> 24) == 255 && (ToSurface(pixels[i], ch) & valueMask) == key;
        if (collides) {
            // One bit per possible surface value: 2048 words for 16-bit and 524288 words for
            // 32-bit.
            std::vector<std::uint32_t> used((static_cast<std::size_t>(valueMask) + 1) / 32, 0);
            for (std::size_t i = 0; i < n; ++i) {
                // Only fully transparent pixels leave their values free; every other pixel marks
                // its value as used.
                if ((pixels[i] >> 24) == 0) continue;
                const std::uint32_t v = ToSurface(pixels[i], ch) & valueMask;
                used[v >> 5] |= 1u << (v & 31);
            }
            // If every word is full, no free value exists and the key keeps the first see-through
            // value.
            for (std::size_t word = 0; word < used.size(); ++word) {
                if (used[word] == 0xFFFFFFFFu) continue;
                std::uint32_t bit = 0;
                while (used[word] & (1u << bit)) ++bit;
                key = static_cast<std::uint32_t>(word * 32 + bit);
                break;
            }
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t p = pixels[static_cast<std::size_t>(y) * w + x];
                // Every pixel that is not fully opaque is written as the key.
                store(x, y, (p >> 24) == 255 ? ToSurface(p, ch) : key);
            }
        platform::ColorKey ck;
        ck.low = ck.high = key;
        // A source colour key with low equal to high makes that single value transparent in blits.
        mSurface->SetColorKey(platform::DDCKEY_SRCBLT, &ck);
    }
    ReleaseSurfaceBits();
    return true;
}

// Writes the memory pixels into the surface. It does nothing without mBits or without a lock, and
// it copies only the overlap of the image and the locked surface.
void DDImage::UploadToSurface() {
    if (mBits == nullptr || !AcquireSurfaceBits()) return;
    Channel ch[3];
    LockedChannels(ch);
    const bool wide = mLockedDesc.pixelFormat.rgbBitCount == 32;
    auto* base = static_cast<std::uint8_t*>(mLockedDesc.surface);
    const int w = std::min<int>(mWidth, static_cast<int>(mLockedDesc.width));
    const int h = std::min<int>(mHeight, static_cast<int>(mLockedDesc.height));
    const bool plain = IsPlainXrgb(ch, wide);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * mLockedDesc.pitch;
        // Source rows step by mWidth pixels, while destination rows step by pitch.
        const std::uint32_t* src = mBits + static_cast<std::size_t>(y) * mWidth;
        if (plain) {
            auto* out = reinterpret_cast<std::uint32_t*>(row);
            // This drops the alpha byte, which the surface does not keep.
            for (int x = 0; x < w; ++x) out[x] = src[x] & 0xFFFFFFu;
            continue;
        }
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = ToSurface(src[x], ch);
            if (wide)
                reinterpret_cast<std::uint32_t*>(row)[x] = v;
            else
                reinterpret_cast<std::uint16_t*>(row)[x] = static_cast<std::uint16_t>(v);
        }
    }
    ReleaseSurfaceBits();
}

// Memory bits win over the surface. Reading back builds a new array that stays as mBits until
// DropMemoryData frees it.
std::uint32_t* DDImage::GetPixels() {
    if (mBits != nullptr) return mBits;
    if (mSurface == nullptr) return MemoryImage::GetPixels();
    if (mVideoOnly) return nullptr;
    if (!AcquireSurfaceBits()) return nullptr;
    Channel ch[3];
    LockedChannels(ch);
    const std::size_t n = PixelCount();
    // One extra word holds the guard. Value-initialising leaves 0 wherever the locked surface is
    // smaller than the image.
    auto* bits = new std::uint32_t[n + 1]();
    bits[n] = kGuardWord;
    const bool wide = mLockedDesc.pixelFormat.rgbBitCount == 32;
    const auto* base = static_cast<const std::uint8_t*>(mLockedDesc.surface);
    const int w = std::min<int>(mWidth, static_cast<int>(mLockedDesc.width));
    const int h = std::min<int>(mHeight, static_cast<int>(mLockedDesc.height));
    const bool plain = IsPlainXrgb(ch, wide);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * mLockedDesc.pitch;
        if (plain) {
            const auto* in = reinterpret_cast<const std::uint32_t*>(row);
            std::uint32_t* out = bits + static_cast<std::size_t>(y) * mWidth;
            // Alpha is forced to 255, the same as FromSurface does.
            for (int x = 0; x < w; ++x) out[x] = (in[x] & 0xFFFFFFu) | 0xFF000000u;
            continue;
        }
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = wide ? reinterpret_cast<const std::uint32_t*>(row)[x]
                                         : reinterpret_cast<const std::uint16_t*>(row)[x];
            bits[static_cast<std::size_t>(y) * mWidth + x] = FromSurface(p, ch);
        }
    }
    ReleaseSurfaceBits();
    mBits = bits;
    return mBits;
}

// --- storage overrides ---------------------------------------------------------

void DDImage::DropMemoryBits() {
    // An attached surface's memory copy is never dropped here.
    if (mAttached) return;
    mPurgeBits = true;
    AnalyzeBits();
    // With a 3D display the picture is read back and the surface discarded, so only the memory
    // form's own drop applies.
    if (Display3D()) {
        if (mSurface != nullptr) {
            GetPixels();
            DiscardSurface();
        }
        MemoryImage::DropMemoryBits();
        return;
    }
    // CreateSurface returns true at once when a surface already exists. The surface then holds the
    // picture, and every memory array is freed.
    if (mWantsSurface && CreateSurface()) {
        delete[] mBits;
        mBits = nullptr;
        delete[] mPalette;
        mPalette = nullptr;
        delete[] mIndices;
        mIndices = nullptr;
        return;
    }
    MemoryImage::DropMemoryBits();
}

void DDImage::DropAllCaches() {
    if (mAttached) return;
    // The base caches go first; DiscardSurface then reads the surface back before releasing it.
    MemoryImage::DropAllCaches();
    DiscardSurface();
}

void DDImage::ApplyLoadOptions() {
    MemoryImage::ApplyLoadOptions();
    // A surface wanted before loading is made once the load options have been applied.
    if (mWantsSurface) CreateSurface();
}

void DDImage::NoteBitsChanged() {
    MemoryImage::NoteBitsChanged();
    if (mAttached) {
        // The surface handed in is the picture: the memory draw goes back into
        // it, at once or, inside a lock (a paint), when that lock ends.
        if (mLockCount > 0)
            mUploadPending = true;
        else
            UploadToSurface();
        return;
    }
    // The memory picture changed, so the surface no longer matches. It is released and made again
    // from the pixels when next needed.
    ReleaseSurface();
}

void DDImage::AnalyzeBits() {
    // While a surface exists, the memory form may be missing or stale, so the flags found when the
    // surface was made are kept.
    if (mSurface != nullptr) return;
    MemoryImage::AnalyzeBits();
}

void DDImage::DropDisplayFormatData() {
    // An attached surface and its memory copy are left as they are.
    if (mAttached) return;
    MemoryImage::DropDisplayFormatData();
    DiscardSurface();
}

void DDImage::SetSize(int width, int height) {
    if (mAttached) return;  // the size is the surface's
    MemoryImage::SetSize(width, height);
}

void DDImage::SetPreferVideoMemory(bool videoMemory) {
    // The picture is read into memory and the surface discarded, so the next CreateSurface uses
    // the new memory kind; an attached surface only records the choice.
    if (mVideoMemory == videoMemory) return;
    mVideoMemory = videoMemory;
    if (mAttached) return;
    GetPixels();
    DiscardSurface();
}

// --- routing ---------------------------------------------------------------------

bool DDImage::SoftwareDrawReady() { return GetPixels() != nullptr; }

// The surface holds no alpha beyond a colour key, so see-through pictures, 3D displays and
// attached images with a memory copy all draw in memory.
bool DDImage::SoftwarePath() {
    // An attached surface with a memory copy keeps drawing into the copy, so
    // fills between blits do not force a write-back and a read-back each.
    return mHasTranslucency || mHasTransparency || Display3D() || (mAttached && mBits != nullptr);
}

// Every argument is ignored, and the result is false.
bool DDImage::FillPolygon(const Point*, int, const Rect*, const Color&, int, int, int, int) {
    // Only the Direct3D renderer fills polygons, and there is none yet.
    return false;
}

void DDImage::FillRect(const Rect& rect, const Color& color, int drawMode) {
    if (IsDisplaySurface3D()) return;
    // Analysis runs first so SoftwarePath sees current flags. Draw mode 0 is a plain fill, 1 is
    // additive, and any other mode draws nothing.
    AnalyzeBits();
    if (SoftwarePath()) {
        if (SoftwareDrawReady()) MemoryImage::FillRect(rect, color, drawMode);
        return;
    }
    if (drawMode == 0)
        SurfaceFillRect(rect, color);
    else if (drawMode == 1)
        SurfaceFillRectAdditive(rect, color);
    else
        return;
    // After a surface draw the memory arrays no longer match, so they are freed and read back when
    // next needed.
    if (mSurface != nullptr) DropMemoryData();
}

void DDImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
    if (IsDisplaySurface3D()) return;
    if (SoftwarePath()) {
        if (SoftwareDrawReady()) MemoryImage::DrawLine(x1, y1, x2, y2, color, drawMode);
        return;
    }
    if (!LineInReach(x1, y1, x2, y2)) return;
    // Axis-aligned lines become one-pixel-wide rectangles. For example, (2.7,5)-(8.2,5) gives left
    // 2, right 8 and Rect(2,5,7,1).
    if (y1 == y2) {
        const int left = static_cast<int>(std::min(x1, x2));
        const int right = static_cast<int>(std::max(x1, x2));
        FillRect(Rect(left, static_cast<int>(y1), right - left + 1, static_cast<int>(y2 - y1 + 1)), color,
                 drawMode);
        return;
    }
    if (x1 == x2) {
        const int top = static_cast<int>(std::min(y1, y2));
        const int bottom = static_cast<int>(std::max(y1, y2));
        FillRect(Rect(static_cast<int>(x1), top, static_cast<int>(x2 - x1 + 1), bottom - top + 1), color, drawMode);
        return;
    }
    AnalyzeBits();
    if (drawMode == 0)
        SurfaceLine(x1, y1, x2, y2, color);
    else if (drawMode == 1)
        SurfaceLineAdditive(x1, y1, x2, y2, color);
    else
        return;
    if (mSurface != nullptr) DropMemoryData();
}

void DDImage::DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
    if (IsDisplaySurface3D()) return;
    if (SoftwarePath()) {
        if (SoftwareDrawReady()) MemoryImage::DrawLineSmooth(x1, y1, x2, y2, color, drawMode);
        return;
    }
    // Axis-aligned smooth lines need no smoothing and take DrawLine's rectangle path.
    if (y1 == y2 || x1 == x2) {
        DrawLine(x1, y1, x2, y2, color, drawMode);
        return;
    }
    AnalyzeBits();
    if (drawMode == 0)
        SurfaceLineSmooth(x1, y1, x2, y2, color);
    else if (drawMode == 1)
        SurfaceLineSmoothAdditive(x1, y1, x2, y2, color);
    else
        return;
    if (mSurface != nullptr) DropMemoryData();
}

void DDImage::ClearRect(const Rect& rect) {
    // Always drawn in memory; nothing is drawn when GetPixels yields null.
    if (SoftwareDrawReady()) MemoryImage::ClearRect(rect);
}

void DDImage::FillSpansWithCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                    const unsigned char* coverage, int coverX, int coverY, int coverPitch,
                                    int unused) {
    if (SoftwareDrawReady())
        MemoryImage::FillSpansWithCoverage(spans, count, color, drawMode, coverage, coverX, coverY, coverPitch,
                                           unused);
}

void DDImage::BlitImage(Image* src, int x, int y, const Rect& srcRect, const Color& color, int drawMode) {
    // Blits draw through the memory form only, and nothing is drawn if the picture cannot be read
    // back.
    if (SoftwareDrawReady()) MemoryImage::BlitImage(src, x, y, srcRect, color, drawMode);
}

void DDImage::BlitImageSubpixel(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                                const Color& color, int drawMode) {
    if (SoftwareDrawReady()) MemoryImage::BlitImageSubpixel(src, x, y, srcRect, clip, color, drawMode);
}

void DDImage::BlitRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                          int drawMode, double angle, float centerX, float centerY) {
    if (SoftwareDrawReady())
        MemoryImage::BlitRotated(src, x, y, srcRect, clip, color, drawMode, angle, centerX, centerY);
}

void DDImage::BlitStretched(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                            const Color& color, int drawMode, bool quick) {
    if (SoftwareDrawReady()) MemoryImage::BlitStretched(src, destRect, srcRect, clip, color, drawMode, quick);
}

void DDImage::BlitMatrix(Image* src, float x, float y, const Matrix3& matrix, const Rect& clip, const Color& color,
                         int drawMode, const Rect& srcRect, bool bilinear) {
    if (SoftwareDrawReady())
        MemoryImage::BlitMatrix(src, x, y, matrix, clip, color, drawMode, srcRect, bilinear);
}

void DDImage::BlitTriangles(Image* src, const TriVertex* vertices, int triangleCount, const Rect& clip,
                            const Color& color, int drawMode, float offsetX, float offsetY, bool bilinear) {
    if (SoftwareDrawReady())
        MemoryImage::BlitTriangles(src, vertices, triangleCount, clip, color, drawMode, offsetX, offsetY,
                                   bilinear);
}

// --- surface fills -------------------------------------------------------------------

void DDImage::SurfaceFillRect(const Rect& rect, const Color& color) {
    // A video-only surface is never locked. EnsureSurface also flushes a pending upload before
    // this draw writes into the surface.
    if (mVideoOnly || EnsureSurface() == nullptr || !AcquireSurfaceBits()) return;
    Channel ch[3];
    LockedChannels(ch);
    const Rect r = rect.Intersection(Rect(0, 0, static_cast<int>(mLockedDesc.width),
                                          static_cast<int>(mLockedDesc.height)));
    const bool wide = mLockedDesc.pixelFormat.rgbBitCount == 32;
    const std::uint32_t c[3] = {static_cast<std::uint32_t>(color.red) & 0xFF,
                                static_cast<std::uint32_t>(color.green) & 0xFF,
                                static_cast<std::uint32_t>(color.blue) & 0xFF};
    const std::uint32_t a = static_cast<std::uint32_t>(color.alpha) & 0xFF;
    // k is the fill colour in surface layout, already scaled by alpha. For 565 red at full alpha,
    // (0xF800*255 + 0xF800) >> 8 gives 0xF800. At half alpha, 565 green 255 becomes 128 and then
    // 0x03E0, which is 31 of 63.
    const std::uint32_t roundC = wide ? 127 : 128;
    std::uint32_t k = 0;
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t m = ch[i].mask;
        if (a == 255)
            k += wide ? ((m * c[i]) >> 8) & m : ((m * c[i] + m) >> 8) & m;
        else
            k += ((m * ((c[i] * a + roundC) >> 8) + m) >> 8) & m;
    }
    auto blend = [&](std::uint32_t p) {
        if (a == 255) return k;
        std::uint32_t out = k;
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t m = ch[i].mask;
            // Each destination channel is scaled by 256 - a and added onto the premultiplied fill.
            out += wide ? (((p & m) * (256 - a)) >> 8) & m : (((p & m) * (256 - a) + m) >> 8) & m;
        }
        return out;
    };
    ChangeLockedPixels(mLockedDesc, r, blend);
    ReleaseSurfaceBits();
}

void DDImage::SurfaceFillRectAdditive(const Rect& rect, const Color& color) {
    if (mVideoOnly || EnsureSurface() == nullptr || !AcquireSurfaceBits()) return;
    Channel ch[3];
    LockedChannels(ch);
    const Rect r = rect.Intersection(Rect(0, 0, static_cast<int>(mLockedDesc.width),
                                          static_cast<int>(mLockedDesc.height)));
    const std::uint32_t a = static_cast<std::uint32_t>(color.alpha) & 0xFF;
    const std::uint32_t c[3] = {static_cast<std::uint32_t>(color.red) & 0xFF,
                                static_cast<std::uint32_t>(color.green) & 0xFF,
                                static_cast<std::uint32_t>(color.blue) & 0xFF};
    std::uint32_t add[3];
    // The colour times alpha is reduced to the channel's width. For 565 red, 200 at full alpha
    // becomes 25; on a destination red of 20, Saturate turns 45 into 31 when the display has no
    // table.
    for (int i = 0; i < 3; ++i) add[i] = ((c[i] * a) / 255) >> (8 - std::min<std::uint32_t>(ch[i].bits, 8));
    auto sum = [&](std::uint32_t p) {
        std::uint32_t out = 0;
        for (int i = 0; i < 3; ++i) out |= ch[i].Saturate(add[i] + ((p & ch[i].mask) >> ch[i].shift)) << ch[i].shift;
        return out;
    };
    ChangeLockedPixels(mLockedDesc, r, sum);
    ReleaseSurfaceBits();
}

}  // namespace Kavo

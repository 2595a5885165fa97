// Storage of memory images: picture forms, analysis, display-format data,
// run tables, palette reduction, copying and registration. The software
// drawing operations live in their own files.
#include "kavo/graphics/MemoryImage.h"

#include <algorithm>
#include <cstring>

#include "kavo/graphics/ImageHost.h"
#include "kavo/graphics/NativeDisplay.h"

namespace Kavo {

namespace {

// The format used when no display exists yet: 32-bit, 8 bits a channel.
NativeDisplay& DefaultDisplay() {
    // Built once on first use; the language initialises a function-local static exactly once, even
    // when several threads call at the same time.
    static NativeDisplay display = [] {
        NativeDisplay d;
        d.mRGBBits = 32;
        d.mRedMask = 0xFF0000;
        d.mGreenMask = 0xFF00;
        d.mBlueMask = 0xFF;
        d.mRedBits = d.mGreenBits = d.mBlueBits = 8;
        d.mRedShift = 16;
        d.mGreenShift = 8;
        d.mBlueShift = 0;
        return d;
    }();
    return display;
}

// Scales channel c by alpha + 1 and keeps the top `bits` bits of the 16-bit product, then moves
// the value into place and masks it. With 8 bits, c = 200 gives 200 at alpha 255 (200 * 256 >> 8)
// and 100 at alpha 127 (200 * 128 >> 8). With 8-bit channels, alpha 0 gives 0 for every c.
std::uint32_t PackChannel(std::uint32_t c, std::uint32_t alpha, std::uint32_t mask, std::uint32_t bits,
                          std::uint32_t shift) {
    // Past 16 bits the shift count 16 - bits would wrap to a huge unsigned value, and past 31 the
    // shift leaves the word, so such a channel packs to 0.
    if (bits > 16 || shift > 31) return 0;  // no such display channel
    const std::uint32_t v = (c * (alpha + 1)) >> (16 - bits);
    return (v << shift) & mask;
}

// Reverses PackChannel: the masked field is moved up 8 bits, divided by alpha + 1, and the
// channel's top 8 bits are taken. For red 100 at alpha 127, 0x640000 << 8 is 0x64000000, dividing
// by 128 gives 0xC80000, and shifting up 8 then down 24 leaves 200. At alpha 0 the division by 1
// pushes the field out of its mask, giving 0.
std::uint32_t UnpackChannel(std::uint32_t word, std::uint32_t alpha, std::uint32_t mask, std::uint32_t bits,
                            std::uint32_t shift) {
    // A field reaching past bit 31 reads as 0, which keeps the shift below within the word.
    if (shift + bits > 31) return 0;
    const std::uint32_t v = (((word & mask) << 8) / (alpha + 1)) & mask;
    return ((v << 8) >> (shift + bits)) & 0xFF;
}

// Frees the array and nulls the pointer, so deleting an absent form again does nothing.
template <typename T>
void DeleteArray(T*& p) {
    delete[] p;
    p = nullptr;
}

// A null source stays null in the copy, so absent forms stay absent; a count of 0 still gives a
// non-null empty array.
template <typename T>
T* CopyArray(const T* src, std::size_t count) {
    if (src == nullptr) return nullptr;
    T* out = new T[count];
    if (count > 0) std::memcpy(out, src, count * sizeof(T));
    return out;
}

// Writes run lengths (to the end of each run, capped at 255) for each row
// of pixels split into classes.
template <typename ClassOf>
void FillRunTable(std::uint8_t* table, int width, int height, ClassOf classOf) {
    // Take a row whose classes are 0 0 1 1 1: walking from the right it gets 2 1 3 2 1, so each
    // entry counts the pixels from there to the end of its run. In a run of 300, the leftmost 46
    // entries hold 255; a reader stepping 255 lands inside the same run, where the entry is 45.
    if (width <= 0 || height <= 0) return;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = table + static_cast<std::size_t>(y) * width;
        if (width == 1) {
            row[0] = 1;
            continue;
        }
        const std::size_t base = static_cast<std::size_t>(y) * width;
        int run = 0;
        int nextClass = -1;
        for (int x = width - 1; x >= 0; --x) {
            const int c = classOf(base + x);
            // The rightmost pixel starts a run; further left, a class change starts a new run and
            // a match adds one to the run on its right.
            run = (x == width - 1 || c != nextClass) ? 1 : run + 1;
            nextClass = c;
            row[x] = static_cast<std::uint8_t>(std::min(run, 255));
        }
    }
}

// Class 0 is fully transparent, 1 opaque and 2 translucent, so a run ends wherever the class
// changes.
int AlphaClass(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    return a == 0 ? 0 : (a == 255 ? 1 : 2);
}

}  // namespace

// The current host may be null; the image then registers with no host.
MemoryImage::MemoryImage() : MemoryImage(ImageHost::Current()) {}

MemoryImage::MemoryImage(ImageHost* app) : mApp(app) {
    if (mApp != nullptr) mApp->RegisterMemoryImage(this);
}

MemoryImage::MemoryImage(const MemoryImage& other)
    : Image(other),
      mChangeCount(other.mChangeCount),
      mTextureFlags(other.mTextureFlags),
      mAlphaDeclared(other.mAlphaDeclared),
      mHasTransparency(other.mHasTransparency),
      mHasTranslucency(other.mHasTranslucency),
      mUncachedBlits(other.mUncachedBlits),
      mPurgeBits(other.mPurgeBits),
      mPalettize(other.mPalettize),
      mAnalysisPending(other.mAnalysisPending),
      mApp(other.mApp) {
    // GetPixels may allocate in the source, so the const is cast away. The temporary pixels are
    // deleted again below, leaving the source in the form it had.
    MemoryImage& source = const_cast<MemoryImage&>(other);
    const std::size_t n = other.PixelCount();
    const bool rebuilt = other.mBits == nullptr && other.mIndices == nullptr;
    try {
        // A picture held only in display format or textures is rebuilt in the
        // source for the copy, and the source is left as it was.
        if (rebuilt) source.GetPixels();
        // n + 1 words, so the guard word is copied along.
        mBits = CopyArray(source.mBits, n + 1);
        mPalette = CopyArray(source.mPalette, 256);
        mIndices = CopyArray(source.mIndices, n);
        // The word count follows the source's form: 256 beside a palette, one per pixel otherwise.
        mDisplayFormatData = CopyArray(source.mDisplayFormatData, source.mPalette != nullptr ? 256 : n);
        mAlphaRunTable = CopyArray(source.mAlphaRunTable, n);
        mBlackRunTable = CopyArray(source.mBlackRunTable, n);
    } catch (...) {
        FreeAllArrays();
        if (rebuilt) DeleteArray(source.mBits);
        throw;
    }
    if (rebuilt) DeleteArray(source.mBits);
    // Registration comes after every array is copied, so a copy that throws is never registered.
    if (mApp != nullptr) mApp->RegisterMemoryImage(this);
}

MemoryImage::~MemoryImage() {
    // Unregistering comes first, so the host drops the textures while the image's arrays still
    // exist.
    if (mApp != nullptr) mApp->UnregisterMemoryImage(this);
    FreeAllArrays();
}

void MemoryImage::FreeAllArrays() {
    DeleteArray(mBits);
    DeleteArray(mDisplayFormatData);
    DeleteArray(mAlphaRunTable);
    DeleteArray(mBlackRunTable);
    DeleteArray(mIndices);
    DeleteArray(mPalette);
}

std::size_t MemoryImage::PixelCount() const {
    if (mWidth <= 0 || mHeight <= 0) return 0;
    // The product is taken in size_t, where 50000 * 50000 fits on 64-bit platforms but would
    // overflow int.
    return static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight);
}

NativeDisplay* MemoryImage::ConversionDisplay() {
    ImageHost* host = ImageHost::Current();
    NativeDisplay* display = host != nullptr ? host->GetNativeDisplay() : nullptr;
    return display != nullptr ? display : &DefaultDisplay();
}

// Alpha passes through unchanged in the top byte, so the alpha tests below work on display-format
// words just as on pixels.
std::uint32_t MemoryImage::ToDisplayFormat(std::uint32_t argb, const NativeDisplay& d) {
    const std::uint32_t a = argb >> 24;
    return (a << 24) | PackChannel((argb >> 16) & 0xFF, a, d.mRedMask, d.mRedBits, d.mRedShift) |
           PackChannel((argb >> 8) & 0xFF, a, d.mGreenMask, d.mGreenBits, d.mGreenShift) |
           PackChannel(argb & 0xFF, a, d.mBlueMask, d.mBlueBits, d.mBlueShift);
}

std::uint32_t MemoryImage::FromDisplayFormat(std::uint32_t word, const NativeDisplay& d) {
    const std::uint32_t a = word >> 24;
    return (a << 24) | (UnpackChannel(word, a, d.mRedMask, d.mRedBits, d.mRedShift) << 16) |
           (UnpackChannel(word, a, d.mGreenMask, d.mGreenBits, d.mGreenShift) << 8) |
           UnpackChannel(word, a, d.mBlueMask, d.mBlueBits, d.mBlueShift);
}

// Every change to the picture comes through here. Analysis becomes pending, the raised count tells
// RecoverPixels that existing textures are stale, and every cache derived from the picture is
// dropped. Pixels, palette and textures are not touched.
void MemoryImage::NoteBitsChanged() {
    mAnalysisPending = true;
    ++mChangeCount;
    DeleteArray(mDisplayFormatData);
    DeleteArray(mAlphaRunTable);
    DeleteArray(mBlackRunTable);
}

void MemoryImage::AnalyzeBits() {
    // Declared flags take the place of a scan, and an analysis that is still current is not
    // repeated.
    if (!mAnalysisPending || mAlphaDeclared) return;
    // Both flags are reset before scanning, so a flag from an earlier picture cannot linger.
    auto scan = [this](const std::uint32_t* words, std::size_t count) {
        mHasTransparency = false;
        mHasTranslucency = false;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t a = words[i] >> 24;
            if (a == 0)
                mHasTransparency = true;
            else if (a != 255)
                mHasTranslucency = true;
        }
    };
    if (mBits != nullptr) {
        scan(mBits, PixelCount());
    } else if (mPalette != nullptr) {
        // The 256 entries are enough because ReduceToPalette fills unused slots with a colour in
        // use.
        scan(mPalette, 256);
    } else {
        // With no pixel or palette form to look at, transparency is assumed.
        mHasTransparency = true;
        mHasTranslucency = false;
    }
    mAnalysisPending = false;
}

void MemoryImage::DeclareAlphaUse(bool hasTransparency, bool hasTranslucency) {
    mAlphaDeclared = true;
    mHasTransparency = hasTransparency;
    mHasTranslucency = hasTranslucency;
}

void MemoryImage::SetUncachedBlits(bool uncached) { mUncachedBlits = uncached; }

// Rebuilds from the first form found: palette with indices, then display-format words, then the
// renderer's textures. The change count is not raised, because the picture itself has not changed.
std::uint32_t* MemoryImage::GetPixels() {
    if (mBits != nullptr) return mBits;
    const std::size_t n = PixelCount();
    // Value-initialised to zeros, so a failed recovery leaves transparent black. n + 1 words even
    // when n is 0, so the guard word always has a slot.
    mBits = new std::uint32_t[n + 1]();
    mBits[n] = kGuardWord;

    if (mPalette != nullptr && mIndices != nullptr) {
        for (std::size_t i = 0; i < n; ++i) mBits[i] = mPalette[mIndices[i]];
        // Once expanded, the palette form is dropped and the pixels become the picture.
        DeleteArray(mIndices);
        DeleteArray(mPalette);
        DeleteArray(mDisplayFormatData);  // its 256-word form no longer fits
    } else if (mDisplayFormatData != nullptr) {
        const NativeDisplay& display = *ConversionDisplay();
        for (std::size_t i = 0; i < n; ++i) mBits[i] = FromDisplayFormat(mDisplayFormatData[i], display);
    } else if (mTextureData != nullptr && mApp != nullptr) {
        // Writes nothing on failure, leaving the zeros.
        mApp->RecoverPixels(this);
    }
    return mBits;
}

void MemoryImage::ClearPixels() {
    std::uint32_t* bits = GetPixels();
    if (bits == nullptr) return;
    // Zero is alpha 0 with black channels, so every pixel becomes fully transparent.
    std::fill(bits, bits + PixelCount(), 0u);
    NoteBitsChanged();
}

void MemoryImage::AssignPixels(const std::uint32_t* bits, int width, int height, bool analyse) {
    // Returns early because a change of size would otherwise free the very array being copied
    // from.
    if (bits != nullptr && bits == mBits) return;
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    DeleteArray(mIndices);
    DeleteArray(mPalette);
    // The buffer is reused when the size is unchanged: assigning 4 x 3 pixels to a 4 x 3 image
    // writes into the same 13-word array.
    if (width != mWidth || height != mHeight) {
        DeleteArray(mBits);
        mWidth = width;
        mHeight = height;
    }
    const std::size_t n = PixelCount();
    if (mBits == nullptr) mBits = new std::uint32_t[n + 1];
    // Null input gives a blank all-zero picture of the given size.
    if (bits != nullptr && n > 0)
        std::memcpy(mBits, bits, n * sizeof(std::uint32_t));
    else
        std::fill(mBits, mBits + n, 0u);
    mBits[n] = kGuardWord;
    NoteBitsChanged();
    if (analyse) AnalyzeBits();
}

void MemoryImage::SetSize(int width, int height) {
    DeleteArray(mBits);
    // A palette picture would otherwise survive with indices of the old size.
    DeleteArray(mIndices);
    DeleteArray(mPalette);
    mWidth = width;
    mHeight = height;
    // Both flags start set, so blits onto the new picture take the per-pixel path until the flags
    // are recomputed or declared.
    mHasTransparency = true;
    mHasTranslucency = true;
    // No pixel array is made here; GetPixels allocates the zeros on first use.
    NoteBitsChanged();
}

std::uint32_t* MemoryImage::GetDisplayFormatData(NativeDisplay* display) {
    if (mDisplayFormatData != nullptr) return mDisplayFormatData;
    AnalyzeBits();
    const NativeDisplay& format = display != nullptr ? *display : *ConversionDisplay();
    // A palette image converts only its 256 entries, and each pixel's word is reached through its
    // index.
    if (mPalette != nullptr && mIndices != nullptr) {
        mDisplayFormatData = new std::uint32_t[256];
        for (int i = 0; i < 256; ++i) mDisplayFormatData[i] = ToDisplayFormat(mPalette[i], format);
    } else {
        const std::uint32_t* bits = GetPixels();
        if (bits == nullptr) return nullptr;  // the picture cannot be had now
        const std::size_t n = PixelCount();
        // At least one word, so an empty image still gets a non-null cache.
        mDisplayFormatData = new std::uint32_t[n > 0 ? n : 1];
        for (std::size_t i = 0; i < n; ++i) mDisplayFormatData[i] = ToDisplayFormat(bits[i], format);
    }
    return mDisplayFormatData;
}

std::uint8_t* MemoryImage::GetAlphaRunTable() {
    AnalyzeBits();
    if (mAlphaRunTable != nullptr) return mAlphaRunTable;
    const std::uint32_t* bits = nullptr;
    // Pixels are rebuilt only when neither the palette nor display-format words can supply the
    // alphas, so a purged image is not expanded just to get its table.
    if ((mPalette == nullptr || mIndices == nullptr) && mDisplayFormatData == nullptr) {
        bits = GetPixels();
        if (bits == nullptr) return nullptr;  // the picture cannot be had now
    }
    const std::size_t n = PixelCount();
    std::uint8_t* table = new std::uint8_t[n > 0 ? n : 1];
    // The palette is tried first even when 256-word display data exists, because that data is
    // indexed by palette entry, not by pixel.
    if (mPalette != nullptr && mIndices != nullptr) {
        const std::uint32_t* palette = mPalette;
        const std::uint8_t* indices = mIndices;
        FillRunTable(table, mWidth, mHeight, [&](std::size_t i) { return AlphaClass(palette[indices[i]]); });
    } else if (mDisplayFormatData != nullptr) {
        const std::uint32_t* data = mDisplayFormatData;
        FillRunTable(table, mWidth, mHeight, [&](std::size_t i) { return AlphaClass(data[i]); });
    } else {
        FillRunTable(table, mWidth, mHeight, [&](std::size_t i) { return AlphaClass(bits[i]); });
    }
    mAlphaRunTable = table;
    return mAlphaRunTable;
}

std::uint8_t* MemoryImage::GetBlackRunTable(NativeDisplay* display) {
    if (mBlackRunTable != nullptr) return mBlackRunTable;
    // Blackness is judged after conversion, in the display's own channel layout.
    const std::uint32_t* data = GetDisplayFormatData(display);
    if (data == nullptr) return nullptr;
    const std::size_t n = PixelCount();
    std::uint8_t* table = new std::uint8_t[n > 0 ? n : 1];
    // Class 0 is a word whose low 24 bits are all zero. With 8-bit channels every alpha-0 pixel
    // packs to zero, so transparent stretches count as black runs too.
    if (mPalette != nullptr && mIndices != nullptr) {
        const std::uint8_t* indices = mIndices;
        FillRunTable(table, mWidth, mHeight,
                     [&](std::size_t i) { return (data[indices[i]] & 0xFFFFFF) == 0 ? 0 : 1; });
    } else {
        FillRunTable(table, mWidth, mHeight, [&](std::size_t i) { return (data[i] & 0xFFFFFF) == 0 ? 0 : 1; });
    }
    mBlackRunTable = table;
    return mBlackRunTable;
}

void MemoryImage::DropMemoryBits() {
    // The request is recorded even when nothing can be dropped yet.
    mPurgeBits = true;
    // Under Direct3D the textures are the other copy; otherwise the display-format words must
    // exist before the pixels can go.
    if (mApp != nullptr && mApp->Is3DAccelerated()) {
        if (mTextureData == nullptr) return;  // the pixels stay until textures exist
    } else {
        if (mBits == nullptr && mIndices == nullptr) return;
        // Without the other form the pixels are the only copy.
        if (GetDisplayFormatData(ConversionDisplay()) == nullptr) return;
    }
    DeleteArray(mBits);
    // Without textures the palette and indices stay, because a palette image's 256 display words
    // mean something only through them.
    if (mTextureData != nullptr) {
        DeleteArray(mIndices);
        DeleteArray(mPalette);
    }
}

void MemoryImage::DropSoftwareCaches() {
    // Pixels are rebuilt first, while the caches still exist to rebuild them from.
    if (mBits == nullptr && mIndices == nullptr) GetPixels();
    // When the pixels cannot be rebuilt, the display-format words are the picture.
    if (mBits == nullptr && mIndices == nullptr) return;
    DeleteArray(mDisplayFormatData);
    DeleteArray(mBlackRunTable);
    DeleteArray(mAlphaRunTable);
}

void MemoryImage::DropDisplayFormatData() {
    if (mBits == nullptr && mIndices == nullptr) GetPixels();
    if (mBits == nullptr && mIndices == nullptr) return;
    DeleteArray(mDisplayFormatData);
    // The black-run table is built from display-format words and goes with them; the alpha-run
    // table depends only on alpha and stays.
    DeleteArray(mBlackRunTable);
}

void MemoryImage::DropTextures() {
    if (mApp != nullptr) mApp->RemoveImageTextures(this);
}

void MemoryImage::DropAllCaches() {
    // Software caches go first because their GetPixels call may still need the textures to recover
    // the pixels.
    DropSoftwareCaches();
    DropTextures();
}

void MemoryImage::ApplyLoadOptions() {
    // Reduction runs first, so the purge then works on the palette form.
    if (mPalettize) ReduceToPalette();
    if (mPurgeBits) DropMemoryBits();
}

bool MemoryImage::ReduceToPalette() {
    // Analysis runs while the pixels still exist; after reduction only the palette could be
    // scanned.
    AnalyzeBits();
    // An image that already holds a palette counts as reduced.
    if (mPalette != nullptr) return true;
    const std::uint32_t* bits = GetPixels();
    if (bits == nullptr) return false;

    const std::size_t n = PixelCount();
    mIndices = new std::uint8_t[n > 0 ? n : 1];
    mPalette = new std::uint32_t[256];
    int colours = 0;
    // With more than 256 colours the partly filled arrays are thrown away and the request cleared,
    // so ApplyLoadOptions does not try again.
    if (!BuildPalette(bits, mWidth, mHeight, mIndices, mPalette, &colours)) {
        DeleteArray(mIndices);
        DeleteArray(mPalette);
        mPalettize = false;
        return false;
    }
    // Unused entries repeat a colour in use, so a later analysis of the
    // palette sees only the picture's own alphas.
    const std::uint32_t filler = colours > 0 ? mPalette[0] : 0;
    for (int i = colours; i < 256; ++i) mPalette[i] = filler;

    // The indices now carry the picture. Per-pixel display data does not fit the palette form's
    // 256-word layout, so it goes. The run tables and change count stay because the picture is the
    // same.
    DeleteArray(mBits);
    DeleteArray(mDisplayFormatData);
    mPalettize = true;
    return true;
}

bool MemoryImage::BuildPalette(const std::uint32_t* bits, int width, int height, std::uint8_t* indices,
                               std::uint32_t* palette, int* colourCount) {
    // The size is computed in size_t; a side of 0 or less gives an empty picture, which returns
    // true with a count of 0.
    const std::size_t n = (width > 0 && height > 0) ? static_cast<std::size_t>(width) * height : 0;
    // Two arrays sorted by colour, each holding the palette slot of its colour, let every pixel be
    // found by binary search while the palette stays in order of first appearance. For pixels 5 3
    // 5 9 the palette is 5 3 9, the indices 0 1 0 2, the sorted colours 3 5 9 and their slots 1 0
    // 2.
    std::uint32_t sortedColour[256];
    std::uint8_t sortedIndex[256];
    int count = 0;
    if (colourCount != nullptr) *colourCount = 0;
    if (n > 0) {
        palette[0] = bits[0];
        sortedColour[0] = bits[0];
        sortedIndex[0] = 0;
        indices[0] = 0;
        count = 1;
    }
    for (std::size_t p = 1; p < n; ++p) {
        const std::uint32_t colour = bits[p];
        int low = 0;
        int high = count - 1;
        bool found = false;
        while (low <= high) {
            const int mid = (low + high) / 2;
            if (colour < sortedColour[mid]) {
                high = mid - 1;
            } else if (colour > sortedColour[mid]) {
                low = mid + 1;
            } else {
                indices[p] = sortedIndex[mid];
                found = true;
                break;
            }
        }
        if (found) continue;
        // The check comes before insertion, so the 257th distinct colour fails without writing
        // past 256 entries; colourCount then reports 256 and the indices are only partly written.
        if (count == 256) {
            if (colourCount != nullptr) *colourCount = count;
            return false;
        }
        // After the failed search, low is the slot that keeps the sorted arrays in order, and the
        // entries from there move up one.
        int at = low;
        if (at < count && colour > sortedColour[at]) ++at;
        for (int k = count; k > at; --k) {
            sortedColour[k] = sortedColour[k - 1];
            sortedIndex[k] = sortedIndex[k - 1];
        }
        sortedColour[at] = colour;
        sortedIndex[at] = static_cast<std::uint8_t>(count);
        palette[count] = colour;
        indices[p] = static_cast<std::uint8_t>(count);
        ++count;
    }
    if (colourCount != nullptr) *colourCount = count;
    return true;
}

}  // namespace Kavo

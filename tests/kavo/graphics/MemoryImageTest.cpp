/*
 * Tests a host-registered software image that can hold its picture as plain 32-bit pixels, as a
 * 256-entry palette with byte indices, or only as display-format words, and that rebuilds
 * whichever form a caller asks for. The fixture owns a FakeImageHost that counts registrations,
 * texture removals and read-back attempts, so each test can check what the image did to its host.
 * Cached derivatives (alpha and black run tables, display-format data, analysis flags) are checked
 * for being built on demand and dropped after NoteBitsChanged, SetSize or a form change. The tests
 * that drop the pixels check that reading them back recovers the picture, losslessly from a
 * palette and lossily from display format.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "support/FakeImageHost.h"
#include "kavo/graphics/MemoryImage.h"

namespace {

using Kavo::MemoryImage;
using kavo_test::FakeImageHost;
using Pixels = std::vector<std::uint32_t>;

// Alpha sits in the top byte, so these four cover opaque, fully transparent and half-translucent
// pixels for the analysis and run-table cases.
constexpr std::uint32_t kOpaqueRed = 0xFFFF0000;
constexpr std::uint32_t kOpaqueBlue = 0xFF0000FF;
constexpr std::uint32_t kClear = 0x00000000;
constexpr std::uint32_t kHalfGreen = 0x8000FF00;

// Returns the same non-null address on every call, taken from a function-local static, so tests
// can put a texture pointer in mTextureData and watch it get cleared.
Kavo::TextureSet* SomeTextures() {
    static int marker;
    return reinterpret_cast<Kavo::TextureSet*>(&marker);
}

struct MemoryImageFixture : ::testing::Test {
    FakeImageHost host;

    // Builds each image on the fixture's host and fills it through AssignPixels, so it is
    // registered and, unless analyse is false, already analysed.
    std::unique_ptr<MemoryImage> Make(int w, int h, const Pixels& pixels, bool analyse = true) {
        auto image = std::make_unique<MemoryImage>(&host);
        image->AssignPixels(pixels.data(), w, h, analyse);
        return image;
    }
    // Copies PixelCount words from GetPixels, which the later tests show rebuilding the pixels
    // from a palette, display-format data or textures when mBits has been dropped.
    static Pixels Read(MemoryImage& image) {
        const std::uint32_t* p = image.GetPixels();
        return Pixels(p, p + image.PixelCount());
    }
};

TEST_F(MemoryImageFixture, RegistersWithItsHostForItsLifetime) {
    {
        MemoryImage a(&host);
        // A default-constructed image attaches to whichever host is current, which here is the
        // fixture's host.
        MemoryImage b;  // the current host
        EXPECT_EQ(b.mApp, &host);
        // The copy registers on its own, so three live images give three registrations and, on
        // leaving scope, three unregistrations and three texture removals.
        MemoryImage c(a);
        EXPECT_EQ(host.images.size(), 3u);
        EXPECT_EQ(host.images.count(&c), 1u);
    }
    EXPECT_TRUE(host.images.empty());
    EXPECT_EQ(host.registerCalls, 3);
    EXPECT_EQ(host.unregisterCalls, 3);
    EXPECT_EQ(host.removeTextureCalls, 3);  // leaving also drops the textures

    // With a null host the image still gets a pixel buffer ending in the guard word.
    MemoryImage orphan(nullptr);  // no host: nothing to register with, no crash
    EXPECT_EQ(orphan.GetPixels()[0], MemoryImage::kGuardWord);
}

TEST_F(MemoryImageFixture, AnalysisFlags) {
    MemoryImage image(&host);
    EXPECT_FALSE(image.mHasTransparency);
    EXPECT_FALSE(image.mHasTranslucency);
    EXPECT_FALSE(image.mAnalysisPending);

    // SetSize cannot know the contents, so it assumes both transparency and translucency until
    // analysis runs.
    image.SetSize(4, 4);
    EXPECT_TRUE(image.mHasTransparency);
    EXPECT_TRUE(image.mHasTranslucency);
    // With no pixels, palette or display data to read, analysis keeps transparency set but clears
    // translucency.
    image.AnalyzeBits();  // no form at all
    EXPECT_TRUE(image.mHasTransparency);
    EXPECT_FALSE(image.mHasTranslucency);

    struct Case {
        Pixels pixels;
        bool transparent, translucent;
    };
    // Each row is two pixels: fully opaque, with an alpha-0 pixel, with a half-alpha pixel, and
    // with both.
    const Case cases[] = {
        {{kOpaqueRed, kOpaqueBlue}, false, false},
        {{kOpaqueRed, kClear}, true, false},
        {{kHalfGreen, kOpaqueRed}, false, true},
        {{kClear, kHalfGreen}, true, true},
    };
    for (const Case& c : cases) {
        image.AssignPixels(c.pixels.data(), 2, 1, true);
        EXPECT_EQ(image.mHasTransparency, c.transparent);
        EXPECT_EQ(image.mHasTranslucency, c.translucent);
        EXPECT_FALSE(image.mAnalysisPending);
    }
}

TEST_F(MemoryImageFixture, DeclaredAlphaUseSticksUntilSetSize) {
    MemoryImage image(&host);
    // Declaring opaque pixels overrides what analysis would find, so the mixed pixels below still
    // report neither flag.
    image.DeclareAlphaUse(false, false);
    const Pixels mixed = {kClear, kHalfGreen};
    image.AssignPixels(mixed.data(), 2, 1, true);
    image.AnalyzeBits();
    EXPECT_FALSE(image.mHasTransparency);
    EXPECT_FALSE(image.mHasTranslucency);
    EXPECT_TRUE(image.mAnalysisPending);  // stays pending while declared

    // SetSize brings back the pessimistic flags but leaves mAlphaDeclared set.
    image.SetSize(2, 1);
    EXPECT_TRUE(image.mHasTransparency);
    EXPECT_TRUE(image.mHasTranslucency);
    EXPECT_TRUE(image.mAlphaDeclared);
}

TEST_F(MemoryImageFixture, GuardWordFollowsThePixels) {
    // A 3x2 image has six pixels, so the guard word sits at index 6, one past the last pixel.
    const Pixels pixels = {1, 2, 3, 4, 5, 6};
    auto image = Make(3, 2, pixels);
    EXPECT_EQ(image->mBits[6], MemoryImage::kGuardWord);

    MemoryImage copy(*image);
    EXPECT_EQ(copy.mBits[6], MemoryImage::kGuardWord);
    EXPECT_EQ(Read(copy), pixels);

    MemoryImage fresh(&host);
    // A 5x3 SetSize gives 15 zero pixels with the guard at index 15.
    fresh.SetSize(5, 3);
    EXPECT_EQ(fresh.GetPixels()[15], MemoryImage::kGuardWord);
    EXPECT_EQ(Read(fresh), Pixels(15, 0u));
}

TEST_F(MemoryImageFixture, AssignPixelsAndChanges) {
    const Pixels pixels = {kOpaqueRed, kOpaqueBlue};
    auto image = Make(2, 1, pixels);
    const int before = image->mChangeCount;
    // Both caches are built first so the test can see NoteBitsChanged drop them.
    image->GetAlphaRunTable();
    image->GetDisplayFormatData(&host.display);
    image->NoteBitsChanged();
    EXPECT_EQ(image->mChangeCount, before + 1);
    EXPECT_TRUE(image->mAnalysisPending);
    EXPECT_EQ(image->mAlphaRunTable, nullptr);
    EXPECT_EQ(image->mDisplayFormatData, nullptr);

    // Passing the image's own buffer is detected and skipped, so mChangeCount does not move.
    image->AssignPixels(image->mBits, 2, 1, true);  // its own array: nothing happens
    EXPECT_EQ(image->mChangeCount, before + 1);

    const Pixels bigger = {1, 2, 3, 4, 5, 6, 7, 8};
    // A larger size reallocates; the guard word moves to index 8 for 4x2.
    image->AssignPixels(bigger.data(), 4, 2, false);
    EXPECT_EQ(image->Width(), 4);
    EXPECT_EQ(image->Height(), 2);
    EXPECT_EQ(Read(*image), bigger);
    EXPECT_EQ(image->mBits[8], MemoryImage::kGuardWord);

    image->ClearPixels();
    EXPECT_EQ(Read(*image), Pixels(8, 0u));
    // The count rises by one for NoteBitsChanged, one for the 4x2 assignment and one for
    // ClearPixels, making three in all.
    EXPECT_EQ(image->mChangeCount, before + 3);
}

// Each table byte is how many pixels of the same alpha class remain in the run from that pixel to
// the row end, itself included, capped at 255.
TEST_F(MemoryImageFixture, AlphaRunTable) {
    Pixels pixels(302 * 2, 0xFF000000u);
    pixels[300] = pixels[301] = kClear;               // row 0: 300 opaque, 2 transparent
    for (int x = 0; x < 302; ++x) pixels[302 + x] = x < 3 ? kHalfGreen : kOpaqueRed;  // row 1
    auto image = Make(302, 2, pixels);
    const std::uint8_t* table = image->GetAlphaRunTable();

    std::vector<int> row0(table, table + 302);
    // Row 0 opens with 300 opaque pixels: the first 46 have 300 down to 255 left and read 255,
    // then 254 down to 1 follow, then the two transparent pixels give 2 and 1.
    std::vector<int> expected0(46, 255);
    for (int v = 254; v >= 1; --v) expected0.push_back(v);
    expected0.push_back(2);
    expected0.push_back(1);
    EXPECT_EQ(row0, expected0);

    // Translucent pixels are their own class, and runs never cross rows.
    EXPECT_EQ(table[302], 3);
    // Row 1 has three half-green pixels (3, 2, 1), then 299 opaque ones, whose first entry is
    // capped at 255 and whose last entry, at the row end, is 1.
    EXPECT_EQ(table[304], 1);
    EXPECT_EQ(table[305], 255);
    EXPECT_EQ(table[302 + 301], 1);
    EXPECT_EQ(image->GetAlphaRunTable(), table);  // kept until a change

    // With width 1 every run stops at its row end, so every entry is 1 whatever the alphas.
    auto narrow = Make(1, 4, {kClear, kOpaqueRed, kOpaqueRed, kHalfGreen});
    const std::uint8_t* ones = narrow->GetAlphaRunTable();
    EXPECT_EQ(std::vector<int>(ones, ones + 4), std::vector<int>(4, 1));
}

TEST_F(MemoryImageFixture, RunTablesFromOtherForms) {
    // Alpha classes here are transparent, transparent, opaque, translucent, opaque, opaque, giving
    // runs 2,1 then 1 then 1 then 2,1.
    const Pixels pixels = {kClear, kClear, kOpaqueRed, kHalfGreen, 0xFF000000u, kOpaqueBlue};
    // Palette form: alphas read through the indices.
    auto palette = Make(6, 1, pixels);
    ASSERT_TRUE(palette->ReduceToPalette());
    const std::uint8_t* t = palette->GetAlphaRunTable();
    EXPECT_EQ(std::vector<int>(t, t + 6), (std::vector<int>{2, 1, 1, 1, 2, 1}));

    // Black runs: a colour part of 0 (black, or alpha 0) against anything else.
    const std::uint8_t* b = palette->GetBlackRunTable(&host.display);
    // The colour part is zero for the two clears and for 0xFF000000 and non-zero for red,
    // half-green and blue, giving 2,1 | 2,1 | 1 | 1.
    EXPECT_EQ(std::vector<int>(b, b + 6), (std::vector<int>{2, 1, 2, 1, 1, 1}));
    auto plain = Make(6, 1, pixels);
    const std::uint8_t* b2 = plain->GetBlackRunTable(&host.display);
    EXPECT_EQ(std::vector<int>(b2, b2 + 6), (std::vector<int>{2, 1, 2, 1, 1, 1}));

    // Display-format form only.
    auto dropped = Make(6, 1, pixels);
    // Without acceleration, dropping the pixels leaves only display-format data, which the run
    // table is then read from.
    dropped->DropMemoryBits();
    ASSERT_EQ(dropped->mBits, nullptr);
    const std::uint8_t* t2 = dropped->GetAlphaRunTable();
    EXPECT_EQ(std::vector<int>(t2, t2 + 6), (std::vector<int>{2, 1, 1, 1, 2, 1}));
    EXPECT_EQ(dropped->mBits, nullptr);  // read without rebuilding the pixels
}

// Each case converts ARGB to a display word and back; alpha stays in the top byte and the colour
// is scaled by alpha, so 0x80FF0000 in 32-bit becomes 0x80800000 and returns with red 0xFE, not
// 0xFF.
TEST_F(MemoryImageFixture, DisplayFormatWords) {
    struct Case {
        const char* format;
        std::uint32_t argb, word, back;
    };
    const Case cases[] = {
        {"32", 0x80FF0000, 0x80800000, 0x80FE0000},
        {"32", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
        {"32", 0x00123456, 0x00000000, 0x00000000},  // alpha 0 comes back black
        {"565", 0xFFFFFFFF, 0xFF00FFFF, 0xFFF8FCF8},
        {"565", 0xFF102030, 0xFF001106, 0xFF102030},
        {"555", 0xFFFFFFFF, 0xFF007FFF, 0xFFF8F8F8},
        {"555", 0x40FF8000, 0x40002080, 0x40F87800},
    };
    for (const Case& c : cases) {
        Kavo::NativeDisplay d;
        // Only the SetFormat call matching the case's string runs; the others leave the display
        // untouched.
        if (std::string(c.format) == "32") kavo_test::SetFormat32(d);
        if (std::string(c.format) == "565") kavo_test::SetFormat565(d);
        if (std::string(c.format) == "555") kavo_test::SetFormat555(d);
        // In 565 the word's low 16 bits hold the packed colour, so white gives 0xFFFF there and on
        // return each channel keeps only its top bits (0xF8, 0xFC, 0xF8).
        EXPECT_EQ(MemoryImage::ToDisplayFormat(c.argb, d), c.word) << c.format << " " << std::hex << c.argb;
        EXPECT_EQ(MemoryImage::FromDisplayFormat(c.word, d), c.back) << c.format << " " << std::hex << c.argb;
    }
}

TEST_F(MemoryImageFixture, DisplayFormatDataIsBuiltOnceAndRebuildsPixels) {
    kavo_test::SetFormat565(host.display);
    auto image = Make(2, 1, {0xFFFFFFFF, 0x80FF0000});
    const std::uint32_t* data = image->GetDisplayFormatData(&host.display);
    EXPECT_EQ(data[0], 0xFF00FFFFu);
    // Red 0xFF at alpha 0x80 is scaled to 0x80, whose top five bits 0x10 shifted into the red
    // field give 0x8000.
    EXPECT_EQ(data[1], 0x80008000u);
    Kavo::NativeDisplay other;
    kavo_test::SetFormat32(other);
    // Once built, the data is returned as it is even for a different display, so the first
    // display's format sticks until the data is dropped.
    EXPECT_EQ(image->GetDisplayFormatData(&other), data);  // returned unchanged

    // With only the display-format form left, the pixels come back lossy.
    image->DropMemoryBits();
    EXPECT_EQ(image->mBits, nullptr);
    EXPECT_TRUE(image->mPurgeBits);
    // The rebuilt pixels carry the 565 rounding: white returns as 0xFFF8FCF8, and the scaled red
    // 0x80 returns as 0xF8 because 0x80 packs to red 0x10 and 0x10 expands to 0x80 << 1 after
    // un-scaling.
    EXPECT_EQ(Read(*image), (Pixels{0xFFF8FCF8, 0x80F80000}));
    EXPECT_NE(image->mDisplayFormatData, nullptr);  // the data stays

    // A palette image's display-format data has one word per palette entry.
    auto pal = Make(2, 2, {kOpaqueRed, kOpaqueRed, kOpaqueBlue, kOpaqueRed});
    ASSERT_TRUE(pal->ReduceToPalette());
    const std::uint32_t* words = pal->GetDisplayFormatData(&host.display);
    // Entries 0 and 1 are the palette's red and blue in first-appearance order, packed to 565 red
    // and blue fields.
    EXPECT_EQ(words[0], 0xFF00F800u);
    EXPECT_EQ(words[1], 0xFF00001Fu);
}

TEST_F(MemoryImageFixture, PaletteReduction) {
    const Pixels pixels = {kOpaqueBlue, kOpaqueRed, kOpaqueBlue, kHalfGreen, 0x7F00FF00, kOpaqueRed};
    auto image = Make(3, 2, pixels);
    image->GetDisplayFormatData(&host.display);
    const int changes = image->mChangeCount;
    // Reduction drops the pixels and display data but does not count as a change to the picture.
    ASSERT_TRUE(image->ReduceToPalette());
    EXPECT_EQ(image->mBits, nullptr);
    EXPECT_EQ(image->mDisplayFormatData, nullptr);
    EXPECT_TRUE(image->mPalettize);
    EXPECT_EQ(image->mChangeCount, changes);
    // First-appearance order; colours differing only in alpha are distinct.
    EXPECT_EQ(Pixels(image->mPalette, image->mPalette + 4), (Pixels{kOpaqueBlue, kOpaqueRed, kHalfGreen, 0x7F00FF00}));
    EXPECT_EQ(std::vector<int>(image->mIndices, image->mIndices + 6), (std::vector<int>{0, 1, 0, 2, 3, 1}));
    // Unused entries hold a colour in use, so re-analysis reports no false transparency.
    image->mAnalysisPending = true;
    image->AnalyzeBits();
    EXPECT_FALSE(image->mHasTransparency);
    // A second reduction on a palette image just succeeds.
    EXPECT_TRUE(image->ReduceToPalette());  // already a palette

    // Back to pixels: exact, and the palette is gone.
    EXPECT_EQ(Read(*image), pixels);
    EXPECT_EQ(image->mPalette, nullptr);
    EXPECT_EQ(image->mIndices, nullptr);
}

TEST_F(MemoryImageFixture, PaletteLimitIs256Colours) {
    Pixels colours(256);
    // Multiplying i by 0x010203 keeps every colour distinct for i below 256, so exactly 256
    // entries are needed.
    for (std::uint32_t i = 0; i < 256; ++i) colours[i] = 0xFF000000u | (i * 0x010203u);
    auto fits = Make(16, 16, colours);
    EXPECT_TRUE(fits->ReduceToPalette());
    EXPECT_EQ(fits->mPalette[255], colours[255]);
    EXPECT_EQ(fits->mIndices[255], 255);

    Pixels tooMany(257 + 3);
    // Taking i modulo 257 over 260 pixels yields 257 distinct colours, one too many.
    for (std::uint32_t i = 0; i < tooMany.size(); ++i) tooMany[i] = 0xFF000000u | (i % 257);
    auto fails = Make(20, 13, tooMany);
    // Setting mPalettize first shows a failed reduction clears it.
    fails->mPalettize = true;
    EXPECT_FALSE(fails->ReduceToPalette());
    EXPECT_FALSE(fails->mPalettize);
    EXPECT_EQ(fails->mPalette, nullptr);
    EXPECT_EQ(fails->mIndices, nullptr);
    // Failure leaves the pixels exactly as they were.
    EXPECT_EQ(Read(*fails), tooMany);
}

TEST_F(MemoryImageFixture, SetSizeDropsAPalette) {
    auto image = Make(2, 1, {kOpaqueRed, kOpaqueBlue});
    ASSERT_TRUE(image->ReduceToPalette());
    // The new size gets zeroed pixels, and the palette and indices are freed rather than resized.
    image->SetSize(3, 3);
    EXPECT_EQ(image->mPalette, nullptr);
    EXPECT_EQ(image->mIndices, nullptr);
    EXPECT_EQ(Read(*image), Pixels(9, 0u));
}

TEST_F(MemoryImageFixture, DroppingWithDirect3D) {
    // With an accelerated host, textures can hold the picture, so dropping the pixels depends on
    // whether any exist.
    host.accelerated = true;
    auto image = Make(2, 1, {kOpaqueRed, kOpaqueBlue});
    // mPurgeBits is still set, so the drop is remembered for when textures exist.
    image->DropMemoryBits();  // no textures yet: the pixels stay
    EXPECT_NE(image->mBits, nullptr);
    EXPECT_TRUE(image->mPurgeBits);

    image->mTextureData = SomeTextures();
    image->DropMemoryBits();
    EXPECT_EQ(image->mBits, nullptr);
    EXPECT_EQ(image->mDisplayFormatData, nullptr);

    // Stale textures (the read-back refuses): zeros.
    EXPECT_EQ(Read(*image), Pixels(2, 0u));
    EXPECT_EQ(host.recoverCalls, 1);

    // Good textures: the renderer writes the pixels back.
    host.recover = [](MemoryImage* img) {
        // The hook writes straight into mBits, which must already be allocated at the image's size
        // when recovery is attempted.
        img->mBits[0] = 0xFF010203;
        img->mBits[1] = 0xFF040506;
        return true;
    };
    image->mTextureData = SomeTextures();
    image->DropMemoryBits();
    EXPECT_EQ(Read(*image), (Pixels{0xFF010203, 0xFF040506}));
    EXPECT_EQ(image->mBits[2], MemoryImage::kGuardWord);

    // A palette image with textures loses its palette too.
    auto pal = Make(2, 1, {kOpaqueRed, kOpaqueBlue});
    ASSERT_TRUE(pal->ReduceToPalette());
    pal->mTextureData = SomeTextures();
    pal->DropMemoryBits();
    EXPECT_EQ(pal->mPalette, nullptr);
    EXPECT_EQ(pal->mIndices, nullptr);

    pal->DropTextures();
    EXPECT_EQ(pal->mTextureData, nullptr);
}

TEST_F(MemoryImageFixture, DropsRebuildThePictureFirst) {
    // Dropping converts to display-format data; building the alpha table from it then leaves that
    // as the only form.
    auto image = Make(2, 1, {kOpaqueRed, kHalfGreen});
    image->DropMemoryBits();
    image->GetAlphaRunTable();
    // Dropping the last form first rebuilds the pixels from it, so the picture is never lost.
    image->DropDisplayFormatData();
    EXPECT_NE(image->mBits, nullptr);
    EXPECT_EQ(image->mDisplayFormatData, nullptr);
    EXPECT_NE(image->mAlphaRunTable, nullptr);  // does not depend on the display

    image->DropMemoryBits();
    image->GetBlackRunTable(&host.display);
    const int removals = host.removeTextureCalls;
    // DropAllCaches also asks the host to remove the textures, which the count checks.
    image->DropAllCaches();
    EXPECT_NE(image->mBits, nullptr);
    EXPECT_EQ(image->mDisplayFormatData, nullptr);
    EXPECT_EQ(image->mAlphaRunTable, nullptr);
    EXPECT_EQ(image->mBlackRunTable, nullptr);
    EXPECT_EQ(host.removeTextureCalls, removals + 1);
    // Red survives the round trip through the default display format unchanged.
    EXPECT_EQ(Read(*image)[0], kOpaqueRed);

    // Nothing at all to drop from: no display-format data is made.
    MemoryImage empty(&host);
    empty.DropMemoryBits();
    EXPECT_EQ(empty.mDisplayFormatData, nullptr);
}

// With both options set, the image is reduced to a palette first and the palette's display data is
// then built, leaving pixels dropped.
TEST_F(MemoryImageFixture, LoadOptions) {
    auto image = Make(2, 2, {kOpaqueRed, kOpaqueRed, kOpaqueBlue, kOpaqueRed});
    image->mPalettize = true;
    image->mPurgeBits = true;
    image->ApplyLoadOptions();
    EXPECT_NE(image->mPalette, nullptr);
    EXPECT_EQ(image->mBits, nullptr);
    // The display data is one word per palette entry, not per pixel.
    ASSERT_NE(image->mDisplayFormatData, nullptr);  // 256 words for the palette
    EXPECT_EQ(Read(*image), (Pixels{kOpaqueRed, kOpaqueRed, kOpaqueBlue, kOpaqueRed}));
}

// The copy reproduces the palette, indices, display data, run table and change count, but gets new
// buffers and no textures.
TEST_F(MemoryImageFixture, CopyReproducesEveryForm) {
    auto pal = Make(2, 1, {kOpaqueRed, kClear});
    ASSERT_TRUE(pal->ReduceToPalette());
    pal->GetAlphaRunTable();
    pal->GetDisplayFormatData(&host.display);
    pal->mTextureData = SomeTextures();
    pal->mUncachedBlits = true;
    MemoryImage copy(*pal);
    // The copy's texture pointer is null, so the two images never share a texture set.
    EXPECT_EQ(copy.mTextureData, nullptr);  // textures are never shared
    EXPECT_TRUE(copy.mUncachedBlits);
    EXPECT_EQ(copy.mChangeCount, pal->mChangeCount);
    ASSERT_NE(copy.mPalette, nullptr);
    EXPECT_NE(copy.mPalette, pal->mPalette);
    EXPECT_EQ(copy.mIndices[1], pal->mIndices[1]);
    ASSERT_NE(copy.mDisplayFormatData, nullptr);
    EXPECT_EQ(copy.mDisplayFormatData[255], pal->mDisplayFormatData[255]);
    EXPECT_EQ(copy.mAlphaRunTable[0], 1);
    EXPECT_EQ(copy.mBits, nullptr);

    // A source held only in display format: the copy gets pixels, the source stays as it was.
    auto dropped = Make(2, 1, {kOpaqueRed, kOpaqueBlue});
    dropped->DropMemoryBits();
    // Copying reads the source's display-format data into new pixels for the copy and leaves the
    // source without mBits.
    MemoryImage fromDropped(*dropped);
    EXPECT_EQ(dropped->mBits, nullptr);
    ASSERT_NE(fromDropped.mBits, nullptr);
    EXPECT_EQ(Read(fromDropped), (Pixels{kOpaqueRed, kOpaqueBlue}));
    EXPECT_EQ(fromDropped.mBits[2], MemoryImage::kGuardWord);
}

TEST_F(MemoryImageFixture, WithoutADisplayTheFormatIs32Bit) {
    // With no display, the 32-bit format is used, so red at alpha 0x80 is scaled to 0x80.
    host.hasDisplay = false;
    auto image = Make(1, 1, {0x80FF0000});
    EXPECT_EQ(image->GetDisplayFormatData(nullptr)[0], 0x80800000u);
}

// An image whose pixels cannot be had at the moment, as a surface-backed
// image whose lock fails: the caches report null instead of reading nothing,
// and the only copy of the picture is never dropped.
struct PixelsUnavailable : MemoryImage {
    using MemoryImage::MemoryImage;
    // A null GetPixels stands for pixels that cannot be read, and each cache builder must check
    // for it rather than read through it.
    std::uint32_t* GetPixels() override { return nullptr; }
};

TEST_F(MemoryImageFixture, PixelsThatCannotBeHadAreNeverReadOrLost) {
    PixelsUnavailable image(&host);
    image.SetSize(4, 3);
    // Every cache builder returns null when the pixels cannot be read.
    EXPECT_EQ(image.GetDisplayFormatData(nullptr), nullptr);
    EXPECT_EQ(image.GetAlphaRunTable(), nullptr);
    EXPECT_EQ(image.GetBlackRunTable(nullptr), nullptr);
    const int changes = image.mChangeCount;
    // ClearPixels has nothing to clear, so the change count stays.
    image.ClearPixels();
    EXPECT_EQ(image.mChangeCount, changes);

    // Held only in display format: dropping the software caches would lose it.
    PixelsUnavailable held(&host);
    held.SetSize(2, 1);
    // The test plants display-format words by hand as the only copy of the picture.
    held.mDisplayFormatData = new std::uint32_t[2]{0xFF112233, 0xFF445566};
    // Neither drop may free the words, since the pixels they would be rebuilt into cannot be had.
    held.DropSoftwareCaches();
    held.DropDisplayFormatData();
    ASSERT_NE(held.mDisplayFormatData, nullptr);
    EXPECT_EQ(held.mDisplayFormatData[1], 0xFF445566u);
    // The alpha table is built from the planted words even though GetPixels returns null.
    EXPECT_NE(held.GetAlphaRunTable(), nullptr);  // built from the words it has
}

}  // namespace

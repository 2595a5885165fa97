// The application's image services: shared images by path and variant, their
// purge, file loading through the installed decoder, and duplicating images.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kavo/app/CriticalSection.h"
#include "kavo/app/ImageRegistry.h"
#include "kavo/graphics/DDImage.h"
#include "support/FakeImageHost.h"

namespace {

using Kavo::SharedImageHandle;
using Kavo::SharedImageRegistry;

// The fixture installs a decoder that logs each path, fails any path containing "missing" and
// otherwise returns a 2×1 image; the destructor removes it so later tests start without a decoder.
// host, lock and decoded are declared before registry, so they are built before it and destroyed
// after it.
class SharedImages : public ::testing::Test {
protected:
    SharedImages() {
        Kavo::SetImageFileDecoder([this](const std::string& path, Kavo::DecodedImage& out) {
            decoded.push_back(path);
            if (path.find("missing") != std::string::npos) return false;
            out.width = 2;
            out.height = 1;
            out.pixels = {0xFF112233u, 0xFF445566u};
            return true;
        });
    }
    ~SharedImages() override { Kavo::SetImageFileDecoder(nullptr); }

    kavo_test::FakeImageHost host;
    Kavo::CriticalSection lock;
    std::vector<std::string> decoded;
    // The registry gets the host, a callback returning the fixture's lock, and a null
    // DisplayMaker.
    SharedImageRegistry registry{&host, [this]() -> Kavo::CriticalSection& { return lock; },
                                 SharedImageRegistry::DisplayMaker(nullptr)};
};

// Paths are matched without regard to case but variants are not: both spellings share one record
// (refcount 2, one decode, the first spelling kept as mFilePath), while the "small" variant gets
// its own record and a second decode.
TEST_F(SharedImages, KeysIgnoreCaseButVariantsStayApart) {
    bool isNew = false;
    SharedImageHandle a = registry.Acquire("images/Flower.png", "", &isNew);
    EXPECT_TRUE(isNew);
    SharedImageHandle b = registry.Acquire("IMAGES/FLOWER.PNG", "", &isNew);
    EXPECT_FALSE(isNew);
    SharedImageHandle c = registry.Acquire("images/flower.png", "small", &isNew);
    EXPECT_TRUE(isNew);
    ASSERT_NE(a.GetImage(), nullptr);
    EXPECT_EQ(a.GetImage(), b.GetImage());
    EXPECT_NE(a.GetImage(), c.GetImage());
    EXPECT_EQ(decoded, (std::vector<std::string>{"images/Flower.png", "images/flower.png"}));
    EXPECT_EQ(a.GetImage()->mFilePath, "images/Flower.png");
    EXPECT_EQ(a.mSharedImage->mRefCount, 2);
}

// A path starting with '!' gives an empty DDImage of width 0 and never calls the decoder.
TEST_F(SharedImages, BangPathGivesAnEmptySurfaceImageWithoutLoading) {
    SharedImageHandle h = registry.Acquire("!scratch", "");
    ASSERT_NE(h.GetImage(), nullptr);
    EXPECT_NE(dynamic_cast<Kavo::DDImage*>(h.GetImage()), nullptr);
    EXPECT_EQ(h.GetImage()->Width(), 0);
    EXPECT_TRUE(decoded.empty());
}

// Releasing a handle only sets host.purgeSharedImages; the record stays until PurgeReleased
// removes released records and clears the flag. Records with live handles survive, and once both
// handles leave scope a purge empties the registry, so "a.png" is decoded a third time.
TEST_F(SharedImages, ReleasedImagesStayUntilThePurgeAfterTheUpdate) {
    {
        SharedImageHandle gone = registry.Acquire("a.png", "");
        SharedImageHandle kept = registry.Acquire("b.png", "");
        host.purgeSharedImages = false;
        registry.PurgeReleased();
        EXPECT_EQ(registry.Count(), 2u) << "nothing released, no purge";
        gone.Release();
        EXPECT_TRUE(host.purgeSharedImages);
        EXPECT_EQ(registry.Count(), 2u) << "kept until the purge";
        registry.PurgeReleased();
        EXPECT_EQ(registry.Count(), 1u);
        EXPECT_FALSE(host.purgeSharedImages);
        EXPECT_NE(kept.GetImage(), nullptr);
    }
    registry.PurgeReleased();
    EXPECT_EQ(registry.Count(), 0u);
    // A purged path loads again.
    SharedImageHandle again = registry.Acquire("a.png", "");
    EXPECT_EQ(decoded.size(), 3u);
}

// A failed decode still leaves a record with a null image, so the second acquire, in any case,
// finds it and does not decode again.
TEST_F(SharedImages, FailedLoadKeepsAnEmptyRecordUntilPurged) {
    SharedImageHandle first = registry.Acquire("missing.png", "");
    SharedImageHandle second = registry.Acquire("MISSING.PNG", "");
    EXPECT_EQ(first.GetImage(), nullptr);
    EXPECT_EQ(second.GetImage(), nullptr);
    EXPECT_EQ(decoded.size(), 1u) << "no second try while the record lives";
}

// LoadImageFile returns null when the decoder reports 100×100 but fills only 10 pixels, and also
// when no decoder is installed.
TEST_F(SharedImages, LoadRejectsADecoderThatUnderfillsItsBuffer) {
    Kavo::SetImageFileDecoder([](const std::string&, Kavo::DecodedImage& out) {
        out.width = 100;
        out.height = 100;
        out.pixels.assign(10, 0xFFFFFFFFu);
        return true;
    });
    EXPECT_EQ(Kavo::LoadImageFile(nullptr, "big.png", true), nullptr);
    Kavo::SetImageFileDecoder(nullptr);
    EXPECT_EQ(Kavo::LoadImageFile(nullptr, "any.png", true), nullptr) << "no decoder installed";
}

// Read as x, y, width, height, Rect(1, 2, 2, 2) takes rows 2–3, columns 1–2 of the 4-wide source:
// pixel indices 9, 10, 13 and 14.
TEST_F(SharedImages, DuplicateTakesThePartAndTheCelGrid) {
    Kavo::MemoryImage source(&host);
    std::vector<std::uint32_t> px(16);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | static_cast<std::uint32_t>(i);
    source.AssignPixels(px.data(), 4, 4, true);
    // A two-row cel grid on the source, which the partial copy is expected to keep.
    source.mRows = 2;
    std::unique_ptr<Kavo::DDImage> part(Kavo::DuplicateImageRect(nullptr, &source, Kavo::Rect(1, 2, 2, 2)));
    ASSERT_EQ(part->Width(), 2);
    ASSERT_EQ(part->Height(), 2);
    // The copy is drawn over the new image's cleared (transparent) pixels;
    // that blend weighs the source by 255/256, so each channel c gives
    // (c * 255) >> 8: the source pixels 9, 10, 13 and 14 arrive as 8, 9, 12, 13.
    const std::uint32_t* got = part->GetPixels();
    EXPECT_EQ(got[0], 0xFF000008u);
    EXPECT_EQ(got[1], 0xFF000009u);
    EXPECT_EQ(got[2], 0xFF00000Cu);
    EXPECT_EQ(got[3], 0xFF00000Du);
    EXPECT_EQ(part->mRows, 2);
    std::unique_ptr<Kavo::DDImage> whole(Kavo::DuplicateImage(nullptr, &source));
    EXPECT_EQ(whole->Width(), 4);
    // The whole copy goes through the same blend: the last pixel, 15, arrives as (15 × 255) >> 8 =
    // 14.
    EXPECT_EQ(whole->GetPixels()[15], 0xFF00000Eu);
}

// Both drop functions walk host.images: DropAllNativeImageData clears every image's display-format
// data and DropAllExtraImageBuffers, given the lock, frees the alpha run table.
TEST_F(SharedImages, WalksReachEveryLiveImage) {
    Kavo::MemoryImage a(&host), b(&host);
    std::vector<std::uint32_t> px(4, 0xFF808080u);
    a.AssignPixels(px.data(), 2, 2, true);
    b.AssignPixels(px.data(), 2, 2, true);
    a.GetDisplayFormatData(&host.display);
    b.GetDisplayFormatData(&host.display);
    Kavo::DropAllNativeImageData(host.images);
    EXPECT_EQ(a.mDisplayFormatData, nullptr);
    EXPECT_EQ(b.mDisplayFormatData, nullptr);
    a.GetAlphaRunTable();
    Kavo::DropAllExtraImageBuffers(host.images, lock);
    EXPECT_EQ(a.mAlphaRunTable, nullptr);
}

}  // namespace

#pragma once
// Small pictures for the software-drawing tests of memory images: images of a
// given fill or pixel list, pixel reads, and a helper that tells which pixels
// a draw changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "kavo/graphics/MemoryImage.h"
#include "kavo/graphics/SoftPixel.h"
#include "support/FakeImageHost.h"

namespace softdraw_test {

using Kavo::Color;
using Kavo::MemoryImage;
using Kavo::Rect;
using Pixels = std::vector<std::uint32_t>;
using Point = std::pair<int, int>;

constexpr std::uint32_t kOpaqueBlack = 0xFF000000;
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFF;

struct SoftDrawFixture : ::testing::Test {
    kavo_test::FakeImageHost host;

    // An analysed image holding the pixels (so an opaque one reports no alpha).
    std::unique_ptr<MemoryImage> Make(int w, int h, const Pixels& pixels, bool analyse = true) {
        auto image = std::make_unique<MemoryImage>(&host);
        image->AssignPixels(pixels.data(), w, h, analyse);
        return image;
    }
    std::unique_ptr<MemoryImage> Filled(int w, int h, std::uint32_t fill) {
        return Make(w, h, Pixels(static_cast<std::size_t>(w) * h, fill));
    }
    static Pixels Read(MemoryImage& image) {
        const std::uint32_t* p = image.GetPixels();
        return Pixels(p, p + image.PixelCount());
    }
    static std::uint32_t At(MemoryImage& image, int x, int y) {
        return image.GetPixels()[static_cast<std::size_t>(y) * image.Width() + x];
    }
    // The positions whose pixel differs between two pictures of one width.
    static std::set<Point> Changed(const Pixels& before, const Pixels& after, int width) {
        std::set<Point> out;
        for (std::size_t i = 0; i < before.size(); ++i)
            if (before[i] != after[i]) out.insert({static_cast<int>(i % width), static_cast<int>(i / width)});
        return out;
    }
};

// Keeps the drawing on its plain (not vectorised) code while it lives.
struct PlainPathsOnly {
    PlainPathsOnly() { Kavo::soft::VectorPathsEnabled() = false; }
    ~PlainPathsOnly() { Kavo::soft::VectorPathsEnabled() = true; }
    PlainPathsOnly(const PlainPathsOnly&) = delete;
    PlainPathsOnly& operator=(const PlainPathsOnly&) = delete;
};

// Distinct, reproducible pixel values.
inline std::uint32_t Mix(std::uint32_t i) {
    i ^= i >> 16;
    i *= 0x7FEB352Du;
    i ^= i >> 15;
    i *= 0x846CA68Bu;
    i ^= i >> 16;
    return i;
}

}  // namespace softdraw_test

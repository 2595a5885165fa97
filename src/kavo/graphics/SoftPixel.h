#pragma once
// Small pieces of integer pixel arithmetic shared by the software drawing of
// memory images. Everything is unsigned 32-bit with wrap-around, logical
// shifts and truncating division, so results match bit for bit on any host.

#include <cmath>
#include <cstdint>
#include <limits>

namespace Kavo {
namespace soft {

constexpr std::uint32_t kLaneRB = 0x00FF00FF;
constexpr std::uint32_t kLaneG = 0x0000FF00;
constexpr std::uint32_t kMaskR = 0x00FF0000;
constexpr std::uint32_t kMaskG = 0x0000FF00;
constexpr std::uint32_t kMaskB = 0x000000FF;

// The application's saturating-add table, as arithmetic: entry i is min(i, 255).
inline std::uint32_t SatAdd(std::uint32_t sum) { return sum < 255 ? sum : 255; }

// Weights of laying an effective alpha a over a destination alpha da:
// na = da + ((255 - da) * a) / 255, f = (a * 255) / na, g = 256 - f.
struct OverWeights {
    std::uint32_t na;
    std::uint32_t f;
    std::uint32_t g;
};

// ceil(2^25 / n) for n = 1..256: (x * entry) >> 25 equals x / n for every
// x below 2^17, since the rounding error x * (entry * n - 2^25) stays below 2^25.
struct ReciprocalTable {
    std::uint32_t entry[257] = {};
    constexpr ReciprocalTable() {
        for (std::uint32_t n = 1; n <= 256; ++n) entry[n] = ((1u << 25) + n - 1) / n;
    }
};
inline constexpr ReciprocalTable kReciprocal{};

// x / n without a division for x < 2^17 and 1 <= n <= 256; anything else
// divides (n = 0 gives 0).
inline std::uint32_t DivideSmall(std::uint32_t x, std::uint32_t n) {
    if (n == 0) return 0;
    if (n > 256 || x >= (1u << 17)) return x / n;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(x) * kReciprocal.entry[n]) >> 25);
}

// False when the result alpha would be 0 (the pixel stays as it is).
inline bool MakeOverWeights(std::uint32_t da, std::uint32_t a, OverWeights& w) {
    w.na = da + ((255 - da) * a) / 255;
    if (w.na == 0) return false;
    w.f = DivideSmall(a * 255, w.na);
    w.g = 256 - w.f;
    return true;
}

// A double truncated toward zero into 32 bits. Values beyond the range
// (and NaN) saturate instead of being undefined.
inline std::int32_t TruncInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Whether the vectorised row routines may run (they still need the processor
// to have the instructions). Tests switch them off to compare with the plain
// code, which gives the same pixels.
inline bool& VectorPathsEnabled() {
    static bool enabled = true;
    return enabled;
}

inline std::uint32_t Alpha(std::uint32_t p) { return p >> 24; }
inline std::uint32_t Red(std::uint32_t p) { return (p >> 16) & 0xFF; }
inline std::uint32_t Green(std::uint32_t p) { return (p >> 8) & 0xFF; }
inline std::uint32_t Blue(std::uint32_t p) { return p & 0xFF; }

// Word after the last pixel of every pixel array; a palette image reads it at
// the same place so that its pixels match its 32-bit twin.
constexpr std::uint32_t kGuardWord = 0x4BEEFADE;

// Read access to a source picture held either as 32-bit pixels or as a
// palette with one index per pixel. Index width * height is the guard word.
struct Texels {
    const std::uint32_t* pixels = nullptr;
    const std::uint32_t* palette = nullptr;
    const std::uint8_t* indices = nullptr;
    int width = 0;
    int height = 0;

    bool Empty() const { return width <= 0 || height <= 0 || (!pixels && !(palette && indices)); }
    std::uint32_t At(std::size_t i) const {
        if (palette) {
            return i < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)
                       ? palette[indices[i]]
                       : kGuardWord;
        }
        return pixels[i];
    }
    std::uint32_t At(int x, int y) const {
        return At(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x));
    }
};

}  // namespace soft
}  // namespace Kavo

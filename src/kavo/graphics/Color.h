#pragma once
#include <cstdint>

namespace Kavo {

// A colour of four channels, each expected in 0..255 (not clamped).
class Color {
public:
    int red;
    int green;
    int blue;
    int alpha;

    constexpr Color() : red(0), green(0), blue(0), alpha(255) {}
    // From 0xAARRGGBB. A zero alpha byte reads as opaque: packed colours in
    // tables are often written as plain 0xRRGGBB.
    constexpr Color(int packed)  // NOLINT: implicit on purpose, tables pass ints
        : red((packed >> 16) & 0xFF),
          green((packed >> 8) & 0xFF),
          blue(packed & 0xFF),
          alpha(((static_cast<std::uint32_t>(packed) >> 24) & 0xFF) == 0
                    ? 255
                    : static_cast<int>((static_cast<std::uint32_t>(packed) >> 24) & 0xFF)) {}
    constexpr Color(int r, int g, int b) : red(r), green(g), blue(b), alpha(255) {}
    constexpr Color(int r, int g, int b, int a) : red(r), green(g), blue(b), alpha(a) {}
    // From an {r, g, b} triple as colour tables store them.
    explicit constexpr Color(const int* rgb) : red(rgb[0]), green(rgb[1]), blue(rgb[2]), alpha(255) {}

    constexpr std::uint32_t Packed() const {
        return (static_cast<std::uint32_t>(alpha) << 24) | (static_cast<std::uint32_t>(red) << 16) |
               (static_cast<std::uint32_t>(green) << 8) | static_cast<std::uint32_t>(blue);
    }

    constexpr int GetRed() const { return red; }
    constexpr int GetGreen() const { return green; }
    constexpr int GetBlue() const { return blue; }
    constexpr int GetAlpha() const { return alpha; }

    constexpr bool operator==(const Color& o) const {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    constexpr bool operator!=(const Color& o) const { return !(*this == o); }

    static const Color White;
    static const Color Black;
};

inline constexpr Color Color::White{255, 255, 255, 255};
inline constexpr Color Color::Black{0, 0, 0, 255};

}  // namespace Kavo

#pragma once
// The surface pixel formats and conversions between them.
#include <cstdint>

namespace platform {
namespace detail {

enum class Format { XRGB32, XBGR32, RGB565, RGB555, RGB24, PAL8 };

struct FormatInfo {
  std::uint32_t bits;
  std::uint32_t r, g, b;
};

FormatInfo format_info(Format f);
inline std::uint32_t bytes_per_pixel(Format f) { return format_info(f).bits / 8; }
// The format with these masks and bit count; false when unsupported.
bool format_from_masks(std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                       bool palettized, Format* out);

std::uint32_t read_raw(Format f, const std::uint8_t* p);
void write_raw(Format f, std::uint8_t* p, std::uint32_t v);
// 0x00RRGGBB from a raw pixel (palette: 256 entries 0x00RRGGBB, may be null).
std::uint32_t raw_to_xrgb(Format f, std::uint32_t raw, const std::uint32_t* palette);
std::uint32_t xrgb_to_raw(Format f, std::uint32_t xrgb);

}  // namespace detail
}  // namespace platform

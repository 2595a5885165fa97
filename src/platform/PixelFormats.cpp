/*
 * Describes the pixel layouts the program handles and converts single pixels between raw memory
 * and 0x00RRGGBB. format_info gives each format's bit depth and channel masks, and
 * format_from_masks runs that table in reverse to recognise a reported surface. read_raw and
 * write_raw move one pixel between little-endian bytes and an integer. raw_to_xrgb and xrgb_to_raw
 * translate that integer to and from the common 0x00RRGGBB form, using a palette for PAL8 when one
 * is given.
 */
#include "platform/detail/PixelFormats.h"

#include <initializer_list>

namespace platform {
namespace detail {

// PAL8 has no channel masks, so it reports zeros. A value outside the listed enumerators gets the
// XRGB32 layout.
FormatInfo format_info(Format f) {
  switch (f) {
    case Format::XRGB32: return {32, 0xFF0000u, 0x00FF00u, 0x0000FFu};
    case Format::XBGR32: return {32, 0x0000FFu, 0x00FF00u, 0xFF0000u};
    case Format::RGB565: return {16, 0xF800u, 0x07E0u, 0x001Fu};
    case Format::RGB555: return {16, 0x7C00u, 0x03E0u, 0x001Fu};
    case Format::RGB24: return {24, 0xFF0000u, 0x00FF00u, 0x0000FFu};
    case Format::PAL8: return {8, 0, 0, 0};
  }
  return {32, 0xFF0000u, 0x00FF00u, 0x0000FFu};
}

// Non-palettized input must match bits and all three masks exactly. The formats are tried in the
// order listed. PAL8 is reachable only through the palettized flag and needs exactly 8 bits. *out
// is left untouched whenever the result is false.
bool format_from_masks(std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                       bool palettized, Format* out) {
  if (palettized) {
    if (bits != 8) return false;
    *out = Format::PAL8;
    return true;
  }
  for (Format f : {Format::XRGB32, Format::XBGR32, Format::RGB565, Format::RGB555, Format::RGB24}) {
    const FormatInfo i = format_info(f);
    if (i.bits == bits && i.r == r && i.g == g && i.b == b) {
      *out = f;
      return true;
    }
  }
  return false;
}

// Bytes are little-endian: p = {0x33, 0x22, 0x11} with 3 bytes gives 0x112233. Any byte count
// other than 4, 3 or 2 reads a single byte.
std::uint32_t read_raw(Format f, const std::uint8_t* p) {
  switch (bytes_per_pixel(f)) {
    case 4: return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    case 3: return p[0] | (p[1] << 8) | (p[2] << 16);
    case 2: return static_cast<std::uint32_t>(p[0] | (p[1] << 8));
    default: return p[0];
  }
}

// Writes the low bytes_per_pixel(f) bytes of v, lowest first, matching read_raw. Higher bits of v
// are dropped.
void write_raw(Format f, std::uint8_t* p, std::uint32_t v) {
  const std::uint32_t n = bytes_per_pixel(f);
  for (std::uint32_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

namespace {
// Widens a 5- or 6-bit channel to 8 bits by repeating its top bits in the low end. expand5(31) =
// 248 | 7 = 255, expand5(16) = 128 | 4 = 132, and expand6(63) = 252 | 3 = 255, so full intensity
// stays full.
std::uint32_t expand5(std::uint32_t v) { return (v << 3) | (v >> 2); }
std::uint32_t expand6(std::uint32_t v) { return (v << 2) | (v >> 4); }
}  // namespace

std::uint32_t raw_to_xrgb(Format f, std::uint32_t v, const std::uint32_t* palette) {
  switch (f) {
    case Format::XRGB32:
    case Format::RGB24:
      return v & 0xFFFFFFu;
    case Format::XBGR32:
      // Swaps the low and high bytes, for example 0x00112233 becomes 0x00332211.
      return ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
    case Format::RGB565:
      return (expand5((v >> 11) & 31) << 16) | (expand6((v >> 5) & 63) << 8) | expand5(v & 31);
    case Format::RGB555:
      return (expand5((v >> 10) & 31) << 16) | (expand5((v >> 5) & 31) << 8) | expand5(v & 31);
    case Format::PAL8:
      // With a palette, the top byte of the entry is dropped. Without one, the index becomes a
      // grey, for example 0x40 gives 0x404040.
      return palette ? (palette[v & 0xFFu] & 0xFFFFFFu) : ((v & 0xFFu) * 0x010101u);
  }
  return 0;
}

std::uint32_t xrgb_to_raw(Format f, std::uint32_t c) {
  const std::uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  switch (f) {
    case Format::XRGB32:
    case Format::RGB24:
      return c & 0xFFFFFFu;
    case Format::XBGR32:
      return (b << 16) | (g << 8) | r;
    case Format::RGB565:
      // Keeps the top bits of each channel, for example 0xFF8040 gives (31 << 11) | (32 << 5) | 8
      // = 0xFC08.
      return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case Format::RGB555:
      return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case Format::PAL8:
      // The weights sum to 100, so white gives (255 * 100) / 100 = 255 and the result always fits
      // in 0..255.
      return (r * 30 + g * 59 + b * 11) / 100;  // grey index without a palette match
  }
  return 0;
}

}  // namespace detail
}  // namespace platform

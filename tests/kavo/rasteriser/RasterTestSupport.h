#pragma once
// Shared fixtures of the rasteriser tests: a 32-bit canvas with a sentinel
// margin round it, small textures, fixed-point vertices and a stand-in span
// table that records what the dispatcher hands over.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "kavo/rasteriser/Rasteriser.h"
#include "kavo/rasteriser/SpanRoutines.h"

namespace rastertest {

constexpr uint32_t kSentinel = 0xA5C3E10Fu;

// width x height pixels inside a margin of sentinel pixels on every side.
struct Canvas {
  int width;
  int height;
  int margin;
  int stride;  // pixels per row, margin included
  std::vector<uint32_t> data;

  Canvas(int w, int h, uint32_t fill, int m = 3)
      : width(w), height(h), margin(m), stride(w + 2 * m), data(size_t(stride) * (h + 2 * m), kSentinel) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) at(x, y) = fill;
  }
  uint32_t& at(int x, int y) { return data[size_t(y + margin) * stride + (x + margin)]; }
  void* bits() { return &at(0, 0); }
  int32_t pitch() const { return stride * 4; }
  bool MarginIntact() const {
    for (int y = 0; y < height + 2 * margin; ++y)
      for (int x = 0; x < stride; ++x) {
        const bool inside = x >= margin && x < margin + width && y >= margin && y < margin + height;
        if (!inside && data[size_t(y) * stride + x] != kSentinel) return false;
      }
    return true;
  }
  // Columns of row y whose pixel differs from `fill`.
  std::vector<int> ChangedColumns(int y, uint32_t fill) {
    std::vector<int> out;
    for (int x = 0; x < width; ++x)
      if (at(x, y) != fill) out.push_back(x);
    return out;
  }
  int CountChanged(uint32_t fill) {
    int n = 0;
    for (int y = 0; y < height; ++y) n += int(ChangedColumns(y, fill).size());
    return n;
  }
};

inline int32_t Fx(double v) { return int32_t(v * 65536.0); }

inline Kavo::FixedTriVertex Vx(double x, double y) {
  Kavo::FixedTriVertex v{};
  v.x = Fx(x);
  v.y = Fx(y);
  return v;
}

// A vertex carrying colour channels (0.0 to 255.0) and texel coordinates.
inline Kavo::FixedTriVertex Vx(double x, double y, std::array<int32_t, 4> argb16, int32_t u = 0, int32_t v = 0) {
  Kavo::FixedTriVertex r = Vx(x, y);
  r.alpha = argb16[0];
  r.red = argb16[1];
  r.green = argb16[2];
  r.blue = argb16[3];
  r.u = u;
  r.v = v;
  return r;
}

inline std::array<int32_t, 4> Argb(int a, int r, int g, int b) {
  return {a << 16, r << 16, g << 16, b << 16};
}

struct Texture {
  int width;
  int height;
  std::vector<uint32_t> texels;
  Texture(int w, int h, uint32_t fill) : width(w), height(h), texels(size_t(w) * h, fill) {}
  uint32_t& at(int x, int y) { return texels[size_t(y) * width + x]; }
  Kavo::TriangleTextureInfo Info() const {
    Kavo::TriangleTextureInfo info{};
    info.texels = texels.data();
    info.width = width;
    info.height = height;
    info.texelCount = width * height;
    return info;
  }
};

// Draws a triangle whose three vertices carry the same attributes, so every
// pixel it covers gets exactly those values, onto a 2 x 2 canvas holding
// `dest`, and returns pixel (0, 0).
inline uint32_t ShadeUniform(Kavo::TriangleSpanFunc routine, uint32_t dest, std::array<int32_t, 4> argb16,
                             int32_t u, int32_t v, const Kavo::TriangleTextureInfo* texture,
                             const Kavo::TriangleColor* color) {
  Canvas canvas(2, 2, dest);
  const Kavo::FixedTriVertex tri[3] = {Vx(0, 0, argb16, u, v), Vx(2, 0, argb16, u, v), Vx(0, 2, argb16, u, v)};
  routine(tri, canvas.bits(), canvas.pitch(), texture, color);
  EXPECT_TRUE(canvas.MarginIntact());
  EXPECT_EQ(canvas.at(1, 1), dest) << "the triangle covers pixels (0,0), (1,0), (0,1) only";
  EXPECT_EQ(canvas.at(1, 0), canvas.at(0, 0));
  return canvas.at(0, 0);
}

// Replaces the whole span table by routines that record their calls, and
// puts the real table back afterwards.
struct RecordedCall {
  int entry;
  Kavo::FixedTriVertex vertices[3];
  int32_t pitch;
  const Kavo::TriangleTextureInfo* texture;
  Kavo::TriangleTextureInfo textureCopy;
  Kavo::TriangleColor color;
  void* bits;
};

inline std::vector<RecordedCall>& Recorded() {
  static std::vector<RecordedCall> calls;
  return calls;
}

template <int Entry>
void RecordCall(const Kavo::FixedTriVertex* v, void* bits, int32_t pitch, const Kavo::TriangleTextureInfo* t,
                const Kavo::TriangleColor* c) {
  RecordedCall call{};
  call.entry = Entry;
  std::memcpy(call.vertices, v, sizeof call.vertices);
  call.pitch = pitch;
  call.texture = t;
  if (t) call.textureCopy = *t;
  if (c) call.color = *c;
  call.bits = bits;
  Recorded().push_back(call);
}

template <std::size_t... I>
void InstallRecorders(std::index_sequence<I...>) {
  ((Kavo::TriangleFillerTable[I] = &RecordCall<int(I)>), ...);
}

class RecordingTable {
 public:
  RecordingTable() {
    std::memcpy(saved_, Kavo::TriangleFillerTable, sizeof saved_);
    InstallRecorders(std::make_index_sequence<128>());
    Recorded().clear();
  }
  ~RecordingTable() {
    std::memcpy(Kavo::TriangleFillerTable, saved_, sizeof saved_);
    Recorded().clear();
  }
  const std::vector<RecordedCall>& calls() const { return Recorded(); }

 private:
  Kavo::TriangleSpanFunc saved_[128];
};

}  // namespace rastertest

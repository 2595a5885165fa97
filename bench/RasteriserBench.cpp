// Software rasteriser throughput: an 800 x 600 image drawn rotated by 30
// degrees about the centre of an 800 x 600 buffer, as a transformed blit
// hands it to the driver (a quad drawn as a two-triangle strip).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kavo/rasteriser/Rasteriser.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// texture keeps a raw pointer into texels, so a copy of a Scene would still sample the original's
// pixels.
struct Scene {
  std::vector<uint32_t> texels;
  std::vector<uint32_t> target;
  Kavo::TriangleTexture texture{};
  Kavo::TriVertex quad[4];

  Scene() : texels(size_t(kWidth) * kHeight), target(size_t(kWidth) * kHeight, 0) {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        texels[size_t(y) * kWidth + x] = 0xFF000000u | uint32_t((x * 7) & 0xFF) << 16 |
                                         uint32_t((y * 5) & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
    texture = {texels.data(), kWidth, kHeight, false, false};
    const float angle = 30.0f * 3.14159265f / 180.0f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float hx = kWidth / 2.0f;
    const float hy = kHeight / 2.0f;
    // The corners run top-left, top-right, bottom-left, bottom-right, so in the quad loop below i
    // & 1 marks the right edge and i & 2 the bottom edge for the texture coordinates.
    const float corners[4][2] = {{-hx, -hy}, {hx, -hy}, {-hx, hy}, {hx, hy}};
    for (int i = 0; i < 4; ++i) {
      // Each corner is rotated about the origin, then moved to the buffer centre and shifted by
      // half a pixel. At 30 degrees (c ≈ 0.866, s = 0.5) the top-left corner (-400, -300) lands
      // near (203.1, -160.3), above the buffer, so the draw is also clipped.
      const float x = corners[i][0] * c - corners[i][1] * s + hx - 0.5f;
      const float y = corners[i][0] * s + corners[i][1] * c + hy - 0.5f;
      quad[i] = {x, y, i & 1 ? 1.0f : 0.0f, i & 2 ? 1.0f : 0.0f, 0xFFFFFFFFu};
    }
  }

  void Draw(int32_t format, bool bilinear) {
    const Kavo::Rect clip(0, 0, kWidth, kHeight);
    const Kavo::Color white(255, 255, 255, 255);
    // The row pitch is kWidth * 4 bytes, one 32-bit pixel per column; the clip covers the whole
    // target.
    Kavo::RasterizeTriangleList(quad, 4, &texture, &white, 0, &clip, target.data(), kWidth * 4, format,
                                bilinear, false);
  }

  // Pixels that one draw covers.
  int64_t Covered(int32_t format, bool bilinear) {
    // The target is cleared first, so that only pixels this draw wrote are non-zero. A drawn pixel
    // whose value comes out as 0 is not counted.
    std::fill(target.begin(), target.end(), 0u);
    Draw(format, bilinear);
    return std::count_if(target.begin(), target.end(), [](uint32_t p) { return p != 0; });
  }
};

void BM_RasteriseRotatedImage(benchmark::State& state) {
  // Called before any draw in this benchmark.
  Kavo::InitTriangleFillers();
  // range(0) picks the pixel format and range(1) the filter; the registration at the end runs all
  // four pairs.
  const int32_t format = state.range(0) ? Kavo::kTriangleFormatArgb8888 : Kavo::kTriangleFormatXrgb8888;
  const bool bilinear = state.range(1) != 0;
  Scene scene;
  // Coverage is measured once, outside the timed loop. The rate counter then multiplies it by the
  // number of iterations.
  const int64_t covered = scene.Covered(format, bilinear);
  for (auto _ : state) {
    scene.Draw(format, bilinear);
    benchmark::DoNotOptimize(scene.target.data());
    // Keeps the compiler from treating the writes to target as dead.
    benchmark::ClobberMemory();
  }
  // kIsRate divides by the elapsed time, so Mpixels is millions of covered pixels per second.
  state.counters["Mpixels"] =
      benchmark::Counter(double(covered) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
  state.SetLabel(std::string(state.range(0) ? "ARGB8888" : "XRGB8888") + (bilinear ? " bilinear" : " nearest"));
}
BENCHMARK(BM_RasteriseRotatedImage)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

}  // namespace

// Software blits of memory images on an 800 x 600 picture: the opaque and the
// translucent BlitImage and the smooth stretch up and down by 1.5. When pixman
// is present each is also timed against pixman's OVER composite of the same
// sizes, and the counters give our time over pixman's (x_pixman).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kavo/graphics/MemoryImage.h"

#ifdef LUMARIS_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using Kavo::Color;
using Kavo::MemoryImage;
using Kavo::Rect;

constexpr int kWidth = 800;
constexpr int kHeight = 600;

std::uint32_t Noise(std::uint32_t i) {
    i ^= i >> 16;
    i *= 0x7FEB352Du;
    i ^= i >> 15;
    i *= 0x846CA68Bu;
    i ^= i >> 16;
    return i;
}

enum class Alpha { Opaque, Translucent };

std::vector<std::uint32_t> MakePixels(int w, int h, Alpha alpha) {
    std::vector<std::uint32_t> p(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t rgb = Noise(static_cast<std::uint32_t>(y * w + x)) & 0xFFFFFF;
            // Translucent: every pixel between 1 and 254, in a smooth ramp.
            const std::uint32_t a = alpha == Alpha::Opaque ? 255 : 1 + static_cast<std::uint32_t>(x + y) % 254;
            p[static_cast<std::size_t>(y) * w + x] = (a << 24) | rgb;
        }
    return p;
}

std::unique_ptr<MemoryImage> MakeImage(int w, int h, Alpha alpha) {
    auto image = std::make_unique<MemoryImage>(nullptr);
    const auto pixels = MakePixels(w, h, alpha);
    image->AssignPixels(pixels.data(), w, h, true);
    return image;
}

// Milliseconds per call, the best of a few rounds.
double TimeMs(const std::function<void()>& work) {
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const int calls = 5;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i) work();
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count() / calls);
    }
    return best;
}

#ifdef LUMARIS_HAVE_PIXMAN
// pixman works on premultiplied pixels.
struct PixmanPicture {
    std::vector<std::uint32_t> bits;
    pixman_image_t* image = nullptr;
    PixmanPicture(int w, int h, const std::vector<std::uint32_t>& straight) : bits(straight) {
        for (std::uint32_t& p : bits) {
            const std::uint32_t a = p >> 24;
            std::uint32_t out = a << 24;
            for (int shift : {0, 8, 16}) out |= ((((p >> shift) & 0xFF) * a + 127) / 255) << shift;
            p = out;
        }
        image = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, bits.data(), w * 4);
    }
    ~PixmanPicture() { pixman_image_unref(image); }
};

struct PixmanCase {
    PixmanPicture source;
    PixmanPicture dest;
    PixmanCase(int sw, int sh, Alpha alpha, bool scaled)
        : source(sw, sh, MakePixels(sw, sh, alpha)), dest(kWidth, kHeight, MakePixels(kWidth, kHeight, Alpha::Opaque)) {
        if (!scaled) return;
        pixman_transform_t t;
        pixman_transform_init_scale(&t, pixman_double_to_fixed(static_cast<double>(sw) / kWidth),
                                    pixman_double_to_fixed(static_cast<double>(sh) / kHeight));
        pixman_image_set_transform(source.image, &t);
        if (sw < kWidth) {
            pixman_image_set_filter(source.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        } else {
            // Shrinking: a box filter, as our smooth stretch averages the covered pixels.
            int n = 0;
            pixman_fixed_t* params = pixman_filter_create_separable_convolution(
                &n, pixman_double_to_fixed(static_cast<double>(sw) / kWidth),
                pixman_double_to_fixed(static_cast<double>(sh) / kHeight), PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX,
                PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4);
            pixman_image_set_filter(source.image, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
            free(params);
        }
    }
    void Run() {
        pixman_image_composite32(PIXMAN_OP_OVER, source.image, nullptr, dest.image, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    }
};
#endif

// Runs one of our draws under the benchmark loop and, with pixman, adds the
// comparison counters.
void RunCase(benchmark::State& state, int sw, int sh, Alpha alpha, const std::function<void(MemoryImage&, MemoryImage&)>& draw,
             bool scaled) {
    auto source = MakeImage(sw, sh, alpha);
    auto dest = MakeImage(kWidth, kHeight, Alpha::Opaque);
    // The destination stays opaque under every draw here, so its analysis
    // (no alpha) stays true and the fast paths stay chosen.
    for (auto _ : state) {
        draw(*source, *dest);
        benchmark::DoNotOptimize(dest->mBits);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
#ifdef LUMARIS_HAVE_PIXMAN
    PixmanCase theirs(sw, sh, alpha, scaled);
    const double ourMs = TimeMs([&] { draw(*source, *dest); });
    const double pixmanMs = TimeMs([&] { theirs.Run(); });
    state.counters["ours_ms"] = ourMs;
    state.counters["pixman_ms"] = pixmanMs;
    state.counters["x_pixman"] = ourMs / pixmanMs;
#else
    (void)scaled;
#endif
}

void BM_BlitImageOpaque(benchmark::State& state) {
    RunCase(state, kWidth, kHeight, Alpha::Opaque,
            [](MemoryImage& s, MemoryImage& d) { d.BlitImage(&s, 0, 0, Rect(0, 0, kWidth, kHeight), Color::White, 0); },
            false);
}
BENCHMARK(BM_BlitImageOpaque)->Unit(benchmark::kMillisecond);

void BM_BlitImageTranslucent(benchmark::State& state) {
    RunCase(state, kWidth, kHeight, Alpha::Translucent,
            [](MemoryImage& s, MemoryImage& d) { d.BlitImage(&s, 0, 0, Rect(0, 0, kWidth, kHeight), Color::White, 0); },
            false);
}
BENCHMARK(BM_BlitImageTranslucent)->Unit(benchmark::kMillisecond);

// The per-pixel road: the destination has alpha of its own (no pixman
// counterpart: its OVER works on premultiplied pixels, so the work differs).
void BM_BlitImageOntoTranslucent(benchmark::State& state) {
    auto source = MakeImage(kWidth, kHeight, Alpha::Translucent);
    auto dest = MakeImage(kWidth, kHeight, Alpha::Translucent);
    const auto pristine = MakePixels(kWidth, kHeight, Alpha::Translucent);
    for (auto _ : state) {
        // Blending converges towards opaque; start each round from the same picture.
        state.PauseTiming();
        std::copy(pristine.begin(), pristine.end(), dest->GetPixels());
        state.ResumeTiming();
        dest->BlitImage(source.get(), 0, 0, Rect(0, 0, kWidth, kHeight), Color::White, 0);
        benchmark::DoNotOptimize(dest->mBits);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_BlitImageOntoTranslucent)->Unit(benchmark::kMillisecond);

void BM_BlitImageAdditive(benchmark::State& state) {
    auto source = MakeImage(kWidth, kHeight, Alpha::Translucent);
    auto dest = MakeImage(kWidth, kHeight, Alpha::Opaque);
    for (auto _ : state) {
        dest->BlitImage(source.get(), 0, 0, Rect(0, 0, kWidth, kHeight), Color::White, 1);
        benchmark::DoNotOptimize(dest->mBits);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_BlitImageAdditive)->Unit(benchmark::kMillisecond);

// The bilinear rotated blit of a translucent picture, turned by 30 degrees
// about its centre.
void BM_BlitRotated(benchmark::State& state) {
    const int sw = 400, sh = 300;
    auto source = MakeImage(sw, sh, Alpha::Translucent);
    auto dest = MakeImage(kWidth, kHeight, Alpha::Opaque);
    for (auto _ : state) {
        dest->BlitRotated(source.get(), 200.0f, 150.0f, Rect(0, 0, sw, sh), Rect(0, 0, kWidth, kHeight), Color::White,
                          0, 0.5235987755982988, sw / 2.0f, sh / 2.0f);
        benchmark::DoNotOptimize(dest->mBits);
    }
    state.SetItemsProcessed(state.iterations() * sw * sh);
}
BENCHMARK(BM_BlitRotated)->Unit(benchmark::kMillisecond);

void BM_StretchSmoothUp(benchmark::State& state) {
    const int sw = kWidth * 2 / 3, sh = kHeight * 2 / 3;
    RunCase(state, sw, sh, Alpha::Opaque,
            [=](MemoryImage& s, MemoryImage& d) {
                d.BlitStretched(&s, Rect(0, 0, kWidth, kHeight), Rect(0, 0, sw, sh), Rect(0, 0, kWidth, kHeight),
                                Color::White, 0, false);
            },
            true);
}
BENCHMARK(BM_StretchSmoothUp)->Unit(benchmark::kMillisecond);

void BM_StretchSmoothDown(benchmark::State& state) {
    const int sw = kWidth * 3 / 2, sh = kHeight * 3 / 2;
    RunCase(state, sw, sh, Alpha::Opaque,
            [=](MemoryImage& s, MemoryImage& d) {
                d.BlitStretched(&s, Rect(0, 0, kWidth, kHeight), Rect(0, 0, sw, sh), Rect(0, 0, kWidth, kHeight),
                                Color::White, 0, false);
            },
            true);
}
BENCHMARK(BM_StretchSmoothDown)->Unit(benchmark::kMillisecond);

}  // namespace

/*
 * Seeds platform::rand with 1, then times one call per iteration.
 */
#include "platform/Rand.h"

#include <benchmark/benchmark.h>

static void BM_PlatformRand(benchmark::State& state) {
  platform::srand(1);
  for (auto _ : state) benchmark::DoNotOptimize(platform::rand());
}
BENCHMARK(BM_PlatformRand);

// The cost of one full recomposition of the launcher's face, as done on every
// mouse move over it.
#include <benchmark/benchmark.h>

#include "skin/SkinImage.h"

using namespace zelvane;

static void BM_ComposeLauncherFace(benchmark::State& state) {
    std::unique_ptr<SkinImage> back, close, min;
    LoadSkinPng(149, back);
    LoadSkinPng(138, close);
    LoadSkinPng(152, min);
    int frame = 0;
    for (auto _ : state) {
        auto face =
            ComposeLayers(1185, 749,
                          {SkinLayer::Image(back.get(), {0, 0, 1185, 749}),
                           SkinLayer::Button({{1122, 204, 1142, 224}, close.get(), frame}),
                           SkinLayer::Button({{1082, 205, 1108, 220}, min.get(), 1 - frame})});
        benchmark::DoNotOptimize(face);
        frame = 1 - frame;
    }
}
BENCHMARK(BM_ComposeLauncherFace)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

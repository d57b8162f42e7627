// The companion's pictures at the engine's limits: 80 individuals by 20
// attributes with 10 factors, points crowded in clusters (the placement's
// hard case). One map, all 45 maps, and the whole page with its 45 maps.
#include <benchmark/benchmark.h>

#include "export/maps/html_page.h"
#include "export/maps/svg_map.h"
#include "sample_results.h"

namespace quelmaro::companion {
namespace {

const Results& largest() {
  static const Results r = testing::clusteredResults(7, 80, 20, 10);
  return r;
}

void BM_OneMap(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(svgMap(largest(), 1, 2));
}
BENCHMARK(BM_OneMap)->Unit(benchmark::kMillisecond);

void BM_AllMaps(benchmark::State& state) {
  for (auto _ : state)
    for (const SvgMap& map : svgMaps(largest())) benchmark::DoNotOptimize(svgFile(map));
}
BENCHMARK(BM_AllMaps)->Unit(benchmark::kMillisecond);

void BM_Page(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string page = htmlPage(largest());
    bytes = page.size();
    benchmark::DoNotOptimize(page);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Page)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelmaro::companion

// The companion's pictures at the engine's limits: 80 individuals by 20
// attributes with 10 factors, points crowded in clusters (the placement's
// hard case). One map, all 45 maps, and the whole page with its 45 maps;
// the 45 maps of examples/largest.txt; and one map of 100,000 individuals
// (5,000 marks, the rest as a density shade).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "lib/analyse_exact.h"
#include "export/tables/table.h"

#include "export/maps/html_page.h"
#include "export/maps/svg_map.h"
#include "sample_results.h"

namespace quelmaro::companion {
namespace {

using lib::analyse;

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

const Results& largestExample() {
  static const Results r = [] {
    const std::string name = QUELMARO_SOURCE_DIR "/examples/largest.txt";
    std::ifstream in(name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const Table table = readLegacyTable(bytes.str(), name);
    std::vector<std::string> warnings;
    return analyse(table, {std::vector<bool>(table.rows.size()),
                           std::vector<bool>(table.columns.size())},
                   std::nullopt, name, warnings);
  }();
  return r;
}

void BM_AllMapsOfLargestExample(benchmark::State& state) {
  std::size_t maps = 0;
  for (auto _ : state) {
    std::vector<SvgMap> all = svgMaps(largestExample());
    maps = all.size();
    benchmark::DoNotOptimize(all);
  }
  state.counters["maps"] = static_cast<double>(maps);
}
BENCHMARK(BM_AllMapsOfLargestExample)->Unit(benchmark::kMillisecond);

void BM_MapOf100000Points(benchmark::State& state) {
  static const Results r = testing::clusteredResults(21, 100000, 30, 2);
  std::size_t bytes = 0;
  for (auto _ : state) {
    SvgMap map = svgMap(r, 1, 2);
    bytes = map.svg.size();
    benchmark::DoNotOptimize(map);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MapOf100000Points)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelmaro::companion

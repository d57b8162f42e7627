// EIGSYM at the largest order, on the kind of matrix the analysis gives it:
// the analysis matrix of an 80 x 20 table of counts.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>

#include "analysis/analysis.h"
#include "analysis/data.h"
#include "eigen/eigsym.h"
#include "arith/real.h"

namespace quelmaro {
namespace {

using Matrix = std::array<Real, 400>;

// The analysis matrix of a table of random positive counts, formed by the
// analysis itself.
Matrix analysisMatrix(unsigned seed) {
  std::mt19937 gen(seed);
  RunData d{};
  d.NUMIND = kMaxInd;
  d.NUMATT = kMaxAtt;
  for (Real& y : d.Y) y = static_cast<float>(1 + gen() % 50);
  formAnalysisMatrix(d);
  return d.AMAT;
}

void BM_EigsymAnalysisMatrix(benchmark::State& state) {
  const Matrix input = analysisMatrix(static_cast<unsigned>(state.range(0)));
  const std::int32_t n = kMaxAtt;
  EigStats stats;
  for (auto _ : state) {
    Matrix a = input;
    std::array<Real, 20> ev;
    EIGSYM(a, ev, n, &stats);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(ev);
  }
  state.counters["stages"] = stats.stages;
  state.counters["sweeps"] = stats.sweeps;
  state.counters["rotations"] = stats.rotations;
}
BENCHMARK(BM_EigsymAnalysisMatrix)->Arg(1)->Arg(2)->Arg(3);

}  // namespace
}  // namespace quelmaro

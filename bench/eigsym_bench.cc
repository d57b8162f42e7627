// EIGSYM at the largest order, on the kind of matrix the analysis gives it:
// the analysis matrix of an 80 x 20 table of counts.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>

#include "eigen/eigsym.h"
#include "io/real.h"

namespace quelmaro {
namespace {

constexpr int kRows = 80;
constexpr int kCols = 20;
using Matrix = std::array<Real, 400>;

// AMAT(I,J) = sum over K of Y(K,I) Y(K,J) / (ROWSUM(K) sqrt(COLSUM(I))
// sqrt(COLSUM(J))), from proportions of random positive counts, each
// value stored in single precision as the analysis stores it.
Matrix analysisMatrix(unsigned seed) {
  std::mt19937 gen(seed);
  std::array<std::array<Real, kCols>, kRows> y;
  Real total = 0.0f;
  for (auto& row : y)
    for (Real& x : row) {
      x = static_cast<float>(1 + gen() % 50);
      total = store(x + total);
    }
  std::array<Real, kRows> rowsum{};
  std::array<Real, kCols> colsum{};
  for (int k = 0; k < kRows; ++k)
    for (int j = 0; j < kCols; ++j) {
      y[k][j] = store(y[k][j] / total);
      rowsum[k] = store(y[k][j] + rowsum[k]);
    }
  for (int j = 0; j < kCols; ++j)
    for (int k = 0; k < kRows; ++k) colsum[j] = store(y[k][j] + colsum[j]);

  Matrix a{};
  for (int i = 0; i < kCols; ++i)
    for (int j = 0; j < kCols; ++j) {
      Real sum = 0.0f;
      for (int k = 0; k < kRows; ++k) {
        const Real yrc = store(y[k][i] / (rowsum[k] * sqrtl(colsum[i])));
        const Real yc = store(y[k][j] / sqrtl(colsum[j]));
        sum = store(yrc * yc + sum);
      }
      a[20 * j + i] = sum;
    }
  return a;
}

void BM_EigsymAnalysisMatrix(benchmark::State& state) {
  const Matrix input = analysisMatrix(static_cast<unsigned>(state.range(0)));
  const std::int32_t n = kCols;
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

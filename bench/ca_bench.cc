// The double engine in-process: (a) a dense 2,000 x 200 table; (b) the
// document-term table 100,000 x 50,000 with 10^7 nonzeros, K = 10, on one
// thread and on all; and the crossover between the dense Gram matrix and
// Lanczos on square tables of growing side, sparse (1 %) and dense, K = 5.
#include <benchmark/benchmark.h>

#include <random>
#include <thread>

#include "ca/engine.h"
#include "zipf_table.h"

namespace quelmaro::ca {
namespace {

std::string label(char prefix, std::size_t k) {
  std::string s(1, prefix);
  s += std::to_string(k);
  return s;
}

SparseTable zipf(std::uint64_t rows, std::uint64_t columns, std::uint64_t nonzeros) {
  SparseTable t;
  for (std::uint64_t j = 0; j < columns; ++j) t.column_labels.push_back(label('w', j));
  std::vector<Entry> row;
  std::uint64_t current = 0;
  auto flush = [&] {
    appendRow(t, label('d', t.rows()), row);
    row.clear();
  };
  bench::zipfTable(rows, columns, nonzeros, [&](std::uint64_t r, std::uint64_t w, std::uint64_t c) {
    while (current < r) {
      flush();
      ++current;
    }
    row.emplace_back(static_cast<std::uint32_t>(w), static_cast<double>(c));
  });
  while (t.rows() < rows) flush();
  return t;
}

// Counts at random in a share `density` of the cells, every row and column
// with one count at least.
SparseTable randomTable(std::size_t rows, std::size_t columns, double density) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  SparseTable t;
  for (std::size_t j = 0; j < columns; ++j) t.column_labels.push_back(label('c', j));
  std::vector<Entry> row;
  for (std::size_t i = 0; i < rows; ++i) {
    row.clear();
    row.emplace_back(static_cast<std::uint32_t>(i % columns), 1.0);
    for (std::size_t j = 0; j < columns; ++j)
      if (u(rng) < density) row.emplace_back(static_cast<std::uint32_t>(j), 1.0 + rng() % 9);
    appendRow(t, label('r', i), row);
  }
  return t;
}

// Solves t for K factors on the threads of the benchmark's first argument
// (the method, when given, the third).
void run(benchmark::State& state, const SparseTable& t, int factors,
         Method method = Method::Automatic) {
  Settings settings;
  settings.factors = factors;
  settings.threads = static_cast<int>(state.range(0));
  settings.method = method;
  for (auto _ : state) benchmark::DoNotOptimize(solve(t, settings));
  state.counters["nonzeros"] = static_cast<double>(t.nonzeros());
}

int allCores() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

void BM_Dense2000x200(benchmark::State& state) {
  static const SparseTable t = randomTable(2000, 200, 1.0);
  run(state, t, 5);
}
BENCHMARK(BM_Dense2000x200)->Arg(1)->Arg(allCores())->Unit(benchmark::kMillisecond);

void BM_DocumentTerm(benchmark::State& state) {
  static const SparseTable t = zipf(100000, 50000, 10000000);
  run(state, t, 10);
}
BENCHMARK(BM_DocumentTerm)->Arg(1)->Arg(allCores())->Unit(benchmark::kMillisecond)->Iterations(1);

// The crossover, on one thread: side n, density in percent, method (0
// dense, 1 Lanczos).
void BM_Crossover(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(1));
  const SparseTable t = randomTable(n, n, static_cast<double>(state.range(2)) / 100.0);
  run(state, t, 5, state.range(3) == 0 ? Method::Dense : Method::Lanczos);
}
BENCHMARK(BM_Crossover)
    ->ArgsProduct({{1}, {250, 500, 1000, 2000}, {1, 100}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelmaro::ca

// The benchmarks' document-term table: ROWS documents by COLUMNS words
// with NONZEROS nonzero counts, from a fixed seed, so that every run makes
// the same table. Words follow a Zipf law (exponent 1); each document draws
// half of its words from its topic's own ordering of the vocabulary (20
// topics); the counts are small integers (1 plus a geometric number). The
// rows come in order, each row's words in increasing order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace quelmaro::bench {

// Calls emit(row, column, count) for every nonzero, from 0.
template <typename Emit>
void zipfTable(std::uint64_t rows, std::uint64_t columns, std::uint64_t nonzeros, Emit emit) {
  constexpr int kTopics = 20;
  std::vector<double> cdf(columns);
  double sum = 0.0;
  for (std::uint64_t k = 0; k < columns; ++k) cdf[k] = sum += 1.0 / static_cast<double>(k + 1);
  for (double& c : cdf) c /= sum;
  // Each topic's ordering: rank k is word (k * step + shift) mod columns.
  std::mt19937_64 rng(20261225);
  std::vector<std::uint64_t> step(kTopics), shift(kTopics);
  for (int t = 0; t < kTopics; ++t) {
    do step[t] = 1 + rng() % std::max<std::uint64_t>(columns - 1, 1);
    while (std::gcd(step[t], columns) != 1);
    shift[t] = rng() % columns;
  }
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::geometric_distribution<int> extra(0.6);
  std::vector<std::uint64_t> words;
  for (std::uint64_t r = 0; r < rows; ++r) {
    // This row's share of the nonzeros, spread evenly.
    const std::uint64_t want = (r + 1) * nonzeros / rows - r * nonzeros / rows;
    const int topic = static_cast<int>(rng() % kTopics);
    words.clear();
    while (words.size() < want) {
      const auto rank = static_cast<std::uint64_t>(
          std::lower_bound(cdf.begin(), cdf.end(), unit(rng)) - cdf.begin());
      const std::uint64_t k = std::min(rank, columns - 1);
      const std::uint64_t w = unit(rng) < 0.5 ? (k * step[topic] + shift[topic]) % columns : k;
      if (std::find(words.begin(), words.end(), w) == words.end()) words.push_back(w);
    }
    std::sort(words.begin(), words.end());
    for (std::uint64_t w : words) emit(r, w, static_cast<std::uint64_t>(1 + extra(rng)));
  }
}

}  // namespace quelmaro::bench

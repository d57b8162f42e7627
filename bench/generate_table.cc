// Writes a document-term table in Matrix Market format for the benchmarks:
// ROWS documents by COLUMNS words with NONZEROS nonzero counts, from a fixed
// seed, so that every run writes the same bytes. Words follow a Zipf law
// (exponent 1), each document draws from its topic's own ordering of the
// vocabulary half of the time (20 topics), and the counts are small
// integers; rows come in order, as SciPy writes a CSR matrix.
//
//   generate_table ROWS COLUMNS NONZEROS [FILE]   (default: standard output)
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kTopics = 20;

std::uint64_t number(const char* text) {
  std::uint64_t v = 0;
  const char* end = text + std::char_traits<char>::length(text);
  const auto r = std::from_chars(text, end, v);
  if (r.ec != std::errc() || r.ptr != end || v == 0) {
    std::fprintf(stderr, "generate_table: '%s' is not a positive whole number\n", text);
    std::exit(2);
  }
  return v;
}

class Out {
 public:
  explicit Out(std::FILE* f) : f_(f) {}
  ~Out() { flush(); }
  void put(std::string_view s) {
    buf_ += s;
    if (buf_.size() > (1 << 20)) flush();
  }
  void put(std::uint64_t v) {
    char b[24];
    const auto r = std::to_chars(b, b + sizeof b, v);
    buf_.append(b, r.ptr);
  }
  void flush() {
    if (std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size()) {
      std::perror("generate_table");
      std::exit(1);
    }
    buf_.clear();
  }

 private:
  std::FILE* f_;
  std::string buf_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: generate_table ROWS COLUMNS NONZEROS [FILE]\n");
    return 2;
  }
  const std::uint64_t rows = number(argv[1]), columns = number(argv[2]), nonzeros = number(argv[3]);
  if (nonzeros > rows * columns / 2) {
    std::fprintf(stderr, "generate_table: at most half the cells can be nonzero\n");
    return 2;
  }
  std::FILE* f = argc == 5 ? std::fopen(argv[4], "wb") : stdout;
  if (f == nullptr) {
    std::perror(argv[4]);
    return 1;
  }
  // The Zipf law's cumulative weights of the ranks.
  std::vector<double> cdf(columns);
  double sum = 0.0;
  for (std::uint64_t k = 0; k < columns; ++k) cdf[k] = sum += 1.0 / static_cast<double>(k + 1);
  for (double& c : cdf) c /= sum;
  // Each topic's ordering: rank k is word (k * step + shift) mod columns.
  std::mt19937_64 rng(20261225);
  std::vector<std::uint64_t> step(kTopics), shift(kTopics);
  for (int t = 0; t < kTopics; ++t) {
    do step[t] = 1 + rng() % (columns - 1);
    while (std::gcd(step[t], columns) != 1);
    shift[t] = rng() % columns;
  }
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::geometric_distribution<int> extra(0.6);

  Out out(f);
  out.put("%%MatrixMarket matrix coordinate integer general\n% generate_table ");
  out.put(rows);
  out.put(" ");
  out.put(columns);
  out.put(" ");
  out.put(nonzeros);
  out.put("\n");
  out.put(rows);
  out.put(" ");
  out.put(columns);
  out.put(" ");
  out.put(nonzeros);
  out.put("\n");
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
    for (std::uint64_t w : words) {
      out.put(r + 1);
      out.put(" ");
      out.put(w + 1);
      out.put(" ");
      out.put(static_cast<std::uint64_t>(1 + extra(rng)));
      out.put("\n");
    }
  }
  out.flush();
  if (f != stdout && std::fclose(f) != 0) {
    std::perror(argv[4]);
    return 1;
  }
  return 0;
}

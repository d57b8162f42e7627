// Writes a synthetic questionnaire as CSV for the MCA benchmarks: N
// respondents by Q questions of L answers ("A", "B", ...), an identifier
// column first with an empty header cell. The answers follow two latent
// traits of each respondent, so the analysis has structure; a fixed seed
// gives the same file every time. With WIDE, a last question "free text"
// of WIDE answers, as a comment or an identifier left in would be: the
// first WIDE respondents give each once, the others one at random.
//
//   mca_generate N Q L [SEED [WIDE]] > questionnaire.csv
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// splitmix64: a small, fixed generator.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  double normal() {  // Box-Muller
    const double u = 1 - uniform(), v = uniform();
    return std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
  }

 private:
  std::uint64_t state_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: mca_generate N Q L [SEED [WIDE]]\n");
    return 2;
  }
  const std::uint64_t N = std::strtoull(argv[1], nullptr, 10);
  const int Q = std::atoi(argv[2]), L = std::atoi(argv[3]);
  Random random(argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 20261225);
  const std::uint64_t wide = argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 0;
  std::vector<double> a(Q), b(Q);
  for (int q = 0; q < Q; ++q) {
    a[q] = random.normal();
    b[q] = random.normal();
  }
  std::string line;
  for (int q = 0; q < Q; ++q) {
    line += ",Q";
    line += std::to_string(q + 1);
  }
  if (wide > 0) line += ",free text";
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  for (std::uint64_t i = 0; i < N; ++i) {
    const double t1 = random.normal(), t2 = random.normal();
    line.assign(1, 'r');
    line += std::to_string(i + 1);
    for (int q = 0; q < Q; ++q) {
      const double x = (L - 1) / 2.0 + 0.9 * (a[q] * t1 + b[q] * t2) + random.normal();
      const long k = std::lround(x);
      line += ',';
      line += static_cast<char>('A' + (k < 0 ? 0 : k >= L ? L - 1 : k));
    }
    if (wide > 0) {
      line += ",t";
      line += std::to_string(i < wide ? i : random.next() % wide);
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  return 0;
}

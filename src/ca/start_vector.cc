// The fixed starting vectors of the iterations.
#include "ca/start_vector.h"

#include "ca/vector_ops.h"

namespace quelmaro::ca {

std::vector<double> fixedVector(std::size_t n, std::uint64_t seed) {
  std::vector<double> x(n);
  std::uint64_t state = seed;
  for (double& v : x) {
    // Unsigned arithmetic wraps modulo 2^64, so the sequence is the same everywhere.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // The top 53 bits fit a double exactly, giving a multiple of 2^-53 in [0, 1) before the shift.
    v = static_cast<double>(z >> 11) * 0x1.0p-53 - 0.5;
  }
  return x;
}

std::vector<double> startVector(const std::vector<double>& q) {
  std::vector<double> x = fixedVector(q.size(), kStartSeed);
  const double d = dot(q.data(), x.data(), x.size());
  // Removes the whole component only for q of unit length.
  for (std::size_t k = 0; k < x.size(); ++k) x[k] -= d * q[k];
  return x;
}

}  // namespace quelmaro::ca

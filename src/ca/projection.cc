// Supplementary profiles placed by the transition formula.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ca/engine.h"
#include "threads/compensated_sum.h"

namespace quelmaro::ca {

using threads::CompensatedSum;

// Places each row by dividing its values by their sum, then averaging the other side's coordinates
// with those shares as weights. Coordinates are stored factor by factor, all points of one factor
// together.
Projection project(const SparseTable& profiles, const std::vector<double>& other,
                   const std::vector<double>& otherMass, const std::vector<double>& eigenvalues,
                   int factors) {
  const std::size_t points = profiles.rows(), others = otherMass.size();
  Projection p;
  p.coordinates.assign(points * static_cast<std::size_t>(factors), 0.0);
  p.distance2.assign(points, 0.0);
  for (std::size_t r = 0; r < points; ++r) {
    const std::uint64_t begin = profiles.row_start[r], end = profiles.row_start[r + 1];
    CompensatedSum total;
    for (std::uint64_t k = begin; k < end; ++k) total.add(profiles.value[k]);
    const double sum = total.value();
    // An empty or zero-sum row has no profile; its coordinates and distance stay 0.
    if (!(sum > 0.0)) continue;
    // Starting at -1 gives the sum of (y - c)^2 / c from the nonzeros alone, as shares and masses
    // each sum to 1: shares 0.75, 0.25 on masses 0.5, 0.5 give 1.25 - 1 = 0.25.
    CompensatedSum d2(-1.0);
    for (std::uint64_t k = begin; k < end; ++k) {
      const double y = profiles.value[k] / sum;
      d2.add(y * y / otherMass[profiles.column[k]]);
    }
    // Rounding can leave a profile equal to the masses just below 0.
    p.distance2[r] = std::max(d2.value(), 0.0);
    for (int f = 0; f < factors; ++f) {
      const auto F = static_cast<std::size_t>(f);
      double x = 0.0;
      for (std::uint64_t k = begin; k < end; ++k)
        x += profiles.value[k] / sum * other[F * others + profiles.column[k]];
      // Needs a positive eigenvalue for each factor asked.
      p.coordinates[F * points + r] = x / std::sqrt(eigenvalues[F]);
    }
  }
  return p;
}

}  // namespace quelmaro::ca

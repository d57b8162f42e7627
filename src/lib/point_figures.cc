// The figures a point's coordinates, distance and mass give, for both
// engines' reports.
#include "lib/point_figures.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace quelmaro::lib {

double percentOf(double part, double whole) {
  // The test also sends a negative or NaN whole to 0, so the division only sees a positive one.
  return whole > 0.0 ? std::clamp(100.0 * part / whole, 0.0, 100.0) : 0.0;
}

// With coordinates 3 and 4 and distance2 50, the cos2 are 0.18 and 0.32 and the quality 0.5.
void setCosines(Point& p) {
  const double d2 = p.distance2;
  double quality = 0.0;
  p.cos2.clear();
  p.cos2.reserve(p.coordinates.size());
  for (double x : p.coordinates) {
    const double cos2 = d2 > 0.0 ? std::clamp(x * x / d2, 0.0, 1.0) : 0.0;
    p.cos2.push_back(cos2);
    quality += cos2;
  }
  p.quality = std::clamp(quality, 0.0, 1.0);
}

// Needs p.distance2 set beforehand, and at least `factors` entries in both p.coordinates and
// eigenvalues.
void setActiveFigures(Point& p, double mass, double totalInertia,
                      const std::vector<Eigenvalue>& eigenvalues, int factors) {
  p.mass = mass;
  p.inertia = mass * p.distance2;
  p.inertia_percent = percentOf(*p.inertia, totalInertia);
  std::vector<double> ctr;
  ctr.reserve(static_cast<std::size_t>(factors));
  for (int f = 0; f < factors; ++f) {
    const double x = p.coordinates[static_cast<std::size_t>(f)];
    // Mass 0.1 at coordinate 0.5 on an eigenvalue of 0.05 contributes 50 percent. Unlike the
    // inertia's share, this is not clamped.
    ctr.push_back(100.0 * mass * x * x / eigenvalues[static_cast<std::size_t>(f)].value);
  }
  p.contributions = std::move(ctr);
}

}  // namespace quelmaro::lib

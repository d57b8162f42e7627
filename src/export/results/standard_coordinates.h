// A point's standard coordinates: its principal coordinate on each factor
// divided by the square root of that factor's eigenvalue (the singular
// value), the scale of the asymmetric maps. Written beside the principal
// coordinates in the JSON and CSV of both analyses.
#pragma once

#include <cmath>
#include <limits>
#include <vector>

#include "export/results/results.h"

namespace quelmaro::companion {

// `principal[k]` / sqrt(`eigenvalues[k]`) for each reported factor k; a
// factor without a positive eigenvalue gives NaN (written as null, an empty
// cell). Needs `eigenvalues` to hold at least as many factors as
// `principal`, else the factors past its end give NaN too. Any thread.
inline std::vector<double> standardCoordinates(const std::vector<double>& principal,
                                               const std::vector<double>& eigenvalues) {
  std::vector<double> standard(principal.size(), std::numeric_limits<double>::quiet_NaN());
  for (std::size_t k = 0; k < principal.size() && k < eigenvalues.size(); ++k)
    if (eigenvalues[k] > 0) standard[k] = principal[k] / std::sqrt(eigenvalues[k]);
  return standard;
}

// The eigenvalues of a correspondence analysis's reported factors, which its
// points' standard coordinates divide by.
inline std::vector<double> factorEigenvalues(const Results& r) {
  std::vector<double> values;
  for (std::size_t k = 0; k < r.eigenvalues.size() && k < static_cast<std::size_t>(r.factors); ++k)
    values.push_back(r.eigenvalues[k].value);
  return values;
}

}  // namespace quelmaro::companion

// A respondent's figures derived from the MCA's results, one at a time: the
// public model's one piece of code (quelmaro/mca_results.h).
#include "quelmaro/mca_results.h"

#include <algorithm>

namespace quelmaro {

const RespondentFigures& RespondentWalk::at(std::size_t i) {
  const mca::Analysis& a = r_.analysis;
  const std::size_t K = static_cast<std::size_t>(a.factors);
  const std::vector<std::size_t>& supp = r_.supplementary_respondents;
  while (next_supplementary_ < supp.size() && supp[next_supplementary_] < i) ++next_supplementary_;
  f_.supplementary = next_supplementary_ < supp.size() && supp[next_supplementary_] == i;
  const double N = static_cast<double>(a.individuals);
  f_.distance2 = a.respondents.distance2[i];
  f_.mass = 1 / N;
  f_.inertia = f_.distance2 / N;
  f_.coordinates.assign(&a.respondents.coordinates[i * K], &a.respondents.coordinates[i * K] + K);
  f_.contributions.resize(K);
  f_.cos2.resize(K);
  f_.quality = 0;
  for (std::size_t k = 0; k < K; ++k) {
    const double x2 = f_.coordinates[k] * f_.coordinates[k];
    f_.contributions[k] = 100 * x2 / (N * a.eigenvalues[k]);
    f_.cos2[k] = std::min(x2 / f_.distance2, 1.0);
    f_.quality += f_.cos2[k];
  }
  f_.quality = std::min(f_.quality, 1.0);  // shares of one distance: their rounding held
  return f_;
}

}  // namespace quelmaro

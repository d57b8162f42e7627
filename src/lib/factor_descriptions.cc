// The factors' descriptions: the points ordered on each factor, and the
// MCA's analyses of variance with their tests.
#include "lib/factor_descriptions.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "lib/distributions.h"

namespace quelmaro::lib {
namespace {

// The points' order on factor k: ascending coordinate, active ones before
// supplementary ones where equal, then the table's order.
std::vector<DescribedPoint> orderedOn(const std::vector<Point>& points, std::size_t k) {
  std::vector<std::size_t> order(points.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_partition(order.begin(), order.end(),
                        [&](std::size_t i) { return !points[i].supplementary; });
  std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
    return points[i].coordinates[k] < points[j].coordinates[k];
  });
  const std::size_t active = static_cast<std::size_t>(
      std::count_if(points.begin(), points.end(), [](const Point& p) { return !p.supplementary; }));
  const double average = active ? 100.0 / static_cast<double>(active) : 0;
  std::vector<DescribedPoint> described;
  described.reserve(order.size());
  for (const std::size_t i : order) {
    const Point& p = points[i];
    Pole pole = Pole::None;
    if (p.contributions && (*p.contributions)[k] > average)
      pole = p.coordinates[k] < 0 ? Pole::Negative : Pole::Positive;
    described.push_back({i, pole});
  }
  return described;
}

struct Group {
  std::size_t category;
  double count, mean;
};

// One question's categories given by active respondents, with their
// respondents' mean coordinate on factor k.
std::vector<Group> groupsOf(const mca::Analysis& a, std::size_t question, std::size_t k) {
  const double root = std::sqrt(a.eigenvalues[k]);
  std::vector<Group> groups;
  for (std::size_t c = 0; c < a.category_points.size(); ++c) {
    const mca::Category& cat = a.category_points[c];
    if (cat.question == question && cat.count > 0)
      groups.push_back({c, static_cast<double>(cat.count), root * cat.coordinates[k]});
  }
  return groups;
}

// The question's F test and its categories' t tests on factor k. eta^2 is
// the groups' sum of squares over the total, N lambda (the analysis's
// eta^2 but where categories are left out of the analysis, whose own
// counts only the kept categories). With sum-to-zero contrasts, a
// category's estimate is its mean less the mean of the groups' means,
// whose variance is sigma^2 ((1 - 1/G)^2 / n_c + sum over the other groups
// of 1 / (G^2 n_l)), sigma^2 the residual mean square on N - G degrees of
// freedom.
void describeQuestion(const mca::Analysis& a, std::size_t question, std::size_t k,
                      mca::FactorDescription& d) {
  const std::vector<Group> groups = groupsOf(a, question, k);
  const double G = static_cast<double>(groups.size());
  const double N = static_cast<double>(a.individuals);
  if (groups.size() < 2 || N <= G || !(a.eigenvalues[k] > 0)) return;
  double between = 0;
  for (const Group& g : groups) between += g.count * g.mean * g.mean;
  const double eta2 = std::min(1.0, between / (N * a.eigenvalues[k]));
  const double residualDf = N - G;
  const double p = fisherUpper((eta2 / (G - 1)) / ((1 - eta2) / residualDf), G - 1, residualDf);
  if (p < mca::kDescriptionLevel) d.questions.push_back({question, eta2, p});
  const double sigma2 = N * a.eigenvalues[k] * (1 - eta2) / residualDf;
  double meanOfMeans = 0, inverseCounts = 0;
  for (const Group& g : groups) {
    meanOfMeans += g.mean;
    inverseCounts += 1 / g.count;
  }
  meanOfMeans /= G;
  for (const Group& g : groups) {
    const double estimate = g.mean - meanOfMeans;
    const double own = (1 - 1 / G) * (1 - 1 / G) / g.count;
    const double others = (inverseCounts - 1 / g.count) / (G * G);
    const double t = estimate / std::sqrt(sigma2 * (own + others));
    const double pc = studentTwoSided(t, residualDf);
    if (pc < mca::kDescriptionLevel) d.categories.push_back({g.category, estimate, pc});
  }
}

// The correlation's t test on N - 2 degrees of freedom.
double correlationPValue(double r, double n) {
  if (n <= 2) return std::nan("");
  if (std::fabs(r) >= 1) return 0;
  return studentTwoSided(r * std::sqrt((n - 2) / (1 - r * r)), n - 2);
}

void orderLinks(mca::FactorDescription& d) {
  std::stable_sort(d.questions.begin(), d.questions.end(),
                   [](const mca::QuestionLink& x, const mca::QuestionLink& y) {
                     return x.p_value < y.p_value;
                   });
  std::stable_sort(d.categories.begin(), d.categories.end(),
                   [](const mca::CategoryLink& x, const mca::CategoryLink& y) {
                     const bool xUp = x.estimate > 0, yUp = y.estimate > 0;
                     if (xUp != yUp) return xUp;
                     return xUp ? x.p_value < y.p_value : x.p_value > y.p_value;
                   });
  std::stable_sort(d.quantitative.begin(), d.quantitative.end(),
                   [](const mca::QuantitativeLink& x, const mca::QuantitativeLink& y) {
                     return x.correlation > y.correlation;
                   });
}

}  // namespace

std::vector<FactorDescription> describeFactors(const Results& r) {
  std::vector<FactorDescription> out;
  for (int k = 0; k < r.factors; ++k) {
    const std::size_t f = static_cast<std::size_t>(k);
    out.push_back({k + 1, orderedOn(r.individual_points, f), orderedOn(r.attribute_points, f)});
  }
  return out;
}

std::vector<mca::FactorDescription> describeFactors(const McaResults& r) {
  const mca::Analysis& a = r.analysis;
  std::vector<mca::FactorDescription> out;
  for (int k = 0; k < a.factors; ++k) {
    const std::size_t f = static_cast<std::size_t>(k);
    mca::FactorDescription d;
    d.factor = k + 1;
    for (std::size_t v = 0; v < a.correlations.size(); ++v) {
      const double corr = a.correlations[v][f];
      const double p = correlationPValue(corr, static_cast<double>(a.individuals));
      if (p < mca::kDescriptionLevel) d.quantitative.push_back({v, corr, p});
    }
    for (const mca::QuestionFigures& q : a.question_figures) describeQuestion(a, q.question, f, d);
    orderLinks(d);
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace quelmaro::lib

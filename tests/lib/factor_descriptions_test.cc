// The MCA's factor descriptions against a computation of their own from
// the answers and the respondents' coordinates (RespondentWalk): each
// question's one-way analysis of variance (its groups' means, sums of
// squares, F test), each category's sum-to-zero estimate and t test, the
// numeric column's correlation and t test; the same items in the same
// order, with and without a category left out of the analysis, with a
// supplementary respondent and a supplementary question.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/distributions.h"
#include "quelmaro/mca.h"

namespace quelmaro {
namespace {

constexpr std::size_t kRespondents = 80;
// Zero-based, so 79 of the 80 respondents stay active.
constexpr std::size_t kSupplementary = 5;
constexpr int kFactors = 3;

// codes[q][i] is respondent i's answer to question q, as an index into names[q]; x runs over the
// respondents in the same order.
struct Sample {
  std::vector<std::vector<std::string>> names{{"a", "b", "c"},
                                              {"p", "q", "r", "s"},
                                              {"no", "yes"},
                                              {"east", "west", "north"},
                                              {"u", "v", "w"}};
  std::vector<std::string> questions{"first", "second", "third", "region", "fifth"};
  std::vector<std::vector<std::uint8_t>> codes;
  std::vector<double> x;  // a numeric column
};

// Answers driven by one latent trait, from a fixed congruential sequence.
Sample sample() {
  Sample s;
  std::uint64_t state = 20270102;
  auto next = [&](std::uint64_t m) {
    // The product wraps modulo 2^64. The shift keeps the top 31 bits, since the low bits of such a
    // sequence repeat after short periods.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % m;
  };
  s.codes.resize(s.names.size());
  for (std::size_t i = 0; i < kRespondents; ++i) {
    const std::uint64_t trait = next(4);
    for (std::size_t q = 0; q < s.names.size(); ++q) {
      const std::uint64_t n = s.names[q].size();
      // One answer in three is drawn freely and the others follow the trait, which ties the
      // questions together. With trait 3 and three categories, next(2) = 1 gives (3 + 1) % 3 = 1.
      s.codes[q].push_back(static_cast<std::uint8_t>(next(3) == 0 ? next(n) : (trait + next(2)) % n));
    }
    s.x.push_back(static_cast<double>(trait) + static_cast<double>(next(100)) / 50);
  }
  return s;
}

struct Item {
  std::string what;
  double statistic, p;
};

// The description of factor k computed here, in dimdesc's order.
std::vector<Item> expected(const Sample& s, const McaResults& r, std::size_t k) {
  std::vector<double> y;  // the active respondents' coordinates on k
  // y has no gap for the skipped respondent, so rows[j] says whose coordinate y[j] is: y[5]
  // belongs to respondent 6.
  std::vector<std::size_t> rows;
  RespondentWalk walk(r);
  for (std::size_t i = 0; i < kRespondents; ++i) {
    const RespondentFigures& f = walk.at(i);
    if (f.supplementary) continue;
    y.push_back(f.coordinates[k]);
    rows.push_back(i);
  }
  const double N = static_cast<double>(y.size());
  double mean = 0, total = 0;
  for (double v : y) mean += v / N;
  for (double v : y) total += (v - mean) * (v - mean);
  std::vector<Item> quantitative, questions, up, down;
  {
    double mx = 0, sxy = 0, sxx = 0;
    for (std::size_t i : rows) mx += s.x[i] / N;
    for (std::size_t j = 0; j < rows.size(); ++j) {
      sxy += (s.x[rows[j]] - mx) * (y[j] - mean);
      sxx += (s.x[rows[j]] - mx) * (s.x[rows[j]] - mx);
    }
    const double corr = sxy / std::sqrt(sxx * total);
    // The correlation r is tested as t = r sqrt((N - 2) / (1 - r r)) on N - 2 degrees of freedom,
    // here 77.
    const double p = lib::studentTwoSided(corr * std::sqrt((N - 2) / (1 - corr * corr)), N - 2);
    if (p < mca::kDescriptionLevel) quantitative.push_back({"x", corr, p});
  }
  for (std::size_t q = 0; q < s.names.size(); ++q) {
    const std::size_t G = s.names[q].size();
    // A category without an active respondent would make 0 / 0 below, so the sample must give each
    // category at least one.
    std::vector<double> sum(G, 0), count(G, 0);
    for (std::size_t j = 0; j < rows.size(); ++j) {
      sum[s.codes[q][rows[j]]] += y[j];
      count[s.codes[q][rows[j]]] += 1;
    }
    double between = 0, meanOfMeans = 0, inverse = 0;
    for (std::size_t c = 0; c < G; ++c) {
      between += count[c] * (sum[c] / count[c] - mean) * (sum[c] / count[c] - mean);
      // This mean weighs the groups equally, while mean weighs them by size: groups of 3 and 1
      // respondents with means 0 and 4 give 2 here against 1.
      meanOfMeans += sum[c] / count[c] / static_cast<double>(G);
      inverse += 1 / count[c];
    }
    // What the groups leave unexplained, total - between, is spread over N - g degrees of freedom,
    // 76 for a question of three categories.
    const double g = static_cast<double>(G), df = N - g, sigma2 = (total - between) / df;
    const double eta2 = between / total;
    const double p = lib::fisherUpper((between / (g - 1)) / sigma2, g - 1, df);
    if (p < mca::kDescriptionLevel) questions.push_back({s.questions[q], eta2, p});
    for (std::size_t c = 0; c < G; ++c) {
      const double estimate = sum[c] / count[c] - meanOfMeans;
      // The estimate is (1 - 1/g) of the category's own mean less 1/g of each other mean; the
      // squared weights over the counts give its variance. With g = 3 the weights are 2/3, -1/3
      // and -1/3.
      const double variance =
          sigma2 * ((1 - 1 / g) * (1 - 1 / g) / count[c] + (inverse - 1 / count[c]) / (g * g));
      const double pc = lib::studentTwoSided(estimate / std::sqrt(variance), df);
      if (pc < mca::kDescriptionLevel)
        (estimate > 0 ? up : down).push_back({s.questions[q] + "=" + s.names[q][c], estimate, pc});
    }
  }
  auto byP = [](const Item& a, const Item& b) { return a.p < b.p; };
  std::stable_sort(questions.begin(), questions.end(), byP);
  std::stable_sort(up.begin(), up.end(), byP);
  // Negative estimates run from the largest p to the smallest, so the categories start with the
  // clearest positive one and end with the clearest negative one.
  std::stable_sort(down.begin(), down.end(), [](const Item& a, const Item& b) { return a.p > b.p; });
  std::vector<Item> all = quantitative;
  all.insert(all.end(), questions.begin(), questions.end());
  all.insert(all.end(), up.begin(), up.end());
  all.insert(all.end(), down.begin(), down.end());
  return all;
}

// Flattens the library's three lists in the order expected() builds, so that the two can be
// compared place by place.
std::vector<Item> described(const McaResults& r, const mca::FactorDescription& d) {
  std::vector<Item> all;
  for (const auto& q : d.quantitative)
    all.push_back({r.quantitative_names[q.variable], q.correlation, q.p_value});
  for (const auto& q : d.questions) all.push_back({r.questions[q.question].name, q.eta2, q.p_value});
  for (const auto& c : d.categories)
    all.push_back({r.categoryLabel(r.analysis.category_points[c.category]), c.estimate, c.p_value});
  return all;
}

TEST(FactorDescriptions, TheMcasAnalysesOfVarianceOfTheRespondentsCoordinates) {
  const Sample s = sample();
  QuestionnaireView view;
  view.respondents = kRespondents;
  for (std::size_t q = 0; q < s.names.size(); ++q)
    view.questions.push_back({s.questions[q], std::span<const std::uint8_t>(s.codes[q]),
                              s.names[q], q == 3});
  view.quantitative.push_back({"x", s.x});
  for (const std::vector<std::size_t>& excluded : {std::vector<std::size_t>{},
                                                   std::vector<std::size_t>{1}}) {
    SCOPED_TRACE(excluded.empty() ? "the whole analysis" : "b left out");
    McaOptions options;
    options.factors = kFactors;
    options.supplementary_respondents = {kSupplementary};
    options.excluded_categories = excluded;
    const McaResults r = analyse(view, options);
    ASSERT_EQ(r.factor_descriptions.size(), static_cast<std::size_t>(kFactors));
    std::size_t items = 0;
    for (int k = 0; k < kFactors; ++k) {
      // expected() is not told of the excluded category: its respondents stay in their group, and
      // the exclusion acts through the coordinates alone.
      const std::vector<Item> want = expected(s, r, static_cast<std::size_t>(k));
      const std::vector<Item> got = described(r, r.factor_descriptions[static_cast<std::size_t>(k)]);
      EXPECT_EQ(r.factor_descriptions[static_cast<std::size_t>(k)].factor, k + 1);
      std::vector<std::string> wantNames, gotNames;
      for (const Item& i : want) wantNames.push_back(i.what);
      for (const Item& i : got) gotNames.push_back(i.what);
      // Stops on differing lists, since the loop below indexes got by want's size.
      ASSERT_EQ(gotNames, wantNames) << "factor " << k + 1;
      for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].statistic, want[i].statistic, 1e-10 * std::fabs(want[i].statistic))
            << want[i].what << ", factor " << k + 1;
        // The margin is wider than the statistic's because, far out in a tail, a tiny relative
        // change of the statistic changes p by a larger one.
        EXPECT_NEAR(got[i].p, want[i].p, 1e-8 * want[i].p) << want[i].what << ", factor " << k + 1;
      }
      items += want.size();
    }
    // Two empty lists would agree as well, so some items must have been compared.
    EXPECT_GT(items, 10u);
  }
}

}  // namespace
}  // namespace quelmaro

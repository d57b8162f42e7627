// Categories left out of the analysis (the specific MCA) against an
// independent computation: the singular value decomposition, by Eigen's
// Jacobi SVD, of the whole indicator's standardized residuals with the
// columns left out dropped, and each derived figure from its definition.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "mca/mca.h"

namespace quelmaro::mca {
namespace {

// Four questions driven by one latent trait (a fixed congruential
// sequence); respondent 7's answers are those of respondent 0, and it is
// supplementary.
Answers sample() {
  Answers a;
  a.questions = {{"colour", false, {"blue", "green", "red"}},
                 {"size", false, {"L", "M", "S"}},
                 {"sport", false, {"no", "yes"}},
                 {"region", true, {"north", "south"}},
                 {"pet", false, {"cat", "dog", "fish", "none"}}};
  a.respondents = 40;
  std::uint64_t state = 987;
  auto next = [&](std::uint64_t m) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % m;
  };
  for (std::size_t i = 0; i < a.respondents; ++i) {
    const std::uint64_t trait = next(3);
    for (const Question& q : a.questions) {
      const std::uint64_t n = q.categories.size();
      a.codes.push_back(static_cast<std::uint16_t>(next(4) == 0 ? next(n) : (trait + next(2)) % n));
    }
  }
  std::copy_n(a.codes.begin(), a.questions.size(), a.codes.begin() + 7 * a.questions.size());
  a.supplementary_respondents = {7};
  return a;
}

// The active categories (colour 0-2, size 3-5, sport 6-7, pet 8-11) left
// out: "green" and "none" ("colour" and "pet" no longer whole).
const std::vector<std::size_t> kLeftOut = {1, 11};
constexpr int kFactors = 3;

struct Subset {
  std::vector<std::size_t> rows;  // active respondents
  Eigen::MatrixXd Z;              // rows x the 12 active categories
  Eigen::VectorXd c, lambda;      // column masses; eigenvalues
  Eigen::MatrixXd S, f, g;        // kept residuals; principal coordinates
  std::vector<Eigen::Index> kept;
};

Subset subsetOf(const Answers& a) {
  Subset s;
  for (std::size_t i = 0; i < a.respondents; ++i)
    if (i != 7) s.rows.push_back(i);
  const std::size_t firsts[] = {0, 3, 6, 0, 8};
  s.Z = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(s.rows.size()), 12);
  for (std::size_t r = 0; r < s.rows.size(); ++r)
    for (std::size_t q = 0; q < a.questions.size(); ++q)
      if (!a.questions[q].supplementary)
        s.Z(static_cast<Eigen::Index>(r), static_cast<Eigen::Index>(firsts[q] + a.code(s.rows[r], q))) = 1;
  const Eigen::MatrixXd P = s.Z / s.Z.sum();
  const Eigen::VectorXd r = P.rowwise().sum();
  s.c = P.colwise().sum().transpose();
  const Eigen::MatrixXd full = r.cwiseSqrt().cwiseInverse().asDiagonal() *
                               (P - r * s.c.transpose()) * s.c.cwiseSqrt().cwiseInverse().asDiagonal();
  for (Eigen::Index j = 0; j < 12; ++j)
    if (std::find(kLeftOut.begin(), kLeftOut.end(), static_cast<std::size_t>(j)) == kLeftOut.end())
      s.kept.push_back(j);
  s.S = full(Eigen::all, s.kept);
  Eigen::JacobiSVD<Eigen::MatrixXd> svd(s.S, Eigen::ComputeThinU | Eigen::ComputeThinV);
  // 10 kept categories less the 2 whole questions (size and sport).
  const Eigen::VectorXd sigma = svd.singularValues().head(8);
  s.lambda = sigma.cwiseProduct(sigma);
  s.f = r.cwiseSqrt().cwiseInverse().asDiagonal() * svd.matrixU().leftCols(8) * sigma.asDiagonal();
  s.g = s.c(s.kept).cwiseSqrt().cwiseInverse().asDiagonal() * svd.matrixV().leftCols(8) *
        sigma.asDiagonal();
  return s;
}

TEST(ExcludedCategories, TheKeptColumnsAnalysedWithTheirMasses) {
  const Answers a = sample();
  Options o;
  o.factors = kFactors;
  o.excluded = kLeftOut;
  const Analysis result = analyse(a, o);
  const Subset s = subsetOf(a);
  const double N = 39, Q = 4;

  ASSERT_EQ(result.eigenvalues.size(), 8u);
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(result.eigenvalues[k], s.lambda(k), 1e-12);
  EXPECT_NEAR(result.total_inertia, s.S.squaredNorm(), 1e-12);
  ASSERT_EQ(result.factors, kFactors);

  // The signs of the reference's factors made the analysis's.
  std::vector<double> sign(kFactors);
  std::vector<const Category*> active;
  for (const Category& c : result.category_points)
    if (!c.supplementary) active.push_back(&c);
  ASSERT_EQ(active.size(), 12u);
  for (int k = 0; k < kFactors; ++k) {
    double dot = 0;
    for (std::size_t j = 0; j < s.kept.size(); ++j)
      dot += active[static_cast<std::size_t>(s.kept[j])]->coordinates[k] * s.g(static_cast<Eigen::Index>(j), k);
    sign[k] = dot < 0 ? -1 : 1;
  }

  // The kept categories: coordinates, contributions (summing to 100 over
  // them), cos2 and v.test from their definitions.
  for (std::size_t j = 0; j < s.kept.size(); ++j) {
    const Category& c = *active[static_cast<std::size_t>(s.kept[j])];
    EXPECT_FALSE(c.excluded);
    const double n = static_cast<double>(c.count), mass = s.c(s.kept[j]);
    EXPECT_NEAR(c.mass, mass, 1e-15);
    for (int k = 0; k < kFactors; ++k) {
      const double g = sign[k] * s.g(static_cast<Eigen::Index>(j), k);
      EXPECT_NEAR(c.coordinates[k], g, 1e-10);
      EXPECT_NEAR(c.contributions[k], 100 * mass * g * g / s.lambda(k), 1e-9);
      EXPECT_NEAR(c.cos2[k], g * g / (N / n - 1), 1e-10);
      EXPECT_NEAR(c.v_test[k], g * std::sqrt(n * (N - 1) / (N - n)), 1e-9);
    }
  }

  // The respondents: the reference's rows, their squared distances over the
  // kept columns; the categories left out at the barycentres of theirs.
  const std::size_t K = kFactors;
  for (std::size_t r = 0; r < s.rows.size(); ++r) {
    const std::size_t i = s.rows[r];
    EXPECT_NEAR(result.respondents.distance2[i], s.S.row(static_cast<Eigen::Index>(r)).squaredNorm() * N,
                1e-10);
    for (int k = 0; k < kFactors; ++k)
      EXPECT_NEAR(result.respondents.coordinates[i * K + k],
                  sign[k] * s.f(static_cast<Eigen::Index>(r), k), 1e-10);
  }
  for (std::size_t j : kLeftOut) {
    const Category& c = *active[j];
    EXPECT_TRUE(c.excluded);
    EXPECT_EQ(c.mass, 0.0);
    EXPECT_TRUE(c.contributions.empty());
    for (int k = 0; k < kFactors; ++k) {
      double sum = 0;
      for (std::size_t r = 0; r < s.rows.size(); ++r)
        sum += s.Z(static_cast<Eigen::Index>(r), static_cast<Eigen::Index>(j)) * sign[k] *
               s.f(static_cast<Eigen::Index>(r), k);
      EXPECT_NEAR(c.coordinates[k], sum / static_cast<double>(c.count) / std::sqrt(s.lambda(k)),
                  1e-10);
    }
  }
  // The supplementary respondent, who answered as respondent 0, is placed
  // where respondent 0 is.
  EXPECT_NEAR(result.respondents.distance2[7], result.respondents.distance2[0], 1e-12);
  for (std::size_t k = 0; k < K; ++k)
    EXPECT_NEAR(result.respondents.coordinates[7 * K + k], result.respondents.coordinates[k], 1e-12);

  // A question's eta2 sums its kept categories' shares of the factor:
  // Q lambda times the question's contribution.
  for (std::size_t q : {std::size_t{0}, std::size_t{4}})
    for (int k = 0; k < kFactors; ++k) {
      double contribution = 0;
      for (const Category* c : active)
        if (c->question == q && !c->excluded) contribution += c->contributions[k] / 100;
      EXPECT_NEAR(result.question_figures[q].eta2[k], Q * result.eigenvalues[k] * contribution,
                  1e-10);
    }
  // Benzecri's percents over the eigenvalues above 1 / Q; Greenacre's none.
  ASSERT_FALSE(result.benzecri.empty());
  EXPECT_TRUE(std::isnan(result.greenacre[0].percent));
}

TEST(ExcludedCategories, NothingLeftOutIsTheWholeAnalysis) {
  const Answers a = sample();
  Options o;
  const Analysis whole = analyse(a, o);
  EXPECT_EQ(whole.total_inertia, 2.0);  // (J - Q) / Q
  for (const Category& c : whole.category_points) EXPECT_FALSE(c.excluded);
}

TEST(ExcludedCategories, RefusesWhatLeavesNoAnalysis) {
  struct Case {
    std::vector<std::size_t> excluded;
    Route route;
    const char* message;
  };
  const Case cases[] = {
      {{6, 7}, Route::Automatic, "question 'sport': every category is left out"},
      {{12}, Route::Automatic, "category 12 to leave out is not among the 12 active categories"},
      {{1}, Route::Sparse, "categories are left out only up to 1200 active categories"},
  };
  for (const Case& c : cases) {
    Options o;
    o.excluded = c.excluded;
    o.route = c.route;
    try {
      analyse(sample(), o);
      ADD_FAILURE() << c.message << ": no error";
    } catch (const AnalysisError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace quelmaro::mca

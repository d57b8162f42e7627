// The analysis against an independent computation: the dense indicator
// table's correspondence analysis by Eigen's Jacobi SVD, and every derived
// figure computed again from its definition on the respondents.
#include "mca/mca.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <cstdint>

namespace quelmaro::mca {
namespace {

// A questionnaire with structure: answers driven by one latent trait, from
// a fixed linear congruential sequence.
Answers sample(std::size_t respondents) {
  Answers a;
  a.questions = {{"colour", false, {"blue", "green", "red"}},
                 {"size", false, {"L", "M", "S", "XL"}},
                 {"sport", false, {"no", "yes"}},
                 {"town", false, {"NA", "city", "village"}},
                 {"region", true, {"north", "south"}},
                 {"pet", false, {"cat", "dog", "fish"}}};
  a.respondents = respondents;
  std::uint64_t state = 12345;
  // The state wraps modulo 2^64, and the shift drops its 33 low bits, which in such a sequence
  // repeat with short periods. The draws depend on the order of the calls, so an added or moved
  // call changes the answers that follow it.
  auto next = [&](std::uint64_t m) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % m;
  };
  a.quantitative_names = {"age"};
  a.quantitative.resize(1);
  for (std::size_t i = 0; i < respondents; ++i) {
    // Each respondent takes 14 draws: the trait, two for each of the six questions, and one for
    // the age. A shorter sample's answers are therefore the first rows of a longer one's.
    const std::uint64_t trait = next(3);
    for (const Question& q : a.questions) {
      const std::uint64_t n = q.categories.size();
      // One time in three the answer is drawn at random. Otherwise it is the trait or the next
      // answer, wrapped to the question's size: trait 2 and a draw of 1 on "sport" give 3 % 2 = 1,
      // "yes".
      const std::uint64_t code = next(3) == 0 ? next(n) : (trait + next(2)) % n;
      a.codes.push_back(static_cast<std::uint16_t>(code));
    }
    // The age rises with the trait, so that it correlates with the factors. It is a whole number
    // from 20 to 20 + 14 + 10 = 44.
    a.quantitative[0].push_back(20.0 + 7.0 * static_cast<double>(trait) +
                                static_cast<double>(next(11)));
  }
  a.supplementary_respondents = {3, 17, 30};
  return a;
}

// The dense analysis of the active indicator table.
struct Dense {
  Eigen::MatrixXd Z;         // active respondents x active categories
  Eigen::VectorXd lambda;    // the non-trivial eigenvalues
  Eigen::MatrixXd f, g;      // principal coordinates of rows and columns
  std::vector<std::size_t> rows;        // the active respondents
  std::vector<std::size_t> column_of;   // all categories -> active column (or -1)
  std::vector<std::size_t> first;       // each question's first category
};

// Builds the indicator table of the active respondents and questions, then takes the singular
// value decomposition of its standardized residuals. Every active category must be given by an
// active respondent: a zero column mass would make its inverse square root infinite.
Dense denseOf(const Answers& a) {
  Dense d;
  std::size_t all = 0, J = 0, Q = 0;
  for (const Question& q : a.questions) {
    // Counts the supplementary categories too, so first[q] + code indexes both column_of and the
    // analysis's category_points. In sample(), "pet" starts at 14 because "region" takes 12 and
    // 13, and its "dog", 14 + 1, maps to active column 13.
    d.first.push_back(all);
    for (std::size_t c = 0; c < q.categories.size(); ++c)
      d.column_of.push_back(q.supplementary ? std::size_t(-1) : J++);
    all += q.categories.size();
    Q += !q.supplementary;
  }
  for (std::size_t i = 0; i < a.respondents; ++i)
    if (std::find(a.supplementary_respondents.begin(), a.supplementary_respondents.end(), i) ==
        a.supplementary_respondents.end())
      d.rows.push_back(i);
  const Eigen::Index N = static_cast<Eigen::Index>(d.rows.size());
  d.Z = Eigen::MatrixXd::Zero(N, static_cast<Eigen::Index>(J));
  for (Eigen::Index r = 0; r < N; ++r)
    for (std::size_t q = 0; q < a.questions.size(); ++q) {
      const std::size_t col = d.column_of[d.first[q] + a.code(d.rows[r], q)];
      // The size_t(-1) mark must be tested before use as a column; it keeps the supplementary
      // questions' answers out of Z.
      if (col != std::size_t(-1)) d.Z(r, static_cast<Eigen::Index>(col)) = 1;
    }
  // Z holds Q ones in each row, so its sum is N Q. Each row mass is then 1 / N, and a category
  // given n times has mass n / (N Q).
  const Eigen::MatrixXd P = d.Z / d.Z.sum();
  const Eigen::VectorXd rm = P.rowwise().sum(), cm = P.colwise().sum().transpose();
  // Subtracting the product of the masses removes the trivial factor, whose eigenvalue is 1, so
  // the first singular value is already a real one.
  const Eigen::MatrixXd S = rm.cwiseSqrt().cwiseInverse().asDiagonal() * (P - rm * cm.transpose()) *
                            cm.cwiseSqrt().cwiseInverse().asDiagonal();
  Eigen::JacobiSVD<Eigen::MatrixXd> svd(S, Eigen::ComputeThinU | Eigen::ComputeThinV);
  // Within a question the columns add up to a column of ones, so centring costs one dimension per
  // question: 15 categories over 5 questions leave 10 factors. The singular values come in
  // decreasing order, so head(K) drops those that are zero but for rounding.
  const Eigen::Index K = static_cast<Eigen::Index>(J - Q);
  const Eigen::VectorXd sigma = svd.singularValues().head(K);
  d.lambda = sigma.cwiseProduct(sigma);
  // Principal coordinates are the singular vectors divided by the square roots of the masses and
  // multiplied by the singular values. The mass-weighted variance of a factor's coordinates is
  // thus its eigenvalue.
  d.f = rm.cwiseSqrt().cwiseInverse().asDiagonal() * svd.matrixU().leftCols(K) * sigma.asDiagonal();
  d.g = cm.cwiseSqrt().cwiseInverse().asDiagonal() * svd.matrixV().leftCols(K) * sigma.asDiagonal();
  return d;
}

// Analyses the same 60 respondents both ways before each test. A decomposition fixes a factor only
// up to its sign, so SetUp also finds the sign that turns each dense factor to the analysis's
// side. A test that reads dense.g must multiply by sign[k] itself, whereas f() does so already.
class AgainstDense : public ::testing::Test {
 protected:
  static constexpr int kFactors = 4;
  void SetUp() override {
    answers = sample(60);
    Options o;
    o.factors = kFactors;
    result = analyse(answers, o);
    dense = denseOf(answers);
    // The signs of the dense factors made the analysis's.
    for (int k = 0; k < kFactors; ++k) {
      // Opposite factors give a negative sum: (0.5, -0.3) against (-0.5, 0.3) gives -0.34, hence
      // the sign -1. Supplementary categories are skipped because they have no column in dense.g.
      double dot = 0;
      for (const Category& c : result.category_points)
        if (!c.supplementary)
          dot += c.coordinates[k] * dense.g(static_cast<Eigen::Index>(
                                                dense.column_of[dense.first[c.question] + c.code]),
                                            k);
      sign[k] = dot < 0 ? -1 : 1;
    }
  }
  // The row is a position in dense.rows, not a respondent's number: row 3 is respondent 4, since
  // respondent 3 is supplementary.
  double f(std::size_t row, int k) const { return sign[k] * dense.f(static_cast<Eigen::Index>(row), k); }

  Answers answers;
  Analysis result;
  Dense dense;
  // As a plain array its size is fixed by kFactors, the number of factors asked of the analysis;
  // dense holds all ten.
  double sign[kFactors] = {};
};

TEST_F(AgainstDense, EigenvaluesAndTotals) {
  ASSERT_EQ(result.eigenvalues.size(), static_cast<std::size_t>(dense.lambda.size()));
  // The tolerance is relative to the eigenvalue, with a small absolute part so that one near zero
  // is not held to less than rounding allows.
  for (std::size_t k = 0; k < result.eigenvalues.size(); ++k)
    EXPECT_NEAR(result.eigenvalues[k], dense.lambda(static_cast<Eigen::Index>(k)),
                1e-10 * dense.lambda(static_cast<Eigen::Index>(k)) + 1e-15)
        << "factor " << k + 1;
  // The totals count the active questions alone: 3 + 4 + 2 + 3 + 3 categories, without the two of
  // "region".
  EXPECT_EQ(result.categories, 15u);
  EXPECT_EQ(result.variables, 5u);
  EXPECT_NEAR(dense.lambda.sum(), result.total_inertia, 1e-12);
  // The total inertia is (J - Q) / Q = (15 - 5) / 5, compared exactly, whereas the sum of the
  // dense eigenvalues carries rounding.
  EXPECT_EQ(result.total_inertia, 2.0);
  for (double residual : result.residuals) EXPECT_LT(residual, 1e-13);
}

TEST_F(AgainstDense, ActiveCategories) {
  const double N = static_cast<double>(dense.rows.size());
  for (const Category& c : result.category_points) {
    if (c.supplementary) continue;
    const Eigen::Index j = static_cast<Eigen::Index>(dense.column_of[dense.first[c.question] + c.code]);
    const double n = dense.Z.col(j).sum();
    EXPECT_EQ(static_cast<double>(c.count), n);
    // The squared chi-square distance of the column profile to the row masses.
    double d2 = 0;
    // Multiplying by N divides by the row mass 1 / N. The sum comes to N / n - 1: with N = 57 and
    // n = 19, 19 terms of 4 / 57 and 38 of 1 / 57 make 2.
    for (Eigen::Index i = 0; i < dense.Z.rows(); ++i)
      d2 += std::pow(dense.Z(i, j) / n - 1 / N, 2) * N;
    EXPECT_NEAR(c.distance2, d2, 1e-12);
    for (int k = 0; k < kFactors; ++k) {
      const double g = sign[k] * dense.g(j, k);
      EXPECT_NEAR(c.coordinates[k], g, 1e-10);
      // The share of the factor's eigenvalue due to this category, in percent: mass times squared
      // coordinate is its part of the variance along the factor.
      EXPECT_NEAR(c.contributions[k], 100 * c.mass * g * g / dense.lambda(k), 1e-9);
      EXPECT_NEAR(c.cos2[k], g * g / d2, 1e-10);
      // Scales the coordinate by the spread expected of n respondents drawn without replacement
      // from N. With N = 57 and n = 19 the factor is the square root of 28, about 5.29, so a
      // coordinate of 0.5 gives 2.65. It needs n < N.
      EXPECT_NEAR(c.v_test[k], g * std::sqrt(n * (N - 1) / (N - n)), 1e-9);
    }
  }
}

TEST_F(AgainstDense, RespondentsActiveAndSupplementary) {
  const std::size_t K = kFactors;
  // Supplementary respondents keep their places, so the table has 60 rows of K values and
  // respondent i's factor k is at i * K + k: respondent 4, factor 2, is at 18.
  ASSERT_EQ(result.respondents.coordinates.size(), answers.respondents * K);
  for (std::size_t r = 0; r < dense.rows.size(); ++r)
    for (int k = 0; k < kFactors; ++k)
      EXPECT_NEAR(result.respondents.coordinates[dense.rows[r] * K + k], f(r, k), 1e-10);
  // A supplementary respondent by the transition formula over the dense g.
  for (std::size_t i : answers.supplementary_respondents) {
    for (int k = 0; k < kFactors; ++k) {
      // The respondent lies at the mean of the coordinates of its 5 active answers, divided by the
      // square root of the eigenvalue. Its answer to "region" has no column and adds nothing.
      double sum = 0;
      for (std::size_t q = 0; q < answers.questions.size(); ++q) {
        const std::size_t col = dense.column_of[dense.first[q] + answers.code(i, q)];
        if (col != std::size_t(-1)) sum += sign[k] * dense.g(static_cast<Eigen::Index>(col), k);
      }
      EXPECT_NEAR(result.respondents.coordinates[i * K + k], sum / 5 / std::sqrt(dense.lambda(k)),
                  1e-10);
    }
  }
}

TEST_F(AgainstDense, SupplementaryQuestionEtaAndCorrelation) {
  const double N = static_cast<double>(dense.rows.size());
  for (int k = 0; k < kFactors; ++k) {
    // The correlation ratio of each question with the factor, from the
    // respondents' coordinates: between-answers over total variance.
    double total = 0;
    // No mean is subtracted, here or between the answers, because the active respondents'
    // coordinates average zero on every factor.
    for (std::size_t r = 0; r < dense.rows.size(); ++r) total += f(r, k) * f(r, k);
    for (std::size_t q = 0; q < answers.questions.size(); ++q) {
      double between = 0;
      for (std::size_t code = 0; code < answers.questions[q].categories.size(); ++code) {
        double sum = 0, n = 0;
        for (std::size_t r = 0; r < dense.rows.size(); ++r)
          if (answers.code(dense.rows[r], q) == code) {
            sum += f(r, k);
            ++n;
          }
        // This is n times the squared mean of the group. Groups with coordinates (3, 1) and (-1,
        // -3) give 16 / 2 + 16 / 2 = 16 between, against a total of 20: a ratio of 0.8. An answer
        // nobody gave would make it 0 / 0 and fail the comparison.
        between += sum * sum / n;
        if (answers.questions[q].supplementary) {
          const Category& c = result.category_points[dense.first[q] + code];
          ASSERT_TRUE(c.supplementary);
          // A supplementary category had no part in the decomposition: it is placed at the mean of
          // its respondents, divided by the square root of the eigenvalue. Its v.test and cos2
          // then follow the same formulas as an active one's.
          EXPECT_NEAR(c.coordinates[k], sum / n / std::sqrt(dense.lambda(k)), 1e-10);
          EXPECT_NEAR(c.v_test[k], c.coordinates[k] * std::sqrt(n * (N - 1) / (N - n)), 1e-9);
          EXPECT_NEAR(c.cos2[k], c.coordinates[k] * c.coordinates[k] / (N / n - 1), 1e-10);
        }
      }
      EXPECT_NEAR(result.question_figures[q].eta2[k], between / total, 1e-10)
          << answers.questions[q].name << " on factor " << k + 1;
    }
    // The numeric column's Pearson correlation with the factor.
    double mx = 0, mf = 0;
    // The means and sums run over the active respondents, so the ages of the supplementary ones
    // must not enter the correlation.
    for (std::size_t r = 0; r < dense.rows.size(); ++r) {
      mx += answers.quantitative[0][dense.rows[r]] / N;
      mf += f(r, k) / N;
    }
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t r = 0; r < dense.rows.size(); ++r) {
      const double x = answers.quantitative[0][dense.rows[r]] - mx, y = f(r, k) - mf;
      sxy += x * y;
      sxx += x * x;
      syy += y * y;
    }
    EXPECT_NEAR(result.correlations[0][k], sxy / std::sqrt(sxx * syy), 1e-10);
  }
}

TEST_F(AgainstDense, AdjustedInertias) {
  const double Q = 5;
  double sum = 0, squares = 0;
  std::vector<double> adjusted;
  for (Eigen::Index k = 0; k < dense.lambda.size(); ++k) {
    // Squares are summed before the filter because Greenacre's total needs every eigenvalue, while
    // Benzecri's sum takes only those above 1 / Q. With Q = 5, an eigenvalue of 0.4 adjusts to
    // 1.25^2 * 0.2^2 = 0.0625.
    squares += dense.lambda(k) * dense.lambda(k);
    if (dense.lambda(k) > 1 / Q)
      adjusted.push_back(std::pow(Q / (Q - 1), 2) * std::pow(dense.lambda(k) - 1 / Q, 2));
  }
  for (double v : adjusted) sum += v;
  // The average inertia off the diagonal blocks of the Burt table. If the squares sum to 0.6, it
  // is 1.25 * (0.6 - 10 / 25) = 0.25, and an adjusted value of 0.0625 is 25 percent of it. Ten
  // equal eigenvalues of 0.2 would make it zero.
  const double total = Q / (Q - 1) * (squares - (15 - Q) / (Q * Q));
  ASSERT_EQ(result.benzecri.size(), adjusted.size());
  ASSERT_FALSE(adjusted.empty());
  for (std::size_t k = 0; k < adjusted.size(); ++k) {
    EXPECT_NEAR(result.benzecri[k].value, adjusted[k], 1e-10 * adjusted[k]);
    EXPECT_NEAR(result.benzecri[k].percent, 100 * adjusted[k] / sum, 1e-9);
    EXPECT_NEAR(result.greenacre[k].percent, 100 * adjusted[k] / total, 1e-9);
  }
}

// The answers `small` with questions of the given numbers of answers added,
// respondent i's answer to the w-th of them code(i, w).
template <typename Code>
Answers widened(const Answers& small, const std::vector<std::size_t>& wide, Code code) {
  Answers a = small;
  for (std::size_t L : wide) {
    // The name comes from the number of answers, so the numbers in wide must differ: the analysis
    // refuses two questions of one name.
    Question q{std::to_string(L) + " answers", false, {}};
    // Starting at 1000 keeps the names four digits long up to 9000 answers, so their order as text
    // is also their order as numbers.
    for (std::size_t c = 0; c < L; ++c) q.categories.push_back(std::to_string(1000 + c));
    a.questions.push_back(q);
  }
  const std::size_t Q0 = small.questions.size(), Q = a.questions.size();
  // Codes are stored respondent by respondent, so more questions move every row after the first
  // and the table is filled anew. Going from 6 questions to 8, respondent 2's "size" moves from 2
  // * 6 + 1 = 13 to 2 * 8 + 1 = 17.
  a.codes.assign(a.respondents * Q, 0);
  for (std::size_t i = 0; i < a.respondents; ++i) {
    for (std::size_t q = 0; q < Q0; ++q) a.codes[i * Q + q] = small.code(i, q);
    // code is called once per respondent and added question, respondents in the outer loop. A
    // generator that keeps a state, as in wideSample, depends on this order.
    for (std::size_t w = 0; w < wide.size(); ++w)
      a.codes[i * Q + Q0 + w] = static_cast<std::uint16_t>(code(i, w));
  }
  return a;
}

// Questions of many answers are counted alone, and two of them together take
// more cells than a pair table holds: every way of counting the Burt table
// agrees with the dense indicator.
TEST(Mca, ManyAnswersAgainstDense) {
  const Answers small = sample(600);
  const std::vector<std::size_t> wide = {40, 110};
  // Tied to the first answer, every answer given.
  const Answers a = widened(small, wide, [&](std::size_t i, std::size_t w) {
    // For example, respondent 50 with colour 2 answers the second question, of 110 answers, with
    // (50 * 2 + 14) % 110 = 4.
    return (i * (w + 1) + 7 * small.code(i, 0)) % wide[w];
  });
  Options o;
  o.factors = 3;
  const Analysis result = analyse(a, o);
  const Dense dense = denseOf(a);
  ASSERT_EQ(result.eigenvalues.size(), static_cast<std::size_t>(dense.lambda.size()));
  for (std::size_t k = 0; k < result.eigenvalues.size(); ++k)
    EXPECT_NEAR(result.eigenvalues[k], dense.lambda(static_cast<Eigen::Index>(k)),
                1e-10 * dense.lambda(static_cast<Eigen::Index>(k)) + 1e-15)
        << "factor " << k + 1;
}

// The sample with questions of many answers, drawn from the latent trait
// and noise, every answer given.
Answers wideSample(std::size_t respondents, const std::vector<std::size_t>& wide) {
  const Answers small = sample(respondents);
  std::uint64_t state = 99;
  return widened(small, wide, [&](std::size_t i, std::size_t w) {
    // The state advances before the early return below, so the draws stay in step whatever branch
    // is taken.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const std::size_t noise = (state >> 33) % wide[w];
    // The first respondents run through the answers in turn, and later ones take the noise or,
    // three times in four, an answer tied to the colour: colour 2 with noise 10 of 12 gives (10 +
    // 3) % 12 = 1.
    if (i < wide[w]) return i;
    return (state >> 40) % 4 ? (small.code(i, 0) * 5 + noise % 7) % wide[w] : noise;
  });
}

void expectNear(const std::vector<double>& x, const std::vector<double>& y, double tolerance,
                const std::string& what) {
  // A failed ASSERT leaves this function, not the calling test. It keeps the loop from reading
  // past the end of y.
  ASSERT_EQ(x.size(), y.size()) << what;
  for (std::size_t k = 0; k < x.size(); ++k) EXPECT_NEAR(x[k], y[k], tolerance) << what << " " << k;
}

// The sparse route (Lanczos on the indicator table) gives every figure of
// the dense one (the Burt table decomposed) on a table both can analyse:
// the eigenvalues it computes, the adjusted inertias, the categories, the
// questions, the numeric column and the respondents, active and
// supplementary.
TEST(Mca, TheSparseRouteGivesTheDenseFigures) {
  const Answers a = wideSample(900, {12, 30});
  Options o;
  o.factors = 4;
  o.route = Route::Dense;
  const Analysis dense = analyse(a, o);
  // The options are reused, so the two runs differ in route and thread count alone.
  o.route = Route::Sparse;
  o.threads = 3;
  const Analysis sparse = analyse(a, o);
  EXPECT_TRUE(dense.complete);
  EXPECT_FALSE(sparse.complete);
  ASSERT_EQ(dense.eigenvalues.size(), dense.categories - dense.variables);
  // Listed: those above 1/Q.
  ASSERT_EQ(sparse.eigenvalues.size(), dense.benzecri.size());
  // Guards the comparison: the sparse run must really have stopped short of the full list of 57 -
  // 7 = 50 eigenvalues.
  ASSERT_LT(sparse.eigenvalues.size(), dense.eigenvalues.size());
  constexpr double kTolerance = 1e-9;
  for (std::size_t k = 0; k < sparse.eigenvalues.size(); ++k) {
    EXPECT_NEAR(sparse.eigenvalues[k], dense.eigenvalues[k], kTolerance) << k;
    EXPECT_LT(sparse.residuals[k], 1e-9) << k;
    EXPECT_LT(dense.residuals[k], 1e-9) << k;
  }
  // Every eigenvalue above 1/Q was reached, more of them than the first
  // Lanczos run computes: the adjusted ones are the same.
  ASSERT_EQ(sparse.benzecri.size(), dense.benzecri.size());
  ASSERT_GT(dense.benzecri.size(), static_cast<std::size_t>(kFirstSparseFactors));
  for (std::size_t k = 0; k < dense.benzecri.size(); ++k) {
    EXPECT_NEAR(sparse.benzecri[k].value, dense.benzecri[k].value, kTolerance);
    EXPECT_NEAR(sparse.benzecri[k].percent, dense.benzecri[k].percent, kTolerance);
    EXPECT_NEAR(sparse.greenacre[k].value, dense.greenacre[k].value, kTolerance);
    EXPECT_NEAR(sparse.greenacre[k].percent, dense.greenacre[k].percent, kTolerance);
  }
  ASSERT_EQ(sparse.factors, 4);
  ASSERT_EQ(sparse.category_points.size(), dense.category_points.size());
  for (std::size_t c = 0; c < dense.category_points.size(); ++c) {
    const Category &x = sparse.category_points[c], &y = dense.category_points[c];
    const std::string what = a.questions[y.question].name + "=" + a.questions[y.question].categories[y.code];
    EXPECT_EQ(x.count, y.count);
    // Exact equality: mass, distance and inertia follow from the counts, not from the
    // decomposition, so the route must not change even their last bit.
    EXPECT_EQ(x.mass, y.mass);
    EXPECT_EQ(x.distance2, y.distance2);
    EXPECT_EQ(x.inertia, y.inertia);
    // No signs are aligned here, so the two routes must also orient each factor the same way. The
    // same holds for the correlations and the respondents below.
    expectNear(x.coordinates, y.coordinates, kTolerance, what + " coordinates");
    expectNear(x.contributions, y.contributions, kTolerance, what + " contributions");
    expectNear(x.cos2, y.cos2, kTolerance, what + " cos2");
    expectNear(x.v_test, y.v_test, kTolerance, what + " v-test");
  }
  for (std::size_t q = 0; q < dense.question_figures.size(); ++q)
    expectNear(sparse.question_figures[q].eta2, dense.question_figures[q].eta2, kTolerance, "eta2");
  expectNear(sparse.correlations[0], dense.correlations[0], kTolerance, "correlations");
  expectNear(sparse.respondents.coordinates, dense.respondents.coordinates, kTolerance, "respondents");
  expectNear(sparse.respondents.distance2, dense.respondents.distance2, 1e-12, "distances");
}

// Questions of many answers each: the automatic route is the sparse one;
// the sum of the squared eigenvalues (Greenacre's percents) comes from the
// Burt table's cells, counted by sorting for the two wide questions,
// against the Gram matrix's entries formed from their definition; more than
// kMostSparseFactors eigenvalues lie above 1/Q, so Benzecri's percents are
// left out, with a warning.
TEST(Mca, ManyAnswersTakeTheSparseRoute) {
  Answers a;
  const std::size_t N = 1500, L1 = 700, L2 = 600;
  a.respondents = N;
  a.questions = {{"first", false, {}}, {"second", false, {}}, {"third", false, {"x", "y"}}};
  for (std::size_t c = 0; c < L1; ++c) a.questions[0].categories.push_back(std::to_string(c));
  for (std::size_t c = 0; c < L2; ++c) a.questions[1].categories.push_back(std::to_string(c));
  std::uint64_t state = 5;
  for (std::size_t i = 0; i < N; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The first 700 respondents give each answer of the first question once, and the first 600
    // each of the second. After that the second follows the first closely: 650 with a draw of 1
    // gives 651 % 600 = 51. The third is the parity of the first, and such ties raise many
    // eigenvalues above 1 / 3.
    const std::size_t c1 = i < L1 ? i : (state >> 33) % L1;
    const std::size_t c2 = i < L2 ? i : (c1 + (state >> 45) % 3) % L2;
    a.codes.insert(a.codes.end(), {static_cast<std::uint16_t>(c1), static_cast<std::uint16_t>(c2),
                                   static_cast<std::uint16_t>(c1 % 2)});
  }
  Options o;
  o.factors = 3;
  o.keep_respondents = false;
  const Analysis r = analyse(a, o);
  EXPECT_FALSE(r.complete);
  EXPECT_EQ(r.eigenvalues.size(), static_cast<std::size_t>(kMostSparseFactors));
  EXPECT_EQ(r.factors, 3);
  // sum lambda^2 = |G|_F^2, every entry of G from the Burt table.
  const std::size_t J = L1 + L2 + 2;
  std::vector<std::uint32_t> B(J * J, 0);
  std::vector<double> n(J, 0);
  const std::size_t first[] = {0, L1, L1 + L2};
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t q = 0; q < 3; ++q) {
      const std::size_t j = first[q] + a.code(i, q);
      ++n[j];
      // Each respondent adds to nine cells, one per ordered pair of its answers; the diagonal thus
      // holds the counts n.
      for (std::size_t m = 0; m < 3; ++m) ++B[j * J + first[m] + a.code(i, m)];
    }
  long double squares = 0;
  for (std::size_t j = 0; j < J; ++j)
    for (std::size_t m = 0; m < J; ++m) {
      // An entry of the residuals' cross-product matrix, whose eigenvalues are the analysis's, so
      // its squared entries sum to their squares. A diagonal entry with n = 1 is 1499 / 4500,
      // about 0.333. Long double limits the rounding over some 1.7 million terms.
      const long double g = (static_cast<long double>(N) * B[j * J + m] - n[j] * n[m]) /
                            (N * 3.0L * std::sqrt(static_cast<long double>(n[j]) * n[m]));
      squares += g * g;
    }
  const double Q = 3, total = Q / (Q - 1) * (static_cast<double>(squares) - (J - Q) / (Q * Q));
  ASSERT_EQ(r.greenacre.size(), r.eigenvalues.size());
  for (std::size_t k = 0; k < r.greenacre.size(); ++k) {
    EXPECT_NEAR(r.greenacre[k].percent, 100 * r.greenacre[k].value / total,
                1e-9 * r.greenacre[k].percent);
    // The adjusted values are still listed, but a percentage of an incomplete sum would mislead,
    // so it is NaN rather than a number.
    EXPECT_TRUE(std::isnan(r.benzecri[k].percent));
  }
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0],
            "not every eigenvalue above 1/Q was computed (32 are listed): Benzecri's adjusted "
            "percentages, which need them all, are left out");
}

TEST(Mca, TheSameBytesOnEveryRun) {
  const Answers a = sample(200);
  Options o;
  o.factors = 3;
  const Analysis x = analyse(a, o), y = analyse(a, o);
  // Vectors of doubles are compared with ==, without a tolerance: a random start or an order of
  // summation that varied between runs could show here.
  EXPECT_EQ(x.eigenvalues, y.eigenvalues);
  EXPECT_EQ(x.respondents.coordinates, y.respondents.coordinates);
}

TEST(Mca, TheSameBytesForAnyThreadCount) {
  const Answers a = sample(150000);  // three blocks of respondents
  Options o;
  o.factors = 3;
  const Analysis one = analyse(a, o);
  // Floating-point sums depend on their order, so the partial sums must not follow the number of
  // threads. Five is more threads than there are blocks.
  for (int threads : {2, 5}) {
    o.threads = threads;
    const Analysis more = analyse(a, o);
    EXPECT_EQ(one.eigenvalues, more.eigenvalues);
    EXPECT_EQ(one.respondents.coordinates, more.respondents.coordinates);
    for (std::size_t c = 0; c < one.category_points.size(); ++c)
      EXPECT_EQ(one.category_points[c].coordinates, more.category_points[c].coordinates);
    EXPECT_EQ(one.correlations, more.correlations);
  }
}

// A numeric column's correlations do not depend on its unit: the age in
// units from 1e-200 to 1e306, and columns of 0, 1e200 and 2e200 or of
// -1e308, 0 and 1e308, whose sums and squares are beyond the doubles, give
// the figures of the same column in ordinary units.
TEST(Mca, CorrelationsInAnyUnitOfANumericColumn) {
  Answers a = sample(300);
  const std::vector<double> age = a.quantitative[0];
  std::vector<double> steps, signs;
  for (std::size_t i = 0; i < age.size(); ++i) {
    // The ages are whole numbers, so the cast loses nothing: 34 gives step 1 and sign 0.
    steps.push_back(static_cast<double>(static_cast<int>(age[i]) % 3));        // 0, 1, 2
    signs.push_back(static_cast<double>(static_cast<int>(age[i]) % 3) - 1.0);  // -1, 0, 1
  }
  a.quantitative = {age, steps, signs};
  a.quantitative_names = {"age", "steps", "signs"};
  struct Case {
    std::size_t like;  // the column in ordinary units
    double unit;
  };
  // At 1e-200 the squares underflow to zero, and at 1e200 they overflow. At 1e306 the largest age,
  // 4.4e307, is still finite but the column's sum is not, and between -1e308 and 1e308 even the
  // difference overflows.
  const Case cases[] = {{0, 1e-200}, {0, 1e200}, {0, 1e306}, {1, 1e200}, {2, 1e308}, {1, 1e-200}};
  for (const Case& c : cases) {
    // A copy, since the original must stay in ordinary units and the push_back below may move the
    // columns.
    std::vector<double> scaled = a.quantitative[c.like];
    for (double& x : scaled) x *= c.unit;
    a.quantitative.push_back(scaled);
    a.quantitative_names.push_back(a.quantitative_names[c.like] + " scaled");
  }
  Options o;
  o.factors = 3;
  const Analysis r = analyse(a, o);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    // The three ordinary columns come first, so case k's scaled column is number 3 + k.
    const std::vector<double>& got = r.correlations[3 + k];
    const std::vector<double>& want = r.correlations[cases[k].like];
    for (int f = 0; f < 3; ++f) {
      ASSERT_TRUE(std::isfinite(want[f]));
      EXPECT_NEAR(got[f], want[f], 1e-12) << a.quantitative_names[cases[k].like] << " in units of "
                                          << cases[k].unit << ", factor " << f + 1;
    }
  }
}

TEST(Mca, RespondentsCopiedTwiceChangeNoCategory) {
  Answers once = sample(50);
  // Left in place, these indices would name the first copies alone, and the second copies would
  // count as active.
  once.supplementary_respondents.clear();
  Answers twice = once;
  // Doubling N and every count leaves the masses and profiles as they were, so the eigenvalues and
  // coordinates must stay. The v.test is not compared, as it grows with N.
  twice.respondents *= 2;
  twice.codes.insert(twice.codes.end(), once.codes.begin(), once.codes.end());
  twice.quantitative[0].insert(twice.quantitative[0].end(), once.quantitative[0].begin(),
                               once.quantitative[0].end());
  const Analysis x = analyse(once, {}), y = analyse(twice, {});
  for (std::size_t k = 0; k < x.eigenvalues.size(); ++k)
    EXPECT_NEAR(x.eigenvalues[k], y.eigenvalues[k], 1e-14);
  for (std::size_t c = 0; c < x.category_points.size(); ++c)
    for (int k = 0; k < x.factors; ++k)
      EXPECT_NEAR(x.category_points[c].coordinates[k], y.category_points[c].coordinates[k], 1e-12);
}

TEST(Mca, RefusesAnswersWithNoAnalysis) {
  struct Case {
    const char* what;
    void (*change)(Answers&);
    const char* message;
  };
  // The indices follow the order of sample(): 0 colour, 2 sport, 3 town, 5 pet. Renaming pet to
  // "region" shows that names must be unique across active and supplementary questions together.
  const Case cases[] = {
      {"one answer", [](Answers& a) { a.questions[2].categories = {"yes"}; },
       "question 'sport' has one answer only"},
      {"unused answer", [](Answers& a) { a.questions[0].categories.push_back("white"); },
       "question 'colour': answer 'white' is given by no active respondent"},
      {"repeated name", [](Answers& a) { a.questions[3].name = "size"; },
       "two questions named 'size': names must be unique"},
      {"a supplementary question's name", [](Answers& a) { a.questions[5].name = "region"; },
       "two questions named 'region': names must be unique"},
      {"one question",
       [](Answers& a) {
         // Starting at 1 leaves "colour" as the one active question, just below the minimum of
         // two.
         for (std::size_t q = 1; q < a.questions.size(); ++q) a.questions[q].supplementary = true;
       },
       "fewer than 2 active questions"},
  };
  for (const Case& c : cases) {
    // A fresh sample for each case, so that one change does not carry over into the next.
    Answers a = sample(30);
    c.change(a);
    try {
      analyse(a, {});
      ADD_FAILURE() << c.what << ": no error";
    } catch (const AnalysisError& e) {
      // The message is looked for inside the error's text, so words around it are allowed.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace quelmaro::mca

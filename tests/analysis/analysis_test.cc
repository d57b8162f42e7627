/*
 * Checks the correspondence analysis stages on tables placed straight into a RunData, with no
 * input text involved. The known example pins the eigenvalues, vectors and coordinates to fixed
 * figures, two further cases cover scaling and a single attribute, and the last compares larger
 * tables with a separate double-precision calculation. The stages pass their results on through
 * the shared RunData, so each test calls them in the same order, from forming the matrix to the
 * individual coordinates.
 */
#include "analysis/analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace quelmaro {
namespace {

// Copies a row-major, zero-based list into the one-based table: with three attributes, individual
// 2, attribute 1 comes from rows[3]. The list needs at least numind * numatt values.
void setTable(RunData& d, int numind, int numatt, int numfac, const std::vector<float>& rows) {
  d.NUMIND = numind;
  d.NUMATT = numatt;
  d.NUMFAC = numfac;
  for (int i = 1; i <= numind; ++i)
    for (int j = 1; j <= numatt; ++j) d.Y[atY(i, j)] = rows[(i - 1) * numatt + (j - 1)];
}

void analyse(RunData& d) {
  formAnalysisMatrix(d);
  decompose(d);
  percentageBase(d);
  attributeCoordinates(d);
  individualCoordinates(d);
}

TEST(Analysis, KnownResultOfTheExampleTable) {
  auto d = std::make_unique<RunData>();
  setTable(*d, 4, 3, 2, {11, 0, 2, 3, 4, 12, 5, 8, 11, 8, 8, 9});
  formAnalysisMatrix(*d);
  EXPECT_EQ(d->TOTAL.value(), 81.0f);
  EXPECT_NEAR(d->COLSUM[0].value(), 27.0 / 81, 1e-7);
  EXPECT_NEAR(d->COLSUM[1].value(), 20.0 / 81, 1e-7);
  EXPECT_NEAR(d->COLSUM[2].value(), 34.0 / 81, 1e-7);
  decompose(*d);
  percentageBase(*d);
  // Eigenvalues ascend and the trivial 1 comes last, so factor 1 is at EIGVAL[1]. percentageOf
  // counts positions from one and leaves the trivial value out: 0.24421 / (0.24421 + 0.03043)
  // gives 88.92 percent.
  EXPECT_NEAR(d->EIGVAL[2].value(), 1.0, 1e-6);
  EXPECT_NEAR(d->EIGVAL[1].value(), 0.24421, 5e-6);
  EXPECT_NEAR(d->EIGVAL[0].value(), 0.03043, 5e-6);
  EXPECT_NEAR(percentageOf(*d, 2).value(), 88.919, 5e-4);
  EXPECT_NEAR(percentageOf(*d, 1).value(), 11.081, 5e-4);
  EXPECT_NEAR(toDouble(percentageOf(*d, 2) + percentageOf(*d, 1)), 100.0, 1e-4);

  // One eigenvector per row, in eigenvalue order. The last is the trivial one, made of the square
  // roots of the column shares: sqrt(27/81) = 0.5774.
  const double vectors[3][3] = {
      {0.0470, 0.7719, -0.6340}, {-0.8151, 0.3965, 0.4223}, {0.5774, 0.4969, 0.6479}};
  for (int k = 1; k <= 3; ++k)
    for (int j = 1; j <= 3; ++j)
      EXPECT_NEAR(d->AMAT[atAMAT(j, k)].value(), vectors[k - 1][j - 1], 5e-5) << k << j;

  attributeCoordinates(*d);
  individualCoordinates(*d);
  const double att[3][2] = {{0.6977, -0.0142}, {-0.3943, -0.2710}, {-0.3221, 0.1707}};
  const double ind[4][2] = {
      {1.0944, 0.0816}, {-0.3567, 0.2781}, {-0.2706, -0.0863}, {-0.0382, -0.1709}};
  for (int f = 1; f <= 2; ++f) {
    for (int j = 1; j <= 3; ++j) {
      EXPECT_NEAR(d->ATTCOORD[atATT(j, f)].value(), att[j - 1][f - 1], 5e-5);
      // The coordinate has the sign opposite to the eigenvector component.
      EXPECT_LT(toDouble(d->ATTCOORD[atATT(j, f)] * d->AMAT[atAMAT(j, 3 - f)]), 0.0);
    }
    for (int i = 1; i <= 4; ++i) EXPECT_NEAR(d->INDCOORD[atIND(i, f)].value(), ind[i - 1][f - 1], 5e-5);
  }
}

TEST(Analysis, ScalingByAPowerOfTwoChangesNoBit) {
  auto a = std::make_unique<RunData>(), b = std::make_unique<RunData>();
  const std::vector<float> rows = {11, 0, 2, 3, 4, 12, 5, 8, 11, 8, 8, 9};
  std::vector<float> scaled = rows;
  // Multiplying by 64 changes only the binary exponent, so the shares of the total stay
  // bit-identical and the results can be compared by bytes instead of within a tolerance.
  for (float& v : scaled) v *= 64.0f;
  setTable(*a, 4, 3, 2, rows);
  setTable(*b, 4, 3, 2, scaled);
  analyse(*a);
  analyse(*b);
  EXPECT_EQ(0, std::memcmp(a->ATTCOORD.data(), b->ATTCOORD.data(), sizeof a->ATTCOORD));
  EXPECT_EQ(0, std::memcmp(a->INDCOORD.data(), b->INDCOORD.data(), sizeof a->INDCOORD));
  EXPECT_EQ(0, std::memcmp(a->EIGVAL.data(), b->EIGVAL.data(), sizeof a->EIGVAL));
}

TEST(Analysis, OneAttributeHasOnlyTheTrivialFactor) {
  auto d = std::make_unique<RunData>();
  setTable(*d, 3, 1, 0, {2, 5, 1});
  analyse(*d);
  EXPECT_NEAR(d->EIGVAL[0].value(), 1.0, 1e-6);
  // With one attribute the sole eigenvalue is the trivial one, so the sum over real factors must
  // be exactly zero.
  EXPECT_EQ(d->EVSUM.value(), 0.0f);
}

// An independent correspondence analysis in double precision: the
// eigenvalues and eigenvectors of S'S, where S holds the standardised
// residuals (p_ij - r_i c_j) / sqrt(r_i c_j), by power iteration with
// deflation.
struct Reference {
  std::vector<double> values;                 // descending
  std::vector<std::vector<double>> att, ind;  // [factor][entry]
};

// Every row and column sum must be positive, since both are divisors, and nfac must not exceed the
// number of nonzero eigenvalues, or the normalisation divides by zero.
Reference referenceAnalysis(int n, int m, int nfac, const std::vector<float>& y) {
  double total = 0;
  for (float v : y) total += v;
  std::vector<double> r(n, 0), c(m, 0), p(n * m);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) {
      p[i * m + j] = y[i * m + j] / total;
      r[i] += p[i * m + j];
      c[j] += p[i * m + j];
    }
  // Subtracting r[i] * c[j] removes the trivial factor, so the first value found here matches the
  // program's second largest.
  std::vector<double> s(n * m);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j)
      s[i * m + j] = (p[i * m + j] - r[i] * c[j]) / std::sqrt(r[i] * c[j]);
  std::vector<double> a(m * m, 0);
  for (int k = 0; k < m; ++k)
    for (int l = 0; l < m; ++l)
      for (int i = 0; i < n; ++i) a[k * m + l] += s[i * m + k] * s[i * m + l];
  Reference ref;
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int f = 0; f < nfac; ++f) {
    std::vector<double> v(m);
    for (double& x : v) x = u(gen);
    double lambda = 0;
    // Once v has unit length, the norm of a * v approaches the largest remaining eigenvalue. The
    // pass count is fixed; there is no convergence test.
    for (int it = 0; it < 20000; ++it) {
      std::vector<double> w(m, 0);
      for (int k = 0; k < m; ++k)
        for (int l = 0; l < m; ++l) w[k] += a[k * m + l] * v[l];
      double norm = 0;
      for (double x : w) norm += x * x;
      norm = std::sqrt(norm);
      for (int k = 0; k < m; ++k) v[k] = w[k] / norm;
      lambda = norm;
    }
    // Takes the found factor out of the matrix, so that the next round converges to the next
    // smaller eigenvalue.
    for (int k = 0; k < m; ++k)
      for (int l = 0; l < m; ++l) a[k * m + l] -= lambda * v[k] * v[l];
    ref.values.push_back(lambda);
    std::vector<double> att(m), ind(n, 0);
    for (int j = 0; j < m; ++j) att[j] = v[j] / std::sqrt(c[j]) * std::sqrt(lambda);
    // An individual is the profile-weighted mean of the attribute coordinates over sqrt(lambda),
    // so its sign follows theirs. In the example table: (11 * 0.6977 - 2 * 0.3221) / 13 / 0.4942 =
    // 1.094.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < m; ++j) ind[i] += p[i * m + j] / r[i] * att[j] / std::sqrt(lambda);
    ref.att.push_back(att);
    ref.ind.push_back(ind);
  }
  return ref;
}

TEST(Analysis, AgreesWithAnIndependentDoublePrecisionAnalysis) {
  std::mt19937 gen(11);
  const int shapes[][3] = {{6, 4, 3}, {12, 7, 4}, {30, 12, 5}, {80, 20, 4}};
  for (const auto& shape : shapes) {
    const int n = shape[0], m = shape[1], nfac = shape[2];
    // Structured counts: a row effect times a column effect plus a strong
    // interaction, so that the leading eigenvalues are well apart.
    std::vector<float> y(n * m);
    std::uniform_int_distribution<int> noise(0, 3);
    // The constant 5 keeps every cell positive, so no row or column sum is zero.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < m; ++j)
        y[i * m + j] = static_cast<float>(
            5 + noise(gen) + 40 * std::exp(-std::pow((i * 3.0 / n) - (j * 3.0 / m), 2)) +
            15 * ((i % 3 == 0) == (j % 2 == 0)));
    auto d = std::make_unique<RunData>();
    setTable(*d, n, m, nfac, y);
    analyse(*d);
    const Reference ref = referenceAnalysis(n, m, nfac, y);
    for (int f = 1; f <= nfac; ++f) {
      const double lambda = d->EIGVAL[m - f - 1].value();
      ASSERT_NEAR(lambda, ref.values[f - 1], 2e-5 + 1e-4 * ref.values[f - 1]) << n << " " << f;
      // Vectors of nearly equal eigenvalues can mix freely, so only the eigenvalue is compared
      // there.
      if (f < nfac && ref.values[f - 1] - ref.values[f] < 1e-3) continue;  // close pair
      // Each factor's orientation is free: compare up to its sign.
      const double sign = (d->ATTCOORD[atATT(1, f)].value() * ref.att[f - 1][0] < 0) ? -1 : 1;
      // The one sign serves both loops, so attributes and individuals must also agree in their
      // relative orientation.
      for (int j = 1; j <= m; ++j)
        EXPECT_NEAR(d->ATTCOORD[atATT(j, f)].value(), sign * ref.att[f - 1][j - 1], 2e-4) << n << f << j;
      for (int i = 1; i <= n; ++i)
        EXPECT_NEAR(d->INDCOORD[atIND(i, f)].value(), sign * ref.ind[f - 1][i - 1], 2e-4) << n << f << i;
    }
  }
}

}  // namespace
}  // namespace quelmaro

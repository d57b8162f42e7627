#include "eigen/eigsym.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "fault/fault.h"
#include "fault/statement.h"

namespace quelmaro {
namespace {

using Matrix = std::array<Real, 400>;
using Values = std::array<Real, 20>;

constexpr double kUnit = 0x1p-24;  // unit roundoff of single precision

Real& at(Matrix& m, int i, int j) { return m[20 * (j - 1) + (i - 1)]; }
float at(const Matrix& m, int i, int j) { return m[20 * (j - 1) + (i - 1)].value(); }

// Marks every element the solver must neither read nor write: a NaN that
// it would trip over if it read one.
const float kUntouched = std::bit_cast<float>(std::uint32_t{0x7fc0beef});

bool untouched(Real x) { return std::bit_cast<std::uint32_t>(x.value()) == 0x7fc0beef; }

Matrix blank() {
  Matrix m;
  m.fill(kUntouched);
  return m;
}

Matrix fromRows(std::initializer_list<std::initializer_list<float>> rows) {
  Matrix m = blank();
  int i = 1;
  for (const auto& row : rows) {
    int j = 1;
    for (float x : row) at(m, i, j++) = x;
    ++i;
  }
  return m;
}

Matrix diagonal(const std::vector<float>& d) {
  Matrix m = blank();
  const int n = static_cast<int>(d.size());
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) at(m, i, j) = i == j ? d[i - 1] : 0.0f;
  return m;
}

struct Solution {
  Matrix a;  // the eigenvectors, by column
  Values ev;
  EigStats stats;
};

Solution solve(const Matrix& input, int n) {
  Solution s{input, {}, {}};
  s.ev.fill(kUntouched);
  EIGSYM(s.a, s.ev, n, &s.stats);
  return s;
}

Diagnostic failureOf(Matrix a, std::int32_t n) {
  Values ev{};
  try {
    EIGSYM(a, ev, n);
  } catch (const RunEnd& end) {
    EXPECT_FALSE(end.stopped);
    return end.diagnostic;
  }
  ADD_FAILURE() << "EIGSYM did not end the run";
  return {};
}

// Nothing outside the leading n x n block of A and the first n values of
// EV was written.
void expectOutsideUntouched(const Solution& s, int n) {
  for (int j = 1; j <= 20; ++j)
    for (int i = 1; i <= 20; ++i)
      if (i > n || j > n) {
        ASSERT_TRUE(untouched(s.a[20 * (j - 1) + (i - 1)])) << i << "," << j;
      }
  for (int i = n; i < 20; ++i) ASSERT_TRUE(untouched(s.ev[i])) << i;
}

void expectUnitVectorColumns(const Solution& s, const std::vector<int>& rows) {
  const int n = static_cast<int>(rows.size());
  for (int col = 1; col <= n; ++col)
    for (int row = 1; row <= n; ++row)
      EXPECT_EQ(at(s.a, row, col), row == rows[col - 1] ? 1.0f : 0.0f) << row << "," << col;
}

TEST(Eigsym, OrderOneGivesTheElementAndTheUnitVector) {
  const Solution s = solve(fromRows({{-3.25f}}), 1);
  EXPECT_EQ(s.ev[0].value(), -3.25f);
  EXPECT_EQ(at(s.a, 1, 1), 1.0f);
  EXPECT_EQ(s.stats.rotations, 0);
  expectOutsideUntouched(s, 1);
}

std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// Worked by hand, with s = 0x3f3504f3 = 0.70710677 and c = 0x3f3504f4 =
// 0.70710683, the floats on either side of 1/sqrt(2) = 0.70710678.
// OFFNRM = sqrt(2) = 0x3fb504f3; the thresholds are OFFNRM 2^-k, exactly.
// Stage 1 rotates (1,2): HDIF = 0, SIN2 = -1, SN = -1/sqrt(2) -> -s;
// SN2 = 0.49999998 -> 1/2 - 2^-25; CS = sqrt(0.50000003) = 0.70710680 -> c;
// CS2 = 0.50000007 -> 1/2 + 2^-24; CROSS = -2 s c -> -1. Then A(1,1) =
// 2 (CS2 + SN2) + 1 = 3 + 2^-24 -> 3, A(2,2) = 1 + 2^-24, a tie, -> 1 (even),
// A(1,2) = CS2 - SN2 = 3 * 2^-25, and V = (c, s | -s, c) by columns.
// Stage 24 is the first whose threshold, 8.43e-8, is not above 3 * 2^-25 =
// 8.94e-8: HDIF = 1, SIN2 = -3 * 2^-25, SN = -3 * 2^-26, CS = CS2 = 1; V's
// elements move by 3 * 2^-26 * 0.7071 = 3.2e-8, each to the other float
// (c - 3.2e-8 is nearer s, s + 3.2e-8 nearer c), the diagonal stays 3 and
// 1 and the residue, 1.8e-22, is below every later threshold. Stage 31 is
// the first not above FINTHR = 7.07e-10. Reversed: EV = (1, 3), columns
// (-c, s) and (s, c), which are the four decimals -0.7071, 0.7071, 0.7071.
TEST(Eigsym, OrderTwoRunsThirtyOneStages) {
  const Solution s = solve(fromRows({{2.0f, 1.0f}, {1.0f, 2.0f}}), 2);
  EXPECT_EQ(s.stats.stages, 31);
  EXPECT_EQ(s.stats.rotations, 2);
  EXPECT_EQ(s.stats.repeatedStages, 0);
  EXPECT_FALSE(s.stats.zeroThreshold);
  EXPECT_EQ(s.ev[0].value(), 1.0f);
  EXPECT_EQ(s.ev[1].value(), 3.0f);
  const std::uint32_t cols[2][2] = {{0xbf3504f4, 0x3f3504f3}, {0x3f3504f3, 0x3f3504f4}};
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= 2; ++i) EXPECT_EQ(bits(at(s.a, i, j)), cols[j - 1][i - 1]) << i << j;
  expectOutsideUntouched(s, 2);
}

// HDIF = (1 - 3) / 2 < 0 turns SIN2 to +1/sqrt(2): the rotation by +22.5
// degrees annihilates the pivot, A(1,1) becomes 2 - sqrt(2) and A(2,2)
// 2 + sqrt(2), V = (cos, -sin | sin, cos) of 22.5 degrees. The sort
// exchanges the two, the output reverses them back.
TEST(Eigsym, NegativeHalfDifferenceTurnsTheOtherWay) {
  const Solution s = solve(fromRows({{1.0f, 1.0f}, {1.0f, 3.0f}}), 2);
  const double c = std::cos(std::numbers::pi / 8), sn = std::sin(std::numbers::pi / 8);
  EXPECT_NEAR(s.ev[0].value(), 2 - std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(s.ev[1].value(), 2 + std::sqrt(2.0), 1e-6);
  const double cols[2][2] = {{c, -sn}, {sn, c}};
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= 2; ++i) EXPECT_NEAR(at(s.a, i, j), cols[j - 1][i - 1], 1e-6) << i << j;
}

TEST(Eigsym, OrderThreeValuesAndSigns) {
  const Solution s = solve(fromRows({{4, 1, 2}, {1, 3, 0}, {2, 0, 1}}), 3);
  const double ev[3] = {-0.0687, 2.7222, 5.3465};
  const double cols[3][3] = {
      {-0.4658, 0.1518, 0.8718}, {-0.2556, 0.9201, -0.2968}, {0.8472, 0.3610, 0.3898}};
  for (int j = 1; j <= 3; ++j) {
    EXPECT_NEAR(s.ev[j - 1].value(), ev[j - 1], 5e-5) << j;
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(at(s.a, i, j), cols[j - 1][i - 1], 5e-5) << i << j;
  }
  EXPECT_EQ(s.stats.repeatedStages, 0);
  expectOutsideUntouched(s, 3);
}

// The lower element 1.0 makes the off-diagonal norm exactly 1, so the
// thresholds are the powers 2^-k and the 31st stage, the last, works with
// 2^-31. The upper element, the only pivot, is below every earlier
// threshold: it is rotated in the last stage exactly when it is not below
// that threshold.
TEST(Eigsym, PivotEqualToTheThresholdIsRotated) {
  struct Case {
    float pivot;
    int rotations;
  };
  const float last = 0x1p-31f;
  for (const Case& c : {Case{last, 1}, Case{std::nextafter(last, 0.0f), 0}}) {
    const Solution s = solve(fromRows({{2.0f, c.pivot}, {1.0f, 1.0f}}), 2);
    EXPECT_EQ(s.stats.stages, 31) << c.pivot;
    EXPECT_EQ(s.stats.rotations, c.rotations) << c.pivot;
    EXPECT_EQ(at(s.a, 2, 2) != 0.0f, c.rotations == 1) << c.pivot;  // V(2,1) = -SN
  }
}

TEST(Eigsym, EqualValuesComeOutInReverseDiagonalOrder) {
  const Solution s = solve(diagonal({5, 2, 2, 7, 2}), 5);
  const float ev[5] = {2, 2, 2, 5, 7};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.ev[i].value(), ev[i]) << i;
  expectUnitVectorColumns(s, {5, 3, 2, 1, 4});
  expectOutsideUntouched(s, 5);
}

TEST(Eigsym, DiagonalMatrixNeedsNoRotation) {
  std::vector<float> d(20);
  for (int i = 0; i < 20; ++i) d[i] = static_cast<float>((i * 7) % 20) - 9.5f;
  const Solution s = solve(diagonal(d), 20);
  EXPECT_EQ(s.stats.rotations, 0);
  EXPECT_TRUE(s.stats.zeroThreshold);
  std::vector<int> rows(20);
  for (int i = 0; i < 20; ++i) rows[i] = i + 1;
  std::sort(rows.begin(), rows.end(), [&](int a, int b) { return d[a - 1] < d[b - 1]; });
  for (int i = 0; i < 20; ++i) EXPECT_EQ(s.ev[i].value(), d[rows[i] - 1]) << i;
  expectUnitVectorColumns(s, rows);
}

// Off-diagonal elements of 1e-30 have squares that round to zero, so the
// off-diagonal norm and every threshold are zero. Equal diagonal elements
// would make SIN2 zero over zero if such a pivot were ever rotated.
TEST(Eigsym, UnderflowingOffDiagonalNormEndsWithoutRotation) {
  const float t = 1e-30f;
  const Solution s = solve(fromRows({{1, t, -t}, {t, 1, t}, {-t, t, 3}}), 3);
  EXPECT_TRUE(s.stats.zeroThreshold);
  EXPECT_EQ(s.stats.rotations, 0);
  EXPECT_EQ(s.ev[0].value(), 1.0f);
  EXPECT_EQ(s.ev[1].value(), 1.0f);
  EXPECT_EQ(s.ev[2].value(), 3.0f);
  expectUnitVectorColumns(s, {2, 1, 3});
}

// Rotations within one block compute the couplings to the other block as
// 0 CS - 0 SN: they stay exactly zero, so they are never selected as
// pivots, and each eigenvector lies in one block exactly.
TEST(Eigsym, ZeroCouplingsBetweenBlocksStayZero) {
  const Solution s = solve(fromRows({{1, 0, 3, 0}, {0, 2, 0, 0.5}, {3, 0, 4, 0}, {0, 0.5, 0, 2}}), 4);
  EXPECT_GE(s.stats.rotations, 2);
  for (int col = 1; col <= 4; ++col) {
    const bool odd = at(s.a, 1, col) != 0.0f || at(s.a, 3, col) != 0.0f;
    const bool even = at(s.a, 2, col) != 0.0f || at(s.a, 4, col) != 0.0f;
    EXPECT_NE(odd, even) << col;
  }
}

// A pivot of 1e-10 beside a diagonal difference of 2e30: after the first
// rotation the residue is so small against the difference that SIN2
// underflows to zero, the rotation changes nothing and its sweep would be
// run again without end.
TEST(Eigsym, StageWhoseSweepsRepeatEnds) {
  const Solution s = solve(fromRows({{1e30f, 1e-10f}, {1e-10f, -1e30f}}), 2);
  EXPECT_GT(s.stats.repeatedStages, 0);
  EXPECT_EQ(s.ev[0].value(), -1e30f);
  EXPECT_EQ(s.ev[1].value(), 1e30f);
  EXPECT_NEAR(at(s.a, 2, 1), 1.0, 1e-7);
  EXPECT_NEAR(at(s.a, 1, 2), 1.0, 1e-7);
  EXPECT_NEAR(at(s.a, 1, 1), 0.0, 1e-7);
  EXPECT_NEAR(at(s.a, 2, 2), 0.0, 1e-7);
}

TEST(Eigsym, OrderOutsideOneToTwentyFailsTheCheck) {
  for (std::int32_t n : {0, 21, -1, std::numeric_limits<std::int32_t>::max()}) {
    const Diagnostic d = failureOf(diagonal({1, 2}), n);
    EXPECT_EQ(d.code, Code::F6096) << n;
    EXPECT_EQ(d.stmt, stmt::kEigOrder) << n;
  }
}

TEST(Eigsym, InputThatIsNotFiniteEndsTheRun) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    int i, j;
    float value;
    Code code;
  };
  const Case cases[] = {
      {1, 2, nan, Code::M6101}, {3, 1, nan, Code::M6101}, {2, 2, nan, Code::M6101},
      {1, 3, inf, Code::M6104}, {2, 1, -inf, Code::M6104}, {3, 3, -inf, Code::M6104},
      {2, 3, 2e19f, Code::M6104},  // finite, but its square is beyond the range
  };
  for (const Case& c : cases) {
    Matrix a = fromRows({{1, 0.5f, 0.25f}, {0.5f, 2, 0.125f}, {0.25f, 0.125f, 3}});
    at(a, c.i, c.j) = c.value;
    const Diagnostic d = failureOf(a, 3);
    EXPECT_EQ(d.code, c.code) << c.i << "," << c.j << " " << c.value;
    EXPECT_EQ(d.stmt, stmt::kEigStart) << c.i << "," << c.j;
  }
}

// The sort's difference -FLT_MAX - FLT_MAX is beyond the range: like any
// overflowing store, it ends the run.
TEST(Eigsym, OverflowingDifferenceInTheSortEndsTheRun) {
  const Diagnostic d = failureOf(diagonal({-FLT_MAX, FLT_MAX}), 2);
  EXPECT_EQ(d.code, Code::M6104);
  EXPECT_EQ(d.stmt, stmt::kEigOrdering);
}

// Random matrices.

class Random {
 public:
  explicit Random(unsigned seed) : gen_(seed) {}
  double uniform() { return (gen_() >> 8) * 0x1p-24; }  // [0, 1)
  double symmetric() { return 2.0 * uniform() - 1.0; }  // [-1, 1)
  int below(int n) { return static_cast<int>(gen_() % static_cast<unsigned>(n)); }

 private:
  std::mt19937 gen_;
};

// A random orthogonal matrix by Gram-Schmidt in double precision.
std::vector<std::vector<double>> orthogonal(int n, Random& rnd) {
  std::vector<std::vector<double>> q(n, std::vector<double>(n));
  for (int c = 0; c < n; ++c) {
    for (int r = 0; r < n; ++r) q[c][r] = rnd.symmetric();
    for (int pass = 0; pass < 2; ++pass)
      for (int p = 0; p < c; ++p) {
        double dot = 0;
        for (int r = 0; r < n; ++r) dot += q[c][r] * q[p][r];
        for (int r = 0; r < n; ++r) q[c][r] -= dot * q[p][r];
      }
    double len = 0;
    for (int r = 0; r < n; ++r) len += q[c][r] * q[c][r];
    for (int r = 0; r < n; ++r) q[c][r] /= std::sqrt(len);
  }
  return q;
}

// Q diag(values) Q', the upper triangle rounded and mirrored.
Matrix withEigenvalues(const std::vector<double>& values, Random& rnd) {
  const int n = static_cast<int>(values.size());
  const auto q = orthogonal(n, rnd);
  Matrix m = blank();
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) {
      double s = 0;
      for (int k = 0; k < n; ++k) s += q[k][i - 1] * values[k] * q[k][j - 1];
      at(m, i, j) = at(m, j, i) = static_cast<float>(s);
    }
  return m;
}

Matrix uniformSymmetric(int n, Random& rnd) {
  Matrix m = blank();
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) at(m, i, j) = at(m, j, i) = static_cast<float>(rnd.symmetric());
  return m;
}

// Eigenvalues in clusters of three: two equal, one within a millionth.
std::vector<double> clustered(int n, Random& rnd) {
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) {
    const double base = static_cast<double>(i / 3) * 0.5 - 1.0;
    v[i] = i % 3 == 2 ? base + 1e-6 * rnd.uniform() : base;
  }
  return v;
}

// The analysis matrix of a random table of counts, computed the way the
// analysis does it, so that its mirror elements differ in the last bits.
Matrix analysisMatrix(int rows, int cols, Random& rnd) {
  std::vector<Real> y(rows * cols);
  for (auto& x : y) x = static_cast<float>(1 + rnd.below(40));
  auto Y = [&](int i, int j) -> Real& { return y[(j - 1) * rows + (i - 1)]; };
  Real total = 0.0f;
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j) total = store(Y(i, j) + total);
  for (auto& x : y) x = store(x / total);
  std::vector<Real> rowsum(rows + 1, 0.0f), colsum(cols + 1, 0.0f);
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j) rowsum[i] = store(Y(i, j) + rowsum[i]);
  for (int j = 1; j <= cols; ++j)
    for (int i = 1; i <= rows; ++i) colsum[j] = store(Y(i, j) + colsum[j]);
  Matrix m = blank();
  for (int i = 1; i <= cols; ++i)
    for (int j = 1; j <= cols; ++j) {
      Real s = 0.0f;
      for (int k = 1; k <= rows; ++k) {
        const Real yrc = store(Y(k, i) / (rowsum[k] * sqrt(Ext(colsum[i]))));
        const Real yc = store(Y(k, j) / sqrt(Ext(colsum[j])));
        s = store(yrc * yc + s);
      }
      at(m, i, j) = s;
    }
  return m;
}

// Perturbs each lower element by one unit in the last place, at random.
Matrix slightlyUnsymmetric(Matrix m, int n, Random& rnd) {
  for (int j = 1; j < n; ++j)
    for (int i = j + 1; i <= n; ++i) {
      const float x = at(m, i, j).value();
      const int r = rnd.below(3);
      if (r != 1) at(m, i, j) = std::nextafter(x, r == 0 ? -INFINITY : INFINITY);
    }
  return m;
}

double frobenius(const Matrix& m, int n) {
  double s = 0;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) s += double(at(m, i, j)) * at(m, i, j);
  return std::sqrt(s);
}

// The bound. Each stored element of a rotated column of V carries one
// rounding, a relative error of at most u = 2^-24, and the rounded CS and
// SN make a rotation orthogonal only to about u, so each rotation spoils
// the orthonormality of its two columns by about 2u at most. The R
// rotations of a solve touch 2R columns, 2R/n per column on average: with
// errors that never cancel and a factor 2 for columns that take part more
// often than the average, 8 u R / n. The same rotations act on A, so this
// also bounds the residual |A v - lambda v| relative to |A| (the last-bit
// differences between the triangles add about u). R grows with the number
// of stages where the eigenvalues cluster (57 rotations at order 3). The
// worst seen here is 2.1 u R / n.
void expectDecomposition(const Matrix& input, const Solution& s, int n) {
  const double bound = 8.0 * kUnit * std::max(s.stats.rotations, n) / n;
  for (int i = 1; i < n; ++i) EXPECT_LE(s.ev[i - 1].value(), s.ev[i].value()) << i;
  double orth = 0;
  for (int c = 1; c <= n; ++c)
    for (int d = 1; d <= c; ++d) {
      double dot = 0;
      for (int k = 1; k <= n; ++k) dot += double(at(s.a, k, c)) * at(s.a, k, d);
      orth = std::max(orth, std::fabs(dot - (c == d ? 1.0 : 0.0)));
    }
  EXPECT_LE(orth, bound) << s.stats.rotations << " rotations";
  const double norm = frobenius(input, n);
  double res = 0;
  for (int c = 1; c <= n; ++c) {
    double r2 = 0;
    for (int i = 1; i <= n; ++i) {
      double r = -double(s.ev[c - 1].value()) * at(s.a, i, c);
      for (int k = 1; k <= n; ++k) r += double(at(input, i, k)) * at(s.a, k, c);
      r2 += r * r;
    }
    res = std::max(res, norm > 0 ? std::sqrt(r2) / norm : std::sqrt(r2));
  }
  EXPECT_LE(res, bound) << s.stats.rotations << " rotations";
  // Neither rule for a method that would not end stepped in, so the result
  // is that of the method as written. A zero threshold only comes from an
  // off-diagonal norm of zero: order 1, where the method as written ends
  // the same way, or a matrix that is diagonal as far as single precision
  // can tell (two equal eigenvalues at order 2 give a multiple of I).
  EXPECT_EQ(s.stats.repeatedStages, 0);
  if (s.stats.zeroThreshold) {
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i)
        if (i != j) {
          EXPECT_LT(std::fabs(at(input, i, j)), 0x1p-75f) << i << "," << j;
        }
  }
  expectOutsideUntouched(s, n);
}

class EigsymRandom : public ::testing::TestWithParam<int> {};

TEST_P(EigsymRandom, DecomposesEveryKindOfMatrix) {
  const int n = GetParam();
  Random rnd(1000 + n);
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<double> spread(n);
    for (auto& v : spread) v = 4.0 * rnd.symmetric();
    const Matrix kinds[] = {
        uniformSymmetric(n, rnd),
        withEigenvalues(spread, rnd),
        withEigenvalues(clustered(n, rnd), rnd),
        slightlyUnsymmetric(uniformSymmetric(n, rnd), n, rnd),
        analysisMatrix(1 + rnd.below(80), n, rnd),
    };
    for (const Matrix& m : kinds) {
      SCOPED_TRACE(::testing::Message() << "order " << n << " trial " << trial);
      expectDecomposition(m, solve(m, n), n);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, EigsymRandom, ::testing::Range(1, 21));

// The largest values a rotation's update can reach: both diagonal elements
// at FLT_MAX (or -FLT_MAX) and the strongest coupling whose squares pass
// the start, 2^63. With HDIF = 0, CS2 + SN2 = 1 + 2^-25 (see the order-two
// example), so the new diagonal is FLT_MAX (1 + 2^-25) + 2^63 (2 s c), which
// lies 2^79 below the midpoint between FLT_MAX and 2^128: it rounds to
// FLT_MAX and is no overflow. Off the diagonal every element stays below the
// checked root of the sum of squares, and a diagonal difference of one ulp
// at this size (2^104) makes the angle too small to move the diagonal; so no
// update of a rotation overflows for input that passes the start.
TEST(Eigsym, UpdatesAtTheEndOfTheRangeStayInRange) {
  for (float d : {FLT_MAX, -FLT_MAX}) {
    for (float b : {0x1p63f, -0x1p63f}) {
      const Solution s = solve(fromRows({{d, b}, {b, d}}), 2);
      EXPECT_EQ(s.ev[0].value(), d) << d << " " << b;
      EXPECT_EQ(s.ev[1].value(), d) << d << " " << b;
      EXPECT_EQ(s.stats.stages, 31);
      // The eigenvalues are equal in single precision: any orthonormal
      // pair of columns is right.
      const double c11 = at(s.a, 1, 1), c21 = at(s.a, 2, 1), c12 = at(s.a, 1, 2),
                   c22 = at(s.a, 2, 2);
      EXPECT_NEAR(c11 * c11 + c21 * c21, 1.0, 1e-6);
      EXPECT_NEAR(c12 * c12 + c22 * c22, 1.0, 1e-6);
      EXPECT_NEAR(c11 * c12 + c21 * c22, 0.0, 1e-6);
    }
  }
}

// Found by a search over random matrices of widely spread magnitudes: in
// one of its stages the first three sweeps each change A and the fourth
// leaves A as the third did, so the sweeps begin to repeat only after
// three sweeps, neither at the stage's start nor after its first sweep.
// The stage must still end; the solve runs first in a child with an alarm,
// so that a stage that sweeps forever fails the test instead of hanging it.
TEST(Eigsym, StageWhoseSweepsRepeatOnlyAfterSeveralSweepsEnds) {
  const Matrix m = fromRows({{-6.00155595e+24f, 2.46797946e-27f, 3.35075911e-27f, 0},
                             {2.46797946e-27f, 6.70418149e-06f, 6.6167324e-23f, 0},
                             {3.35075911e-27f, 6.6167324e-23f, -0.8042292f, -9.2509045e-31f},
                             {0, 0, -9.2509045e-31f, 1.68619943f}});
  ASSERT_EXIT(
      {
        alarm(20);
        solve(m, 4);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  const Solution s = solve(m, 4);
  EXPECT_GT(s.stats.repeatedStages, 0);
  // The couplings are far too weak to move a diagonal element by an ulp.
  const float ev[] = {-6.00155595e+24f, -0.8042292f, 6.70418149e-06f, 1.68619943f};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(s.ev[k].value(), ev[k]) << k;
  const int rows[] = {1, 3, 2, 4};
  for (int col = 1; col <= 4; ++col)
    for (int row = 1; row <= 4; ++row)
      EXPECT_NEAR(at(s.a, row, col), row == rows[col - 1] ? 1.0 : 0.0, 1e-20) << row << "," << col;
  expectOutsideUntouched(s, 4);
}

}  // namespace
}  // namespace quelmaro

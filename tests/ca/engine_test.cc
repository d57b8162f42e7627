// The engine against the dense SVD of S formed entry by entry, against
// published figures, and against itself: the Lanczos path against the
// dense one, one thread against eight.
#include "ca/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "ca/row_blocks.h"
#include "ca/row_kernels.h"
#include "ca/tables.h"
#include "ca/vector_ops.h"

namespace quelmaro::ca {
namespace {

using testing::Dense;

// The smoking habits of a company's staff (Greenacre, Theory and
// Applications of Correspondence Analysis, 1984): senior and junior
// managers, senior and junior employees, secretaries by none, light,
// medium, heavy.
const Dense kSmoking = {{4, 2, 3, 2}, {4, 3, 7, 4}, {25, 10, 12, 4}, {18, 24, 33, 13}, {10, 6, 7, 2}};

// Coordinates agree up to each factor's sign, which is fixed by the
// largest column coordinate.
void expectSameFactors(const Solution& s, const testing::Reference& ref, std::size_t I,
                       std::size_t J, int factors, double tolerance) {
  for (int k = 0; k < factors; ++k) {
    // Eigen indexes with the signed k, while the solution's flat vectors need the unsigned K.
    const auto K = static_cast<std::size_t>(k);
    // Holds the signed value of the reference's largest column coordinate, the first one on a tie,
    // before it is reduced to +1 or -1. Multiplying by it makes that coordinate positive, so the
    // comparison holds only if solve() returns its factors turned the same way.
    double sign = 0.0;
    for (std::size_t j = 0; j < J; ++j)
      if (std::fabs(ref.g(j, k)) > std::fabs(sign)) sign = ref.g(j, k);
    sign = sign < 0 ? -1.0 : 1.0;
    // This equals sigma + 1, so the allowed error is absolute for small factors and never drops
    // below the tolerance itself.
    const double scale = std::sqrt(ref.sigma[k] * ref.sigma[k]) + 1.0;
    // Coordinates are stored factor by factor: with I = 5, row 2 on the second factor is element 1
    // * 5 + 2 = 7. A failing ASSERT leaves only this helper, and the calling test goes on.
    for (std::size_t i = 0; i < I; ++i)
      ASSERT_NEAR(s.row_coordinates[K * I + i], sign * ref.f(i, k), tolerance * scale)
          << "row " << i << " factor " << k + 1;
    for (std::size_t j = 0; j < J; ++j)
      ASSERT_NEAR(s.column_coordinates[K * J + j], sign * ref.g(j, k), tolerance * scale)
          << "column " << j << " factor " << k + 1;
  }
}

TEST(Engine, SmokingTableAsPublished) {
  Settings settings;
  // A 5 by 4 table has at most min(5, 4) - 1 = 3 factors, so this asks for all of them, which the
  // sums below depend on.
  settings.factors = 3;
  const Solution s = solve(testing::sparseOf(kSmoking), settings);
  // The principal inertias and total as published (five decimals).
  ASSERT_EQ(s.eigenvalues.size(), 3u);
  // Half a unit in the fifth decimal, the most that rounding the published figure can hide.
  EXPECT_NEAR(s.eigenvalues[0], 0.07476, 5e-6);
  EXPECT_NEAR(s.eigenvalues[1], 0.01002, 5e-6);
  EXPECT_NEAR(s.eigenvalues[2], 0.00041, 5e-6);
  EXPECT_NEAR(s.total_inertia, 0.08519, 5e-6);
  EXPECT_TRUE(s.complete);
  // The row sums are 11 + 18 + 51 + 88 + 25 = 193. Whole numbers of this size add without
  // rounding, so exact equality is fair.
  EXPECT_EQ(s.total, 193.0);
  // All factors: the eigenvalues sum to the total inertia, and each
  // point's squared coordinates to its squared distance.
  EXPECT_NEAR(s.eigenvalues[0] + s.eigenvalues[1] + s.eigenvalues[2], s.total_inertia, 1e-15);
  for (std::size_t i = 0; i < 5; ++i) {
    double sum = 0.0;
    for (std::size_t k = 0; k < 3; ++k) sum += std::pow(s.row_coordinates[k * 5 + i], 2);
    EXPECT_NEAR(sum, s.row_distance2[i], 1e-15);
  }
}

// Small and medium tables of several shapes, tall and wide: eigenvalues
// to 1e-10 relative, coordinates to 1e-8, contributions summing to 100.
TEST(Engine, AgreesWithTheDenseSvdOfTheResiduals) {
  struct Case {
    unsigned seed;
    std::size_t rows, columns;
    double density;
  };
  for (const Case& c : {Case{1, 5, 4, 1.0}, Case{2, 30, 8, 0.6}, Case{3, 7, 40, 0.5},
                        Case{4, 120, 60, 0.1}, Case{5, 60, 150, 0.2}, Case{6, 2, 9, 1.0}}) {
    SCOPED_TRACE("seed " + std::to_string(c.seed));
    const Dense d = testing::randomTable(c.seed, c.rows, c.columns, c.density);
    const testing::Reference ref = testing::reference(d);
    Settings settings;
    // More than any case can have (the largest is 59, for 120 by 60), so the solution must cut the
    // number down itself.
    settings.factors = 100;
    const Solution s = solve(testing::sparseOf(d), settings);
    const std::size_t n = std::min(c.rows, c.columns);
    // Subtracting the product of the masses makes S map the square roots of the column masses to
    // zero, which costs one factor: the 2 by 9 table keeps just one.
    ASSERT_EQ(s.eigenvalues.size(), n - 1);
    ASSERT_EQ(s.factors, static_cast<int>(n - 1));
    double sum = 0.0;
    for (std::size_t k = 0; k + 1 < n; ++k) {
      const double lambda = ref.sigma[static_cast<Eigen::Index>(k)] * ref.sigma[static_cast<Eigen::Index>(k)];
      // The absolute 1e-15 keeps the bound usable when lambda is close to zero.
      EXPECT_NEAR(s.eigenvalues[k], lambda, 1e-10 * lambda + 1e-15) << "factor " << k + 1;
      EXPECT_LT(s.residuals[k], 1e-12);
      sum += s.eigenvalues[k];
    }
    EXPECT_NEAR(sum, s.total_inertia, 1e-13);
    // Factors separated from their neighbours: coordinates to 1e-8.
    int separated = 0;
    // Counts leading factors until the first eigenvalue gap of 1e-6 or less, because vectors of
    // nearly equal eigenvalues can mix freely. The last factor has no successor to be measured
    // against and is never counted: with n = 4 at most two are compared, with n = 2 none.
    while (separated + 1 < static_cast<int>(n) - 1 &&
           ref.sigma[separated] * ref.sigma[separated] -
                   ref.sigma[separated + 1] * ref.sigma[separated + 1] > 1e-6)
      ++separated;
    expectSameFactors(s, ref, c.rows, c.columns, separated, 1e-8);
    for (int k = 0; k < s.factors; ++k) {
      double rows = 0.0, columns = 0.0;
      const auto K = static_cast<std::size_t>(k);
      // A point's contribution is its mass times its squared coordinate over the eigenvalue. The
      // mass-weighted squares on one factor add up to that eigenvalue, hence 100 percent on either
      // side.
      for (std::size_t i = 0; i < c.rows; ++i)
        rows += 100 * s.row_mass[i] * std::pow(s.row_coordinates[K * c.rows + i], 2) /
                s.eigenvalues[K];
      for (std::size_t j = 0; j < c.columns; ++j)
        columns += 100 * s.column_mass[j] * std::pow(s.column_coordinates[K * c.columns + j], 2) /
                   s.eigenvalues[K];
      EXPECT_NEAR(rows, 100.0, 1e-9);
      EXPECT_NEAR(columns, 100.0, 1e-9);
    }
  }
}

// Eigenvalues are compared relatively and coordinates absolutely. No sign is aligned here, so both
// solutions must already orient each factor alike.
void expectSameSolution(const Solution& a, const Solution& b, int factors, double tolerance) {
  for (int k = 0; k < factors; ++k) {
    const auto K = static_cast<std::size_t>(k);
    EXPECT_NEAR(a.eigenvalues[K], b.eigenvalues[K], tolerance * a.eigenvalues[K]);
  }
  const std::size_t I = a.row_mass.size(), J = a.column_mass.size();
  // Storage by factor puts the leading factors first, so one flat range covers them all.
  for (std::size_t x = 0; x < I * static_cast<std::size_t>(factors); ++x)
    ASSERT_NEAR(a.row_coordinates[x], b.row_coordinates[x], tolerance) << x;
  for (std::size_t x = 0; x < J * static_cast<std::size_t>(factors); ++x)
    ASSERT_NEAR(a.column_coordinates[x], b.column_coordinates[x], tolerance) << x;
}

TEST(Engine, LanczosEqualsDense) {
  struct Case {
    unsigned seed;
    std::size_t rows, columns;
    double density;
  };
  // A sparse table whose flat spectrum makes the iterations restart, and a
  // dense one; both small enough for the dense reference at -O0 and under
  // an emulator (its decomposition grows as the cube of the shorter side).
  for (const Case& c : {Case{11, 900, 800, 0.02}, Case{12, 500, 300, 1.0}}) {
    SCOPED_TRACE("seed " + std::to_string(c.seed));
    const SparseTable t = testing::sparseOf(testing::randomTable(c.seed, c.rows, c.columns, c.density));
    Settings settings;
    settings.factors = 5;
    settings.method = Method::Dense;
    const Solution dense = solve(t, settings);
    settings.method = Method::Lanczos;
    const Solution lanczos = solve(t, settings);
    EXPECT_EQ(dense.method, Method::Dense);
    EXPECT_EQ(lanczos.method, Method::Lanczos);
    EXPECT_FALSE(lanczos.complete);
    EXPECT_GT(lanczos.restarts, 0u);
    expectSameSolution(dense, lanczos, 5, 1e-9);
    for (double r : lanczos.residuals) EXPECT_LT(r, 1e-10);
  }
}

// Stricter than ==, since it tells 0.0 from -0.0. The sizes are compared first so that memcmp
// never reads past the shorter vector.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Each method on a table that spans several of the engine's row blocks; the
// iterations' on one whose Gram side spans several of the basis products'
// pieces too (the dense method's is kept short: its cost grows as its cube).
TEST(Engine, SameBitsOnOneThreadOrEight) {
  struct Case {
    Method method;
    std::size_t rows, columns;
    double density;
  };
  for (const Case& c : {Case{Method::Dense, 3000, 400, 0.06}, Case{Method::Lanczos, 6000, 5000, 0.003}}) {
    const SparseTable t = testing::sparseOf(testing::randomTable(21, c.rows, c.columns, c.density));
    ASSERT_GT(rowBlocks(t.row_start, kBlockNonzeros).size(), 3u);  // 3 blocks or more
    if (c.method == Method::Lanczos) {
      ASSERT_GT(std::min(c.rows, c.columns), 2 * kPiece);
    }
    Settings settings;
    settings.factors = 4;
    settings.method = c.method;
    settings.threads = 1;
    const Solution one = solve(t, settings);
    settings.threads = 8;
    const Solution eight = solve(t, settings);
    EXPECT_TRUE(sameBits(one.eigenvalues, eight.eigenvalues));
    EXPECT_TRUE(sameBits(one.row_coordinates, eight.row_coordinates));
    EXPECT_TRUE(sameBits(one.column_coordinates, eight.column_coordinates));
    EXPECT_TRUE(sameBits(one.row_distance2, eight.row_distance2));
    EXPECT_TRUE(sameBits(one.residuals, eight.residuals));
  }
}

TEST(Engine, RefusesAnEmptyRow) {
  // The two rows before it are ordinary, so the exception can be put down to the appended row,
  // whose zero mass would otherwise become a divisor in the standardized residuals.
  SparseTable t = testing::sparseOf({{1, 2}, {3, 4}});
  std::vector<Entry> none;
  appendRow(t, "empty", none);
  EXPECT_THROW(solve(t, Settings{}), EngineError);
}

// A row proportional to the column totals lies at the centroid: its
// squared distance, the sum of its squared profile over the masses less 1,
// is the rounding of 1 - 1: never below 0 (the last table's sum is
// -1.7e-16 before it is held at 0), and no more than a few units of 2^-53.
TEST(Engine, ARowAtTheCentroidHasDistanceZero) {
  for (const Dense& d : {Dense{{1, 2, 4}, {3, 1, 7}, {5, 4, 1}, {9, 7, 12}},
                         Dense{{3, 1, 7}, {1, 5, 2}, {4, 6, 9}, {2, 0, 3}, {10, 12, 21}}}) {
    Settings settings;
    settings.factors = 1;
    const double d2 = solve(testing::sparseOf(d), settings).row_distance2.back();
    EXPECT_GE(d2, 0.0);
    EXPECT_LE(d2, 1e-16);
  }
  EXPECT_EQ(solve(testing::sparseOf({{7, 3}, {1, 9}, {8, 12}}), Settings{}).row_distance2.back(),
            0.0);
}

// A table of rank 1 (every row has one of two profiles): all min(I, J) - 1
// eigenvalues listed by the dense path, the ones past the rank zero, and
// only the asked factors computed.
TEST(Engine, ARankDeficientTableListsEveryEigenvalue) {
  const Dense d = {{1, 2, 3, 4}, {2, 4, 6, 8}, {4, 3, 2, 1}, {1, 2, 3, 4}, {8, 6, 4, 2}};
  Settings settings;
  settings.factors = 1;
  const Solution s = solve(testing::sparseOf(d), settings);
  EXPECT_TRUE(s.complete);
  ASSERT_EQ(s.eigenvalues.size(), 3u);
  EXPECT_GT(s.eigenvalues[0], 0.1);
  EXPECT_LT(s.eigenvalues[1], 1e-15);
  EXPECT_LT(s.eigenvalues[2], 1e-15);
  EXPECT_NEAR(s.eigenvalues[0], s.total_inertia, 1e-15);
  EXPECT_EQ(s.factors, 1);
  EXPECT_EQ(s.residuals.size(), 1u);
}

// The counts in any unit: c N gives N's figures (only the total is c
// times larger), from c = 1e-300 to 1e300, where the products of the
// margins would overflow or fall among the subnormals unless the table is
// scaled first.
TEST(Engine, TheSameAnalysisForAnyUnitOfTheCounts) {
  Settings settings;
  settings.factors = 3;
  const Solution base = solve(testing::sparseOf(kSmoking), settings);
  const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-12 * std::fabs(b); };
  for (double c : {1e-300, 1e-160, 1e200, 1e300}) {
    SCOPED_TRACE(c);
    Dense scaled = kSmoking;
    for (auto& row : scaled)
      for (double& x : row) x *= c;
    const Solution s = solve(testing::sparseOf(scaled), settings);
    EXPECT_TRUE(near(s.total, 193.0 * c)) << s.total;
    EXPECT_TRUE(near(s.total_inertia, base.total_inertia)) << s.total_inertia;
    ASSERT_EQ(s.eigenvalues.size(), base.eigenvalues.size());
    for (std::size_t k = 0; k < base.eigenvalues.size(); ++k)
      EXPECT_TRUE(near(s.eigenvalues[k], base.eigenvalues[k])) << k << ": " << s.eigenvalues[k];
    const auto same = [&](const std::vector<double>& a, const std::vector<double>& b,
                          const char* what) {
      ASSERT_EQ(a.size(), b.size()) << what;
      for (std::size_t k = 0; k < a.size(); ++k)
        EXPECT_NEAR(a[k], b[k], 1e-12) << what << " " << k;
    };
    same(s.row_mass, base.row_mass, "row mass");
    same(s.column_mass, base.column_mass, "column mass");
    same(s.row_distance2, base.row_distance2, "row distance2");
    same(s.column_distance2, base.column_distance2, "column distance2");
    same(s.row_coordinates, base.row_coordinates, "row coordinates");
    same(s.column_coordinates, base.column_coordinates, "column coordinates");
  }
}

// In a unit that is a power of two the table is divided back exactly: the
// same bits for every figure, on the dense path and on Lanczos, the total
// aside.
TEST(Engine, TheSameBitsForAPowerOfTwoUnit) {
  const Dense d = testing::randomTable(5, 300, 200, 0.05);
  for (Method method : {Method::Dense, Method::Lanczos}) {
    Settings settings;
    settings.factors = 3;
    settings.method = method;
    const Solution base = solve(testing::sparseOf(d), settings);
    for (int exponent : {-1000, 1000}) {
      Dense scaled = d;
      for (auto& row : scaled)
        for (double& x : row) x = std::ldexp(x, exponent);
      const Solution s = solve(testing::sparseOf(scaled), settings);
      EXPECT_EQ(s.total, std::ldexp(base.total, exponent));
      EXPECT_TRUE(sameBits(s.eigenvalues, base.eigenvalues)) << exponent;
      EXPECT_TRUE(sameBits(s.residuals, base.residuals)) << exponent;
      EXPECT_TRUE(sameBits(s.row_mass, base.row_mass)) << exponent;
      EXPECT_TRUE(sameBits(s.column_distance2, base.column_distance2)) << exponent;
      EXPECT_TRUE(sameBits(s.row_coordinates, base.row_coordinates)) << exponent;
      EXPECT_TRUE(sameBits(s.column_coordinates, base.column_coordinates)) << exponent;
    }
  }
}

// A total beyond the doubles is refused as such, whether each count is
// finite (three of 1e308) or one cell is not (repeated entries summed).
TEST(Engine, RefusesATotalBeyondTheDoubles) {
  for (const Dense& d : {Dense{{1e308, 1e308}, {1e308, 1}},
                         Dense{{std::numeric_limits<double>::infinity(), 1}, {1, 1}}}) {
    try {
      solve(testing::sparseOf(d), Settings{});
      ADD_FAILURE() << "accepted";
    } catch (const EngineError& e) {
      EXPECT_STREQ(e.what(), "the table's total exceeds the largest double (about 1.8e308)");
    }
  }
  // Just within: the total is 1.5e308.
  EXPECT_EQ(solve(testing::sparseOf({{5e307, 2.5e307}, {2.5e307, 5e307}}), Settings{}).total,
            1.5e308);
}

}  // namespace
}  // namespace quelmaro::ca

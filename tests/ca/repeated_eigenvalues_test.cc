// Eigenvalues of multiplicity above one through the iterations: tables of
// blocks that share no row and no column (the eigenvalue 1 once fewer than
// the blocks) and of blocks alike (each block's own eigenvalues repeated),
// against the dense path and the multiplicity known from the blocks, with K
// below, at and above it; and an indicator table of two near-identical
// questions, whose eigenvalue 1 repeats once fewer than the connected
// groups of its answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "ca/engine.h"
#include "tables.h"

namespace quelmaro::ca {
namespace {

using testing::Dense;

// The blocks on the diagonal of one table, zeros elsewhere.
Dense blockDiagonal(const std::vector<Dense>& blocks) {
  std::size_t rows = 0, columns = 0;
  for (const Dense& b : blocks) rows += b.size(), columns += b[0].size();
  Dense d(rows, std::vector<double>(columns, 0.0));
  std::size_t r0 = 0, c0 = 0;
  for (const Dense& b : blocks) {
    for (std::size_t i = 0; i < b.size(); ++i)
      for (std::size_t j = 0; j < b[i].size(); ++j) d[r0 + i][c0 + j] = b[i][j];
    r0 += b.size();
    c0 += b[0].size();
  }
  return d;
}

// How many of the values lie within `within` of x.
std::size_t copiesOf(double x, const std::vector<double>& values, double within) {
  return static_cast<std::size_t>(std::count_if(
      values.begin(), values.end(), [&](double v) { return std::fabs(v - x) <= within; }));
}

// The factors are distinct: sum_i r_i f_ik f_il = lambda_k when k = l and 0
// otherwise (copies of one eigenvalue found twice over would fail it).
void expectOrthogonalFactors(const Solution& s) {
  const std::size_t I = s.row_mass.size();
  const auto F = static_cast<std::size_t>(s.factors);
  for (std::size_t k = 0; k < F; ++k)
    for (std::size_t l = 0; l <= k; ++l) {
      double sum = 0.0;
      for (std::size_t i = 0; i < I; ++i)
        sum += s.row_mass[i] * s.row_coordinates[k * I + i] * s.row_coordinates[l * I + i];
      EXPECT_NEAR(sum, k == l ? s.eigenvalues[k] : 0.0, 1e-10) << k << " " << l;
    }
}

Solution solveBy(const Dense& d, Method method, int factors) {
  Settings settings;
  settings.factors = factors;
  settings.method = method;
  return solve(testing::sparseOf(d), settings);
}

TEST(RepeatedEigenvalues, BlocksSharingNoRowOrColumn) {
  struct Case {
    std::size_t blocks;
    bool alike;  // every block the same table: its eigenvalues repeat `blocks` times
    int factors;
  };
  // Blocks of 50 x 40: the Gram side (40 a block) beyond the iterations'
  // basis, so that the basis never spans the whole space.
  const std::vector<Case> cases = {
      {2, false, 3}, {2, true, 1}, {2, true, 4},  {3, false, 1}, {3, false, 2},
      {3, false, 5}, {3, true, 7}, {5, false, 3}, {5, false, 4}, {5, false, 8},
      {5, true, 6},  {5, true, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.blocks) + (c.alike ? " blocks alike, K " : " blocks, K ") +
                 std::to_string(c.factors));
    std::vector<Dense> blocks;
    for (std::size_t b = 0; b < c.blocks; ++b)
      blocks.push_back(testing::randomTable(c.alike ? 21u : 21u + static_cast<unsigned>(b), 50,
                                            40, 0.15));
    const Dense d = blockDiagonal(blocks);
    const Solution dense = solveBy(d, Method::Dense, c.factors);
    const Solution lanczos = solveBy(d, Method::Lanczos, c.factors);
    ASSERT_EQ(lanczos.factors, c.factors);
    for (int k = 0; k < c.factors; ++k)
      EXPECT_NEAR(lanczos.eigenvalues[static_cast<std::size_t>(k)],
                  dense.eigenvalues[static_cast<std::size_t>(k)], 1e-10)
          << "factor " << k + 1;
    const std::size_t ones = c.blocks - 1;
    EXPECT_EQ(copiesOf(1.0, dense.eigenvalues, 1e-10), ones);
    EXPECT_EQ(copiesOf(1.0, lanczos.eigenvalues, 1e-10),
              std::min(ones, static_cast<std::size_t>(c.factors)));
    if (c.alike && static_cast<std::size_t>(c.factors) > ones) {
      const double mu = dense.eigenvalues[ones];  // the block's own first
      EXPECT_EQ(copiesOf(mu, dense.eigenvalues, 1e-10), c.blocks);
      EXPECT_EQ(copiesOf(mu, lanczos.eigenvalues, 1e-10),
                std::min(c.blocks, static_cast<std::size_t>(c.factors) - ones));
    }
    for (double r : lanczos.residuals) EXPECT_LT(r, 1e-10);
    expectOrthogonalFactors(lanczos);
  }
}

// Blocks alike but for a count changed by 1e-12 in two of them: the copies
// split by less than the tolerance, so that the iterations from one start
// take a mixture of them for converged; each is found all the same.
TEST(RepeatedEigenvalues, BlocksAlmostAlike) {
  std::vector<Dense> blocks(3, testing::randomTable(31, 50, 40, 0.15));
  blocks[1][0][0] += 1e-12;
  blocks[2][3][7] += 3e-12;
  const Dense d = blockDiagonal(blocks);
  for (const int factors : {3, 5, 8}) {
    SCOPED_TRACE(factors);
    const Solution dense = solveBy(d, Method::Dense, factors);
    const Solution lanczos = solveBy(d, Method::Lanczos, factors);
    for (int k = 0; k < factors; ++k)
      EXPECT_NEAR(lanczos.eigenvalues[static_cast<std::size_t>(k)],
                  dense.eigenvalues[static_cast<std::size_t>(k)], 1e-10)
          << "factor " << k + 1;
    expectOrthogonalFactors(lanczos);
  }
}

// The connected groups of a graph of `nodes` nodes and the given edges.
std::size_t groupsOf(std::size_t nodes, const std::vector<std::pair<std::size_t, std::size_t>>& edges) {
  std::vector<std::size_t> parent(nodes);
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  const auto root = [&](std::size_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  std::size_t groups = nodes;
  for (const auto& [a, b] : edges) {
    const std::size_t ra = root(a), rb = root(b);
    if (ra != rb) parent[ra] = rb, --groups;
  }
  return groups;
}

// 3,000 respondents, two questions of 1,100 answers each, the second the
// same answer as the first but for one respondent in twenty: the indicator
// table's eigenvalue 1 repeats once fewer than the groups of answers linked
// by a respondent, some hundreds of times.
TEST(RepeatedEigenvalues, AnIndicatorTableOfTwoNearIdenticalQuestions) {
  const std::size_t respondents = 3000, answers = 1100;
  std::mt19937_64 rng(41);
  std::vector<std::pair<std::size_t, std::size_t>> links;
  Dense d(respondents, std::vector<double>(2 * answers, 0.0));
  for (std::size_t i = 0; i < respondents; ++i) {
    // The first respondents take every answer once, the same on both.
    const std::size_t first = i < answers ? i : rng() % answers;
    const std::size_t second = i >= answers && rng() % 20 == 0 ? rng() % answers : first;
    d[i][first] = d[i][answers + second] = 1.0;
    links.emplace_back(first, answers + second);
  }
  const std::size_t ones = groupsOf(2 * answers, links) - 1;
  ASSERT_GT(ones, 100u);
  const Solution s = solveBy(d, Method::Lanczos, 10);
  ASSERT_EQ(s.factors, 10);
  for (double v : s.eigenvalues) EXPECT_NEAR(v, 1.0, 1e-10);
  for (double r : s.residuals) EXPECT_LT(r, 1e-10);
  expectOrthogonalFactors(s);
}

}  // namespace
}  // namespace quelmaro::ca

// The eigensolver on a caller's operator: the eigenpairs of operators whose
// answer is known, the correspondence analysis's eigenvalues from products
// the test computes itself (against the dense path of analyse()), and the
// refusals and failures as the error contract says.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "quelmaro/ca.h"
#include "quelmaro/solver.h"

namespace quelmaro {
namespace {

// G = diag(d).
struct Diagonal : GramProduct {
  // The eigenvalues themselves; the eigenvector for `d[i]` is the i-th unit vector.
  std::vector<double> d;
  explicit Diagonal(std::vector<double> values) : d(std::move(values)) {}
  std::size_t size() const override { return d.size(); }
  void apply(std::span<const double> x, std::span<double> y) override {
    for (std::size_t i = 0; i < d.size(); ++i) y[i] = d[i] * x[i];
  }
};

// Eigenvalues 1, 1/2, 1/3 and so on, distinct and falling, so the k-th largest pair sits at index
// k.
Diagonal harmonic(std::size_t n) {
  std::vector<double> d(n);
  for (std::size_t i = 0; i < n; ++i) d[i] = 1.0 / static_cast<double>(i + 1);
  return Diagonal(d);
}

TEST(LibrarySolver, FindsTheLargestPairsOfAKnownOperator) {
  Diagonal g = harmonic(300);
  EigenOptions options;
  options.wanted = 4;
  options.threads = 3;
  const Eigenpairs e = largestEigenpairs(g, options);
  ASSERT_EQ(e.values.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(e.values[k], 1.0 / static_cast<double>(k + 1), 1e-12) << k;
    // An eigenvector's sign is arbitrary, hence the absolute value. The k-th vector should have
    // all its length in component k.
    EXPECT_NEAR(std::fabs(e.vectors[k][k]), 1.0, 1e-9) << k;
  }
  EXPECT_GT(e.products, 4u);
  // A vector kept out: the largest pair's direction, so the next ones come.
  options.excluded.assign(300, 0.0);
  options.excluded[0] = 1.0;
  // With the eigenvalue 1 shut out, the four wanted are 1/2, 1/3, 1/4 and 1/5, so the last is 0.2.
  const Eigenpairs without = largestEigenpairs(g, options);
  EXPECT_NEAR(without.values[0], 0.5, 1e-12);
  EXPECT_NEAR(without.values[3], 0.2, 1e-12);
}

// S, the standardized residuals of a table, formed densely by the test;
// the Gram product S^T S x on its columns, and sqrt(c) the trivial one.
struct Residuals : GramProduct {
  std::size_t rows, columns;
  std::vector<double> s, sqrtColumnMass;
  // Takes the table row by row. Each row and column needs a positive sum, because the masses are
  // divisors, and they must be complete before the second pass. For the table 3, 1, 1, 3 the total
  // is 8 and all masses are 0.5, so the first residual is (0.375 - 0.25) / 0.5 = 0.25.
  Residuals(const std::vector<double>& table, std::size_t r, std::size_t c)
      : rows(r), columns(c), s(r * c), sqrtColumnMass(c) {
    double total = 0;
    for (double x : table) total += x;
    std::vector<double> rowMass(r, 0.0), columnMass(c, 0.0);
    for (std::size_t i = 0; i < r; ++i)
      for (std::size_t j = 0; j < c; ++j) {
        rowMass[i] += table[i * c + j] / total;
        columnMass[j] += table[i * c + j] / total;
      }
    for (std::size_t i = 0; i < r; ++i)
      for (std::size_t j = 0; j < c; ++j)
        s[i * c + j] = (table[i * c + j] / total - rowMass[i] * columnMass[j]) /
                       std::sqrt(rowMass[i] * columnMass[j]);
    for (std::size_t j = 0; j < c; ++j) sqrtColumnMass[j] = std::sqrt(columnMass[j]);
  }
  std::size_t size() const override { return columns; }
  // Computes t = S x and then y = S^T t, so S^T S itself is never formed.
  void apply(std::span<const double> x, std::span<double> y) override {
    std::vector<double> t(rows, 0.0);
    for (std::size_t i = 0; i < rows; ++i)
      for (std::size_t j = 0; j < columns; ++j) t[i] += s[i * columns + j] * x[j];
    // The loop below adds into `y`, so what it held on entry must be cleared.
    for (std::size_t j = 0; j < columns; ++j) y[j] = 0.0;
    for (std::size_t i = 0; i < rows; ++i)
      for (std::size_t j = 0; j < columns; ++j) y[j] += s[i * columns + j] * t[i];
  }
};

TEST(LibrarySolver, ProductsComputedElsewhereGiveTheAnalysisEigenvalues) {
  // The fixed seed repeats the engine's sequence, but the distribution may differ between standard
  // libraries, so the expected values are computed, not written down.
  std::mt19937 random(29);
  std::uniform_int_distribution<int> count(0, 6);
  const std::size_t r = 240, c = 130;
  std::vector<double> table(r * c);
  // Cells fall in 0 to 6, or in 20 to 26 about one time in seven.
  for (double& x : table) x = count(random) + (count(random) == 0 ? 20 : 0);
  CaOptions dense;
  dense.factors = 5;
  dense.solver = Solver::Dense;
  const Results expected = analyse(TableView::dense(r, c, std::span<const double>(table)), dense);

  Residuals g(table, r, c);
  EigenOptions options;
  options.wanted = 5;
  options.excluded = g.sqrtColumnMass;
  double norm = 0;
  for (double x : options.excluded) norm += x * x;
  // An excluded vector must have unit length, as the refusal test below shows. The masses sum to 1
  // only up to rounding, so the length is set again here.
  for (double& x : options.excluded) x /= std::sqrt(norm);
  const Eigenpairs e = largestEigenpairs(g, options);
  // The tolerance is scaled by the largest eigenvalue for all five, not by each one's own size.
  for (std::size_t k = 0; k < 5; ++k)
    EXPECT_NEAR(e.values[k], expected.eigenvalues[k].value, 1e-12 * expected.eigenvalues[0].value)
        << "factor " << k + 1;
}

// Has a usable size, so the solver accepts it and meets the exception in its first product.
struct Failing : GramProduct {
  std::size_t size() const override { return 50; }
  void apply(std::span<const double>, std::span<double>) override {
    throw std::runtime_error("the worker holding block 3 was lost");
  }
};

TEST(LibrarySolver, RefusalsAndFailuresKeepToTheTwoKinds) {
  Diagonal g = harmonic(50);
  EigenOptions none, notUnit, stopped;
  none.wanted = 0;
  // Fifty ones have length sqrt(50), about 7.07, not 1.
  notUnit.excluded.assign(50, 1.0);
  // Returning false from the progress callback asks the solver to stop, which surfaces as a
  // RunError, not as a normal return.
  stopped.progress = [](std::string_view) { return false; };
  EXPECT_THROW(largestEigenpairs(g, none), InputError);
  EXPECT_THROW(largestEigenpairs(g, notUnit), InputError);
  try {
    largestEigenpairs(g, stopped);
    ADD_FAILURE() << "not stopped";
  } catch (const RunError& e) {
    EXPECT_EQ(e.reason(), RunError::Reason::Stopped);
  }
  Failing failing;
  try {
    largestEigenpairs(failing, EigenOptions{});
    ADD_FAILURE() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.reason(), RunError::Reason::Failed);
    // The operator's exception changes type on the way out, to RunError, but its text must survive
    // unaltered.
    EXPECT_EQ(std::string(e.what()), "the worker holding block 3 was lost");
  }
}

}  // namespace
}  // namespace quelmaro

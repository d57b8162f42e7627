// The thick-restart Lanczos solver on operators of known spectrum: a
// clustered top, repeated eigenvalues, a rank below the eigenpairs asked
// for, an excluded direction, its counts, and the same bits on any number
// of threads.
#include "ca/lanczos.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "ca/engine.h"
#include "ca/start_vector.h"
#include "threads/workers.h"

namespace quelmaro::ca {
namespace {

using threads::Workers;

// G = diag(d), counting its products.
class Diagonal : public SymmetricOperator {
 public:
  explicit Diagonal(std::vector<double> d) : d_(std::move(d)) {}
  std::size_t size() const override { return d_.size(); }
  void apply(const double* x, double* y) override {
    for (std::size_t i = 0; i < d_.size(); ++i) y[i] = d_[i] * x[i];
    ++calls;
  }
  std::size_t calls = 0;

 private:
  std::vector<double> d_;
};

// G = B B^T for B of n x r, held column by column.
class LowRank : public SymmetricOperator {
 public:
  LowRank(std::size_t n, std::size_t r, unsigned seed) : b_(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(r)) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (Eigen::Index k = 0; k < b_.size(); ++k) b_.data()[k] = u(rng);
  }
  std::size_t size() const override { return static_cast<std::size_t>(b_.rows()); }
  void apply(const double* x, double* y) override {
    const Eigen::Map<const Eigen::VectorXd> in(x, b_.rows());
    Eigen::Map<Eigen::VectorXd>(y, b_.rows()) = b_ * (b_.transpose() * in);
  }
  // The nonzero eigenvalues, decreasing: those of B^T B.
  std::vector<double> eigenvalues() const {
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(b_.transpose() * b_);
    std::vector<double> v(es.eigenvalues().data(), es.eigenvalues().data() + b_.cols());
    std::reverse(v.begin(), v.end());
    return v;
  }

 private:
  Eigen::MatrixXd b_;
};

// Eight values within 1e-3 of 1 on top of a bulk spread over [0, 0.9].
std::vector<double> clusteredSpectrum(std::size_t n) {
  std::vector<double> d(n);
  for (std::size_t i = 0; i < n; ++i)
    d[i] = i < 8 ? 1.0 - 1.25e-4 * static_cast<double>(i)
                 : 0.9 * static_cast<double>(n - i) / static_cast<double>(n);
  return d;
}

double residual(SymmetricOperator& g, const std::vector<double>& v, double theta) {
  std::vector<double> gv(v.size());
  g.apply(v.data(), gv.data());
  double s = 0.0;
  for (std::size_t i = 0; i < v.size(); ++i) s += (gv[i] - theta * v[i]) * (gv[i] - theta * v[i]);
  return std::sqrt(s);
}

TEST(Lanczos, FindsAClusteredTopWithinItsResidualBound) {
  struct Case {
    std::size_t basis;
    std::size_t leastRestarts;
  };
  for (const Case c : {Case{0, 0}, Case{16, 2}}) {
    SCOPED_TRACE("basis " + std::to_string(c.basis));
    const std::size_t n = 3000, K = 6;
    Diagonal g(clusteredSpectrum(n));
    Workers threads(2);
    LanczosSettings s;
    s.wanted = K;
    s.basis = c.basis;
    const Eigenpairs e = largestEigenpairs(g, {}, fixedVector(n, 5), s, threads);
    EXPECT_EQ(e.products, g.calls);
    EXPECT_GE(e.restarts, c.leastRestarts);
    ASSERT_EQ(e.values.size(), K);
    ASSERT_EQ(e.vectors.size(), K);
    for (std::size_t k = 0; k < K; ++k) {
      const double theta = 1.0 - 1.25e-4 * static_cast<double>(k);
      EXPECT_NEAR(e.values[k], theta, 1e-12) << k;
      EXPECT_NEAR(std::fabs(e.vectors[k][k]), 1.0, 1e-12) << k;  // the unit vector e_k
      EXPECT_LE(residual(g, e.vectors[k], e.values[k]), 1e-11 * std::sqrt(theta)) << k;
    }
  }
}

// Rank 3 with 6 pairs asked for: the 3 nonzero eigenvalues, then 0s, and
// the vectors orthonormal all the same.
TEST(Lanczos, AnOperatorOfRankBelowTheWantedPairs) {
  const std::size_t n = 500, K = 6;
  LowRank g(n, 3, 9);
  Workers threads(3);
  LanczosSettings s;
  s.wanted = K;
  const Eigenpairs e = largestEigenpairs(g, {}, fixedVector(n, 1), s, threads);
  ASSERT_EQ(e.vectors.size(), K);
  const std::vector<double> ref = g.eigenvalues();
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(e.values[k], ref[k], 1e-12 * ref[0]) << k;
  for (std::size_t k = 3; k < K; ++k) EXPECT_LE(e.values[k], 1e-12 * ref[0]) << k;
  for (std::size_t a = 0; a < K; ++a)
    for (std::size_t b = 0; b < K; ++b) {
      double d = 0.0;
      for (std::size_t i = 0; i < n; ++i) d += e.vectors[a][i] * e.vectors[b][i];
      EXPECT_NEAR(d, a == b ? 1.0 : 0.0, 1e-12) << a << " " << b;
    }
}

// The excluded direction carries the largest eigenvalue and is never
// found; the operator's whole remaining space is found when asked for.
TEST(Lanczos, KeepsOutTheExcludedDirection) {
  for (const std::size_t n : {std::size_t{7}, std::size_t{400}}) {
    std::vector<double> d(n);
    for (std::size_t i = 0; i < n; ++i) d[i] = 1.0 / static_cast<double>(i + 1);
    d[3] = 10.0;
    std::vector<double> q(n, 0.0);
    q[3] = 1.0;
    Diagonal g(d);
    Workers threads(2);
    LanczosSettings s;
    s.wanted = n;  // lowered to n - 1
    const Eigenpairs e = largestEigenpairs(g, q, fixedVector(n, 2), s, threads);
    ASSERT_EQ(e.values.size(), n - 1);
    EXPECT_NEAR(e.values[0], 1.0, 1e-13);
    EXPECT_NEAR(e.values[n - 2], 1.0 / static_cast<double>(n), 1e-13);
    for (const std::vector<double>& v : e.vectors) EXPECT_LE(std::fabs(v[3]), 1e-14);
  }
}

// The top eigenvalue four times and the next three times over a bulk: one
// start vector's Krylov space holds one copy of each, and the rest are
// found all the same, with K below, at and above the multiplicities, the
// checks' products counted.
TEST(Lanczos, FindsEveryCopyOfARepeatedEigenvalue) {
  const std::size_t n = 2000;
  std::vector<double> d(n);
  for (std::size_t i = 0; i < n; ++i)
    d[i] = i < 4 ? 1.0 : i < 7 ? 0.8 : 0.7 * static_cast<double>(n - i) / static_cast<double>(n);
  for (const std::size_t K : {std::size_t{2}, std::size_t{4}, std::size_t{6}, std::size_t{9}}) {
    SCOPED_TRACE(K);
    Diagonal g(d);
    Workers threads(2);
    LanczosSettings s;
    s.wanted = K;
    const Eigenpairs e = largestEigenpairs(g, {}, fixedVector(n, 7), s, threads);
    EXPECT_EQ(e.products, g.calls);
    ASSERT_EQ(e.values.size(), K);
    for (std::size_t k = 0; k < K; ++k) {
      EXPECT_NEAR(e.values[k], d[k], 1e-12) << k;
      EXPECT_LE(residual(g, e.vectors[k], e.values[k]), 1e-11) << k;
      for (std::size_t l = 0; l < k; ++l) {
        double dot = 0.0;
        for (std::size_t i = 0; i < n; ++i) dot += e.vectors[k][i] * e.vectors[l][i];
        EXPECT_NEAR(dot, 0.0, 1e-12) << k << " " << l;
      }
    }
  }
}

TEST(Lanczos, RefusesToGoOnPastItsRestarts) {
  Diagonal g(clusteredSpectrum(3000));
  Workers threads(1);
  LanczosSettings s;
  s.wanted = 6;
  s.basis = 16;
  s.maxRestarts = 1;
  EXPECT_THROW(largestEigenpairs(g, {}, fixedVector(3000, 5), s, threads), EngineError);
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Some 10 pieces of vector work, shared out differently on each count.
TEST(Lanczos, SameBitsOnAnyNumberOfThreads) {
  const std::size_t n = 20000;
  Eigenpairs first;
  for (const int t : {1, 2, 7, 15}) {
    SCOPED_TRACE(t);
    Diagonal g(clusteredSpectrum(n));
    Workers threads(t);
    LanczosSettings s;
    s.wanted = 5;
    s.basis = 20;
    const Eigenpairs e = largestEigenpairs(g, {}, fixedVector(n, 3), s, threads);
    if (t == 1) {
      first = e;
      EXPECT_GT(e.restarts, 0u);
      continue;
    }
    EXPECT_EQ(e.products, first.products);
    EXPECT_EQ(e.restarts, first.restarts);
    EXPECT_TRUE(sameBits(e.values, first.values));
    for (std::size_t k = 0; k < e.vectors.size(); ++k)
      EXPECT_TRUE(sameBits(e.vectors[k], first.vectors[k])) << k;
  }
}

}  // namespace
}  // namespace quelmaro::ca

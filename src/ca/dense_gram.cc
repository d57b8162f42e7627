// The dense Gram path.
#include "ca/dense_gram.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ca/engine.h"
#include "threads/workers.h"

namespace quelmaro::ca {
namespace {

// The columns' Gram matrix S^T S = A^T A - sqrt(c) sqrt(c)^T, the first
// from the nonzeros of each row. Each block of output rows j is one
// thread's, summed over the table's rows in order.
Eigen::MatrixXd gramMatrix(const SparseTable& a, const std::vector<double>& sqrtMass,
                           Workers& threads) {
  const std::size_t n = a.columns();
  Eigen::MatrixXd g = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(n),
                                            static_cast<Eigen::Index>(n));
  double* G = g.data();  // entry (j, k), k >= j, at G[j * n + k]: the lower triangle of g
  const std::size_t width = std::max<std::size_t>(1, (n + 63) / 64);
  const std::size_t blocks = (n + width - 1) / width;
  threads.run(blocks, [&](std::size_t b) {
    const std::uint32_t j0 = static_cast<std::uint32_t>(b * width);
    const std::uint32_t j1 = static_cast<std::uint32_t>(std::min(n, (b + 1) * width));
    for (std::size_t r = 0; r < a.rows(); ++r) {
      const std::uint32_t* cols = a.column.data();
      const double* vals = a.value.data();
      const std::uint64_t end = a.row_start[r + 1];
      std::uint64_t p = static_cast<std::uint64_t>(
          std::lower_bound(cols + a.row_start[r], cols + end, j0) - cols);
      for (; p < end && cols[p] < j1; ++p) {
        const double x = vals[p];
        double* row = G + static_cast<std::size_t>(cols[p]) * n;
        for (std::uint64_t q = p; q < end; ++q) row[cols[q]] += x * vals[q];
      }
    }
    for (std::size_t j = j0; j < j1; ++j)
      for (std::size_t k = j; k < n; ++k) G[j * n + k] -= sqrtMass[j] * sqrtMass[k];
  });
  return g;
}

}  // namespace

Eigenpairs denseEigenpairs(const SparseTable& tall, const std::vector<double>& sqrtMass,
                           int factors, Workers& threads) {
  const Eigen::MatrixXd g = gramMatrix(tall, sqrtMass, threads);
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(g);
  if (es.info() != Eigen::Success) throw EngineError("the dense eigen-decomposition failed");
  const Eigen::Index n = g.rows();
  // The trivial direction sqrt(c), eigenvalue 0 of S^T S: the vector
  // closest to it.
  const Eigen::Map<const Eigen::VectorXd> q(sqrtMass.data(), n);
  Eigen::Index trivial = 0;
  double best = -1.0;
  for (Eigen::Index k = 0; k < n; ++k) {
    const double c = std::fabs(es.eigenvectors().col(k).dot(q));
    if (c > best) {
      best = c;
      trivial = k;
    }
  }
  Eigenpairs f;
  for (Eigen::Index k = n - 1; k >= 0; --k) {  // decreasing
    if (k == trivial) continue;
    f.values.push_back(std::max(es.eigenvalues()[k], 0.0));
    if (static_cast<int>(f.vectors.size()) < factors) {
      const auto v = es.eigenvectors().col(k);
      f.vectors.emplace_back(v.data(), v.data() + n);
    }
  }
  return f;
}

}  // namespace quelmaro::ca

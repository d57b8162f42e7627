// Test support: tables for the engine, typed in or made at random with a
// printed seed, and the independent reference: the dense SVD of the
// standardized residuals S, formed entry by entry.
#pragma once

#include <Eigen/SVD>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "ca/sparse_table.h"

namespace quelmaro::testing {

using Dense = std::vector<std::vector<double>>;

inline std::string label(char prefix, std::size_t k) {
  std::string s(1, prefix);
  s += std::to_string(k + 1);
  return s;
}

inline ca::SparseTable sparseOf(const Dense& d) {
  ca::SparseTable t;
  for (std::size_t j = 0; j < d.front().size(); ++j) t.column_labels.push_back(label('C', j));
  std::vector<ca::Entry> e;
  for (std::size_t i = 0; i < d.size(); ++i) {
    e.clear();
    for (std::size_t j = 0; j < d[i].size(); ++j)
      if (d[i][j] != 0.0) e.emplace_back(static_cast<std::uint32_t>(j), d[i][j]);
    ca::appendRow(t, label('R', i), e);
  }
  return t;
}

// Counts at random: each cell nonzero with probability `density`, then
// every row and column given at least one count.
inline Dense randomTable(unsigned seed, std::size_t rows, std::size_t columns, double density) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::geometric_distribution<int> count(0.3);
  Dense d(rows, std::vector<double>(columns, 0.0));
  for (auto& r : d)
    for (double& x : r)
      if (u(rng) < density) x = 1 + count(rng);
  for (std::size_t i = 0; i < rows; ++i) d[i][rng() % columns] += 1;
  for (std::size_t j = 0; j < columns; ++j) d[rng() % rows][j] += 1;
  return d;
}

// The reference: masses, and the SVD of S = D_r^-1/2 (P - r c^T) D_c^-1/2.
struct Reference {
  Eigen::VectorXd r, c;
  Eigen::VectorXd sigma;
  Eigen::MatrixXd U, V;
  // Principal coordinates of row i / column j on factor k.
  double f(Eigen::Index i, Eigen::Index k) const { return sigma[k] * U(i, k) / std::sqrt(r[i]); }
  double g(Eigen::Index j, Eigen::Index k) const { return sigma[k] * V(j, k) / std::sqrt(c[j]); }
};

inline Reference reference(const Dense& d) {
  const auto I = static_cast<Eigen::Index>(d.size()), J = static_cast<Eigen::Index>(d[0].size());
  Eigen::MatrixXd P(I, J);
  double n = 0.0;
  for (Eigen::Index i = 0; i < I; ++i)
    for (Eigen::Index j = 0; j < J; ++j) n += P(i, j) = d[i][j];
  P /= n;
  Reference ref;
  ref.r = P.rowwise().sum();
  ref.c = P.colwise().sum().transpose();
  Eigen::MatrixXd S(I, J);
  for (Eigen::Index i = 0; i < I; ++i)
    for (Eigen::Index j = 0; j < J; ++j)
      S(i, j) = (P(i, j) - ref.r[i] * ref.c[j]) / std::sqrt(ref.r[i] * ref.c[j]);
  Eigen::BDCSVD<Eigen::MatrixXd> svd(S, Eigen::ComputeThinU | Eigen::ComputeThinV);
  ref.sigma = svd.singularValues();
  ref.U = svd.matrixU();
  ref.V = svd.matrixV();
  return ref;
}

}  // namespace quelmaro::testing

// The table's matrix of standardized residuals S = D_r^-1/2 (P - r c^T)
// D_c^-1/2 as an operator, never formed: with A = D_r^-1/2 P D_c^-1/2 (the
// table's nonzeros, scaled), S x = A x - sqrt(r) (sqrt(c)^T x) and
// S^T y = A^T y - sqrt(c) (sqrt(r)^T y). Both products run over compressed
// rows, A's for S x and A^T's for S^T y, on the engine's threads.
//
// Contract: the tables, blocks and square roots outlive the operator and
// are not changed while it is used; as LinearOperator's otherwise.
#pragma once

#include <cstddef>
#include <vector>

#include "ca/linear_operator.h"
#include "ca/sparse_table.h"

namespace quelmaro::threads {
class Workers;
}

namespace quelmaro::ca {

using threads::Workers;

// One orientation of the scaled table: its compressed rows, their fixed
// blocks, and the square roots of the masses of its rows and columns.
struct ScaledSide {
  const SparseTable& table;
  const std::vector<std::size_t>& blocks;
  const std::vector<double>& sqrtRowMass;
  const std::vector<double>& sqrtColumnMass;
};

class ResidualOperator final : public LinearOperator {
 public:
  // `rows` is A (I x J), `columns` its transpose A^T (J x I).
  ResidualOperator(ScaledSide rows, ScaledSide columns, Workers& threads)
      : rows_(rows), columns_(columns), threads_(threads) {}

  std::size_t rows() const override { return rows_.table.rows(); }
  std::size_t columns() const override { return columns_.table.rows(); }
  void times(const double* x, double* y) override;
  void transposeTimes(const double* y, double* x) override;
  void timesBlock(std::size_t width, const double* x, double* y) override;
  void transposeTimesBlock(std::size_t width, const double* y, double* x) override;

 private:
  ScaledSide rows_, columns_;
  Workers& threads_;
};

}  // namespace quelmaro::ca

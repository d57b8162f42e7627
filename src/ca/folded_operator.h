// The matrix of standardized residuals S as an operator over a table read
// in place (table_lines.h): S x = A x - sqrt(r) (sqrt(c)^T x), with A x
// taken over the rows' lines and A^T y over the columns' lines, the masses'
// square roots and the table's power of two folded into the vectors
// (A x = rho_i sum_j n_ij gamma_j x_j) rather than into the values.
//
// Contract: the lines, their blocks and the vectors outlive the operator
// and are not changed while it is used; as LinearOperator's otherwise.
#pragma once

#include <cstddef>
#include <vector>

#include "ca/linear_operator.h"
#include "ca/table_lines.h"

namespace quelmaro::threads {
class Workers;
}

namespace quelmaro::ca {

// One side of the table: its lines, their fixed blocks, each line's factor
// rho = 2^(-e/2) / sqrt(R') and the square roots of its masses.
struct FoldedSide {
  const TableLines& lines;
  const std::vector<std::size_t>& blocks;
  const std::vector<double>& rho;
  const std::vector<double>& sqrtMass;
};

class FoldedOperator final : public LinearOperator {
 public:
  FoldedOperator(FoldedSide rows, FoldedSide columns, threads::Workers& threads)
      : rows_(rows), columns_(columns), threads_(threads) {}

  std::size_t rows() const override { return rows_.lines.lines(); }
  std::size_t columns() const override { return columns_.lines.lines(); }
  void times(const double* x, double* y) override { apply(rows_, columns_, 1, x, y); }
  void transposeTimes(const double* y, double* x) override { apply(columns_, rows_, 1, y, x); }
  void timesBlock(std::size_t width, const double* x, double* y) override {
    apply(rows_, columns_, width, x, y);
  }
  void transposeTimesBlock(std::size_t width, const double* y, double* x) override {
    apply(columns_, rows_, width, y, x);
  }

 private:
  // out = (to's lines) in - sqrt(to's masses) (sqrt(from's masses)^T in).
  void apply(const FoldedSide& to, const FoldedSide& from, std::size_t width, const double* in,
             double* out);

  FoldedSide rows_, columns_;
  threads::Workers& threads_;
  std::vector<double> scaled_;  // one input vector times from's rho
  std::vector<double> dots_;    // the inputs' dots with from's sqrt masses
};

}  // namespace quelmaro::ca

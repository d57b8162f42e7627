// What the engine needs of the matrix it decomposes: its products with a
// vector, S x and S^T y, never its entries. The table's own operator
// (residual_operator.h) computes them on the engine's threads; another
// implementation may compute them anywhere (another process, a cluster), as
// long as each product gives the same bits every time it is asked.
//
// Contract: x and y do not overlap and hold the sizes named; a product is
// called from one thread at a time; an implementation may throw (a lost
// worker, memory), and the exception leaves the engine through solve.
#pragma once

#include <cstddef>
#include <vector>

namespace quelmaro::ca {

class LinearOperator {
 public:
  virtual ~LinearOperator() = default;

  virtual std::size_t rows() const = 0;
  virtual std::size_t columns() const = 0;
  // y = S x: x has columns() entries, y rows().
  virtual void times(const double* x, double* y) = 0;
  // x = S^T y: y has rows() entries, x columns().
  virtual void transposeTimes(const double* y, double* x) = 0;

  // The same for `width` vectors at once, held row by row (entry f of row j
  // at [j * width + f]). By default one vector after another; a table's
  // operator reads its nonzeros once for all of them.
  virtual void timesBlock(std::size_t width, const double* x, double* y);
  virtual void transposeTimesBlock(std::size_t width, const double* y, double* x);
};

}  // namespace quelmaro::ca

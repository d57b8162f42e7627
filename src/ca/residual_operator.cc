// The products with S and S^T over the scaled table's two orientations.
#include "ca/residual_operator.h"

#include "ca/row_kernels.h"

namespace quelmaro::ca {

// Both directions use the same row-wise kernels: S x runs over A's rows, S^T y over those of its
// stored transpose, so the two sides must describe the same table.
void ResidualOperator::times(const double* x, double* y) {
  centredProduct(rows_.table, rows_.blocks, rows_.sqrtRowMass, rows_.sqrtColumnMass, x, y,
                 threads_);
}

void ResidualOperator::transposeTimes(const double* y, double* x) {
  // In this side rows and columns have swapped roles: its sqrtRowMass belongs to the table's
  // columns, and y is the input.
  centredProduct(columns_.table, columns_.blocks, columns_.sqrtRowMass, columns_.sqrtColumnMass,
                 y, x, threads_);
}

void ResidualOperator::timesBlock(std::size_t width, const double* x, double* y) {
  centredBlockProduct(rows_.table, rows_.blocks, rows_.sqrtRowMass, rows_.sqrtColumnMass, width,
                      x, y, threads_);
}

void ResidualOperator::transposeTimesBlock(std::size_t width, const double* y, double* x) {
  // Here y holds rows() * width entries and x columns() * width.
  centredBlockProduct(columns_.table, columns_.blocks, columns_.sqrtRowMass,
                      columns_.sqrtColumnMass, width, y, x, threads_);
}

}  // namespace quelmaro::ca

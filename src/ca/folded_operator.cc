// The products with S and S^T over a table read in place.
#include "ca/folded_operator.h"

#include "ca/vector_ops.h"

namespace quelmaro::ca {

void FoldedOperator::apply(const FoldedSide& to, const FoldedSide& from, std::size_t width,
                           const double* in, double* out) {
  const std::size_t n = from.lines.lines();
  dots_.assign(width, 0.0);
  if (width == 1) {
    dots_[0] = dot(from.sqrtMass.data(), in, n);
  } else {
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t f = 0; f < width; ++f) dots_[f] += from.sqrtMass[j] * in[j * width + f];
  }
  scaled_.resize(n * width);
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t f = 0; f < width; ++f) scaled_[j * width + f] = from.rho[j] * in[j * width + f];
  to.lines.product(to.blocks, to.rho, to.sqrtMass, width, scaled_.data(), dots_.data(), out,
                   threads_);
}

}  // namespace quelmaro::ca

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
  if (width > 1) {  // from's factors applied as the vectors are read
    std::vector<double>().swap(scaled_);  // the iterations' scratch, no longer needed
    to.lines.product(to.blocks, to.rho, to.sqrtMass, width, in, from.rho.data(), dots_.data(),
                     out, threads_);
    return;
  }
  scaled_.resize(n);
  for (std::size_t j = 0; j < n; ++j) scaled_[j] = from.rho[j] * in[j];
  to.lines.product(to.blocks, to.rho, to.sqrtMass, 1, scaled_.data(), nullptr, dots_.data(), out,
                   threads_);
}

}  // namespace quelmaro::ca

// The Gram operator of S on its smaller side, and the default block
// products of LinearOperator.
#include "ca/gram_operator.h"

namespace quelmaro::ca {
namespace {

// Y = op(X) for `width` vectors row by row, one vector at a time.
template <class Product>
void oneByOne(std::size_t width, std::size_t inSize, std::size_t outSize, const double* x,
              double* y, Product product) {
  // One pair of buffers serves all the vectors, since the product needs contiguous input while x
  // and y interleave them: with width 3, entry 2 of vector 1 sits at x[2 * 3 + 1] = x[7].
  std::vector<double> in(inSize), out(outSize);
  for (std::size_t f = 0; f < width; ++f) {
    for (std::size_t j = 0; j < inSize; ++j) in[j] = x[j * width + f];
    product(in.data(), out.data());
    for (std::size_t i = 0; i < outSize; ++i) y[i * width + f] = out[i];
  }
}

}  // namespace

void LinearOperator::timesBlock(std::size_t width, const double* x, double* y) {
  oneByOne(width, columns(), rows(), x, y,
           [this](const double* in, double* out) { times(in, out); });
}

void LinearOperator::transposeTimesBlock(std::size_t width, const double* y, double* x) {
  // The sizes swap against timesBlock: S^T reads rows() entries and writes columns().
  oneByOne(width, rows(), columns(), y, x,
           [this](const double* in, double* out) { transposeTimes(in, out); });
}

// Only a reference is kept, so s must outlive this object, and its shape must not change because
// tall_ is fixed here.
GramOperator::GramOperator(LinearOperator& s) : s_(s), tall_(s.rows() >= s.columns()) {}

void GramOperator::apply(const double* x, double* y) {
  // Sized on the first call, and again after freeScratch has emptied it. Sharing this buffer is
  // why two calls must not overlap.
  if (other_.empty()) other_.resize(otherSize());
  if (tall_) {
    s_.times(x, other_.data());
    s_.transposeTimes(other_.data(), y);
  } else {
    s_.transposeTimes(x, other_.data());
    s_.times(other_.data(), y);
  }
}

// Leaves other_ alone, so refine can call this after freeScratch without bringing the buffer back.
void GramOperator::toOther(std::size_t width, const double* v, double* t) {
  if (tall_)
    s_.timesBlock(width, v, t);
  else
    s_.transposeTimesBlock(width, v, t);
}

void GramOperator::fromOther(std::size_t width, const double* t, double* w) {
  if (tall_)
    s_.transposeTimesBlock(width, t, w);
  else
    s_.timesBlock(width, t, w);
}

}  // namespace quelmaro::ca

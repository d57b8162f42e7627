// The basis products on the threads, in fixed pieces.
#include "ca/vector_ops.h"

#include <algorithm>
#include <vector>

#include "threads/workers.h"

namespace quelmaro::ca {
namespace {

// Rounds up, so a short last piece is counted: kPiece + 1 elements make 2 pieces, and none make 0.
std::size_t piecesOf(std::size_t n) { return (n + kPiece - 1) / kPiece; }

// w[begin, end) -= X c over the vectors whose coefficient is not 0.
void subtractPiece(const Vectors& X, const double* c, double* w, std::size_t begin,
                   std::size_t end) {
  for (std::size_t f = 0; f < X.size(); ++f) {
    // A zero coefficient would change nothing, so its vector is not read.
    if (c[f] == 0.0) continue;
    const double* x = X[f];
    for (std::size_t i = begin; i < end; ++i) w[i] -= x[i] * c[f];
  }
}

// The sum of each of `width` partial sums over the pieces, in piece order.
void sumParts(const std::vector<double>& parts, std::size_t pieces, std::size_t width,
              double* sums) {
  // Adding in piece order, whichever thread finished first, keeps the rounding independent of the
  // thread count.
  for (std::size_t f = 0; f < width; ++f) {
    double sum = 0.0;
    for (std::size_t p = 0; p < pieces; ++p) sum += parts[p * width + f];
    sums[f] = sum;
  }
}

}  // namespace

double dot(const double* x, const double* y, std::size_t n) {
  double s = 0.0;
  for (std::size_t k = 0; k < n; ++k) s += x[k] * y[k];
  return s;
}

// With c null nothing is subtracted and w is only projected. h receives the dot products of the
// vectors with the updated w, and the squared length of that w is returned. h is written after the
// pieces are done, so it may be the same array as c.
double subtractAndProject(const Vectors& X, const double* c, double* w, double* h,
                          Workers& threads) {
  // Each piece has a row of its own in parts: one slot per vector, then one for the squared
  // length.
  const std::size_t n = X.n, width = X.size(), pieces = piecesOf(n), stride = width + 1;
  std::vector<double> parts(pieces * stride);
  threads.run(pieces, [&](std::size_t p) {
    const std::size_t begin = p * kPiece, end = std::min(n, begin + kPiece);
    // The subtraction comes first within the piece, so the dot products see the new w while it is
    // still in cache.
    if (c) subtractPiece(X, c, w, begin, end);
    for (std::size_t f = 0; f < width; ++f)
      parts[p * stride + f] = dot(X[f] + begin, w + begin, end - begin);
    parts[p * stride + width] = dot(w + begin, w + begin, end - begin);
  });
  std::vector<double> sums(stride);
  sumParts(parts, pieces, stride, sums.data());
  std::copy(sums.begin(), sums.begin() + static_cast<std::ptrdiff_t>(width), h);
  return sums[width];
}

double subtractAndDot(const Vectors& X, const double* c, double* w, const double* y,
                      double& lengthBefore2, Workers& threads) {
  const std::size_t n = X.n, pieces = piecesOf(n);
  std::vector<double> parts(pieces * 2);
  threads.run(pieces, [&](std::size_t p) {
    const std::size_t begin = p * kPiece, end = std::min(n, begin + kPiece);
    // Taken before the subtraction, unlike the dot product with y below, so one pass yields the
    // old squared length and the new projection.
    parts[p * 2] = dot(w + begin, w + begin, end - begin);
    subtractPiece(X, c, w, begin, end);
    parts[p * 2 + 1] = dot(y + begin, w + begin, end - begin);
  });
  double sums[2];
  sumParts(parts, pieces, 2, sums);
  lengthBefore2 = sums[0];
  return sums[1];
}

void subtractAndScale(const Vectors& X, const double* c, double* w, double factor,
                      Workers& threads) {
  const std::size_t n = X.n;
  threads.run(piecesOf(n), [&](std::size_t p) {
    const std::size_t begin = p * kPiece, end = std::min(n, begin + kPiece);
    // The factor applies to the difference, so the subtraction has to come first.
    subtractPiece(X, c, w, begin, end);
    for (std::size_t i = begin; i < end; ++i) w[i] *= factor;
  });
}

// X holds its vectors one after another, n elements each, and C has `columns` coefficients for
// each new vector. X needs room for the larger of columns and width; when width is smaller, the
// old vectors past it are left as they were.
void combineInPlace(double* X, std::size_t n, std::size_t columns, const double* C,
                    std::size_t width, Workers& threads) {
  threads.run(piecesOf(n), [&](std::size_t p) {
    const std::size_t begin = p * kPiece, end = std::min(n, begin + kPiece);
    // Row by row: row i of the new vectors needs row i of the old ones
    // alone, so it is written back in place once it is formed.
    std::vector<double> row(columns), out(width);
    for (std::size_t i = begin; i < end; ++i) {
      // The old row is copied out first because out[f] depends on all of it, and writing the first
      // result would destroy an input of the second.
      for (std::size_t c = 0; c < columns; ++c) row[c] = X[c * n + i];
      for (std::size_t f = 0; f < width; ++f) out[f] = dot(row.data(), C + f * columns, columns);
      for (std::size_t f = 0; f < width; ++f) X[f * n + i] = out[f];
    }
  });
}

}  // namespace quelmaro::ca

// The engine's passes over compressed rows, on the threads.
#include "ca/row_kernels.h"

#include "ca/engine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "ca/row_blocks.h"
#include "ca/table_lines.h"
#include "ca/vector_ops.h"
#include "threads/compensated_sum.h"
#include "threads/workers.h"

namespace quelmaro::ca {

using threads::CompensatedSum;

// The banded transpose works on offsets, columns and values alone and leaves the labels empty, so
// they are copied here with rows and columns swapped.
SparseTable transposedOn(const SparseTable& t, Workers& threads) {
  SparseTable u = linesOf(t).transposed(threads);
  u.row_labels = t.column_labels;
  u.column_labels = t.row_labels;
  return u;
}

// Each block finds its own maximum and the calling thread combines them, so no two threads write
// the same entry. There must be at least one block, since the maximum over the blocks is
// dereferenced. A return of 0 means the values were not touched.
int scaleToUnitRange(SparseTable& t, const std::vector<std::size_t>& blocks, Workers& threads) {
  std::vector<double> largest(blocks.size() - 1, 0.0);
  threads.run(blocks.size() - 1, [&](std::size_t b) {
    double m = 0.0;
    for (std::uint64_t k = t.row_start[blocks[b]]; k < t.row_start[blocks[b + 1]]; ++k)
      m = std::max(m, t.value[k]);
    largest[b] = m;
  });
  const double m = *std::max_element(largest.begin(), largest.end());
  // An infinite cell, such as one whose repeated entries summed past the largest double, stops
  // here, before an exponent is taken from it.
  if (!(m <= DBL_MAX)) throw EngineError(kTotalBeyondDoubles);
  constexpr int kRange = 256;
  // ilogb gives the exponent of the leading bit: a largest value of 1.5 * 2^300 gives e = 300 and
  // is scaled to 1.5. An all-zero table skips the call, as zero has no such exponent, and counts
  // as in range.
  const int e = m > 0.0 ? std::ilogb(m) : 0;
  if (e >= -kRange && e <= kRange) return 0;
  threads.run(blocks.size() - 1, [&](std::size_t b) {
    for (std::uint64_t k = t.row_start[blocks[b]]; k < t.row_start[blocks[b + 1]]; ++k)
      t.value[k] = std::ldexp(t.value[k], -e);
  });
  return e;
}

std::vector<double> rowSums(const SparseTable& t, const std::vector<std::size_t>& blocks,
                            Workers& threads) {
  std::vector<double> sums(t.rows());
  threads.run(blocks.size() - 1, [&](std::size_t b) {
    for (std::size_t r = blocks[b]; r < blocks[b + 1]; ++r) {
      CompensatedSum s;
      for (std::uint64_t k = t.row_start[r]; k < t.row_start[r + 1]; ++k) s.add(t.value[k]);
      sums[r] = s.value();
    }
  });
  return sums;
}

// R and C must be taken before this pass, as it overwrites the values they are summed from. With n
// = 2, R = 4 and C = 9 the value becomes 2 / 6. The product R C is formed before the root, so it
// has to stay within the doubles.
void scale(SparseTable& t, const std::vector<std::size_t>& blocks, const std::vector<double>& R,
           const std::vector<double>& C, Workers& threads) {
  threads.run(blocks.size() - 1, [&](std::size_t b) {
    for (std::size_t r = blocks[b]; r < blocks[b + 1]; ++r)
      for (std::uint64_t k = t.row_start[r]; k < t.row_start[r + 1]; ++k)
        t.value[k] /= std::sqrt(R[r] * C[t.column[k]]);
  });
}

std::vector<double> distances2(const SparseTable& a, const std::vector<std::size_t>& blocks,
                               const std::vector<double>& mass, Workers& threads) {
  std::vector<double> d2(a.rows());
  threads.run(blocks.size() - 1, [&](std::size_t b) {
    for (std::size_t r = blocks[b]; r < blocks[b + 1]; ++r) {
      // Starting at -1 puts the subtraction inside the compensated sum. A single entry a = 0.6 in
      // a row of mass 0.25 gives 1.44 - 1 = 0.44.
      CompensatedSum s(-1.0);
      for (std::uint64_t k = a.row_start[r]; k < a.row_start[r + 1]; ++k)
        s.add(a.value[k] * a.value[k] / mass[r]);
      // A row lying at the centroid sums to about 1, and rounding could leave the result slightly
      // negative.
      d2[r] = std::max(s.value(), 0.0);
    }
  });
  return d2;
}

// Each row's sum runs as four interleaved partial sums, so that four additions
// are under way at once.
void centredProduct(const SparseTable& t, const std::vector<std::size_t>& blocks,
                    const std::vector<double>& sRow, const std::vector<double>& sColumn,
                    const double* x, double* y, Workers& threads) {
  // The centring term is one number shared by all rows, so the table itself stays sparse. y must
  // not overlap x, which other blocks are still reading.
  const double d = dot(sColumn.data(), x, sColumn.size());
  const std::uint32_t* column = t.column.data();
  const double* value = t.value.data();
  threads.run(blocks.size() - 1, [&](std::size_t b) {
    for (std::size_t r = blocks[b]; r < blocks[b + 1]; ++r) {
      double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
      std::uint64_t k = t.row_start[r];
      const std::uint64_t end = t.row_start[r + 1];
      // A row of 10 nonzeros takes two rounds of four, and the last two are added to s0 below.
      for (; k + 4 <= end; k += 4) {
        s0 += value[k] * x[column[k]];
        s1 += value[k + 1] * x[column[k + 1]];
        s2 += value[k + 2] * x[column[k + 2]];
        s3 += value[k + 3] * x[column[k + 3]];
      }
      for (; k < end; ++k) s0 += value[k] * x[column[k]];
      // The grouping of the four sums is part of the result's bits, so changing it changes the
      // rounding.
      y[r] = ((s0 + s1) + (s2 + s3)) - sRow[r] * d;
    }
  });
}

void centredBlockProduct(const SparseTable& t, const std::vector<std::size_t>& blocks,
                         const std::vector<double>& sRow, const std::vector<double>& sColumn,
                         std::size_t width, const double* x, double* y, Workers& threads) {
  // One centring dot product per vector, gathered in a single pass over x because its entries lie
  // row by row.
  std::vector<double> d(width, 0.0);
  for (std::size_t j = 0; j < sColumn.size(); ++j)
    for (std::size_t f = 0; f < width; ++f) d[f] += sColumn[j] * x[j * width + f];
  threads.run(blocks.size() - 1, [&](std::size_t b) {
    std::vector<double> s(width);
    for (std::size_t r = blocks[b]; r < blocks[b + 1]; ++r) {
      // The buffer is shared by the rows of a block, so it is cleared for each one. These sums run
      // in plain order, so a width of 1 may differ in its last bits from centredProduct.
      std::fill(s.begin(), s.end(), 0.0);
      for (std::uint64_t k = t.row_start[r]; k < t.row_start[r + 1]; ++k) {
        const double v = t.value[k];
        const double* xj = x + static_cast<std::size_t>(t.column[k]) * width;
        for (std::size_t f = 0; f < width; ++f) s[f] += v * xj[f];
      }
      for (std::size_t f = 0; f < width; ++f) y[r * width + f] = s[f] - sRow[r] * d[f];
    }
  });
}

}  // namespace quelmaro::ca

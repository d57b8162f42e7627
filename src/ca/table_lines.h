// A table's compressed lines (its rows, or its columns) read in place, as
// a caller holds them: offsets, indices and values of the caller's own
// types, never copied. The engine reads one side of the table this way and
// its own transpose of it (a SparseTable, whose lines are the other side),
// through the same kernels, so that a table given by rows or by columns
// gives the same bits.
//
// The values are read as the counts they are: the power of two by which
// the engine divides a table far from unit counts (2^-e, e even) and the
// masses' square roots are applied on the fly, never written back. With
// R' and C' the line sums of the divided counts n' = n 2^-e, the scaled
// table's entry a_ij = n'_ij / sqrt(R'_i C'_j) is formed where a figure needs
// it whole (the squared distances); the products fold the scale into the
// vectors instead: A x = rho_i sum_j n_ij (gamma_j x_j), with
// rho_i = 2^(-e/2) / sqrt(R'_i) and gamma_j = 2^(-e/2) / sqrt(C'_j), so that a
// product costs what a product over scaled values would.
//
// Contract: the lines are canonical (within a line the indices strictly
// increase and no value is 0: quelmaro's library checks a view before it
// reads one in place), the arrays outlive the object and are not changed
// while it is read; `blocks` are made by lineBlocks over the same lines;
// each call is made from one thread at a time per Workers and runs its
// blocks on them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "ca/sparse_table.h"
#include "threads/compensated_sum.h"
#include "threads/workers.h"

namespace quelmaro::ca {

// Divides x by 2^e (exactly, but for values that fall among the subnormals).
inline double dividedByPowerOfTwo(double x, int e) { return e == 0 ? x : std::ldexp(x, -e); }

// The passes the engine makes over one side's lines.
class TableLines {
 public:
  virtual ~TableLines() = default;
  virtual std::size_t lines() const = 0;
  virtual std::size_t width() const = 0;  // the other side's count
  virtual std::uint64_t nonzeros() const = 0;

  // The lines cut into fixed blocks of about perBlock nonzeros (offsets of
  // lines, the first 0, the last lines()), as rowBlocks cuts rows.
  virtual std::vector<std::size_t> lineBlocks(std::uint64_t perBlock) const = 0;
  // The largest value (NaN or infinity as found).
  virtual double largest(const std::vector<std::size_t>& blocks, threads::Workers& t) const = 0;
  // Each line's compensated sum of its values divided by 2^e.
  virtual std::vector<double> sums(const std::vector<std::size_t>& blocks, int e,
                                   threads::Workers& t) const = 0;
  // The transpose (the other side's lines) with the values as doubles,
  // undivided; the labels left empty.
  virtual SparseTable transposed(threads::Workers& t) const = 0;
  // Each line's squared distance to the centroid, sum_j a_ij^2 / mass_i - 1
  // (at least 0), from the scaled entries formed whole: lineSums are the
  // lines' R', widthSums the other side's.
  virtual std::vector<double> distances2(const std::vector<std::size_t>& blocks,
                                         const std::vector<double>& lineSums,
                                         const std::vector<double>& widthSums, int e,
                                         const std::vector<double>& mass,
                                         threads::Workers& t) const = 0;
  // y_l = rho_l sum_j n_lj (gamma_j x_j) - sLine_l d for `width` vectors
  // row by row, d the inputs' dot products with the other side's sqrt
  // masses. One vector (width 1) comes already multiplied by gamma (gamma
  // null); several are multiplied as they are read, without a copy.
  virtual void product(const std::vector<std::size_t>& blocks, const std::vector<double>& rho,
                       const std::vector<double>& sLine, std::size_t width, const double* x,
                       const double* gamma, const double* d, double* y,
                       threads::Workers& t) const = 0;
};

// The lines of one set of offset, index and value types.
template <class Offset, class Index, class Value>
class LinesOf final : public TableLines {
 public:
  LinesOf(std::size_t lines, std::size_t width, const Offset* start, const Index* index,
          const Value* value)
      : lines_(lines), width_(width), start_(start), index_(index), value_(value) {}

  std::size_t lines() const override { return lines_; }
  std::size_t width() const override { return width_; }
  std::uint64_t nonzeros() const override { return at(lines_); }

  std::vector<std::size_t> lineBlocks(std::uint64_t perBlock) const override {
    std::vector<std::size_t> starts{0};
    std::uint64_t begin = 0;
    for (std::size_t r = 0; r < lines_; ++r) {
      const std::uint64_t load = at(r + 1) + r + 1;
      if (load - begin >= perBlock && r + 1 < lines_) {
        starts.push_back(r + 1);
        begin = load;
      }
    }
    starts.push_back(lines_);
    return starts;
  }

  double largest(const std::vector<std::size_t>& blocks, threads::Workers& t) const override {
    std::vector<double> most(blocks.size() - 1, 0.0);
    t.run(blocks.size() - 1, [&](std::size_t b) {
      double m = 0.0;
      for (std::uint64_t k = at(blocks[b]); k < at(blocks[b + 1]); ++k) m = std::max(m, x(k));
      most[b] = m;
    });
    return *std::max_element(most.begin(), most.end());
  }

  std::vector<double> sums(const std::vector<std::size_t>& blocks, int e,
                           threads::Workers& t) const override {
    std::vector<double> s(lines_);
    t.run(blocks.size() - 1, [&](std::size_t b) {
      for (std::size_t r = blocks[b]; r < blocks[b + 1]; ++r) {
        threads::CompensatedSum sum;
        for (std::uint64_t k = at(r); k < at(r + 1); ++k) sum.add(dividedByPowerOfTwo(x(k), e));
        s[r] = sum.value();
      }
    });
    return s;
  }

  SparseTable transposed(threads::Workers& t) const override {
    const std::vector<std::size_t> bands = lineBlocks(nonzeros() / 32 + 1);
    const std::size_t B = bands.size() - 1, J = width_;
    // Band b's entries of line j of the transpose: their count, then the
    // first place of them.
    std::vector<std::uint64_t> place(B * J, 0);
    t.run(B, [&](std::size_t b) {
      std::uint64_t* count = place.data() + b * J;
      for (std::uint64_t k = at(bands[b]); k < at(bands[b + 1]); ++k)
        ++count[static_cast<std::size_t>(index_[k])];
    });
    SparseTable u;
    u.row_start.resize(J + 1);
    std::uint64_t next = 0;
    for (std::size_t j = 0; j < J; ++j) {
      u.row_start[j] = next;
      for (std::size_t b = 0; b < B; ++b) next += std::exchange(place[b * J + j], next);
    }
    u.row_start[J] = next;
    u.column.resize(nonzeros());
    u.value.resize(nonzeros());
    t.run(B, [&](std::size_t b) {
      std::uint64_t* slot = place.data() + b * J;
      for (std::size_t r = bands[b]; r < bands[b + 1]; ++r)
        for (std::uint64_t k = at(r); k < at(r + 1); ++k) {
          const std::uint64_t p = slot[static_cast<std::size_t>(index_[k])]++;
          u.column[p] = static_cast<std::uint32_t>(r);
          u.value[p] = x(k);
        }
    });
    return u;
  }

  std::vector<double> distances2(const std::vector<std::size_t>& blocks,
                                 const std::vector<double>& lineSums,
                                 const std::vector<double>& widthSums, int e,
                                 const std::vector<double>& mass,
                                 threads::Workers& t) const override {
    std::vector<double> d2(lines_);
    t.run(blocks.size() - 1, [&](std::size_t b) {
      for (std::size_t r = blocks[b]; r < blocks[b + 1]; ++r) {
        threads::CompensatedSum s(-1.0);
        for (std::uint64_t k = at(r); k < at(r + 1); ++k) {
          const double a = dividedByPowerOfTwo(x(k), e) /
                           std::sqrt(lineSums[r] * widthSums[static_cast<std::size_t>(index_[k])]);
          s.add(a * a / mass[r]);
        }
        d2[r] = std::max(s.value(), 0.0);
      }
    });
    return d2;
  }

  // One vector: each line's sum as four interleaved partial sums, so that four
  // additions are under way at once; several: the lines read once for all.
  void product(const std::vector<std::size_t>& blocks, const std::vector<double>& rho,
               const std::vector<double>& sLine, std::size_t width, const double* xs,
               const double* gamma, const double* d, double* y,
               threads::Workers& t) const override {
    if (width == 1 && !gamma) {
      t.run(blocks.size() - 1, [&](std::size_t b) {
        for (std::size_t r = blocks[b]; r < blocks[b + 1]; ++r) {
          double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
          std::uint64_t k = at(r);
          const std::uint64_t end = at(r + 1);
          for (; k + 4 <= end; k += 4) {
            s0 += x(k) * xs[static_cast<std::size_t>(index_[k])];
            s1 += x(k + 1) * xs[static_cast<std::size_t>(index_[k + 1])];
            s2 += x(k + 2) * xs[static_cast<std::size_t>(index_[k + 2])];
            s3 += x(k + 3) * xs[static_cast<std::size_t>(index_[k + 3])];
          }
          for (; k < end; ++k) s0 += x(k) * xs[static_cast<std::size_t>(index_[k])];
          y[r] = rho[r] * ((s0 + s1) + (s2 + s3)) - sLine[r] * d[0];
        }
      });
      return;
    }
    t.run(blocks.size() - 1, [&](std::size_t b) {
      std::vector<double> s(width);
      for (std::size_t r = blocks[b]; r < blocks[b + 1]; ++r) {
        std::fill(s.begin(), s.end(), 0.0);
        for (std::uint64_t k = at(r); k < at(r + 1); ++k) {
          const double v = x(k);
          const auto j = static_cast<std::size_t>(index_[k]);
          const double g = gamma[j];
          const double* xj = xs + j * width;
          for (std::size_t f = 0; f < width; ++f) s[f] += v * (g * xj[f]);
        }
        for (std::size_t f = 0; f < width; ++f) y[r * width + f] = rho[r] * s[f] - sLine[r] * d[f];
      }
    });
  }

 private:
  std::uint64_t at(std::size_t line) const { return static_cast<std::uint64_t>(start_[line]); }
  double x(std::uint64_t k) const { return static_cast<double>(value_[k]); }

  std::size_t lines_, width_;
  const Offset* start_;
  const Index* index_;
  const Value* value_;
};

// The engine's own compressed rows read as lines.
inline LinesOf<std::uint64_t, std::uint32_t, double> linesOf(const SparseTable& t) {
  return {t.rows(), t.columns(), t.row_start.data(), t.column.data(), t.value.data()};
}

}  // namespace quelmaro::ca

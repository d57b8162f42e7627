#include "ca/engine.h"

#include <Eigen/Eigenvalues>
#include <Spectra/SymEigsSolver.h>
#include <Spectra/Util/Version.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <utility>

#include "ca/row_blocks.h"
#include "threads/compensated_sum.h"
#include "threads/workers.h"

namespace quelmaro::ca {

using threads::CompensatedSum;
using threads::Workers;
namespace {

// Nonzeros a block of rows holds, about: small enough that a table of 10^6
// nonzeros has some 30 blocks to share out (each product then waits less
// for the last of them), large enough that a block's start costs nothing.
constexpr std::uint64_t kBlockNonzeros = 1 << 15;

constexpr const char* kTotalBeyondDoubles =
    "the table's total exceeds the largest double (about 1.8e308)";

double dot(const double* x, const double* y, std::size_t n) {
  double s = 0.0;
  for (std::size_t k = 0; k < n; ++k) s += x[k] * y[k];
  return s;
}

// The table's transpose, the same as transposed() makes, on the threads:
// the rows cut into some 32 bands of about equal nonzeros, each band's
// entries of a column placed after those of the bands before it.
SparseTable transposedOn(const SparseTable& t, Workers& threads) {
  const std::vector<std::size_t> bands = rowBlocks(t.row_start, t.nonzeros() / 32 + 1);
  const std::size_t B = bands.size() - 1, J = t.columns();
  // Band b's entries of column j: their count, then the first place of them.
  std::vector<std::uint64_t> at(B * J, 0);
  threads.run(B, [&](std::size_t b) {
    std::uint64_t* count = at.data() + b * J;
    for (std::uint64_t k = t.row_start[bands[b]]; k < t.row_start[bands[b + 1]]; ++k)
      ++count[t.column[k]];
  });
  SparseTable u;
  u.row_labels = t.column_labels;
  u.column_labels = t.row_labels;
  u.row_start.resize(J + 1);
  std::uint64_t place = 0;
  for (std::size_t j = 0; j < J; ++j) {
    u.row_start[j] = place;
    for (std::size_t b = 0; b < B; ++b) place += std::exchange(at[b * J + j], place);
  }
  u.row_start[J] = place;
  u.column.resize(t.nonzeros());
  u.value.resize(t.nonzeros());
  threads.run(B, [&](std::size_t b) {
    std::uint64_t* next = at.data() + b * J;
    for (std::size_t r = bands[b]; r < bands[b + 1]; ++r)
      for (std::uint64_t k = t.row_start[r]; k < t.row_start[r + 1]; ++k) {
        const std::uint64_t p = next[t.column[k]]++;
        u.column[p] = static_cast<std::uint32_t>(r);
        u.value[p] = t.value[k];
      }
  });
  return u;
}

// The compensated sum of each row's values, block by block.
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

// The table's values divided by a power of two when its largest value lies
// beyond 2^+-256, so that the products R_i C_j below neither overflow nor
// fall among the subnormals, whatever the unit of the counts: the largest
// value then lies in [1, 2). A power of two divides exactly, so every figure
// but the total is the same for c N as for N; a table within the range is
// left as it is, bit for bit. A value below 2^-1074 of the largest is lost
// (its mass would be below the doubles anyway). Returns the exponent by
// which the total is to be scaled back; refuses a value beyond the doubles
// (a cell summed from repeated entries).
int scaleToUnitRange(SparseTable& t, const std::vector<std::size_t>& blocks, Workers& threads) {
  std::vector<double> largest(blocks.size() - 1, 0.0);
  threads.run(blocks.size() - 1, [&](std::size_t b) {
    double m = 0.0;
    for (std::uint64_t k = t.row_start[blocks[b]]; k < t.row_start[blocks[b + 1]]; ++k)
      m = std::max(m, t.value[k]);
    largest[b] = m;
  });
  const double m = *std::max_element(largest.begin(), largest.end());
  if (!(m <= DBL_MAX)) throw EngineError(kTotalBeyondDoubles);
  constexpr int kRange = 256;
  const int e = m > 0.0 ? std::ilogb(m) : 0;
  if (e >= -kRange && e <= kRange) return 0;
  threads.run(blocks.size() - 1, [&](std::size_t b) {
    for (std::uint64_t k = t.row_start[blocks[b]]; k < t.row_start[blocks[b + 1]]; ++k)
      t.value[k] = std::ldexp(t.value[k], -e);
  });
  return e;
}

std::string tooSmall(const char* side, const std::string& label) {
  return std::string(side) + " " + label +
         " has counts too small beside the table's total to be held in doubles";
}

// Replaces each value n_ij by n_ij / sqrt(R_i C_j), from the row sums R and
// the column sums C of the table's own rows and columns.
void scale(SparseTable& t, const std::vector<std::size_t>& blocks, const std::vector<double>& R,
           const std::vector<double>& C, Workers& threads) {
  threads.run(blocks.size() - 1, [&](std::size_t b) {
    for (std::size_t r = blocks[b]; r < blocks[b + 1]; ++r)
      for (std::uint64_t k = t.row_start[r]; k < t.row_start[r + 1]; ++k)
        t.value[k] /= std::sqrt(R[r] * C[t.column[k]]);
  });
}

// Each row's squared chi-square distance to the centroid from its scaled
// nonzeros a: the sum of a^2 / mass, minus 1.
std::vector<double> distances2(const SparseTable& a, const std::vector<std::size_t>& blocks,
                               const std::vector<double>& mass, Workers& threads) {
  std::vector<double> d2(a.rows());
  threads.run(blocks.size() - 1, [&](std::size_t b) {
    for (std::size_t r = blocks[b]; r < blocks[b + 1]; ++r) {
      CompensatedSum s(-1.0);
      for (std::uint64_t k = a.row_start[r]; k < a.row_start[r + 1]; ++k)
        s.add(a.value[k] * a.value[k] / mass[r]);
      d2[r] = std::max(s.value(), 0.0);
    }
  });
  return d2;
}

// The scaled table A in both orientations, seen so that the Gram matrix is
// the columns' (n x n, n <= m): `a` is m x n and `at` its transpose.
struct Operator {
  const SparseTable& a;
  const SparseTable& at;
  std::vector<std::size_t> aBlocks, atBlocks;
  std::vector<double> sqrtRow, sqrtColumn;  // of a's rows (m) and columns (n)
  Workers& threads;
  mutable std::size_t products = 0;

  std::size_t m() const { return a.rows(); }
  std::size_t n() const { return at.rows(); }

  // y = B x - s (s'^T x) for B = a or at, with s, s' the square roots of
  // the masses of B's rows and columns. Each row's sum runs in four
  // interleaved parts, so that four additions are under way at once.
  static void centred(const SparseTable& t, const std::vector<std::size_t>& blocks,
                      const std::vector<double>& sRow, const std::vector<double>& sColumn,
                      Workers& threads, const double* x, double* y) {
    const double d = dot(sColumn.data(), x, sColumn.size());
    const std::uint32_t* column = t.column.data();
    const double* value = t.value.data();
    threads.run(blocks.size() - 1, [&](std::size_t b) {
      for (std::size_t r = blocks[b]; r < blocks[b + 1]; ++r) {
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        std::uint64_t k = t.row_start[r];
        const std::uint64_t end = t.row_start[r + 1];
        for (; k + 4 <= end; k += 4) {
          s0 += value[k] * x[column[k]];
          s1 += value[k + 1] * x[column[k + 1]];
          s2 += value[k + 2] * x[column[k + 2]];
          s3 += value[k + 3] * x[column[k + 3]];
        }
        for (; k < end; ++k) s0 += value[k] * x[column[k]];
        y[r] = ((s0 + s1) + (s2 + s3)) - sRow[r] * d;
      }
    });
  }
  // Y = B X - s (s'^T X) for `width` vectors at once, X and Y row by row
  // (entry f of row j at [j * width + f]): the table read once for all.
  static void centredBlock(const SparseTable& t, const std::vector<std::size_t>& blocks,
                           const std::vector<double>& sRow, const std::vector<double>& sColumn,
                           Workers& threads, std::size_t width, const double* x, double* y) {
    std::vector<double> d(width, 0.0);
    for (std::size_t j = 0; j < sColumn.size(); ++j)
      for (std::size_t f = 0; f < width; ++f) d[f] += sColumn[j] * x[j * width + f];
    threads.run(blocks.size() - 1, [&](std::size_t b) {
      std::vector<double> s(width);
      for (std::size_t r = blocks[b]; r < blocks[b + 1]; ++r) {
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
  void times(const double* x, double* y) const {  // y = S x
    centred(a, aBlocks, sqrtRow, sqrtColumn, threads, x, y);
    ++products;
  }
  void transposeTimes(const double* y, double* x) const {  // x = S^T y
    centred(at, atBlocks, sqrtColumn, sqrtRow, threads, y, x);
    ++products;
  }
  // The same for `width` vectors at once, row by row.
  void timesBlock(std::size_t width, const double* x, double* y) const {
    centredBlock(a, aBlocks, sqrtRow, sqrtColumn, threads, width, x, y);
    products += width;
  }
  void transposeTimesBlock(std::size_t width, const double* y, double* x) const {
    centredBlock(at, atBlocks, sqrtColumn, sqrtRow, threads, width, y, x);
    products += width;
  }
};

// The Gram operator S^T S for Spectra: S x over the rows of A, then S^T of
// it over the rows of A^T (the table's columns), each output entry summed
// by one block in its row's order. (One pass over the rows, adding each
// row's share into a vector per band of rows, reads the table once instead
// of twice but measured no faster on 15 threads at 10^7 nonzeros and
// slower at 10^6: the bands' vectors must be added up after every product.
// Nor did values held as floats make the products faster.)
class GramOperator {
 public:
  using Scalar = double;
  GramOperator(const Operator& op, const Settings& settings)
      : op_(op), settings_(settings), t_(op.m()) {}
  Eigen::Index rows() const { return static_cast<Eigen::Index>(op_.n()); }
  Eigen::Index cols() const { return rows(); }
  void perform_op(const double* x, double* y) const {
    op_.times(x, t_.data());
    op_.transposeTimes(t_.data(), y);
    if (settings_.progress && op_.products % 20 == 0)
      settings_.progress("solving: " + std::to_string(op_.products) + " products");
  }

  // The iterations' inner products on the threads: res = X^T y for the
  // `width` columns of X (n x width, column by column), each summed over
  // fixed pieces of the n entries, the pieces' sums added in order.
  void innerProducts(const double* X, std::size_t n, std::size_t width, const double* y,
                     double* res) const {
    const std::size_t pieces = (n + kPiece - 1) / kPiece;
    parts_.resize(pieces * width);
    op_.threads.run(pieces, [&](std::size_t p) {
      const std::size_t begin = p * kPiece, end = std::min(n, begin + kPiece);
      for (std::size_t f = 0; f < width; ++f)
        parts_[p * width + f] = dot(X + f * n + begin, y + begin, end - begin);
    });
    for (std::size_t f = 0; f < width; ++f) {
      double sum = 0.0;
      for (std::size_t p = 0; p < pieces; ++p) sum += parts_[p * width + f];
      res[f] = sum;
    }
  }
  // y = X c, and y -= X c, for the `width` columns of X (n x width, column
  // by column), on the threads in fixed pieces of the n entries, column
  // after column.
  void combination(const double* X, std::size_t n, std::size_t width, const double* c,
                   double* y) const {
    combine(X, n, width, c, y, [](double& to, double x) { to += x; }, true);
  }
  void subtractCombination(const double* X, std::size_t n, std::size_t width, const double* c,
                           double* y) const {
    combine(X, n, width, c, y, [](double& to, double x) { to -= x; }, false);
  }

 private:
  static constexpr std::size_t kPiece = 2048;

  template <typename Add>
  void combine(const double* X, std::size_t n, std::size_t width, const double* c, double* y,
               Add add, bool fresh) const {
    op_.threads.run((n + kPiece - 1) / kPiece, [&](std::size_t p) {
      const std::size_t begin = p * kPiece, end = std::min(n, begin + kPiece);
      if (fresh) std::fill(y + begin, y + end, 0.0);
      for (std::size_t f = 0; f < width; ++f) {
        const double* x = X + f * n;
        for (std::size_t i = begin; i < end; ++i) add(y[i], x[i] * c[f]);
      }
    });
  }

  const Operator& op_;
  const Settings& settings_;
  mutable std::vector<double> t_;
  mutable std::vector<double> parts_;
};

// The columns' Gram matrix S^T S = A^T A - sqrt(c) sqrt(c)^T, the first
// from the nonzeros of each row. Each block of output rows j is one
// thread's, summed over the table's rows in order.
Eigen::MatrixXd gramMatrix(const Operator& op) {
  const std::size_t n = op.n();
  const SparseTable& a = op.a;
  Eigen::MatrixXd g = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(n),
                                            static_cast<Eigen::Index>(n));
  double* G = g.data();  // entry (j, k), k >= j, at G[j * n + k]: the lower triangle of g
  const std::size_t width = std::max<std::size_t>(1, (n + 63) / 64);
  const std::size_t blocks = (n + width - 1) / width;
  op.threads.run(blocks, [&](std::size_t b) {
    const std::uint32_t j0 = static_cast<std::uint32_t>(b * width);
    const std::uint32_t j1 = static_cast<std::uint32_t>(std::min(n, (b + 1) * width));
    for (std::size_t r = 0; r < a.rows(); ++r) {
      const std::uint32_t* cols = a.column.data();
      const double* vals = a.value.data();
      const std::uint64_t end = a.row_start[r + 1];
      std::uint64_t p = static_cast<std::uint64_t>(
          std::lower_bound(cols + a.row_start[r], cols + end, j0) - cols);
      for (; p < end && cols[p] < j1; ++p) {
        const double x = vals[p];
        double* row = G + static_cast<std::size_t>(cols[p]) * n;
        for (std::uint64_t q = p; q < end; ++q) row[cols[q]] += x * vals[q];
      }
    }
    for (std::size_t j = j0; j < j1; ++j)
      for (std::size_t k = j; k < n; ++k) G[j * n + k] -= op.sqrtColumn[j] * op.sqrtColumn[k];
  });
  return g;
}

// The factors' unit vectors on the Gram side, factor by factor, and the
// non-trivial eigenvalues found (all of them for the dense method).
struct GramFactors {
  std::vector<std::vector<double>> vectors;
  std::vector<double> eigenvalues;
};

GramFactors denseFactors(const Operator& op, int factors) {
  const Eigen::MatrixXd g = gramMatrix(op);
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(g);
  if (es.info() != Eigen::Success) throw EngineError("the dense eigen-decomposition failed");
  const Eigen::Index n = g.rows();
  // The trivial direction sqrt(c), eigenvalue 0 of S^T S: the vector
  // closest to it.
  const Eigen::Map<const Eigen::VectorXd> q(op.sqrtColumn.data(), n);
  Eigen::Index trivial = 0;
  double best = -1.0;
  for (Eigen::Index k = 0; k < n; ++k) {
    const double c = std::fabs(es.eigenvectors().col(k).dot(q));
    if (c > best) {
      best = c;
      trivial = k;
    }
  }
  GramFactors f;
  for (Eigen::Index k = n - 1; k >= 0; --k) {  // decreasing
    if (k == trivial) continue;
    f.eigenvalues.push_back(std::max(es.eigenvalues()[k], 0.0));
    if (static_cast<int>(f.vectors.size()) < factors) {
      const auto v = es.eigenvectors().col(k);
      f.vectors.emplace_back(v.data(), v.data() + n);
    }
  }
  return f;
}

// A fixed starting vector, orthogonal to the trivial direction: a
// splitmix64 sequence from a fixed seed, centred.
std::vector<double> startVector(const std::vector<double>& q) {
  std::vector<double> x(q.size());
  std::uint64_t state = 0x2545F4914F6CDD1DULL;
  for (double& v : x) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    v = static_cast<double>(z >> 11) * 0x1.0p-53 - 0.5;
  }
  const double d = dot(q.data(), x.data(), x.size());
  for (std::size_t k = 0; k < x.size(); ++k) x[k] -= d * q[k];
  return x;
}

}  // namespace
}  // namespace quelmaro::ca

// What follows stands in for parts of Spectra 1.0's own code: a new
// Spectra is to be read against it before this line changes.
static_assert(SPECTRA_MAJOR_VERSION == 1 && SPECTRA_MINOR_VERSION == 0,
              "the Lanczos step below follows Spectra 1.0");

// Spectra's inner products for the Gram operator, taken on the engine's
// threads: with the products on all cores, the orthogonalisation against
// the basis is most of what remains of a step, and half of it is these
// (the other half, the basis times a vector, is in the step and restart
// below). Spectra hands them whole vectors and its basis as one block,
// column by column.
template <>
class Spectra::ArnoldiOp<double, quelmaro::ca::GramOperator, Spectra::IdentityBOp> {
 public:
  ArnoldiOp(const quelmaro::ca::GramOperator& op, const IdentityBOp& /*identity*/) : op_(op) {}
  Eigen::Index rows() const { return op_.rows(); }
  template <typename X, typename Y>
  double inner_product(const X& x, const Y& y) const {
    double r = 0.0;
    op_.innerProducts(x.data(), static_cast<std::size_t>(x.size()), 1, y.data(), &r);
    return r;
  }
  template <typename X, typename Y>
  void trans_product(const X& x, const Y& y, Eigen::Ref<Eigen::VectorXd> res) const {
    op_.innerProducts(x.data(), static_cast<std::size_t>(x.rows()),
                      static_cast<std::size_t>(x.cols()), y.data(), res.data());
  }
  template <typename X>
  double norm(const X& x) const {
    return std::sqrt(inner_product(x, x));
  }
  void perform_op(const double* x, double* y) const { op_.perform_op(x, y); }
  // Not Spectra's: y = X c and y -= X c, for the step and the restart below.
  void combination(const double* x, Eigen::Index n, Eigen::Index width, const double* c,
                   double* y) const {
    op_.combination(x, static_cast<std::size_t>(n), static_cast<std::size_t>(width), c, y);
  }
  void subtract_combination(const double* x, Eigen::Index n, Eigen::Index width, const double* c,
                            double* y) const {
    op_.subtractCombination(x, static_cast<std::size_t>(n), static_cast<std::size_t>(width), c, y);
  }

 private:
  const quelmaro::ca::GramOperator& op_;
};

// Spectra's Lanczos step for the Gram operator: its own operations in its
// own order (Spectra/LinAlg/Lanczos.h, 1.0), but for the basis times a
// vector, which it leaves to Eigen on one thread, where Eigen's kernel
// walks all of the basis's columns (up to K + 50 of them, each n long) at
// once and runs at a third of the speed of one column after another. With
// that on the threads too, a step is its product with the operator.
template <>
void Spectra::Lanczos<double, Spectra::ArnoldiOp<double, quelmaro::ca::GramOperator,
                                                 Spectra::IdentityBOp>>::
    factorize_from(Index from_k, Index to_m, Index& op_counter) {
  if (to_m <= from_k) return;
  if (from_k > m_k)
    throw std::invalid_argument("Lanczos: from_k (= " + std::to_string(from_k) +
                                ") is larger than the current subspace dimension (= " +
                                std::to_string(m_k) + ")");
  const double beta_thresh = m_eps * std::sqrt(static_cast<double>(m_n));
  Vector Vf(to_m);
  Vector w(m_n);
  m_fac_H.rightCols(m_m - from_k).setZero();
  m_fac_H.block(from_k, 0, m_m - from_k, from_k).setZero();
  for (Index i = from_k; i <= to_m - 1; i++) {
    bool restart = false;
    if (m_beta < m_near_0) {
      MapConstMat V(m_fac_V.data(), m_n, i);
      this->expand_basis(V, 2 * i, m_fac_f, m_beta, op_counter);
      restart = true;
    }
    MapVec v(&m_fac_V(0, i), m_n);
    v.noalias() = m_fac_f / m_beta;
    m_fac_H(i, i - 1) = restart ? 0.0 : m_beta;
    m_fac_H(i - 1, i) = m_fac_H(i, i - 1);
    m_op.perform_op(v.data(), w.data());
    op_counter++;
    if (!restart) w.noalias() -= m_fac_H(i, i - 1) * m_fac_V.col(i - 1);
    m_fac_H(i, i) = m_op.inner_product(v, w);
    m_fac_f.noalias() = w - m_fac_H(i, i) * v;
    m_beta = m_op.norm(m_fac_f);
    const Index i1 = i + 1;
    MapMat Vs(m_fac_V.data(), m_n, i1);
    m_op.trans_product(Vs, m_fac_f, Vf.head(i1));
    double ortho_err = Vf.head(i1).cwiseAbs().maxCoeff();
    for (int count = 0; count < 5 && ortho_err > m_eps * m_beta; ++count) {
      if (m_beta < beta_thresh) {
        m_fac_f.setZero();
        m_beta = 0.0;
        break;
      }
      m_op.subtract_combination(Vs.data(), m_n, i1, Vf.data(), m_fac_f.data());
      m_fac_H(i - 1, i) += Vf[i - 1];
      m_fac_H(i, i - 1) = m_fac_H(i - 1, i);
      m_fac_H(i, i) += Vf[i];
      m_beta = m_op.norm(m_fac_f);
      m_op.trans_product(Vs, m_fac_f, Vf.head(i1));
      ortho_err = Vf.head(i1).cwiseAbs().maxCoeff();
    }
  }
  m_k = to_m;
}

// Spectra's compression of the basis at a restart, V Q, the same way
// (Spectra/LinAlg/Arnoldi.h, 1.0), its products with the basis on the
// threads for the reason above.
template <>
void Spectra::Arnoldi<double, Spectra::ArnoldiOp<double, quelmaro::ca::GramOperator,
                                                 Spectra::IdentityBOp>>::
    compress_V(const Matrix& Q) {
  Matrix Vs(m_n, m_k + 1);
  for (Index i = 0; i < m_k; i++) {
    const Index nnz = m_m - m_k + i + 1;
    m_op.combination(m_fac_V.data(), m_n, nnz, &Q(0, i), Vs.col(i).data());
  }
  m_op.combination(m_fac_V.data(), m_n, m_m, &Q(0, m_k), Vs.col(m_k).data());
  m_fac_V.leftCols(m_k + 1).noalias() = Vs;
  Vector fk = m_fac_f * Q(m_m - 1, m_k - 1) + m_fac_V.col(m_k) * m_fac_H(m_k, m_k - 1);
  m_fac_f.swap(fk);
  m_beta = m_op.norm(m_fac_f);
}

namespace quelmaro::ca {
namespace {

GramFactors lanczosFactors(const Operator& op, int factors, const Settings& settings) {
  const auto n = static_cast<Eigen::Index>(op.n());
  GramOperator gram(op, settings);
  // A wide subspace: on the flat spectra of document-term tables, K + 20
  // vectors needed restarts and some 200 products for K = 10, K + 50 about
  // 120 (each restart costs the products of the vectors it drops).
  const Eigen::Index ncv = std::min<Eigen::Index>(n, std::max(2 * factors + 1, factors + 50));
  Spectra::SymEigsSolver<GramOperator> eigs(gram, factors, ncv);
  const std::vector<double> start = startVector(op.sqrtColumn);
  eigs.init(start.data());
  eigs.compute(Spectra::SortRule::LargestAlge, 100000, settings.tolerance,
               Spectra::SortRule::LargestAlge);
  if (eigs.info() != Spectra::CompInfo::Successful)
    throw EngineError("the Lanczos iterations did not converge");
  GramFactors f;
  const Eigen::VectorXd values = eigs.eigenvalues();
  const Eigen::MatrixXd vectors = eigs.eigenvectors();
  for (Eigen::Index k = 0; k < values.size(); ++k) {
    f.eigenvalues.push_back(std::max(values[k], 0.0));
    f.vectors.emplace_back(vectors.col(k).data(), vectors.col(k).data() + n);
  }
  return f;
}

}  // namespace

Solution solve(SparseTable table, const Settings& settings) {
  Workers threads(std::max(settings.threads, 1));
  return solve(std::move(table), settings, threads);
}

Solution solve(SparseTable table, const Settings& settings, Workers& threads) {
  const std::size_t I = table.rows(), J = table.columns();
  if (I < 2 || J < 2) throw EngineError("the table needs at least 2 rows and 2 columns");
  SparseTable columns;
  Solution s;
  if (settings.progress) settings.progress("preparing the table");

  const std::vector<std::size_t> rowBlocksOf = rowBlocks(table.row_start, kBlockNonzeros);
  const int exponent = scaleToUnitRange(table, rowBlocksOf, threads);

  // Margins, from the counts in both orientations.
  columns = transposedOn(table, threads);
  const std::vector<std::size_t> columnBlocksOf = rowBlocks(columns.row_start, kBlockNonzeros);
  const std::vector<double> R = rowSums(table, rowBlocksOf, threads);
  const std::vector<double> C = rowSums(columns, columnBlocksOf, threads);
  for (std::size_t i = 0; i < I; ++i)
    if (!(R[i] > 0.0)) throw EngineError("row " + table.row_labels[i] + " has no counts");
  for (std::size_t j = 0; j < J; ++j)
    if (!(C[j] > 0.0)) throw EngineError("column " + table.column_labels[j] + " has no counts");
  CompensatedSum total;
  for (double x : R) total.add(x);
  const double scaledTotal = total.value();
  s.total = std::ldexp(scaledTotal, exponent);
  if (!(s.total <= DBL_MAX)) throw EngineError(kTotalBeyondDoubles);
  s.row_mass.resize(I);
  s.column_mass.resize(J);
  for (std::size_t i = 0; i < I; ++i) s.row_mass[i] = R[i] / scaledTotal;
  for (std::size_t j = 0; j < J; ++j) s.column_mass[j] = C[j] / scaledTotal;
  // A share of the total below the doubles (a count of 5e-324 beside 55)
  // would be a point of mass 0 and no coordinates: it is taken as empty.
  for (std::size_t i = 0; i < I; ++i)
    if (!(s.row_mass[i] > 0.0)) throw EngineError(tooSmall("row", table.row_labels[i]));
  for (std::size_t j = 0; j < J; ++j)
    if (!(s.column_mass[j] > 0.0)) throw EngineError(tooSmall("column", table.column_labels[j]));

  scale(table, rowBlocksOf, R, C, threads);
  scale(columns, columnBlocksOf, C, R, threads);
  s.row_distance2 = distances2(table, rowBlocksOf, s.row_mass, threads);
  s.column_distance2 = distances2(columns, columnBlocksOf, s.column_mass, threads);
  CompensatedSum inertia;
  for (std::size_t i = 0; i < I; ++i) inertia.add(s.row_mass[i] * s.row_distance2[i]);
  s.total_inertia = inertia.value();

  // The Gram matrix on the smaller side.
  const bool tall = I >= J;
  const std::size_t n = tall ? J : I;
  Operator op{tall ? table : columns, tall ? columns : table,
              tall ? rowBlocksOf : columnBlocksOf, tall ? columnBlocksOf : rowBlocksOf,
              {}, {}, threads};
  for (double m : tall ? s.row_mass : s.column_mass) op.sqrtRow.push_back(std::sqrt(m));
  for (double m : tall ? s.column_mass : s.row_mass) op.sqrtColumn.push_back(std::sqrt(m));

  const int factors = std::clamp(settings.factors, 0, static_cast<int>(n) - 1);
  s.method = settings.method != Method::Automatic ? settings.method
             : n <= kDenseSide                    ? Method::Dense
                                                  : Method::Lanczos;
  if (settings.progress) settings.progress("solving");
  // No factor asked of a large table: nothing to solve.
  const GramFactors g = s.method == Method::Dense ? denseFactors(op, factors)
                        : factors > 0             ? lanczosFactors(op, factors, settings)
                                                  : GramFactors{};
  s.complete = s.method == Method::Dense;
  s.eigenvalues = g.eigenvalues;
  s.factors = static_cast<int>(g.vectors.size());

  // Each factor refined on the operator, all of them in one pass each way:
  // sigma = |S v|, u = S v / sigma, residual |S^T u - sigma v|.
  const std::size_t m = op.m(), F = static_cast<std::size_t>(s.factors);
  std::vector<double> v(n * F), t(m * F), w(n * F);
  for (std::size_t f = 0; f < F; ++f)
    for (std::size_t j = 0; j < n; ++j) v[j * F + f] = g.vectors[f][j];
  op.timesBlock(F, v.data(), t.data());
  std::vector<double> sigma(F, 0.0);
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t f = 0; f < F; ++f) sigma[f] += t[i * F + f] * t[i * F + f];
  for (double& x : sigma) x = std::sqrt(x);
  std::vector<double> u(m * F);
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t f = 0; f < F; ++f)
      u[i * F + f] = sigma[f] > 0.0 ? t[i * F + f] / sigma[f] : 0.0;
  op.transposeTimesBlock(F, u.data(), w.data());
  std::vector<double> residual2(F, 0.0);
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t f = 0; f < F; ++f) {
      const double e = sigma[f] > 0.0 ? w[j * F + f] - sigma[f] * v[j * F + f] : 0.0;
      residual2[f] += e * e;
    }
  std::vector<double> tallCoords(m * F), gramCoords(n * F);
  for (std::size_t f = 0; f < F; ++f) {
    s.eigenvalues[f] = sigma[f] * sigma[f];
    s.residuals.push_back(std::sqrt(residual2[f]));
    for (std::size_t i = 0; i < m; ++i) tallCoords[f * m + i] = t[i * F + f] / op.sqrtRow[i];
    for (std::size_t j = 0; j < n; ++j)
      gramCoords[f * n + j] = sigma[f] * v[j * F + f] / op.sqrtColumn[j];
  }
  s.products = op.products;
  s.row_coordinates = std::move(tall ? tallCoords : gramCoords);
  s.column_coordinates = std::move(tall ? gramCoords : tallCoords);

  // Signs: each factor's largest column coordinate (the first of equals)
  // positive.
  for (int k = 0; k < s.factors; ++k) {
    const auto K = static_cast<std::size_t>(k);
    double* col = s.column_coordinates.data() + K * J;
    const std::size_t at = static_cast<std::size_t>(
        std::max_element(col, col + J,
                         [](double x, double y) { return std::fabs(x) < std::fabs(y); }) -
        col);
    if (col[at] < 0.0) {
      for (std::size_t j = 0; j < J; ++j) col[j] = -col[j];
      double* row = s.row_coordinates.data() + K * I;
      for (std::size_t i = 0; i < I; ++i) row[i] = -row[i];
    }
  }
  return s;
}

Projection project(const SparseTable& profiles, const std::vector<double>& other,
                   const std::vector<double>& otherMass, const std::vector<double>& eigenvalues,
                   int factors) {
  const std::size_t points = profiles.rows(), others = otherMass.size();
  Projection p;
  p.coordinates.assign(points * static_cast<std::size_t>(factors), 0.0);
  p.distance2.assign(points, 0.0);
  for (std::size_t r = 0; r < points; ++r) {
    const std::uint64_t begin = profiles.row_start[r], end = profiles.row_start[r + 1];
    CompensatedSum total;
    for (std::uint64_t k = begin; k < end; ++k) total.add(profiles.value[k]);
    const double sum = total.value();
    if (!(sum > 0.0)) continue;
    CompensatedSum d2(-1.0);
    for (std::uint64_t k = begin; k < end; ++k) {
      const double y = profiles.value[k] / sum;
      d2.add(y * y / otherMass[profiles.column[k]]);
    }
    p.distance2[r] = std::max(d2.value(), 0.0);
    for (int f = 0; f < factors; ++f) {
      const auto F = static_cast<std::size_t>(f);
      double x = 0.0;
      for (std::uint64_t k = begin; k < end; ++k)
        x += profiles.value[k] / sum * other[F * others + profiles.column[k]];
      p.coordinates[F * points + r] = x / std::sqrt(eigenvalues[F]);
    }
  }
  return p;
}

}  // namespace quelmaro::ca

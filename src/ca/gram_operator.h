// The symmetric operator the eigensolver works on, and the Gram operator of
// S on its smaller side, chosen once from S's shape: S^T S (columns x
// columns) when S is tall (rows >= columns), S S^T (rows x rows) when it is
// wide. The eigenvectors of the Gram operator are S's singular vectors on
// that side and its eigenvalues the squared singular values.
//
// Contract: as LinearOperator's (one thread at a time; exceptions from the
// products pass through).
#pragma once

#include <cstddef>
#include <vector>

#include "ca/linear_operator.h"

namespace quelmaro::ca {

// A symmetric positive semi-definite operator on vectors of size().
class SymmetricOperator {
 public:
  virtual ~SymmetricOperator() = default;
  virtual std::size_t size() const = 0;
  // y = G x; x and y of size() entries, not overlapping.
  virtual void apply(const double* x, double* y) = 0;
};

class GramOperator final : public SymmetricOperator {
 public:
  explicit GramOperator(LinearOperator& s);

  // True for S^T S (the Gram side is S's columns).
  bool tall() const { return tall_; }
  // The Gram side's size (the smaller side) and the other side's.
  std::size_t size() const override { return tall_ ? s_.columns() : s_.rows(); }
  std::size_t otherSize() const { return tall_ ? s_.rows() : s_.columns(); }
  void apply(const double* x, double* y) override;
  // Frees the vector of the other side's size that apply keeps between
  // products (made again by the next one).
  void freeScratch() { std::vector<double>().swap(other_); }

  // From the Gram side to the other (S v when tall, S^T v when wide) and
  // back, for `width` vectors row by row.
  void toOther(std::size_t width, const double* v, double* t);
  void fromOther(std::size_t width, const double* t, double* w);

 private:
  LinearOperator& s_;
  bool tall_;
  std::vector<double> other_;  // S x, on the other side, while products are taken
};

}  // namespace quelmaro::ca

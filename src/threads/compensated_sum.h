// Compensated (Neumaier) summation: a running sum that carries the
// rounding error of every addition, so that a sum near 1 from which 1 is
// subtracted (the total inertia, a point's squared distance) keeps the
// small figure to full precision.
#pragma once

#include <cmath>

namespace quelmaro::threads {

class CompensatedSum {
 public:
  explicit CompensatedSum(double start = 0.0) : sum_(start) {}
  void add(double x) {
    const double t = sum_ + x;
    if (std::fabs(sum_) >= std::fabs(x))
      carry_ += (sum_ - t) + x;
    else
      carry_ += (x - t) + sum_;
    sum_ = t;
  }
  double value() const { return sum_ + carry_; }

 private:
  double sum_;
  double carry_ = 0.0;
};

}  // namespace quelmaro::threads

// The library's eigensolver on an operator the caller computes: the largest
// eigenpairs of a symmetric positive semi-definite G known only by its
// products G x, by the thick-restart Lanczos iterations the analyses use.
// For a run whose table is held elsewhere (on a cluster's workers: each
// product one broadcast of x and one reduction), which gives the same
// bits as one machine when its products do.
//
//   struct Gram : quelmaro::GramProduct {
//     std::size_t size() const override { return n; }
//     void apply(std::span<const double> x, std::span<double> y) override { ... }
//   };
//   quelmaro::EigenOptions options;
//   options.wanted = 5;
//   quelmaro::Eigenpairs e = quelmaro::largestEigenpairs(gram, options);
//
// For a correspondence analysis, G is S^T S on the smaller side and
// `excluded` the square roots of that side's masses (the trivial factor):
// the analyses then start from the very vector they start from.
//
// Needs: the operator and the options below. Throws: InputError for
// options that do not fit the operator, RunError if the iterations do not
// converge, the callback stops them, memory runs out, or apply throws
// (its message kept); nothing else. Threads: apply is called on the
// calling thread only, one product at a time; the iterations' vector work
// runs on `threads` threads (quelmaro/run.h).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "quelmaro/api.h"
#include "quelmaro/error.h"
#include "quelmaro/run.h"

namespace quelmaro {

class QUELMARO_API GramProduct {
 public:
  virtual ~GramProduct() = default;
  // G's order: the length of x and y.
  virtual std::size_t size() const = 0;
  // y = G x; y is written whole. Called many times: each call is one
  // product (Eigenpairs::products counts them).
  virtual void apply(std::span<const double> x, std::span<double> y) = 0;
};

struct EigenOptions {
  // The eigenpairs wanted (1 or more), at most the order less one where a
  // vector is excluded. Default 5.
  std::size_t wanted = 5;
  // Empty (the default), or a unit vector of the operator's order that the
  // eigenvectors are kept orthogonal to: a known null vector of G, such as
  // the trivial direction of a correspondence analysis.
  std::vector<double> excluded;
  // Each pair stops when its residual |G y - theta y| is at most this
  // times sqrt(theta_1 theta): for G = S^T S, |S^T u - sigma v| at most
  // this times the largest singular value. Default 1e-11; larger stops
  // sooner with less exact pairs, below about 1e-13 the products' rounding
  // may keep the iterations from converging.
  double tolerance = 1e-11;
  // Basis vectors held (more than `wanted`, at most the order): more take
  // memory (that many vectors of the order) and time a restart, fewer need
  // more restarts and products on a flat spectrum. 0 (the default):
  // max(2 wanted + 1, wanted + 50), as the analyses use.
  std::size_t basis = 0;
  // Threads of the vector work, the caller's among them (the products are
  // the operator's to spread); kAllCores is every core. The same bits on
  // any number.
  int threads = kAllCores;
  // Told "solving: N products" every 20 products; false stops the run
  // (RunError, Reason::Stopped). Default none.
  Progress progress;
};

struct Eigenpairs {
  std::vector<double> values;                // the largest eigenvalues, decreasing
  std::vector<std::vector<double>> vectors;  // a unit eigenvector each
  std::size_t products = 0;                  // products with G taken
  std::size_t restarts = 0;                  // restarts of the iterations
};

QUELMARO_API Eigenpairs largestEigenpairs(GramProduct& gram, const EigenOptions& options);

}  // namespace quelmaro

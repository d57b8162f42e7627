// The eigensolver on a caller's operator: the options checked, the
// caller's products adapted to the engine's operator, the engine's fixed
// start, its thick-restart Lanczos iterations.
#include <cmath>
#include <string>

#include "ca/gram_operator.h"
#include "ca/lanczos.h"
#include "ca/start_vector.h"
#include "lib/guard.h"
#include "quelmaro/solver.h"
#include "threads/workers.h"

namespace quelmaro::lib {
namespace {

using Origin = InputError::Origin;

// The caller's products as the engine's operator.
class CallerOperator final : public ca::SymmetricOperator {
 public:
  // Keeps a reference, so the caller's product must outlive this adapter. largestEigenpairs makes
  // it on the stack for a single solve.
  CallerOperator(GramProduct& g, std::size_t n) : g_(g), n_(n) {}
  std::size_t size() const override { return n_; }
  void apply(const double* x, double* y) override {
    // The engine passes bare pointers; both are taken to address n_ doubles, the order read from
    // the caller's operator at the start.
    g_.apply(std::span<const double>(x, n_), std::span<double>(y, n_));
  }

 private:
  GramProduct& g_;
  std::size_t n_;
};

void checkOptions(const EigenOptions& o, std::size_t n) {
  // An excluded vector takes one dimension away: order 5 leaves at most 4 eigenpairs. For order 0
  // the subtraction wraps round, but the length check below then refuses the nonempty vector.
  const std::size_t most = n - (o.excluded.empty() ? 0 : 1);
  if (o.wanted < 1 || o.wanted > most)
    throw InputError(Origin::Options,
                     "wanted: " + std::to_string(o.wanted) + " eigenpairs of an operator of order " +
                         std::to_string(n) + " (1 to " + std::to_string(most) + ")",
                     "wanted");
  if (!o.excluded.empty()) {
    if (o.excluded.size() != n)
      throw InputError(Origin::Options,
                       "excluded: " + std::to_string(o.excluded.size()) +
                           " entries for an operator of order " + std::to_string(n),
                       "excluded");
    double norm2 = 0.0;
    for (const double x : o.excluded) norm2 += x * x;
    // Written as a negated comparison so that a NaN in the vector fails too. The bound applies to
    // the squared norm, which allows the norm itself to be off by about 5e-13.
    if (!(std::fabs(norm2 - 1.0) <= 1e-12))
      throw InputError(Origin::Options, "excluded: not a unit vector", "excluded");
  }
  if (!(o.tolerance > 0.0) || !std::isfinite(o.tolerance))
    throw InputError(Origin::Options, "tolerance: not a positive number", "tolerance");
  // A basis of 0 passes through to the engine as it is. Otherwise, with 3 wanted of order 10,
  // sizes 4 to 10 are accepted; when wanted equals n, 0 is the one value left.
  if (o.basis != 0 && (o.basis <= o.wanted || o.basis > n))
    throw InputError(Origin::Options,
                     "basis: " + std::to_string(o.basis) + " vectors (more than wanted, at most " +
                         std::to_string(n) + ")",
                     "basis");
  if (o.threads < 0)
    throw InputError(Origin::Options, "threads: " + std::to_string(o.threads) + " is not 0 or more",
                     "threads");
}

}  // namespace
}  // namespace quelmaro::lib

namespace quelmaro {

Eigenpairs largestEigenpairs(GramProduct& gram, const EigenOptions& options) {
  return lib::guarded([&] {
    const std::size_t n = gram.size();
    // Runs before the workers and the start vector are made, and later steps rely on it:
    // startVector gets an excluded vector already known to have length n and unit norm.
    lib::checkOptions(options, n);
    threads::Workers workers(threads::usableThreads(options.threads));
    ca::LanczosSettings settings;
    settings.wanted = options.wanted;
    settings.basis = options.basis;
    settings.tolerance = options.tolerance;
    settings.progress = lib::stoppable(options.progress);
    // Both starts are computed from fixed inputs, the seed constant or the excluded vector, not
    // from the clock or a random device.
    const std::vector<double> start = options.excluded.empty()
                                          ? ca::fixedVector(n, ca::kStartSeed)
                                          : ca::startVector(options.excluded);
    lib::CallerOperator op(gram, n);
    ca::Eigenpairs e = ca::largestEigenpairs(op, options.excluded, start, settings, workers);
    return Eigenpairs{std::move(e.values), std::move(e.vectors), e.products, e.restarts};
  });
}

}  // namespace quelmaro

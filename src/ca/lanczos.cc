// Thick-restart Lanczos (Wu and Simon, 2000) on the engine's threads.
#include "ca/lanczos.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "ca/engine.h"
#include "ca/start_vector.h"
#include "ca/vector_ops.h"

namespace quelmaro::ca {
namespace {

// A pass of Gram-Schmidt is repeated while it leaves less than this part of
// the vector's length (Daniel, Gragg, Kaufman and Stewart's test).
constexpr double kRepeat = 0.7071067811865476;
constexpr int kMaxPasses = 3;
// A new Lanczos vector shorter than this part of |G| is rounding: the basis
// spans an invariant subspace, and the iterations go on from a fresh
// vector, with no coupling to the basis.
constexpr double kBreakdown = 1e-14;
// Ritz values below this part of the largest count as it in the
// convergence bound.
constexpr double kFloor = 1e-8;
// The tolerance within which a check's largest Ritz pair counts as settled
// (the caller's, when looser). A missed copy of value lambda above it keeps
// that pair's residual near |a/b| (lambda - theta), a and b the start's
// components on the copy and on the pair's eigenvector: settling below
// the K-th takes |a/b| under about this times sqrt(theta_1 theta) over the
// gap, which a fixed vector unrelated to the table makes unlikely.
constexpr double kCheckTolerance = 1e-6;

// The basis V (vectors of n entries, one after another) behind the locked
// vectors (eigenvectors already found, which the iterations keep out as
// they keep out the excluded vector), and the products with them, on the
// threads.
class Basis {
 public:
  Basis(std::size_t n, std::size_t vectors, const std::vector<double>& excluded, Workers& threads)
      : n_(n), offset_(excluded.empty() ? 0 : 1), v_(n * vectors), h_(vectors + offset_),
        excluded_(excluded.empty() ? nullptr : excluded.data()), threads_(threads) {}

  double* at(std::size_t j) { return v_.data() + (locked_ + j) * n_; }
  const double* locked(std::size_t i) const { return v_.data() + i * n_; }
  std::size_t lockedCount() const { return locked_; }

  // The first `count` basis vectors become locked, and room is made for
  // `vectors` basis vectors behind them.
  void lock(std::size_t count, std::size_t vectors) {
    locked_ += count;
    const std::size_t held = locked_ + vectors;
    if (v_.size() < held * n_) v_.resize(held * n_);
    if (h_.size() < held + offset_) h_.resize(held + offset_);
  }

  struct Orthogonalised {
    double length0 = 0.0;  // w's length before
    double last = 0.0;     // w's coefficient on the last basis vector
    double length = 0.0;   // w's length after
    bool lost = false;     // w was in the basis's span, to rounding
  };
  // Removes from w its components on the first `count` basis vectors, the
  // locked ones and the excluded vector, one pass more while a pass
  // shortens w by more than kRepeat.
  Orthogonalised orthogonalise(double* w, std::size_t count) {
    const std::size_t width = offset_ + locked_ + count;
    Orthogonalised o;
    o.length0 = std::sqrt(subtractAndProject(all(count), nullptr, w, h_.data(), threads_));
    double before = o.length0;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
      if (count > 0) o.last += h_[width - 1];
      o.length = std::sqrt(subtractAndProject(all(count), h_.data(), w, h_.data(), threads_));
      if (o.length >= kRepeat * before) return o;
      before = o.length;
    }
    o.lost = true;
    return o;
  }

  struct Step {
    double alpha = 0.0;  // w's coefficient on v_j, the diagonal of the projected matrix
    double beta = 0.0;   // the new vector's length; 0 when it was rounding
  };
  // Makes w = G v_j the next basis vector v_{j+1}: first the three-term
  // recurrence removes what the projected matrix says w holds (its column
  // j above the diagonal, `known`, on the vectors [from, j)) and w's
  // coefficient on v_j, then w is orthogonalised against the whole basis
  // and the locked vectors again (once, and again while a pass shortens it
  // by more than kRepeat) and scaled to unit length. `scale`, the largest
  // |G v| seen, grows with |w|; a w shorter than kBreakdown * scale is left
  // as it is, with beta 0.
  Step lanczosStep(double* w, std::size_t j, std::size_t from, const double* known,
                   double& scale) {
    Step s;
    double length2 = 0.0;
    s.alpha = subtractAndDot(Vectors{nullptr, at(from), j - from, n_}, known, w, at(j), length2,
                             threads_);
    scale = std::max(scale, std::sqrt(length2));
    const std::size_t width = offset_ + locked_ + j + 1;
    std::fill(h_.begin(), h_.begin() + static_cast<std::ptrdiff_t>(width), 0.0);
    h_[width - 1] = s.alpha;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
      length2 = subtractAndProject(all(j + 1), h_.data(), w, h_.data(), threads_);
      double removed2 = 0.0;
      for (std::size_t f = 0; f < width; ++f) removed2 += h_[f] * h_[f];
      s.alpha += h_[width - 1];
      // |w - V h|^2 = |w|^2 - |h|^2 for the orthonormal V.
      const double left2 = length2 - removed2;
      if (left2 >= kRepeat * kRepeat * length2) {
        s.beta = std::sqrt(left2);
        if (s.beta <= kBreakdown * scale) break;
        subtractAndScale(all(j + 1), h_.data(), w, 1.0 / s.beta, threads_);
        return s;
      }
    }
    s.beta = 0.0;
    return s;
  }

  // w = a unit vector orthogonal to the first `count` basis vectors (and
  // the locked and excluded ones), from fixed numbers; false if none is
  // left.
  bool fresh(double* w, std::size_t count, std::uint64_t seed) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::vector<double> x = fixedVector(n_, seed + static_cast<std::uint64_t>(attempt));
      std::copy(x.begin(), x.end(), w);
      const Orthogonalised o = orthogonalise(w, count);
      if (!o.lost && o.length > 0.0) {
        scaleBy(w, 1.0 / o.length);
        return true;
      }
    }
    return false;
  }

  void scaleBy(double* w, double factor) {
    for (std::size_t i = 0; i < n_; ++i) w[i] *= factor;
  }

  // The first `width` basis vectors become V C, V the first `columns`
  // (C: `columns` x `width`, column by column).
  void combine(std::size_t columns, const std::vector<double>& C, std::size_t width) {
    combineInPlace(at(0), n_, columns, C.data(), width, threads_);
  }

 private:
  // The excluded vector, the locked ones and the first `count` basis
  // vectors.
  Vectors all(std::size_t count) const {
    return Vectors{excluded_, v_.data(), locked_ + count, n_};
  }

  std::size_t n_, offset_, locked_ = 0;
  std::vector<double> v_;  // the locked vectors, then the basis
  std::vector<double> h_;  // coefficients on the excluded vector, the locked ones, the basis
  const double* excluded_;
  Workers& threads_;
};

// The Ritz pairs of the projected matrix, largest first.
struct Ritz {
  std::vector<double> values;
  Eigen::MatrixXd vectors;  // column i for values[i]

  explicit Ritz(const Eigen::MatrixXd& T) {
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(T);
    if (es.info() != Eigen::Success)
      throw EngineError("the projected eigenproblem could not be solved");
    const Eigen::Index m = T.rows();
    vectors.resize(m, m);
    for (Eigen::Index i = 0; i < m; ++i) {
      values.push_back(es.eigenvalues()[m - 1 - i]);
      vectors.col(i) = es.eigenvectors().col(m - 1 - i);
    }
  }
  // The first `width` vectors, column by column.
  std::vector<double> first(std::size_t width) const {
    const auto m = static_cast<std::size_t>(vectors.rows());
    return std::vector<double>(vectors.data(), vectors.data() + m * width);
  }
};

// The residual bound of a pair of value theta, `largest` being the largest
// eigenvalue known.
double residualBound(double theta, double largest, double tolerance) {
  const double top = std::max(largest, 0.0);
  return tolerance * std::sqrt(top) * std::sqrt(std::max(theta, kFloor * top));
}

// True when the K largest Ritz pairs of the projected matrix are
// converged, beta being the last vector's coupling to the next and `top`
// a largest eigenvalue known from before (0 if none).
bool allConverged(const Ritz& ritz, std::size_t K, double beta, double top, double tolerance) {
  const Eigen::Index last = ritz.vectors.rows() - 1;
  const double largest = std::max(ritz.values[0], top);
  for (std::size_t i = 0; i < K; ++i)
    if (std::fabs(beta * ritz.vectors(last, static_cast<Eigen::Index>(i))) >
        residualBound(ritz.values[i], largest, tolerance))
      return false;
  return true;
}

// One run of the thick-restart iterations, in the complement of the locked
// and excluded vectors, from the unit vector the caller put in the basis's
// first place.
struct Run {
  std::size_t wanted;  // K
  std::size_t basis;   // m, K + 1 to `space`
  std::size_t kept;    // K to m - 1 (m when m == K)
  std::size_t space;   // the dimension of the complement
  double top;          // the largest eigenvalue known from before, or 0
  // A check's: the run ends as soon as its largest Ritz pair's residual is
  // within `looseTolerance`'s bound and the eigenvalue it is close to lies
  // below `ceiling` by its residual. Infinite: runs to convergence.
  double ceiling = std::numeric_limits<double>::infinity();
  double looseTolerance = 0.0;
};

// What a run found: its K Ritz values (their vectors now the basis's
// first K), and whether its basis spanned the whole complement, so that
// they are all of the complement's largest.
struct Found {
  std::vector<double> values;
  bool whole = false;
  bool below = false;  // a check ended below its ceiling (no vectors made)
};

// True when a check's largest Ritz pair settles below its ceiling.
bool settledBelow(const Ritz& ritz, double beta, const Run& r) {
  if (!(r.ceiling < std::numeric_limits<double>::infinity())) return false;
  const double theta = ritz.values[0];
  const double residual = std::fabs(beta * ritz.vectors(ritz.vectors.rows() - 1, 0));
  return theta + residual <= r.ceiling &&
         residual <= residualBound(theta, std::max(theta, r.top), r.looseTolerance);
}

class Iterations {
 public:
  Iterations(SymmetricOperator& g, Basis& basis, const LanczosSettings& settings,
             Eigenpairs& counts)
      : g_(g), basis_(basis), settings_(settings), counts_(counts) {}

  Found run(const Run& r) {
    const std::size_t K = r.wanted, m = r.basis, kept = r.kept;
    Eigen::MatrixXd T =
        Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(m), static_cast<Eigen::Index>(m));
    // The K Ritz vectors from the first `size` basis vectors.
    const auto finish = [&](const Ritz& ritz, std::size_t size) {
      basis_.combine(size, ritz.first(K), K);
      Found f;
      f.values.assign(ritz.values.begin(), ritz.values.begin() + static_cast<std::ptrdiff_t>(K));
      f.whole = size == r.space;
      return f;
    };
    std::size_t k = 0;  // vectors kept from the last restart
    for (;;) {
      double beta = 0.0;  // the last vector's coupling to the one beyond the basis
      std::size_t size = k;
      while (size < m) {
        const std::size_t j = size++;
        double* w = basis_.at(j + 1);
        g_.apply(basis_.at(j), w);
        if (++counts_.products % 20 == 0 && settings_.progress)
          settings_.progress("solving: " + std::to_string(counts_.products) + " products");
        // After a restart, the first new vector's product holds the kept
        // vectors (the arrowhead's row); beyond it, only the vector before.
        const std::size_t from = j == k ? 0 : j - 1;
        std::vector<double> known(j - from);
        for (std::size_t i = from; i < j; ++i)
          known[i - from] = T(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j));
        const Basis::Step step = basis_.lanczosStep(w, j, from, known.data(), scale_);
        const auto J = static_cast<Eigen::Index>(j);
        T(J, J) = step.alpha;
        beta = step.beta;
        if (size == r.space) {
          beta = 0.0;  // the basis spans the whole complement
        } else if (beta == 0.0) {
          if (!basis_.fresh(w, size, ++seed_)) throw EngineError("no direction is left to search");
        }
        if (size < m) {
          T(J + 1, J) = T(J, J + 1) = beta;
          // The pairs may converge before the basis is full.
          if (size >= K) {
            const auto S = static_cast<Eigen::Index>(size);
            const Ritz early(T.topLeftCorner(S, S));
            if (allConverged(early, K, beta, r.top, settings_.tolerance))
              return finish(early, size);
            if (settledBelow(early, beta, r)) return Found{{early.values[0]}, false, true};
          }
        }
      }

      const Ritz ritz(T);
      if (allConverged(ritz, K, beta, r.top, settings_.tolerance)) return finish(ritz, m);
      if (settledBelow(ritz, beta, r)) return Found{{ritz.values[0]}, false, true};
      if (++counts_.restarts > settings_.maxRestarts)
        throw EngineError("the eigensolver did not converge in " +
                          std::to_string(settings_.maxRestarts) + " restarts");

      // The thick restart: the `kept` best Ritz vectors, then the last
      // Lanczos vector; the projected matrix is their Ritz values on the
      // diagonal, coupled to the last vector by beta times the Ritz
      // vectors' last entries.
      const auto last = static_cast<Eigen::Index>(m - 1);
      basis_.combine(m, ritz.first(kept), kept);
      std::copy(basis_.at(m), basis_.at(m) + g_.size(), basis_.at(kept));
      T.setZero();
      const auto P = static_cast<Eigen::Index>(kept);
      for (Eigen::Index i = 0; i < P; ++i) {
        T(i, i) = ritz.values[static_cast<std::size_t>(i)];
        T(P, i) = T(i, P) = beta * ritz.vectors(last, i);
      }
      k = kept;
    }
  }

  // A fresh fixed start in the complement in the basis's first place;
  // false if no direction is left.
  bool freshStart() { return basis_.fresh(basis_.at(0), 0, ++seed_); }

 private:
  SymmetricOperator& g_;
  Basis& basis_;
  const LanczosSettings& settings_;
  Eigenpairs& counts_;
  double scale_ = 0.0;  // the largest |G v| seen, a lower bound of |G|
  std::uint64_t seed_ = kStartSeed;
};

std::size_t keptFor(std::size_t asked, std::size_t K, std::size_t m) {
  return m == K ? K : std::clamp(asked ? asked : K + (m - K) / 2, K, m - 1);
}

// The K-th largest of the values.
double kthLargest(std::vector<double> values, std::size_t K) {
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(K - 1),
                   values.end(), std::greater<>());
  return values[K - 1];
}

}  // namespace

// A single start vector's Krylov space holds one vector of each eigenspace,
// so the iterations above find one copy of a repeated eigenvalue (more only
// through rounding). Once the K pairs converge they are locked, and the
// iterations run again in their complement from a new fixed vector, as in
// the deflation by locking of Y. Saad, "Numerical Methods for Large
// Eigenvalue Problems", 2nd ed., SIAM 2011, ch. 4 and 5. The largest
// eigenvalue left there either lies above the K-th found (a copy missed:
// it is converged, locked beside them, and the search goes on from
// another vector) or its Ritz pair settles below the K-th within its
// residual (kCheckTolerance), which confirms the K largest. A first run
// whose basis spanned the whole space needs no check. The products and
// restarts of every run are counted.
Eigenpairs largestEigenpairs(SymmetricOperator& g, const std::vector<double>& excluded,
                             const std::vector<double>& start, const LanczosSettings& settings,
                             Workers& threads) {
  const std::size_t n = g.size();
  const std::size_t dimension = n - (excluded.empty() ? 0 : 1);
  const std::size_t K = std::min(settings.wanted, dimension);
  Eigenpairs out;
  if (K == 0) return out;
  const std::size_t wantedBasis =
      settings.basis ? settings.basis : std::max(2 * K + 1, K + 50);
  const std::size_t m = std::min(dimension, std::max(wantedBasis, K + 1));

  Basis basis(n, m + 1, excluded, threads);
  Iterations iterations(g, basis, settings, out);
  std::copy(start.begin(), start.end(), basis.at(0));
  {
    const Basis::Orthogonalised o = basis.orthogonalise(basis.at(0), 0);
    if (o.lost || !(o.length > 0.0)) {
      if (!iterations.freshStart()) return out;
    } else {
      basis.scaleBy(basis.at(0), 1.0 / o.length);
    }
  }
  const Found first = iterations.run(Run{K, m, keptFor(settings.kept, K, m), dimension, 0.0});
  std::vector<double> values = first.values;  // of the locked vectors, in their order
  double largest = std::max(values[0], 0.0);
  basis.lock(K, 0);
  // A first run whose basis spanned the whole space found every copy.
  while (!first.whole && basis.lockedCount() < dimension) {
    const std::size_t space = dimension - basis.lockedCount();
    // The check's basis takes the room the first run's left, or a small
    // one of its own beyond it.
    const std::size_t mc =
        std::min(space, std::max(m > basis.lockedCount() ? m - basis.lockedCount() : 0,
                                 std::size_t{20}));
    basis.lock(0, mc + 1);
    if (!iterations.freshStart()) break;
    const double kth = kthLargest(values, K);
    const double ceiling = kth + residualBound(kth, largest, settings.tolerance);
    const Found c = iterations.run(
        Run{1, mc, keptFor(0, 1, mc), space, largest, ceiling,
            std::max(kCheckTolerance, settings.tolerance)});
    if (c.below || c.values[0] <= ceiling) break;
    values.push_back(c.values[0]);
    largest = std::max(largest, c.values[0]);
    basis.lock(1, 0);
  }

  std::vector<std::size_t> order(values.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return values[a] > values[b]; });
  for (std::size_t i = 0; i < K; ++i) {
    out.values.push_back(std::max(values[order[i]], 0.0));
    out.vectors.emplace_back(basis.locked(order[i]), basis.locked(order[i]) + n);
  }
  return out;
}

}  // namespace quelmaro::ca

// Thick-restart Lanczos (Wu and Simon, 2000) on the engine's threads.
#include "ca/lanczos.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// The basis V (vectors of n entries, one after another) and the products
// with it and with the excluded vector, when there is one, on the threads.
class Basis {
 public:
  Basis(std::size_t n, std::size_t vectors, const std::vector<double>& excluded, Workers& threads)
      : n_(n), offset_(excluded.empty() ? 0 : 1), v_(n * vectors), h_(vectors + offset_),
        excluded_(excluded.empty() ? nullptr : excluded.data()), threads_(threads) {}

  double* at(std::size_t j) { return v_.data() + j * n_; }

  struct Orthogonalised {
    double length0 = 0.0;  // w's length before
    double last = 0.0;     // w's coefficient on the last basis vector
    double length = 0.0;   // w's length after
    bool lost = false;     // w was in the basis's span, to rounding
  };
  // Removes from w its components on the first `count` basis vectors and on
  // the excluded vector, one pass more while a pass shortens w by more than
  // kRepeat.
  Orthogonalised orthogonalise(double* w, std::size_t count) {
    const std::size_t width = offset_ + count;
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
  // again (once, and again while a pass shortens it by more than kRepeat)
  // and scaled to unit length. `scale`, the largest |G v| seen, grows with
  // |w|; a w shorter than kBreakdown * scale is left as it is, with beta 0.
  Step lanczosStep(double* w, std::size_t j, std::size_t from, const double* known,
                   double& scale) {
    Step s;
    double length2 = 0.0;
    s.alpha = subtractAndDot(Vectors{nullptr, at(from), j - from, n_}, known, w, at(j), length2,
                             threads_);
    scale = std::max(scale, std::sqrt(length2));
    const std::size_t width = offset_ + j + 1;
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

  // w = a unit vector orthogonal to the first `count` vectors, from fixed
  // numbers; false if none is left.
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
  // The excluded vector and the first `count` basis vectors.
  Vectors all(std::size_t count) const { return Vectors{excluded_, v_.data(), count, n_}; }

  std::size_t n_, offset_;
  std::vector<double> v_;
  std::vector<double> h_;  // coefficients on the excluded vector, then the basis's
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

bool converged(double residual, double theta, double largest, double tolerance) {
  const double top = std::max(largest, 0.0);
  return residual <= tolerance * std::sqrt(top) * std::sqrt(std::max(theta, kFloor * top));
}

// True when the K largest Ritz pairs of the projected matrix (the leading
// `size` x `size` of T) are converged, beta being the last vector's
// coupling to the next.
bool allConverged(const Ritz& ritz, std::size_t K, double beta, double tolerance) {
  const Eigen::Index last = ritz.vectors.rows() - 1;
  for (std::size_t i = 0; i < K; ++i)
    if (!converged(std::fabs(beta * ritz.vectors(last, static_cast<Eigen::Index>(i))),
                   ritz.values[i], ritz.values[0], tolerance))
      return false;
  return true;
}

}  // namespace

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
  const std::size_t kept =
      m == K ? K : std::clamp(settings.kept ? settings.kept : K + (m - K) / 2, K, m - 1);

  Basis basis(n, m + 1, excluded, threads);
  Eigen::MatrixXd T = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(m),
                                            static_cast<Eigen::Index>(m));
  std::uint64_t seed = kStartSeed;
  std::copy(start.begin(), start.end(), basis.at(0));
  {
    const Basis::Orthogonalised o = basis.orthogonalise(basis.at(0), 0);
    if (o.lost || !(o.length > 0.0)) {
      if (!basis.fresh(basis.at(0), 0, ++seed)) return out;
    } else {
      basis.scaleBy(basis.at(0), 1.0 / o.length);
    }
  }
  // The K Ritz vectors from the first `size` basis vectors.
  const auto finish = [&](const Ritz& ritz, std::size_t size) {
    basis.combine(size, ritz.first(K), K);
    for (std::size_t i = 0; i < K; ++i) {
      out.values.push_back(std::max(ritz.values[i], 0.0));
      out.vectors.emplace_back(basis.at(i), basis.at(i) + n);
    }
    return std::move(out);
  };
  double scale = 0.0;  // the largest |G v| seen, a lower bound of |G|
  std::size_t k = 0;   // vectors kept from the last restart
  for (;;) {
    double beta = 0.0;  // the last vector's coupling to the one beyond the basis
    std::size_t size = k;
    while (size < m) {
      const std::size_t j = size++;
      double* w = basis.at(j + 1);
      g.apply(basis.at(j), w);
      if (++out.products % 20 == 0 && settings.progress)
        settings.progress("solving: " + std::to_string(out.products) + " products");
      // After a restart, the first new vector's product holds the kept
      // vectors (the arrowhead's row); beyond it, only the vector before.
      const std::size_t from = j == k ? 0 : j - 1;
      std::vector<double> known(j - from);
      for (std::size_t i = from; i < j; ++i)
        known[i - from] = T(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j));
      const Basis::Step step = basis.lanczosStep(w, j, from, known.data(), scale);
      const auto J = static_cast<Eigen::Index>(j);
      T(J, J) = step.alpha;
      beta = step.beta;
      if (size == dimension) {
        beta = 0.0;  // the basis spans the whole space
      } else if (beta == 0.0) {
        if (!basis.fresh(w, size, ++seed)) throw EngineError("no direction is left to search");
      }
      if (size < m) {
        T(J + 1, J) = T(J, J + 1) = beta;
        // The pairs may converge before the basis is full.
        if (size >= K) {
          const auto S = static_cast<Eigen::Index>(size);
          const Ritz early(T.topLeftCorner(S, S));
          if (allConverged(early, K, beta, settings.tolerance)) return finish(early, size);
        }
      }
    }

    const Ritz ritz(T);
    if (allConverged(ritz, K, beta, settings.tolerance)) return finish(ritz, m);
    if (++out.restarts > settings.maxRestarts)
      throw EngineError("the eigensolver did not converge in " +
                        std::to_string(settings.maxRestarts) + " restarts");

    // The thick restart: the `kept` best Ritz vectors, then the last
    // Lanczos vector; the projected matrix is their Ritz values on the
    // diagonal, coupled to the last vector by beta times the Ritz vectors'
    // last entries.
    const auto last = static_cast<Eigen::Index>(m - 1);
    basis.combine(m, ritz.first(kept), kept);
    std::copy(basis.at(m), basis.at(m) + n, basis.at(kept));
    T.setZero();
    const auto P = static_cast<Eigen::Index>(kept);
    for (Eigen::Index i = 0; i < P; ++i) {
      T(i, i) = ritz.values[static_cast<std::size_t>(i)];
      T(P, i) = T(i, P) = beta * ritz.vectors(last, i);
    }
    k = kept;
  }
}

}  // namespace quelmaro::ca

// The largest eigenpairs of a symmetric positive semi-definite operator by
// thick-restart Lanczos: K. Wu and H. Simon, "Thick-restart Lanczos method
// for large symmetric eigenvalue problems", SIAM J. Matrix Anal. Appl.
// 22(2), 602-616, 2000.
//
// A basis of m orthonormal vectors is grown by Lanczos steps from a fixed
// start: each new vector has the components the three-term recurrence
// knows of removed, then is orthogonalised against the whole basis again
// (classical Gram-Schmidt, repeated while a pass leaves less than 1/sqrt(2)
// of the vector's length). The projected matrix (an arrowhead after a
// restart, tridiagonal beyond it) is decomposed by Eigen after every step;
// when the basis is full and the wanted Ritz pairs are not all converged,
// it is cut to the best Ritz vectors, which keep their couplings to the
// last Lanczos vector, and grown again from it.
//
// A pair (theta, y) is converged when its residual |G y - theta y| is at
// most tolerance * sqrt(theta_1) * sqrt(theta): with G = S^T S, the
// singular triplet it gives has |S^T u - sigma v| <= tolerance * sigma_1.
// (theta is taken as at least 1e-8 theta_1 in that bound: below it the
// products' own rounding is of the bound's size.)
//
// One start vector's Krylov space holds one vector of each eigenspace, so
// copies of a repeated eigenvalue (a table of blocks sharing no row or
// column has the eigenvalue 1 once fewer than its blocks) are missed by
// the iterations alone. Once the K pairs converge they are locked and a
// check runs in their complement from a new fixed vector (deflation by
// locking, Saad 2011): an eigenvalue found there above the K-th is taken
// in and the check runs again; the search ends when the largest left
// settles below the K-th. Each check costs some tens of products.
//
// Every sum runs in a fixed order and the basis products run in fixed
// pieces (vector_ops.h), so the result is the same bits on any number of
// threads. The number of products and restarts is reported, the checks'
// among them.
//
// Contract: `excluded` is empty or a unit vector the eigenvectors are kept
// orthogonal to (a known null vector of G); `start` has G's size. Throws
// EngineError if the pairs do not converge within settings.maxRestarts (a
// check's restarts counted with the first run's);
// what the operator throws passes through. Called from one thread at a
// time per Workers.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ca/eigenpairs.h"
#include "ca/gram_operator.h"

namespace quelmaro::threads {
class Workers;
}

namespace quelmaro::ca {

using threads::Workers;

struct LanczosSettings {
  // Eigenpairs wanted, K (lowered to the dimension left by `excluded`).
  std::size_t wanted = 1;
  // Basis vectors held, m (at least K + 1, at most the dimension): more
  // take memory (m vectors of G's size) and time per restart, fewer need
  // more restarts and products on a flat spectrum. 0: max(2K + 1, K + 50).
  std::size_t basis = 0;
  // Ritz vectors kept at a restart (K to m - 1). 0: K + (m - K) / 2.
  std::size_t kept = 0;
  double tolerance = 1e-11;
  std::size_t maxRestarts = 1000;
  // Told "solving: N products" every 20 products, when set; what it throws
  // ends the iterations and passes through.
  std::function<void(const std::string&)> progress;
};

Eigenpairs largestEigenpairs(SymmetricOperator& g, const std::vector<double>& excluded,
                             const std::vector<double>& start, const LanczosSettings& settings,
                             Workers& threads);

}  // namespace quelmaro::ca

// The dense path for a small side: the Gram matrix S^T S of the smaller
// side formed from the nonzeros and decomposed whole by Eigen, so that every
// eigenvalue comes out.
//
// Contract: `tall` is the scaled table whose columns are the smaller side
// (n of them) and `sqrtMass` their masses' square roots; the n x n matrix
// is held (n at most a few thousand). Throws EngineError if Eigen fails.
// Called from one thread at a time per Workers.
#pragma once

#include <vector>

#include "ca/eigenpairs.h"
#include "ca/sparse_table.h"

namespace quelmaro::threads {
class Workers;
}

namespace quelmaro::ca {

using threads::Workers;

// Every non-trivial eigenvalue, and the vectors of the `factors` largest.
Eigenpairs denseEigenpairs(const SparseTable& tall, const std::vector<double>& sqrtMass,
                           int factors, Workers& threads);

}  // namespace quelmaro::ca

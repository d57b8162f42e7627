// What a solver of the Gram eigenproblem hands the engine.
#pragma once

#include <cstddef>
#include <vector>

namespace quelmaro::ca {

struct Eigenpairs {
  // Non-trivial eigenvalues in decreasing order: every one (dense), or
  // those of the vectors found (Lanczos).
  std::vector<double> values;
  // Unit eigenvectors on the Gram side, one for each of the largest values.
  std::vector<std::vector<double>> vectors;
  std::size_t products = 0;  // products with the Gram operator taken
  std::size_t restarts = 0;  // restarts of the iterations
};

}  // namespace quelmaro::ca

// EIGSYM: all eigenvalues and eigenvectors of a real symmetric matrix of
// order 1 to 20 by the cyclic Jacobi method with thresholds.
//
// A is 20 x 20, stored column by column (A(i,j) at 20*(j-1) + (i-1)). On
// return EV(1..N) holds the eigenvalues in ascending order and column k of
// A the eigenvector of EV(k), with the signs the rotations give it.
#pragma once

#include <array>
#include <cstdint>

#include "arith/real.h"

namespace quelmaro {

// Counts of one solve, for tests and benchmarks.
struct EigStats {
  int stages = 0;
  int sweeps = 0;
  int rotations = 0;
  // Stages ended because their sweeps had begun to repeat themselves.
  int repeatedStages = 0;
  // The iteration ended at a threshold of zero (no off-diagonal norm).
  bool zeroThreshold = false;
};

void EIGSYM(std::array<Real, 400>& A, std::array<Real, 20>& EV, const std::int32_t& N,
            EigStats* stats = nullptr);

}  // namespace quelmaro

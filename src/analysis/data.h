// The data of one run: the counts, the table, the identifiers and every
// array of the analysis, in fixed-size storage that starts at zero.
//
// Arrays are stored column by column and indexed from 1 with their declared
// leading dimensions, whatever the counts of the run.
#pragma once

#include <array>
#include <cstdint>

#include "text/iden.h"
#include "arith/real.h"

namespace quelmaro {

constexpr int kMaxInd = 80;  // individuals: rows of Y
constexpr int kMaxAtt = 20;  // attributes: columns of Y
constexpr int kMaxFac = 10;  // factors held in the coordinate arrays

// Storage positions of the 1-based elements.
constexpr int atY(int i, int j) { return (i - 1) + kMaxInd * (j - 1); }
constexpr int atYRCT(int i, int j) { return (i - 1) + kMaxAtt * (j - 1); }
constexpr int atAMAT(int i, int j) { return (i - 1) + kMaxAtt * (j - 1); }
constexpr int atATT(int j, int f) { return (j - 1) + kMaxAtt * (f - 1); }
constexpr int atIND(int i, int f) { return (i - 1) + kMaxInd * (f - 1); }

struct RunData {
  std::int32_t NUMIND = 0;
  std::int32_t NUMATT = 0;
  std::int32_t NUMFAC = 0;
  std::int32_t INOPT = 0;
  std::array<Real, kMaxInd * kMaxAtt> Y{};
  std::array<Iden, kMaxInd> IDENIND{};
  std::array<Iden, kMaxAtt> IDENATT{};
  Real TOTAL;
  std::array<Real, kMaxInd> ROWSUM{};
  std::array<Real, kMaxAtt> COLSUM{};
  std::array<Real, kMaxInd * kMaxAtt> YRC{};
  std::array<Real, kMaxInd * kMaxAtt> YC{};
  std::array<Real, kMaxAtt * kMaxInd> YRCT{};
  std::array<Real, kMaxAtt * kMaxAtt> AMAT{};
  std::array<Real, kMaxAtt> EIGVAL{};
  Real EVSUM;
  Real PCTVAR;
  std::array<Real, kMaxAtt * kMaxFac> ATTCOORD{};
  std::array<Real, kMaxInd * kMaxFac> INDCOORD{};
};

}  // namespace quelmaro

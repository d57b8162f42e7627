// The correspondence analysis of the table: proportions, masses, the
// analysis matrix and its eigen decomposition, the base of the percentages
// and the coordinates of the attributes and the individuals.
//
// Every division and square root is guarded: a table that gives a zero
// divisor, the root of a negative number or an overflow ends the run with
// the floating-point diagnostic at that step.
#pragma once

#include <array>

#include "analysis/data.h"
#include "arith/real.h"

namespace quelmaro {

// Turns Y into proportions and forms the sums, scaled tables and AMAT.
void formAnalysisMatrix(RunData& d);
// Solves AMAT: eigenvectors in its columns, eigenvalues ascending.
void decompose(RunData& d);
// EVSUM: the eigenvalues of all factors but the trivial one.
void percentageBase(RunData& d);
// The percentage of variation of eigenvalue K.
Real percentageOf(const RunData& d, int k);
// ATTCOORD for factors 1 to NUMFAC.
void attributeCoordinates(RunData& d);
// INDCOORD for factors 1 to NUMFAC, each by the transition formula.
void individualCoordinates(RunData& d);

// The single steps, for a row or column that is not part of the table (a
// supplementary point) as for those that are.
//
// A value's proportion of the grand total.
Real proportionOf(Real y, Real total);
// y[0] + y[step] + ... + y[(n - 1) * step], stored after every addition,
// as every row and column sum is.
Real sumOf(int stmt, const Real* y, int step, int n);

// What the transition formula places the points of one set on: the other
// set's n points, the coordinate of its k-th on factor f at
// coords[k + lead * (f - 1)], and factors 1 to `factors` with their
// eigenvalues. When every eigenvalue is positive, their roots are taken
// here once for all the points.
struct TransitionBasis {
  const Real* coords = nullptr;
  int lead = 0;
  int n = 0;
  int factors = 0;
  std::array<Real, kMaxFac> eigenvalue{};  // factor f's at [f - 1]
  bool positive = false;
  std::array<Ext, kMaxFac> root{};         // their roots, where positive
};
TransitionBasis transitionBasis(const RunData& d, const Real* coords, int lead, int n, int factors);

// The transition formula on every factor of the basis: the average of the
// other set's coordinates weighted by the profile y[k * step] / sum,
// divided by the root of the factor's eigenvalue, summed in ascending k;
// factor f's goes to out[(f - 1) * outLead]. An individual's coordinates
// over the attributes, or their counterparts for an attribute over the
// individuals. A fault is the one the factors, taken one after the other,
// would meet first.
void transitionCoordinates(int stmt, const Real* y, int step, Real sum, const TransitionBasis& b,
                           Real* out, int outLead);

}  // namespace quelmaro

// The correspondence analysis of the table: proportions, masses, the
// analysis matrix and its eigen decomposition, the base of the percentages
// and the coordinates of the attributes and the individuals.
//
// Every division and square root is guarded: a table that gives a zero
// divisor, the root of a negative number or an overflow ends the run with
// the floating-point diagnostic at that step.
#pragma once

#include "analysis/data.h"
#include "io/real.h"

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
// The transition formula: the average of coords[0 .. n - 1] weighted by the
// profile y[k * step] / sum, divided by the root of the factor's eigenvalue,
// summed in ascending k: an individual's coordinate over the attributes,
// or its counterpart for an attribute over the individuals.
Real transitionCoordinate(int stmt, const Real* y, int step, Real sum, const Real* coords, int n,
                          Real eigenvalue);

}  // namespace quelmaro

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
// INDCOORD for factors 1 to NUMFAC.
void individualCoordinates(RunData& d);

}  // namespace quelmaro

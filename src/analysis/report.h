// The results report on the console: the eigenvalue summary and the factor
// tables of the attributes and of the individuals.
#pragma once

#include "analysis/data.h"
#include "io/console.h"

namespace quelmaro {

// The heading, then one line per non-trivial eigenvalue, largest first;
// sets PCTVAR for each line as it is printed.
void printEigenvalueSummary(Console& con, RunData& d);
void printAttributeTable(Console& con, const RunData& d);
void printIndividualTable(Console& con, const RunData& d);

}  // namespace quelmaro

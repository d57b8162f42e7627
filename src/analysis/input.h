// The input stage: the sizes, the input option, the table and the
// identifiers, read statement by statement from the input file; the counts
// are checked against the limits of the data and NUMFAC is lowered.
#pragma once

#include <string_view>

#include "analysis/data.h"
#include "text/freeform_read.h"

namespace quelmaro {

void readInput(FreeReader& reader, std::string_view fileName, RunData& d);

}  // namespace quelmaro

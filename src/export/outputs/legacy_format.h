// The active table in the program's input format, so that quelmaro can
// print its report of the same analysis: the sizes and NUMFAC, INOPT 1,
// one line per individual with its identifier first, the attribute
// identifiers last. Identifiers are the first two characters of each
// label, a character outside printable ASCII written as '?', an apostrophe
// doubled; values are written with the shortest digits that read back as
// the same float, so the program reads exactly the engine's values.
#pragma once

#include <string>
#include <vector>

#include "export/tables/table.h"

namespace quelmaro::companion {

// warnings gets one line for every label whose identifier repeats that of
// an earlier label of its set.
std::string legacyInput(const Table& table, const Supplementary& supp, int factors,
                        std::vector<std::string>& warnings);

}  // namespace quelmaro::companion

// The library's entries for quelmaro-export's own readers, which already
// hold a table in the engines' forms: the double engine's compressed rows
// and the questionnaire's answer codes are moved in (no second copy of a
// large table), the exact engine's small table of floats is read. Not
// installed: a caller outside the program gives views (quelmaro/ca.h,
// quelmaro/mca.h). Contracts, errors and threads as there.
#pragma once

#include <string>
#include <vector>

#include "ca/sparse_table.h"
#include "export/tables/table.h"
#include "mca/mca.h"
#include "quelmaro/ca.h"
#include "quelmaro/mca.h"

namespace quelmaro::lib {

// The double engine (options.engine is ignored); the table is consumed.
Results analyseTable(ca::SparseTable table, const CaOptions& options);

// The exact engine (options.engine is ignored): a table of at most 80 x 20.
Results analyseTable(const companion::Table& table, const CaOptions& options);

// The companion's table of floats as the double engine takes it.
ca::SparseTable sparseOf(const companion::Table& table);

// The questionnaire's answers, consumed; labels the respondents'
// identifiers (empty when numbered or not kept). The options'
// supplementary_respondents must be empty: the answers hold them.
McaResults analyseAnswers(mca::Answers answers, std::vector<std::string> labels, bool numbered,
                          const McaOptions& options);

}  // namespace quelmaro::lib

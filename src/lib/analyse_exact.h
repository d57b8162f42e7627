// The analysis of a small table by the exact engine, as the library
// reports it: the program's own steps on the active table (the same code
// and arithmetic, so that the eigenvalues, percentages and coordinates are
// the report's bit for bit), the supplementary points projected onto its
// factors, and the statistics derived from them in double precision.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/data.h"
#include "export/tables/table.h"
#include "quelmaro/results.h"

namespace quelmaro::lib {

using companion::Supplementary;
using companion::Table;

// A choice of supplementary points that leaves no table to analyse.
struct SelectionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Refuses a choice of supplementary points that leaves fewer than 2 active
// individuals or attributes, an active row or column with only zeros where
// the table had counts, or a supplementary point with no counts in the
// active table.
void checkSupplementary(const Table& table, const Supplementary& supp);

// The most factors the engine holds.
constexpr int kMostFactors = kMaxFac;

// Analyses the active table and projects the supplementary points.
// factors: the factors to report (at most kMostFactors), or the default: the
// table's own, or min(5, attributes - 1). More factors than the active table
// has non-trivial ones are lowered to its count (silently for the default,
// as the program does), and then to its rank, each lowering with a warning.
// A failure of the engine ends with its RunEnd, as it ends the program.
Results analyse(const Table& table, const Supplementary& supp, std::optional<int> factors,
                std::string_view input, std::vector<std::string>& warnings);

}  // namespace quelmaro::lib

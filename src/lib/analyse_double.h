// The analysis of a table of any size by the double-precision engine
// (src/ca), as the library reports it: the active table split from the
// supplementary rows and columns, its empty rows and columns refused or
// left out, the engine's factors, the supplementary points placed by the
// transition formula over their nonzeros, and every statistic of a point in
// double precision.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ca/engine.h"
#include "ca/sparse_table.h"
#include "export/tables/table.h"
#include "lib/analyse_exact.h"
#include "quelmaro/results.h"

namespace quelmaro::lib {

// A table the double engine cannot take as it is (empty rows or columns
// without --drop-empty); the message says which. A choice of supplementary
// points that leaves no table to analyse is a SelectionError, as for the
// exact engine.
struct DoubleTableError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct DoubleSettings {
  int threads = 1;
  bool dropEmpty = false;  // leave out empty rows and columns, with a warning
  ca::Method method = ca::Method::Automatic;
  double tolerance = 1e-11;  // the engine's, for Lanczos
  std::function<void(const std::string&)> progress;
};

// factors: the factors to report, or the default min(5, rank); more than
// the active table has are lowered to its count and then to its rank, each
// with a warning. The table is consumed.
Results analyseDouble(ca::SparseTable table, const Supplementary& supp,
                      std::optional<int> factors, std::string_view input,
                      const DoubleSettings& settings, std::vector<std::string>& warnings);

// The same for a table read in place (ca/table_lines.h: its rows' lines
// when linesAreRows, else its columns'), with one label a row and a
// column, no supplementary point and no empty row or column (the caller
// has checked; the engine refuses an empty one all the same). By Lanczos
// iterations only.
Results analyseDoubleLines(const ca::TableLines& lines, bool linesAreRows,
                           std::vector<std::string> rowLabels,
                           std::vector<std::string> columnLabels, std::optional<int> factors,
                           std::string_view input, const DoubleSettings& settings,
                           std::vector<std::string>& warnings);

}  // namespace quelmaro::lib

// The caller's views (quelmaro/table.h, quelmaro/mca.h) read into the
// engines' own forms, every value checked on the way: compressed rows of
// doubles for the double engine, the small dense table of floats for the
// exact one, the 16-bit answer codes for the MCA. Throws InputError naming
// the place at fault; any thread may call.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ca/sparse_table.h"
#include "export/tables/table.h"
#include "mca/mca.h"
#include "quelmaro/mca.h"
#include "quelmaro/table.h"

namespace quelmaro::lib {

// The table in compressed rows, labelled (R1..., C1... when the view has no
// labels), zeros left out and repeated cells added.
ca::SparseTable sparseOfView(const TableView& view);

// The labels of the view's rows and columns: its own, or R1..., C1....
std::pair<std::vector<std::string>, std::vector<std::string>> labelsOfView(const TableView& view);

// The offset, index and value types read in place, each set one
// instantiation of the engine's lines: SciPy's (offsets and indices both
// int32 or both int64), R's Matrix (int32), the command's own compressed
// rows (uint64 offsets, uint32 indices); values of double, float, int32 or
// int64. Other sets go through the copy.
template <class O, class I, class V>
constexpr bool readInPlace() {
  constexpr bool indices = (std::is_same_v<O, std::int32_t> && std::is_same_v<I, std::int32_t>) ||
                           (std::is_same_v<O, std::int64_t> && std::is_same_v<I, std::int64_t>) ||
                           (std::is_same_v<O, std::uint64_t> && std::is_same_v<I, std::uint32_t>);
  constexpr bool values = std::is_same_v<V, double> || std::is_same_v<V, float> ||
                          std::is_same_v<V, std::int32_t> || std::is_same_v<V, std::int64_t>;
  return indices && values;
}

// A compressed view (rows or columns) checked as sparseOfView checks it
// (the same InputErrors), and whether the engine may read it in place; a
// view of types not read in place is left to sparseOfView (canonical
// false).
struct LinesCheck {
  // Within every line the indices strictly increase and no value is 0.
  bool canonical = true;
  // Every row and column holds a count, and none is too small beside the
  // total to be held in doubles (nor the total beyond them).
  bool everyPointCounted = true;
  double total = 0.0;  // the values' plain sum, line by line
};
LinesCheck checkedLines(const TableView& view, const std::vector<std::string>& rowLabels,
                        const std::vector<std::string>& columnLabels);

// The rows of `more` (over the same columns) appended to `table`.
void appendRows(ca::SparseTable& table, const ca::SparseTable& more);

// The columns of `more` (over the same rows) added after `table`'s.
ca::SparseTable joinColumns(const ca::SparseTable& table, const ca::SparseTable& more);

// The table as the exact engine takes it: at most 80 x 20, values rounded
// to floats.
companion::Table floatTableOf(const ca::SparseTable& table);

// The questionnaire's answers, with its respondents' identifiers in
// `labels` (left empty when the view has none).
mca::Answers answersOfView(const QuestionnaireView& view,
                           const std::vector<std::size_t>& supplementaryRespondents,
                           std::vector<std::string>& labels);

}  // namespace quelmaro::lib

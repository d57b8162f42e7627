// The correspondence analysis's entries: the options checked and turned
// into the engines' settings, the view read, the engine run, every failure
// kept to the two public kinds.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <variant>

#include "lib/analyse_double.h"
#include "lib/analyse_exact.h"
#include "lib/factor_descriptions.h"
#include "lib/guard.h"
#include "lib/program.h"
#include "lib/views.h"
#include "threads/workers.h"
#include "quelmaro/ca.h"

namespace quelmaro::lib {
namespace {

using Origin = InputError::Origin;

// Stops the build when the two limits drift apart, so a caller who checks against the public
// constant is held to the same bound as exactAnalysis.
static_assert(kMostExactFactors == kMostFactors, "the public limit is the exact engine's");

// Refuses a negative count only; 0 passes and is left to usableThreads to turn into a number of
// threads.
int threadsOf(int threads) {
  if (threads < 0)
    throw InputError(Origin::Options, "threads: " + std::to_string(threads) + " is not 0 or more",
                     "threads");
  return threads::usableThreads(threads);
}

// One flag a point from the indices of the supplementary ones.
std::vector<bool> flagsOf(const std::vector<std::size_t>& indices, std::size_t count,
                          const char* option) {
  std::vector<bool> flags(count, false);
  for (const std::size_t k : indices) {
    // Indices count from 0: of 5 points, 4 is accepted and 5 refused. The test has to come before
    // flags[k] is read, since that access has no bounds check of its own.
    if (k >= count)
      throw InputError(Origin::Options,
                       std::string(option) + ": " + std::to_string(k) + " is outside the " +
                           std::to_string(count),
                       option);
    // A repeated index is refused rather than merged: {2, 2} sets the flag at the first 2 and
    // throws at the second.
    if (flags[k])
      throw InputError(Origin::Options, std::string(option) + ": " + std::to_string(k) + " twice",
                       option);
    flags[k] = true;
  }
  return flags;
}

// Only the lower bound is common to both engines. An absent count leaves the default to the
// engine, 0 is let through, and a count above what the table has is lowered later with a warning.
void checkFactors(const CaOptions& o) {
  if (o.factors && *o.factors < 0)
    throw InputError(Origin::Options, "factors: " + std::to_string(*o.factors) + " is below 0",
                     "factors");
}

ca::Method methodOf(Solver solver) {
  return solver == Solver::Dense     ? ca::Method::Dense
         : solver == Solver::Lanczos ? ca::Method::Lanczos
                                     : ca::Method::Automatic;
}

DoubleSettings settingsOf(const CaOptions& o) {
  DoubleSettings settings;
  settings.threads = threadsOf(o.threads);
  settings.dropEmpty = o.drop_empty;
  settings.method = methodOf(o.solver);
  settings.tolerance = o.tolerance;
  settings.progress = stoppable(o.progress);
  return settings;
}

// Takes the table by value and moves it on, because analyseDouble consumes it. The factor and
// thread options are checked first, so a bad one is refused before any solving.
Results doubleAnalysis(ca::SparseTable table, const Supplementary& supp, const CaOptions& o) {
  checkFactors(o);
  const DoubleSettings settings = settingsOf(o);
  std::vector<std::string> warnings;
  Results r = analyseDouble(std::move(table), supp, o.factors, o.input, settings, warnings);
  r.warnings = std::move(warnings);
  r.factor_descriptions = describeFactors(r);
  return r;
}

Results exactAnalysis(const Table& table, const Supplementary& supp, const CaOptions& o) {
  checkFactors(o);
  // A count above the engine's capacity is refused whatever the table's size, while one within it
  // is lowered to fit: with 4 active attributes, 8 becomes 3 with a warning, but 11 throws.
  if (o.factors && *o.factors > kMostFactors)
    throw InputError(Origin::Options,
                     "factors: " + std::to_string(*o.factors) +
                         " is more than the exact engine's 10",
                     "factors");
  report(o.progress, "solving");
  // Has to precede analyse, which divides each point's counts by their sum over the other set's
  // active points; a supplementary point without such counts would give 0/0.
  checkSupplementary(table, supp);
  std::vector<std::string> warnings;
  Results r = analyse(table, supp, o.factors, o.input, warnings);
  r.warnings = std::move(warnings);
  r.factor_descriptions = describeFactors(r);
  return r;
}

// Each vector gets one flag for every row or column even when nothing is chosen, since the exact
// engine finds the active points by walking the flags' whole length.
Supplementary supplementaryOf(const CaOptions& o, std::size_t rows, std::size_t columns) {
  return {flagsOf(o.supplementary_rows, rows, "supplementary_rows"),
          flagsOf(o.supplementary_columns, columns, "supplementary_columns")};
}

// Whether the double engine may read the view as it lies: compressed rows
// or columns, every point active, solved by Lanczos iterations. (A dense
// view, supplementary points, points to leave out, a view whose lines are
// not in order and the dense method go through one copy in compressed rows.)
bool readableInPlace(const TableView& v, const CaOptions& o) {
  constexpr std::size_t kMostSide = std::numeric_limits<std::uint32_t>::max();
  // The extra tables count as supplementary points too. The drop_empty option does not matter yet:
  // whether any point is empty is known only after the lines are checked.
  if (o.engine != Engine::Double || o.more_supplementary_rows || o.more_supplementary_columns ||
      !o.supplementary_rows.empty() || !o.supplementary_columns.empty())
    return false;
  if (v.layout != Layout::CompressedRows && v.layout != Layout::CompressedColumns) return false;
  if (v.rows < 2 || v.columns < 2 || v.rows > kMostSide || v.columns > kMostSide) return false;
  // Reading in place leads to Lanczos iterations only, so Automatic qualifies only when the
  // smaller side is above kDenseSide.
  const ca::Method m = methodOf(o.solver);
  return m == ca::Method::Lanczos ||
         (m == ca::Method::Automatic && std::min(v.rows, v.columns) > ca::kDenseSide);
}

// The analysis of a view read in place, when it may be (else empty): the
// engine's lines of the view's types, chosen here once.
std::optional<Results> analyseInPlace(const TableView& view, const CaOptions& o) {
  if (!readableInPlace(view, o)) return std::nullopt;
  // Named, not bound as a pair: the lambda below captures them.
  auto labels = labelsOfView(view);
  std::vector<std::string>& rowLabels = labels.first;
  std::vector<std::string>& columnLabels = labels.second;
  const LinesCheck check = checkedLines(view, rowLabels, columnLabels);
  // An empty result is no failure: analyseView then takes the copying path, where empty points are
  // refused or left out as drop_empty says.
  if (!check.canonical || !check.everyPointCounted) return std::nullopt;
  checkFactors(o);
  const bool byRow = view.layout == Layout::CompressedRows;
  DoubleSettings settings = settingsOf(o);
  std::vector<std::string> warnings;
  std::optional<Results> r = std::visit(
      [&](auto offsets, auto indices, auto values) -> std::optional<Results> {
        using O = typename decltype(offsets)::value_type;
        using I = typename decltype(indices)::value_type;
        using V = typename decltype(values)::value_type;
        // Every combination of the view's element types is instantiated, so the unsupported ones
        // are discarded at compile time and fall back to the copy.
        if constexpr (!readInPlace<O, I, V>()) {
          return std::nullopt;
        } else {
          // The number of lines comes first, then their length: a view of 1000 rows and 20 columns
          // gives 1000 lines of 20 by rows, or 20 lines of 1000 by columns.
          const ca::LinesOf lines(byRow ? view.rows : view.columns,
                                  byRow ? view.columns : view.rows, offsets.data(),
                                  indices.data(), values.data());
          return analyseDoubleLines(lines, byRow, std::move(rowLabels), std::move(columnLabels),
                                    o.factors, o.input, settings, warnings);
        }
      },
      view.offsets, view.indices, view.values);
  if (r) r->warnings = std::move(warnings);
  return r;
}

Results analyseView(const TableView& view, const CaOptions& o) {
  report(o.progress, "reading the table");
  if (std::optional<Results> r = analyseInPlace(view, o)) return std::move(*r);
  ca::SparseTable table = sparseOfView(view);
  // The flags are sized before any extra table is joined, so the caller's indices can name only
  // the view's own rows and columns.
  Supplementary supp = supplementaryOf(o, table.rows(), table.columns());
  if (o.engine == Engine::Exact) {
    if (o.more_supplementary_rows || o.more_supplementary_columns || o.drop_empty)
      throw InputError(Origin::Options,
                       "more_supplementary_rows, more_supplementary_columns and drop_empty are "
                       "for the double engine",
                       "engine");
    const Table small = floatTableOf(table);
    // Releases the sparse copy before the engine runs, as only the float table is needed from
    // here.
    table = {};
    return exactAnalysis(small, supp, o);
  }
  // Columns are joined before rows: the check below compares with table.rows(), which appended
  // rows would already have raised.
  if (const TableView* more = o.more_supplementary_columns) {
    if (more->rows != table.rows())
      throw InputError(Origin::Options,
                       "more_supplementary_columns: " + std::to_string(more->rows) +
                           " rows, not the table's " + std::to_string(table.rows()),
                       "more_supplementary_columns");
    table = joinColumns(table, sparseOfView(*more));
    // Only the new entries are set to true: 5 columns joined by 2 keep their flags at 0 to 4, and
    // 5 and 6 become supplementary.
    supp.columns.resize(table.columns(), true);
  }
  if (const TableView* more = o.more_supplementary_rows) {
    // Compared with the view's columns, not the table's, which may have grown by the join above;
    // extra rows carry counts for the original columns only.
    if (more->columns != view.columns)
      throw InputError(Origin::Options,
                       "more_supplementary_rows: " + std::to_string(more->columns) +
                           " columns, not the table's " + std::to_string(view.columns),
                       "more_supplementary_rows");
    appendRows(table, sparseOfView(*more));
    supp.rows.resize(table.rows(), true);
  }
  return doubleAnalysis(std::move(table), supp, o);
}

}  // namespace

Results analyseTable(ca::SparseTable table, const CaOptions& options) {
  return guarded([&] {
    // The sizes are read here, before the table is moved from in the next statement.
    Supplementary supp = supplementaryOf(options, table.rows(), table.columns());
    return doubleAnalysis(std::move(table), supp, options);
  });
}

Results analyseTable(const companion::Table& table, const CaOptions& options) {
  return guarded([&] {
    return exactAnalysis(table, supplementaryOf(options, table.rows.size(), table.columns.size()),
                         options);
  });
}

}  // namespace quelmaro::lib

namespace quelmaro {

Results analyse(const TableView& table, const CaOptions& options) {
  return lib::guarded([&] { return lib::analyseView(table, options); });
}

}  // namespace quelmaro

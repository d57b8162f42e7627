// The correspondence analysis's entries: the options checked and turned
// into the engines' settings, the view read, the engine run, every failure
// kept to the two public kinds.
#include <algorithm>

#include "lib/analyse_double.h"
#include "lib/analyse_exact.h"
#include "lib/guard.h"
#include "lib/program.h"
#include "lib/views.h"
#include "threads/workers.h"
#include "quelmaro/ca.h"

namespace quelmaro::lib {
namespace {

using Origin = InputError::Origin;

static_assert(kMostExactFactors == kMostFactors, "the public limit is the exact engine's");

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
    if (k >= count)
      throw InputError(Origin::Options,
                       std::string(option) + ": " + std::to_string(k) + " is outside the " +
                           std::to_string(count),
                       option);
    if (flags[k])
      throw InputError(Origin::Options, std::string(option) + ": " + std::to_string(k) + " twice",
                       option);
    flags[k] = true;
  }
  return flags;
}

void checkFactors(const CaOptions& o) {
  if (o.factors && *o.factors < 0)
    throw InputError(Origin::Options, "factors: " + std::to_string(*o.factors) + " is below 0",
                     "factors");
}

Results doubleAnalysis(ca::SparseTable table, const Supplementary& supp, const CaOptions& o) {
  checkFactors(o);
  DoubleSettings settings;
  settings.threads = threadsOf(o.threads);
  settings.dropEmpty = o.drop_empty;
  settings.method = o.solver == Solver::Dense     ? ca::Method::Dense
                    : o.solver == Solver::Lanczos ? ca::Method::Lanczos
                                                  : ca::Method::Automatic;
  settings.tolerance = o.tolerance;
  settings.progress = stoppable(o.progress);
  std::vector<std::string> warnings;
  Results r = analyseDouble(std::move(table), supp, o.factors, o.input, settings, warnings);
  r.warnings = std::move(warnings);
  return r;
}

Results exactAnalysis(const Table& table, const Supplementary& supp, const CaOptions& o) {
  checkFactors(o);
  if (o.factors && *o.factors > kMostFactors)
    throw InputError(Origin::Options,
                     "factors: " + std::to_string(*o.factors) +
                         " is more than the exact engine's 10",
                     "factors");
  report(o.progress, "solving");
  checkSupplementary(table, supp);
  std::vector<std::string> warnings;
  Results r = analyse(table, supp, o.factors, o.input, warnings);
  r.warnings = std::move(warnings);
  return r;
}

Supplementary supplementaryOf(const CaOptions& o, std::size_t rows, std::size_t columns) {
  return {flagsOf(o.supplementary_rows, rows, "supplementary_rows"),
          flagsOf(o.supplementary_columns, columns, "supplementary_columns")};
}

Results analyseView(const TableView& view, const CaOptions& o) {
  report(o.progress, "reading the table");
  ca::SparseTable table = sparseOfView(view);
  Supplementary supp = supplementaryOf(o, table.rows(), table.columns());
  if (o.engine == Engine::Exact) {
    if (o.more_supplementary_rows || o.more_supplementary_columns || o.drop_empty)
      throw InputError(Origin::Options,
                       "more_supplementary_rows, more_supplementary_columns and drop_empty are "
                       "for the double engine",
                       "engine");
    const Table small = floatTableOf(table);
    table = {};
    return exactAnalysis(small, supp, o);
  }
  if (const TableView* more = o.more_supplementary_columns) {
    if (more->rows != table.rows())
      throw InputError(Origin::Options,
                       "more_supplementary_columns: " + std::to_string(more->rows) +
                           " rows, not the table's " + std::to_string(table.rows()),
                       "more_supplementary_columns");
    table = joinColumns(table, sparseOfView(*more));
    supp.columns.resize(table.columns(), true);
  }
  if (const TableView* more = o.more_supplementary_rows) {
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

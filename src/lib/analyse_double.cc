#include "lib/analyse_double.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "lib/point_figures.h"
#include "lib/program.h"
#include "threads/workers.h"

namespace quelmaro::lib {
namespace {

std::string quote(const std::string& label) { return "'" + label + "'"; }

// "1 factor", "2 factors": a count and its noun, singular or plural.
std::string counted(std::size_t k, const std::string& noun) {
  return std::to_string(k) + " " + noun + (k == 1 ? "" : "s");
}

std::string factorsText(std::size_t k) { return counted(k, "factor"); }

// The first few labels of a list, for a message.
std::string firstLabels(const std::vector<std::string>& labels) {
  std::string s;
  for (std::size_t k = 0; k < labels.size() && k < 5; ++k) s += (k ? ", " : "") + quote(labels[k]);
  if (labels.size() > 5) s += ", ...";
  return s;
}

// At least 2 points of a side, and 2 of them active: a smaller table is
// a bad table, too many supplementary points a bad choice of them.
void checkActiveCounts(std::size_t points, const std::vector<bool>& supplementary,
                       const char* option, const std::string& what) {
  if (points < 2)
    throw DoubleTableError("fewer than 2 " + what + "s");
  if (std::count(supplementary.begin(), supplementary.end(), false) < 2)
    throw SelectionError(std::string(option) + " leaves fewer than 2 active " + what + "s");
}

// For each row and column (by position in the table): whether it holds a
// count in the active part, a count anywhere, and, among those with active
// counts, whether its share of the active total is below the doubles (a
// count of 5e-324 beside 55: its mass would be 0).
struct Counts {
  std::vector<bool> row, column;
  std::vector<bool> anyRow, anyColumn;
  std::vector<bool> tinyRow, tinyColumn;
};

// The active rows and columns whose counts in the active part, over their
// total, give 0: looked for only when the smallest count over the total does.
void markTiny(const ca::SparseTable& t, const Supplementary& s, double total, Counts& c) {
  std::vector<double> column(t.columns(), 0.0);
  for (std::size_t i = 0; i < t.rows(); ++i) {
    if (s.rows[i]) continue;
    double row = 0.0;
    for (std::uint64_t k = t.row_start[i]; k < t.row_start[i + 1]; ++k)
      if (!s.columns[t.column[k]]) {
        row += t.value[k];
        column[t.column[k]] += t.value[k];
      }
    c.tinyRow[i] = c.row[i] && !(row / total > 0.0);
  }
  for (std::size_t j = 0; j < t.columns(); ++j)
    c.tinyColumn[j] = c.column[j] && !(column[j] / total > 0.0);
}

Counts countsOf(const ca::SparseTable& t, const Supplementary& s) {
  // Bytes, not bits, in the pass over the nonzeros.
  const std::vector<char> passive(s.columns.begin(), s.columns.end());
  std::vector<char> row(t.rows(), 0), column(t.columns(), 0), anyColumn(t.columns(), 0);
  double total = 0.0, smallest = DBL_MAX;
  for (std::size_t i = 0; i < t.rows(); ++i) {
    const bool active = !s.rows[i];
    for (std::uint64_t k = t.row_start[i]; k < t.row_start[i + 1]; ++k) {
      const std::uint32_t j = t.column[k];
      anyColumn[j] = 1;
      if (active && !passive[j]) {
        row[i] = 1;
        column[j] = 1;
        total += t.value[k];
        smallest = std::min(smallest, t.value[k]);
      }
    }
  }
  Counts c{std::vector<bool>(row.begin(), row.end()),
           std::vector<bool>(column.begin(), column.end()),
           std::vector<bool>(t.rows()),
           std::vector<bool>(anyColumn.begin(), anyColumn.end()),
           std::vector<bool>(t.rows(), false),
           std::vector<bool>(t.columns(), false)};
  for (std::size_t i = 0; i < t.rows(); ++i) c.anyRow[i] = t.row_start[i] < t.row_start[i + 1];
  // A total beyond the doubles is the engine's to refuse.
  if (total <= DBL_MAX && !(smallest / total > 0.0)) markTiny(t, s, total, c);
  return c;
}

// An active point whose counts all lie in supplementary points of the other
// side: the options emptied it, and say which.
void refuseEmptiedByTheOptions(const ca::SparseTable& t, const Supplementary& s,
                               const Counts& c) {
  for (std::size_t i = 0; i < t.rows(); ++i)
    if (!s.rows[i] && !c.row[i] && c.anyRow[i])
      throw SelectionError("individual " + quote(t.row_labels[i]) +
                           " has only zeros in the active attributes (--supplementary-attributes)");
  for (std::size_t j = 0; j < t.columns(); ++j)
    if (!s.columns[j] && !c.column[j] && c.anyColumn[j])
      throw SelectionError(
          "attribute " + quote(t.column_labels[j]) +
          " has only zeros in the active individuals (--supplementary-individuals)");
}

// A supplementary point's counts over the active points of the other side.
bool supplementaryRowHasCounts(const ca::SparseTable& t, const Supplementary& s, std::size_t i) {
  for (std::uint64_t k = t.row_start[i]; k < t.row_start[i + 1]; ++k)
    if (!s.columns[t.column[k]]) return true;
  return false;
}

std::vector<bool> negation(const std::vector<bool>& v) {
  std::vector<bool> n(v.size());
  for (std::size_t k = 0; k < v.size(); ++k) n[k] = !v[k];
  return n;
}

// An active or supplementary point's figures from its coordinates (factor
// by factor, `stride` apart) and squared distance.
Point pointOf(const std::string& label, const double* coords, std::size_t stride, double d2,
              int factors) {
  Point p;
  p.label = label;
  p.distance2 = d2;
  p.coordinates.reserve(static_cast<std::size_t>(factors));
  for (int f = 0; f < factors; ++f)
    p.coordinates.push_back(coords[static_cast<std::size_t>(f) * stride]);
  setCosines(p);
  return p;
}

// One side's points in the table's order: the active ones from the
// engine's solution (coordinates factor by factor, masses and squared
// distances in active order), the supplementary ones from their projection;
// made in fixed blocks of points on the threads.
std::vector<Point> pointsOf(const std::vector<std::string>& labels,
                            const std::vector<bool>& supplementary, const ca::Projection& projected,
                            const std::vector<double>& coordinates,
                            const std::vector<double>& distance2, const std::vector<double>& mass,
                            const Results& r, threads::Workers& threads) {
  const std::size_t activeCount = mass.size(), passiveCount = projected.distance2.size();
  // Each point's place among the active or the supplementary ones.
  std::vector<std::size_t> place(labels.size());
  for (std::size_t k = 0, active = 0, passive = 0; k < labels.size(); ++k)
    place[k] = supplementary[k] ? passive++ : active++;
  std::vector<Point> points(labels.size());
  constexpr std::size_t kBlock = 4096;
  threads.run((labels.size() + kBlock - 1) / kBlock, [&](std::size_t b) {
    for (std::size_t k = b * kBlock; k < std::min(labels.size(), (b + 1) * kBlock); ++k) {
      const std::size_t at = place[k];
      if (supplementary[k]) {
        points[k] = pointOf(labels[k], projected.coordinates.data() + at, passiveCount,
                            projected.distance2[at], r.factors);
        points[k].supplementary = true;
      } else {
        points[k] = pointOf(labels[k], coordinates.data() + at, activeCount, distance2[at],
                            r.factors);
        setActiveFigures(points[k], mass[at], r.total_inertia, r.eigenvalues, r.factors);
      }
    }
  });
  return points;
}

// What the report of an active table's analysis needs beside the
// engine's solution: every point's label and side, the supplementary
// points over the active ones, the points left out.
struct Prepared {
  std::vector<std::string> rowLabels, columnLabels;
  Supplementary supp;
  ca::SparseTable suppRows, suppColumns;
  std::vector<std::string> emptyRows, emptyColumns;
  std::size_t activeRows, activeColumns;
};

// The factors asked for checked against the active table, the engine run
// (solveActive), the rank found and every figure reported.
template <class SolveActive>
Results reported(Prepared& p, SolveActive&& solveActive, std::optional<int> factors,
                 std::string_view input, const DoubleSettings& settings,
                 std::vector<std::string>& warnings) {
  const std::size_t n = std::min(p.activeRows, p.activeColumns);
  const int most = static_cast<int>(n) - 1;
  int wanted = std::min(factors.value_or(5), most);
  if (factors && *factors > most)
    warnings.push_back("the active table has " + factorsText(static_cast<std::size_t>(most)) +
                       "; reporting " + std::to_string(most) + " of the " +
                       std::to_string(*factors) + " asked for");
  ca::Settings engine;
  engine.factors = wanted;
  engine.threads = settings.threads;
  engine.method = settings.method;
  engine.tolerance = settings.tolerance;
  engine.progress = settings.progress;
  threads::Workers threads(std::max(settings.threads, 1));
  const ca::Solution s = solveActive(engine, threads);

  // The rank: the eigenvalues above the rounding of the Gram matrix's,
  // whose largest is the trivial 1.
  const double tolerance = 16.0 * static_cast<double>(n) * DBL_EPSILON;
  int rank = 0;
  while (rank < static_cast<int>(s.eigenvalues.size()) &&
         s.eigenvalues[static_cast<std::size_t>(rank)] > tolerance)
    ++rank;
  if (wanted > rank) {
    warnings.push_back("the active table has rank " + std::to_string(rank) + ": only " +
                       factorsText(static_cast<std::size_t>(rank)) +
                       " with non-zero inertia; reporting " + std::to_string(rank) +
                       (factors ? " of the " : " instead of the default ") +
                       std::to_string(wanted) + (factors ? " asked for" : ""));
    wanted = rank;
  }

  Results r;
  r.engine = Engine::Double;
  r.input = std::string(input);
  r.individuals = static_cast<int>(p.activeRows);
  r.attributes = static_cast<int>(p.activeColumns);
  r.factors = wanted;
  r.total = s.total;
  r.total_inertia = s.total_inertia;
  r.chi_square = s.total * s.total_inertia;
  r.degrees_of_freedom = static_cast<long>(p.activeRows - 1) * static_cast<long>(p.activeColumns - 1);
  r.eigenvalues_complete = s.complete;
  r.solver = SolverReport{s.method == ca::Method::Dense ? "dense" : "lanczos",
                          static_cast<long long>(s.products), static_cast<long long>(s.restarts)};
  r.dropped_individuals = std::move(p.emptyRows);
  r.dropped_attributes = std::move(p.emptyColumns);
  double cumulative = 0.0;
  for (std::size_t k = 0; k < s.eigenvalues.size(); ++k) {
    Eigenvalue e;
    e.factor = static_cast<int>(k) + 1;
    e.value = s.eigenvalues[k];
    e.percent = percentOf(e.value, s.total_inertia);
    cumulative += e.percent;
    e.cumulative_percent = std::min(cumulative, 100.0);
    if (k < s.residuals.size()) e.residual = s.residuals[k];
    r.eigenvalues.push_back(e);
  }
  if (rank == 0)  // a table of zero inertia: its eigenvalues are rounding noise
    for (Eigenvalue& e : r.eigenvalues) e.percent = e.cumulative_percent = 0.0;

  const ca::Projection rowsProjected =
      ca::project(p.suppRows, s.column_coordinates, s.column_mass, s.eigenvalues, wanted);
  const ca::Projection columnsProjected =
      ca::project(p.suppColumns, s.row_coordinates, s.row_mass, s.eigenvalues, wanted);
  r.individual_points = pointsOf(p.rowLabels, p.supp.rows, rowsProjected, s.row_coordinates,
                                 s.row_distance2, s.row_mass, r, threads);
  r.attribute_points = pointsOf(p.columnLabels, p.supp.columns, columnsProjected,
                                s.column_coordinates, s.column_distance2, s.column_mass, r, threads);
  return r;
}

}  // namespace

ca::SparseTable sparseOf(const Table& table) {
  ca::SparseTable t;
  t.column_labels = table.columns;
  std::vector<ca::Entry> entries;
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    entries.clear();
    for (std::size_t j = 0; j < table.columns.size(); ++j)
      if (table.at(i, j) != 0.0f) entries.emplace_back(static_cast<std::uint32_t>(j), table.at(i, j));
    ca::appendRow(t, table.rows[i], entries);
  }
  return t;
}

Results analyseDouble(ca::SparseTable table, const Supplementary& given,
                      std::optional<int> factors, std::string_view input,
                      const DoubleSettings& settings, std::vector<std::string>& warnings) {
  Supplementary supp = given;
  checkActiveCounts(table.rows(), supp.rows, "--supplementary-individuals", "individual");
  checkActiveCounts(table.columns(), supp.columns, "--supplementary-attributes", "attribute");
  const Counts counts = countsOf(table, supp);
  refuseEmptiedByTheOptions(table, supp, counts);
  // Empty active rows and columns, and those whose counts are too small to
  // be held beside the total: refused, or left out.
  std::vector<std::string> emptyRows, emptyColumns, tinyRows, tinyColumns;
  std::vector<bool> keepRow(table.rows(), true), keepColumn(table.columns(), true);
  for (std::size_t i = 0; i < table.rows(); ++i)
    if (!supp.rows[i] && (!counts.row[i] || counts.tinyRow[i])) {
      (counts.row[i] ? tinyRows : emptyRows).push_back(table.row_labels[i]);
      keepRow[i] = false;
    }
  for (std::size_t j = 0; j < table.columns(); ++j)
    if (!supp.columns[j] && (!counts.column[j] || counts.tinyColumn[j])) {
      (counts.column[j] ? tinyColumns : emptyColumns).push_back(table.column_labels[j]);
      keepColumn[j] = false;
    }
  if (!settings.dropEmpty) {
    for (const bool rows : {true, false}) {
      const auto& labels = rows ? emptyRows : emptyColumns;
      if (!labels.empty())
        throw DoubleTableError(counted(labels.size(), rows ? "individual" : "attribute") +
                               " with no counts in the active table (" + firstLabels(labels) +
                               "); --drop-empty leaves them out");
    }
    for (const bool rows : {true, false}) {
      const auto& labels = rows ? tinyRows : tinyColumns;
      if (!labels.empty())
        throw DoubleTableError(counted(labels.size(), rows ? "individual" : "attribute") +
                               " with counts too small beside the table's total to be held in "
                               "doubles (" + firstLabels(labels) +
                               "), taken as empty; --drop-empty leaves them out");
    }
  }
  emptyRows.insert(emptyRows.end(), tinyRows.begin(), tinyRows.end());
  emptyColumns.insert(emptyColumns.end(), tinyColumns.begin(), tinyColumns.end());
  if (!emptyRows.empty() || !emptyColumns.empty()) {
    warnings.push_back("left out " + counted(emptyRows.size(), "empty individual") + " and " +
                       counted(emptyColumns.size(), "empty attribute") + " (--drop-empty)");
    table = ca::selected(table, keepRow, keepColumn);
    std::vector<bool> rows, columns;
    for (std::size_t i = 0; i < keepRow.size(); ++i)
      if (keepRow[i]) rows.push_back(supp.rows[i]);
    for (std::size_t j = 0; j < keepColumn.size(); ++j)
      if (keepColumn[j]) columns.push_back(supp.columns[j]);
    supp = {rows, columns};
  }
  for (std::size_t i = 0; i < table.rows(); ++i)
    if (supp.rows[i] && !supplementaryRowHasCounts(table, supp, i))
      throw SelectionError("supplementary individual " + quote(table.row_labels[i]) +
                           " has no counts in the active attributes");
  const std::size_t activeRows = static_cast<std::size_t>(std::count(supp.rows.begin(), supp.rows.end(), false));
  const std::size_t activeColumns =
      static_cast<std::size_t>(std::count(supp.columns.begin(), supp.columns.end(), false));
  if (activeRows < 2)
    throw SelectionError("--drop-empty leaves fewer than 2 active individuals");
  if (activeColumns < 2)
    throw SelectionError("--drop-empty leaves fewer than 2 active attributes");

  // The active table, and the supplementary rows and columns over it.
  const bool anySupplementary = activeRows < table.rows() || activeColumns < table.columns();
  ca::SparseTable suppRows, suppColumns;
  std::vector<std::string> rowLabels = table.row_labels, columnLabels = table.column_labels;
  if (anySupplementary) {
    const std::vector<bool> activeRow = negation(supp.rows), activeColumn = negation(supp.columns);
    suppRows = ca::selected(table, supp.rows, activeColumn);
    suppColumns = ca::transposed(ca::selected(table, activeRow, supp.columns));
    for (std::size_t j = 0; j < suppColumns.rows(); ++j)
      if (suppColumns.row_start[j] == suppColumns.row_start[j + 1])
        throw SelectionError("supplementary attribute " + quote(suppColumns.row_labels[j]) +
                             " has no counts in the active individuals");
    table = ca::selected(table, activeRow, activeColumn);
  }

  Prepared p{std::move(rowLabels), std::move(columnLabels), std::move(supp), std::move(suppRows), std::move(suppColumns),
             std::move(emptyRows), std::move(emptyColumns), activeRows, activeColumns};
  return reported(
      p,
      [&](const ca::Settings& engine, threads::Workers& threads) {
        return ca::solve(std::move(table), engine, threads);
      },
      factors, input, settings, warnings);
}

Results analyseDoubleLines(const ca::TableLines& lines, bool linesAreRows,
                           std::vector<std::string> rowLabels,
                           std::vector<std::string> columnLabels, std::optional<int> factors,
                           std::string_view input, const DoubleSettings& settings,
                           std::vector<std::string>& warnings) {
  const std::size_t rows = rowLabels.size(), columns = columnLabels.size();
  Prepared p{std::move(rowLabels), std::move(columnLabels),
             Supplementary{std::vector<bool>(rows, false), std::vector<bool>(columns, false)},
             {}, {}, {}, {}, rows, columns};
  return reported(
      p,
      [&](const ca::Settings& engine, threads::Workers& threads) {
        return ca::solve(lines, linesAreRows, p.rowLabels, p.columnLabels, engine, threads);
      },
      factors, input, settings, warnings);
}

}  // namespace quelmaro::lib

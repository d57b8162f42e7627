// The public interface: a table seen through every kind of view gives the
// very figures of the command's own path (whose figures the export and R
// reference tests check), bad views and options are refused with the
// place named, the progress callback stops a run, and calls on several
// threads at once agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "export/mca/questionnaire.h"
#include "export/tables/table.h"
#include "lib/program.h"
#include "quelmaro/ca.h"
#include "quelmaro/mca.h"
#include "threads/workers.h"

namespace quelmaro {
namespace {

// A dense table with an empty-looking but counted corner, of the size at
// which the double engine decomposes densely.
struct Dense {
  std::size_t rows, columns;
  std::vector<double> cells;  // row by row
  // The number of columns is the stride: in a table of 23 columns, cell (2, 5) is cells[51].
  // Neither index is checked.
  double at(std::size_t i, std::size_t j) const { return cells[i * columns + j]; }
};

// The same seed and size give the same table on each call. The cells are whole numbers from 0 to
// 11, which each value type used below, from uint8 to float, holds exactly; without that the
// comparisons to the bit could not hold.
Dense randomDense(unsigned seed, std::size_t rows, std::size_t columns) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> count(0, 9);
  Dense d{rows, columns, std::vector<double>(rows * columns)};
  // A cell that passes the first draw takes a second one, which may be 0 too, so some 46 % of the
  // cells start as zeros (0.4 + 0.6 x 0.1).
  for (double& x : d.cells) x = count(random) < 4 ? 0.0 : count(random);
  for (std::size_t i = 0; i < rows; ++i) d.cells[i * columns + i % columns] += 1;  // no empty row
  // The same for the columns, wrapping round when there are more columns than rows: with 4 rows,
  // column 5 gets its count in row 1. Where both loops meet, as in cell (0, 0), the cell gains 2.
  for (std::size_t j = 0; j < columns; ++j) d.cells[(j % rows) * columns + j] += 1;
  return d;
}

// Counts from 1 for a zero-based k, so numbered('R', 0) is "R1". These are the names the library
// makes up for a view without labels, and they must stay so, because expectSamePoints compares
// labels too.
std::string numbered(char prefix, std::size_t k) {
  std::string s(1, prefix);
  s += std::to_string(k + 1);
  return s;
}

// The command's path: the table in the engine's compressed rows, moved in.
Results viaCommand(const Dense& d, const CaOptions& options) {
  ca::SparseTable t;
  for (std::size_t j = 0; j < d.columns; ++j) t.column_labels.push_back(numbered('C', j));
  std::vector<ca::Entry> entries;
  for (std::size_t i = 0; i < d.rows; ++i) {
    entries.clear();
    // Only nonzero cells become entries, in rising column order.
    for (std::size_t j = 0; j < d.columns; ++j)
      if (d.at(i, j) != 0) entries.emplace_back(static_cast<std::uint32_t>(j), d.at(i, j));
    ca::appendRow(t, numbered('R', i), entries);
  }
  // The table is given up to the analysis; t is not used after this.
  return lib::analyseTable(std::move(t), options);
}

// The InputError a call ends with (a failure if it ends otherwise).
template <class Call>
InputError refusal(Call&& call) {
  try {
    call();
  } catch (const InputError& e) {
    return e;
  }
  ADD_FAILURE() << "no InputError";
  return InputError(InputError::Origin::Table, "");
}

// Compares doubles with EXPECT_EQ on purpose: the figures must be equal to the last bit, not
// merely close. A NaN on both sides would fail, as it equals nothing.
void expectSamePoints(const std::vector<Point>& a, const std::vector<Point>& b) {
  // Unequal sizes leave this helper at once, before b is indexed by a's size. ASSERT returns from
  // this function alone, so the calling test goes on.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < a.size(); ++k) {
    SCOPED_TRACE(a[k].label);
    EXPECT_EQ(a[k].label, b[k].label);
    EXPECT_EQ(a[k].supplementary, b[k].supplementary);
    EXPECT_EQ(a[k].mass, b[k].mass);
    EXPECT_EQ(a[k].distance2, b[k].distance2);
    EXPECT_EQ(a[k].coordinates, b[k].coordinates);
    EXPECT_EQ(a[k].contributions, b[k].contributions);
    EXPECT_EQ(a[k].cos2, b[k].cos2);
  }
}

// Checks the scalars and eigenvalues first, then both clouds of points. Timings, solver reports
// and the like are not compared, so runs by different routes can still count as the same.
void expectSameResults(const Results& a, const Results& b) {
  EXPECT_EQ(a.factors, b.factors);
  EXPECT_EQ(a.total, b.total);
  EXPECT_EQ(a.total_inertia, b.total_inertia);
  ASSERT_EQ(a.eigenvalues.size(), b.eigenvalues.size());
  for (std::size_t k = 0; k < a.eigenvalues.size(); ++k)
    EXPECT_EQ(a.eigenvalues[k].value, b.eigenvalues[k].value) << "factor " << k + 1;
  expectSamePoints(a.individual_points, b.individual_points);
  expectSamePoints(a.attribute_points, b.attribute_points);
}

// The dense table as compressed lines (rows, or columns), with the
// entries of each line in reverse order and one split in two, which a
// view may hold (repeated indices add up); or, `inOrder`, as SciPy's
// canonical matrices and R's Matrix hold them, which the engine reads in
// place.
template <class Offset, class Index, class Value>
struct CompressedCopy {
  // Line o holds the entries from offsets[o] up to, but not including, offsets[o + 1]. The leading
  // 0 makes this true for the first line and gives one offset more than there are lines.
  std::vector<Offset> offsets{0};
  std::vector<Index> indices;
  std::vector<Value> values;

  CompressedCopy(const Dense& d, bool byRow, bool inOrder = false) {
    const std::size_t outer = byRow ? d.rows : d.columns, inner = byRow ? d.columns : d.rows;
    for (std::size_t o = 0; o < outer; ++o) {
      for (std::size_t n = 0; n < inner; ++n) {
        const std::size_t k = inOrder ? n : inner - 1 - n;
        const double x = byRow ? d.at(o, k) : d.at(k, o);
        if (x == 0) continue;
        // A count of 1 is not split, since its second part would be a stored zero, a case
        // ViewsReadInPlaceGiveTheCommandsFigures sets up by itself.
        if (x >= 2 && !inOrder) {  // split: the same index twice
          indices.push_back(static_cast<Index>(k));
          values.push_back(static_cast<Value>(1));
        }
        indices.push_back(static_cast<Index>(k));
        values.push_back(static_cast<Value>(x >= 2 && !inOrder ? x - 1 : x));
      }
      // Written after each line, even one without entries, whose two offsets are then equal.
      offsets.push_back(static_cast<Offset>(values.size()));
    }
  }
  // The view only borrows the three arrays, so this object must outlive it. byRow must be the
  // value given to the constructor; the sizes passed are the table's rows and columns in both
  // cases, not outer and inner.
  TableView view(const Dense& d, bool byRow) const {
    return byRow ? TableView::compressedRows(d.rows, d.columns, std::span<const Offset>(offsets),
                                             std::span<const Index>(indices),
                                             std::span<const Value>(values))
                 : TableView::compressedColumns(d.rows, d.columns,
                                                std::span<const Offset>(offsets),
                                                std::span<const Index>(indices),
                                                std::span<const Value>(values));
  }
};

TEST(LibraryViews, EveryLayoutAndTypeGivesTheCommandsFigures) {
  const Dense d = randomDense(7, 60, 23);
  CaOptions options;
  options.factors = 4;
  // The indices are zero-based and deliberately not in rising order; 22 below is the last of the
  // 23 columns.
  options.supplementary_rows = {5, 0};
  options.supplementary_columns = {22};
  options.threads = 3;
  const Results expected = viaCommand(d, options);
  // Makes sure that four factors are there to compare before the layouts are tried.
  ASSERT_EQ(expected.factors, 4);

  const CompressedCopy<std::int32_t, std::int32_t, double> csr32(d, true);
  const CompressedCopy<std::int64_t, std::int64_t, std::int32_t> csr64(d, true);
  const CompressedCopy<std::int32_t, std::int32_t, double> csc32(d, false);   // R's dgCMatrix
  const CompressedCopy<std::uint64_t, std::uint32_t, float> csc64(d, false);
  // Each double is converted to uint8 in the same row-by-row order, which is the layout dense()
  // assumes when none is named.
  std::vector<std::uint8_t> rowMajor(d.cells.begin(), d.cells.end());
  std::vector<float> columnMajor(d.rows * d.columns);
  for (std::size_t i = 0; i < d.rows; ++i)
    for (std::size_t j = 0; j < d.columns; ++j) columnMajor[j * d.rows + i] = static_cast<float>(d.at(i, j));
  // A data frame's columns: int32 and double in turn.
  std::vector<std::vector<std::int32_t>> integerColumns;
  std::vector<std::vector<double>> doubleColumns;
  std::vector<Values> columnArrays;
  // Even columns go to the integer list and odd ones to the double list, each list keeping its own
  // count: columns 4 and 5 are both number 2 of their list.
  for (std::size_t j = 0; j < d.columns; ++j) {
    std::vector<double> cells(d.rows);
    for (std::size_t i = 0; i < d.rows; ++i) cells[i] = d.at(i, j);
    if (j % 2 == 0)
      integerColumns.emplace_back(cells.begin(), cells.end());
    else
      doubleColumns.push_back(std::move(cells));
  }
  // Puts the columns back in table order, with j / 2 finding each in its list. The spans are taken
  // once both lists are complete, and they point into those lists, which live until the end of the
  // test.
  for (std::size_t j = 0; j < d.columns; ++j)
    columnArrays.push_back(j % 2 == 0 ? Values(std::span<const std::int32_t>(integerColumns[j / 2]))
                                      : Values(std::span<const double>(doubleColumns[j / 2])));
  const struct {
    const char* name;
    TableView view;
  } cases[] = {
      {"CSR int32 / double", csr32.view(d, true)},
      {"CSR int64 / int32", csr64.view(d, true)},
      {"CSC int32 / double", csc32.view(d, false)},
      {"CSC uint64, uint32 / float", csc64.view(d, false)},
      {"dense row-major uint8", TableView::dense(d.rows, d.columns, std::span<const std::uint8_t>(rowMajor))},
      {"dense column-major float",
       TableView::dense(d.rows, d.columns, std::span<const float>(columnMajor), Layout::ColumnMajor)},
      {"column arrays int32 and double",
       TableView::columnArrays(d.rows, std::span<const Values>(columnArrays))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectSameResults(analyse(c.view, options), expected);
  }
}

// Solved by Lanczos iterations, a view in order is read in place (rows or
// columns, each set of types its own kernels) and any other through one
// copy: every one gives the command path's bits.
TEST(LibraryViews, ViewsReadInPlaceGiveTheCommandsFigures) {
  const Dense d = randomDense(9, 70, 31);
  CaOptions options;
  options.factors = 4;
  // Asks for the iterating solver by name, because the reading in place that this test is about
  // belongs to it.
  options.solver = Solver::Lanczos;
  options.threads = 3;
  const Results expected = viaCommand(d, options);
  ASSERT_EQ(expected.factors, 4);
  // If another method had run, the cases below would agree without having tried the kernels they
  // are named for.
  ASSERT_EQ(expected.solver->method, "lanczos");

  // The last argument asks for rising indices without split entries, the form that can be read in
  // place.
  const CompressedCopy<std::int32_t, std::int32_t, double> csr32(d, true, true);
  const CompressedCopy<std::int64_t, std::int64_t, std::int64_t> csr64(d, true, true);
  const CompressedCopy<std::uint64_t, std::uint32_t, double> own(d, true, true);
  const CompressedCopy<std::int32_t, std::int32_t, double> csc32(d, false, true);
  const CompressedCopy<std::int64_t, std::int64_t, float> csc64(d, false, true);
  const CompressedCopy<std::uint32_t, std::uint32_t, std::uint16_t> copied(d, true, true);
  CompressedCopy<std::int32_t, std::int32_t, double> storedZero(d, false, true);
  // The entry stays in the arrays with its index, only its value becomes 0, so the view holds a
  // zero where the command's path has no entry at all.
  storedZero.values[3] = 0;  // the copy leaves it out; its cell then counts 0
  Dense zeroed = d;
  // In compressed columns an index is a row, and the first entries belong to column 0, hence the +
  // 0. This finds the right cell as long as column 0 stores at least four entries.
  zeroed.cells[storedZero.indices[3] * d.columns + 0] = 0;
  // Without the third argument the entries come reversed and split, so this view cannot take the
  // route of the ordered ones.
  const CompressedCopy<std::int32_t, std::int32_t, double> unordered(d, true);
  const struct {
    const char* name;
    TableView view;
  } cases[] = {
      {"CSR int32 / double", csr32.view(d, true)},
      {"CSR int64 / int64", csr64.view(d, true)},
      {"CSR uint64, uint32 / double", own.view(d, true)},
      {"CSC int32 / double", csc32.view(d, false)},
      {"CSC int64 / float", csc64.view(d, false)},
      {"CSR uint32 / uint16 (copied)", copied.view(d, true)},
      {"CSR out of order (copied)", unordered.view(d, true)},
      {"dense (copied)", TableView::dense(d.rows, d.columns, std::span<const double>(d.cells))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectSameResults(analyse(c.view, options), expected);
  }
  SCOPED_TRACE("a stored zero (copied)");
  // The zeroed cell makes this another table, so it is compared with a command run of its own and
  // not with expected.
  expectSameResults(analyse(storedZero.view(d, false), options), viaCommand(zeroed, options));
}

TEST(LibraryViews, LabelsAreTheViewsOrMadeUp) {
  const Dense d = randomDense(3, 4, 3);
  const std::vector<std::string> rows{"a", "b", "c", "d"}, columns{"x", "y", "z"};
  TableView view = TableView::dense(d.rows, d.columns, std::span<const double>(d.cells));
  // Without labels the names count from 1, so the point at index 3 is R4. The same view then gets
  // labels, and the point at that index must carry the fourth of them.
  const Results made = analyse(view, {});
  EXPECT_EQ(made.individual_points[3].label, "R4");
  EXPECT_EQ(made.attribute_points[0].label, "C1");
  view.row_labels = rows;
  view.column_labels = columns;
  const Results given = analyse(view, {});
  EXPECT_EQ(given.individual_points[3].label, "d");
  EXPECT_EQ(given.attribute_points[2].label, "z");
}

// Supplementary rows and columns given as views of their own are placed
// as the same rows and columns named by index in one table.
TEST(LibraryViews, SupplementaryTablesAreTheSameAsIndices) {
  const Dense whole = randomDense(11, 30, 12);
  // The last row and the last column are chosen so that the active points keep the same places in
  // both runs.
  CaOptions byIndex;
  byIndex.supplementary_rows = {29};
  byIndex.supplementary_columns = {11};
  const Results expected = analyse(
      TableView::dense(whole.rows, whole.columns, std::span<const double>(whole.cells)), byIndex);

  // The active part, the last row over the active columns, the last column
  // over every row.
  std::vector<double> active, row, column;
  for (std::size_t i = 0; i < 29; ++i)
    for (std::size_t j = 0; j < 11; ++j) active.push_back(whole.at(i, j));
  // The corner cell (29, 11), where the supplementary row and column cross, goes into neither
  // vector: each is given over the active part only.
  for (std::size_t j = 0; j < 11; ++j) row.push_back(whole.at(29, j));
  for (std::size_t i = 0; i < 29; ++i) column.push_back(whole.at(i, 11));
  const TableView rowView = TableView::dense(1, 11, std::span<const double>(row));
  const TableView columnView = TableView::dense(29, 1, std::span<const double>(column));
  CaOptions apart;
  // The options hold pointers, so both views must stay alive until analyse returns.
  apart.more_supplementary_rows = &rowView;
  apart.more_supplementary_columns = &columnView;
  const Results r = analyse(TableView::dense(29, 11, std::span<const double>(active)), apart);

  // The active rows must agree to the bit, since the supplementary row and column have no part in
  // the solution. The supplementary points below are allowed a rounding difference of 1e-14.
  expectSamePoints({r.individual_points.begin(), r.individual_points.begin() + 29},
                   {expected.individual_points.begin(), expected.individual_points.begin() + 29});
  const Point& p = r.individual_points.back();
  const Point& q = expected.individual_points.back();
  EXPECT_TRUE(p.supplementary);
  for (std::size_t f = 0; f < p.coordinates.size(); ++f)
    EXPECT_NEAR(p.coordinates[f], q.coordinates[f], 1e-14);
  const Point& c = r.attribute_points.back();
  const Point& e = expected.attribute_points.back();
  EXPECT_TRUE(c.supplementary);
  for (std::size_t f = 0; f < c.coordinates.size(); ++f)
    EXPECT_NEAR(c.coordinates[f], e.coordinates[f], 1e-14);
}

TEST(LibraryViews, BadViewsAndOptionsAreRefusedWithThePlace) {
  // The valid table is (1, 2) over (0, 3): offsets 0, 2, 3 give row 1 two entries and row 2 one.
  // Each other vector spoils one thing in it, so a case can be refused for a single reason.
  const std::vector<std::int32_t> offsets{0, 2, 3}, shortOffsets{0, 3}, decreasing{0, 3, 2};
  const std::vector<std::int32_t> indices{0, 1, 1}, outside{0, 2, 1};
  // The bad value is the second entry, which lies in the first row at index 1; the messages
  // therefore name row R1 and column C2.
  const std::vector<double> values{1, 2, 3}, negative{1, -2, 3},
      nan{1, std::numeric_limits<double>::quiet_NaN(), 3};
  const std::vector<std::string> oneLabel{"only"};
  // The view refers to the vectors passed in, so they must be named ones that outlive the cases. A
  // temporary would be gone before analyse reads it.
  auto csr = [](const std::vector<std::int32_t>& o, const std::vector<std::int32_t>& i,
                const std::vector<double>& v) {
    return TableView::compressedRows(2, 2, std::span<const std::int32_t>(o),
                                     std::span<const std::int32_t>(i),
                                     std::span<const double>(v));
  };
  TableView labelled = csr(offsets, indices, values);
  labelled.row_labels = oneLabel;
  CaOptions outsideRow, twice, negativeThreads;
  // The rows are 0 and 1, so 2 is the first index outside.
  outsideRow.supplementary_rows = {2};
  twice.supplementary_columns = {1, 1};
  negativeThreads.threads = -1;
  const std::vector<double> dense5{1, 2, 3, 4, 5};
  // The first column has the two values its two rows need and the second only one, so the message
  // must name C2.
  const std::vector<Values> shortColumn{std::span<const double>(dense5.data(), 2),
                                        std::span<const double>(dense5.data(), 1)};
  const struct {
    const char* name;
    TableView view;
    CaOptions options;
    InputError::Origin part;
    const char* message;
  } cases[] = {
      {"negative", csr(offsets, indices, negative), {}, InputError::Origin::Table,
       "row 'R1', column 'C2': -2 is not a count (0 or more)"},
      {"NaN", csr(offsets, indices, nan), {}, InputError::Origin::Table,
       "row 'R1', column 'C2': nan is not a number"},
      {"index outside", csr(offsets, outside, values), {}, InputError::Origin::Table,
       "row 'R1': column index 2 is outside the 2 columns"},
      {"offsets short", csr(shortOffsets, indices, values), {}, InputError::Origin::Table,
       "2 offsets for 2 rows (one more is needed)"},
      {"offsets decrease", csr(decreasing, indices, values), {}, InputError::Origin::Table,
       "the offsets run from 0 to 2, not from 0 to the 3 values"},
      {"labels", labelled, {}, InputError::Origin::Table, "1 row labels for 2 rows"},
      {"dense size", TableView::dense(2, 2, std::span<const double>(dense5)), {},
       InputError::Origin::Table, "5 values for 2 x 2 cells"},
      {"column array size", TableView::columnArrays(2, std::span<const Values>(shortColumn)), {},
       InputError::Origin::Table, "column 'C2': 1 value for 2 rows"},
      {"row outside", csr(offsets, indices, values), outsideRow, InputError::Origin::Options,
       "supplementary_rows: 2 is outside the 2"},
      {"column twice", csr(offsets, indices, values), twice, InputError::Origin::Options,
       "supplementary_columns: 1 twice"},
      {"threads", csr(offsets, indices, values), negativeThreads, InputError::Origin::Options,
       "threads: -1 is not 0 or more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const InputError e = refusal([&] { analyse(c.view, c.options); });
    EXPECT_EQ(e.origin(), c.part);
    // The whole text is compared, so a change to the wording of a refusal has to be made here as
    // well.
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

// The engines' refusals come out as InputError too: an empty row (the
// table), a choice that leaves one active row (the options).
TEST(LibraryViews, EnginesRefusalsAreInputErrors) {
  // Row by row the table is (1, 2), (0, 0), (3, 4): the second row is the empty one.
  const std::vector<double> cells{1, 2, 0, 0, 3, 4};
  const TableView view = TableView::dense(3, 2, std::span<const double>(cells));
  const InputError empty = refusal([&] { analyse(view, {}); });
  EXPECT_EQ(empty.origin(), InputError::Origin::Table);
  EXPECT_NE(std::string(empty.what()).find("'R2'"), std::string::npos) << empty.what();
  CaOptions dropped;
  dropped.drop_empty = true;
  // With drop_empty the same table is analysed, and the row taken out is reported by its label.
  EXPECT_EQ(analyse(view, dropped).dropped_individuals, std::vector<std::string>{"R2"});
  // R2 is dropped as empty and R1 is made supplementary, which leaves R3 as the only active row.
  // The table itself is acceptable with drop_empty, so the refusal is charged to the options.
  CaOptions oneLeft;
  oneLeft.drop_empty = true;
  oneLeft.supplementary_rows = {0};
  EXPECT_EQ(refusal([&] { analyse(view, oneLeft); }).origin(), InputError::Origin::Options);
}

TEST(LibraryViews, ExactEngineGivesTheCommandsFiguresAndKeepsItsLimits) {
  const Dense d = randomDense(5, 12, 6);
  companion::Table table;
  for (std::size_t i = 0; i < d.rows; ++i) table.rows.push_back(numbered('R', i));
  for (std::size_t j = 0; j < d.columns; ++j) table.columns.push_back(numbered('C', j));
  // Both hold their cells row by row, so they can be copied straight across.
  table.values.assign(d.cells.begin(), d.cells.end());
  CaOptions options;
  options.engine = Engine::Exact;
  options.supplementary_rows = {3};
  const Results r = analyse(TableView::dense(d.rows, d.columns, std::span<const double>(d.cells)),
                            options);
  EXPECT_EQ(r.engine, Engine::Exact);
  expectSameResults(r, lib::analyseTable(table, options));

  // One column more than the exact engine takes, while the 4 rows are well within its limit. The
  // supplementary row 3 still exists here, so the size is the only ground for refusal.
  const Dense wide = randomDense(5, 4, 21);
  const TableView wideView =
      TableView::dense(wide.rows, wide.columns, std::span<const double>(wide.cells));
  EXPECT_EQ(std::string(refusal([&] { analyse(wideView, options); }).what()),
            "4 x 21: the exact engine takes at most 80 x 20 (the double engine any size)");
}

// A table whose smaller side is over the dense limit, so that the solver
// iterates and reports its products.
Dense iterated() { return randomDense(13, 1400, 1100); }

TEST(LibraryProgress, ACallbackThatSaysStopEndsTheRun) {
  const Dense d = iterated();
  const TableView view = TableView::dense(d.rows, d.columns, std::span<const double>(d.cells));
  // Each text is the start of a message, not the whole of it: what follows "solving: " may vary.
  // The first stops the run while the table is read, the second while the solver is at work.
  for (const std::string stopAt : {"reading the table", "solving: "}) {
    SCOPED_TRACE(stopAt);
    CaOptions options;
    options.threads = 4;
    std::vector<std::string> seen;
    options.progress = [&](std::string_view what) {
      seen.emplace_back(what);
      // Returning false asks the library to stop. The message is noted first, so the one that
      // stopped the run is in the list too.
      return what.substr(0, stopAt.size()) != stopAt;
    };
    try {
      analyse(view, options);
      ADD_FAILURE() << "not stopped";
    } catch (const RunError& e) {
      EXPECT_EQ(e.reason(), RunError::Reason::Stopped);
      EXPECT_EQ(std::string(e.what()), "stopped");
    }
    // back() needs a message to be there. Since the last one seen is the one that was answered
    // with false, the callback cannot have been called again after it.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().substr(0, stopAt.size()), stopAt);
  }
}

TEST(LibraryProgress, TheCallbackRunsOnTheCallingThreadAndChangesNothing) {
  const Dense d = iterated();
  const TableView view = TableView::dense(d.rows, d.columns, std::span<const double>(d.cells));
  CaOptions options;
  options.threads = 4;
  options.factors = 3;
  // Run before the callback is set, as the measure for the run that reports.
  const Results quiet = analyse(view, options);
  const std::thread::id caller = std::this_thread::get_id();
  int calls = 0, elsewhere = 0;
  options.progress = [&](std::string_view) {
    ++calls;
    // The comparison adds 1 for a call on another thread and 0 otherwise.
    elsewhere += std::this_thread::get_id() != caller;
    return true;
  };
  expectSameResults(analyse(view, options), quiet);
  // Shows that the callback was in fact called during the run; without this, a count of 0
  // elsewhere would prove nothing.
  EXPECT_GT(calls, 2);
  EXPECT_EQ(elsewhere, 0);
}

// No state shared between calls: four at once, on threads of their own,
// agree with one alone.
TEST(LibraryThreads, CallsAtOnceAgree) {
  const Dense d = randomDense(17, 300, 80);
  const TableView view = TableView::dense(d.rows, d.columns, std::span<const double>(d.cells));
  CaOptions options;
  options.threads = 2;
  const Results alone = analyse(view, options);
  // Sized before the threads start, so each caller writes to an element of its own and none of
  // them moves while the others run.
  std::vector<Results> together(4);
  std::vector<std::thread> callers;
  for (Results& r : together) callers.emplace_back([&] { r = analyse(view, options); });
  // All callers must have ended before their results are read.
  for (std::thread& t : callers) t.join();
  for (const Results& r : together) expectSameResults(r, alone);
}

// More threads than the process may run on are lowered to its cores: the
// helpers alive during the run (counted from the progress callback) are
// at most the cores less the caller, and the figures those of one thread.
TEST(LibraryThreads, MoreThreadsThanCoresAreLowered) {
  // On Linux this directory has one entry for each thread of the process, the calling one
  // included.
  const auto threadsNow = [] {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return std::distance(begin(tasks), end(tasks));
  };
  const Dense d = iterated();
  const TableView view = TableView::dense(d.rows, d.columns, std::span<const double>(d.cells));
  CaOptions options;
  options.factors = 3;
  options.threads = 1;
  const Results one = analyse(view, options);
  // Taken after the run on one thread and before the large one, so that threads already alive are
  // not counted as helpers of the latter.
  const long before = threadsNow();
  long most = before;
  options.threads = 100000;
  options.progress = [&](std::string_view) {
    most = std::max(most, static_cast<long>(threadsNow()));
    return true;
  };
  expectSameResults(analyse(view, options), one);
  // The caller works as one of the threads and is already in before: on 8 cores at most 7 more may
  // appear.
  EXPECT_LE(most - before, threads::coresAvailable() - 1);
}

// The MCA: a questionnaire's codes as pandas (int8, -1 for a missing
// answer) and as R (int32 from 1, NA_integer_) hold them give the figures
// of the command's reader on the same answers in CSV.
TEST(LibraryMca, CodesGiveTheReadersFigures) {
  const std::string csv =
      "id,colour,size,shape\n"
      "p1,red,S,round\np2,blue,M,square\np3,red,L,\np4,green,M,round\n"
      "p5,blue,S,square\np6,red,M,round\np7,green,L,square\np8,blue,L,\n";
  // The reader is given a view of csv, so the string has to stay alive until the questionnaire is
  // read.
  companion::RecordReader records(std::string_view(csv), "q.csv", ',');
  companion::QuestionnaireOptions readOptions;
  readOptions.id_column = "id";
  companion::Questionnaire read = companion::readQuestionnaire(records, "q.csv", readOptions);
  McaOptions options;
  options.factors = 3;
  options.threads = 2;
  const McaResults expected =
      lib::analyseAnswers(std::move(read.answers), read.labels, false, options);

  // Categories in the reader's order (their bytes, NA last).
  const std::vector<std::string> colours{"blue", "green", "red"}, sizes{"L", "M", "S"},
      shapes{"round", "square"};
  // The codes index the sorted categories: p1, who answered red, S, round, is 2, 2, 0. p3 and p8
  // left the shape empty and get -1.
  const std::vector<std::int8_t> colour{2, 0, 2, 1, 0, 2, 1, 0}, size{2, 1, 0, 1, 2, 1, 0, 0},
      shape{0, 1, -1, 0, 1, 0, 1, -1};
  const std::vector<std::string> labels{"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8"};
  QuestionnaireView pandas;
  pandas.respondents = 8;
  pandas.labels = labels;
  pandas.questions = {{"colour", std::span<const std::int8_t>(colour), colours},
                      {"size", std::span<const std::int8_t>(size), sizes},
                      {"shape", std::span<const std::int8_t>(shape), shapes}};
  std::vector<std::int32_t> rColour, rSize, rShape;
  for (std::size_t i = 0; i < 8; ++i) {
    rColour.push_back(colour[i] + 1);
    rSize.push_back(size[i] + 1);
    // The missing code has to be mapped apart: -1 + 1 would give 0 and not the smallest int32,
    // which is how R stores NA_integer_.
    rShape.push_back(shape[i] < 0 ? std::numeric_limits<std::int32_t>::min() : shape[i] + 1);
  }
  // Copied for the number of respondents and the labels; the questions are then replaced. Their
  // last field is the code of the first category, so red is 3 here and 2 in the pandas view, and
  // both mean colours[2].
  QuestionnaireView r = pandas;
  r.questions = {{"colour", std::span<const std::int32_t>(rColour), colours, false, 1},
                 {"size", std::span<const std::int32_t>(rSize), sizes, false, 1},
                 {"shape", std::span<const std::int32_t>(rShape), shapes, false, 1}};
  for (const QuestionnaireView* view : {&pandas, &r}) {
    const McaResults got = analyse(*view, options);
    EXPECT_EQ(got.analysis.eigenvalues, expected.analysis.eigenvalues);
    // Guards the access to the third question below. That question is the one with missing
    // answers, so its category list must have grown by NA just as the reader's did.
    ASSERT_EQ(got.questions.size(), 3u);
    EXPECT_EQ(got.questions[2].categories, expected.questions[2].categories);  // NA added last
    ASSERT_EQ(got.analysis.category_points.size(), expected.analysis.category_points.size());
    for (std::size_t k = 0; k < got.analysis.category_points.size(); ++k)
      EXPECT_EQ(got.analysis.category_points[k].coordinates,
                expected.analysis.category_points[k].coordinates);
    EXPECT_EQ(got.analysis.respondents.coordinates, expected.analysis.respondents.coordinates);
    EXPECT_EQ(got.respondentLabel(7), "p8");
  }
  // The added "NA" category is numbered last among its question's: left
  // out by that place, it alone is.
  options.excluded_categories = {8};
  // Categories are numbered through all the questions: colour has 0 to 2, size 3 to 5, shape 6 and
  // 7, which makes the added one 8.
  const McaResults specific = analyse(r, options);
  // Checks each category both ways: the added one must be marked as excluded, and no other may be.
  for (const auto& c : specific.analysis.category_points)
    EXPECT_EQ(c.excluded, c.question == 2 && c.code == 2) << specific.categoryLabel(c);
}

TEST(LibraryMca, BadCodesAndOptionsAreRefused) {
  const std::vector<std::string> two{"a", "b"};
  // In past the third code is 2 where two categories allow 0 and 1. Codes are zero-based but the
  // message counts respondents from 1, hence respondent 3.
  const std::vector<std::uint8_t> fine{0, 1, 0, 1}, past{0, 1, 2, 1}, shortCodes{0, 1};
  auto questionnaire = [&](const std::vector<std::uint8_t>& codes) {
    QuestionnaireView q;
    q.respondents = 4;
    // The first question is always valid, so a refusal has to name the second one. The spans refer
    // to fine and to the vector passed in, which both outlive the cases.
    q.questions = {{"q1", std::span<const std::uint8_t>(fine), two},
                   {"q2", std::span<const std::uint8_t>(codes), two}};
    return q;
  };
  McaOptions outside, twice;
  outside.supplementary_respondents = {4};
  // Category 3 exists, being the last of the four, and its two mentions are not neighbours, so a
  // check that compared only adjacent entries of the list as given would miss it.
  twice.excluded_categories = {3, 0, 3};
  const struct {
    const char* name;
    QuestionnaireView view;
    McaOptions options;
    const char* message;
  } cases[] = {
      {"past", questionnaire(past), {}, "question 'q2', respondent 3: code 2 is not one of its 2 categories"},
      {"short", questionnaire(shortCodes), {}, "question 'q2': 2 codes for 4 respondents"},
      {"outside", questionnaire(fine), outside,
       "supplementary respondent 4 is outside the 4 respondents"},
      {"twice", questionnaire(fine), twice, "excluded_categories: category 3 is named twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::string(refusal([&] { analyse(c.view, c.options); }).what()), c.message);
  }
}

}  // namespace
}  // namespace quelmaro

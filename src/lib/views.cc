// Reading the caller's views into the engines' forms, checking every value.
#include "lib/views.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "analysis/data.h"
#include "quelmaro/error.h"

namespace quelmaro::lib {
namespace {

using Origin = InputError::Origin;

std::string numberText(double x) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, x).ptr;
  return std::string(buffer, end);
}

std::string quote(const std::string& s) { return "'" + s + "'"; }

// The labels of one side: the view's, or made up with a prefix.
std::vector<std::string> labelsOf(std::span<const std::string> given, std::size_t count,
                                  char prefix, const char* side) {
  // No labels means "make them up", numbered from 1: prefix C and count 3 give C1, C2, C3. A
  // nonempty list must match the count exactly, so labels given for a side of size 0 are refused.
  if (given.empty()) {
    std::vector<std::string> made(count);
    for (std::size_t k = 0; k < count; ++k) made[k] = prefix + std::to_string(k + 1);
    return made;
  }
  if (given.size() != count)
    throw InputError(Origin::Table,
                     std::to_string(given.size()) + " " + side + " labels for " +
                         std::to_string(count) + " " + side + "s",
                     std::string(side) + " labels");
  return {given.begin(), given.end()};
}

// The number of elements, whatever type the variant holds at the moment.
std::size_t sizeOf(const Values& v) {
  return std::visit([](auto s) { return s.size(); }, v);
}

// One side of a view read one outer line (a row, or a column) at a time:
// its entries (inner index, value) handed to `line`.
struct Lines {
  std::size_t outer, inner;
  const char* outerName;  // "row" or "column"
  const char* innerName;
  // References, not copies: the label vectors must outlive this object, which its users keep as a
  // local beside them.
  const std::vector<std::string>& outerLabels;
  const std::vector<std::string>& innerLabels;

  std::string place(std::size_t o) const { return std::string(outerName) + " " + quote(outerLabels[o]); }

  // The value of a cell as the engine takes it, or an InputError.
  double checked(double x, std::size_t o, std::size_t i) const {
    // The comparison is false for NaN, and isfinite stops infinity, so both fall through to the
    // error. A negative zero passes, and the readers then drop it like any other zero.
    if (x >= 0.0 && std::isfinite(x)) return x;
    const std::string where = place(o) + ", " + innerName + " " + quote(innerLabels[i]);
    throw InputError(Origin::Table,
                     where + ": " + numberText(x) +
                         (std::isnan(x) ? " is not a number" : " is not a count (0 or more)"),
                     where);
  }
};

// Checks a compressed view and hands over its lines in order, from 0 to outer - 1. Entries keep
// the order in which they are stored, and repeated indices are passed on as they are; sorting or
// adding them is left to `line`.
template <class O, class I, class V, class Line>
void readCompressed(const Lines& c, std::span<const O> offsets, std::span<const I> indices,
                    std::span<const V> values, Line&& line) {
  // Comes first because the checks below read offsets[0] and offsets[c.outer]. Even a view with no
  // lines needs one offset.
  if (offsets.size() != c.outer + 1)
    throw InputError(Origin::Table,
                     std::to_string(offsets.size()) + " offsets for " + std::to_string(c.outer) +
                         " " + c.outerName + "s (one more is needed)",
                     "offsets");
  if (indices.size() != values.size())
    throw InputError(Origin::Table,
                     std::to_string(indices.size()) + " indices for " +
                         std::to_string(values.size()) + " values",
                     "indices");
  if (offsets[0] != 0 || static_cast<std::uint64_t>(offsets[c.outer]) != values.size())
    throw InputError(Origin::Table,
                     "the offsets run from " + std::to_string(offsets[0]) + " to " +
                         std::to_string(offsets[c.outer]) + ", not from 0 to the " +
                         std::to_string(values.size()) + " values",
                     "offsets");
  // One buffer serves all lines, emptied at the start of each. `line` may therefore reorder it,
  // but must not keep a reference to its contents.
  std::vector<ca::Entry> entries;
  for (std::size_t o = 0; o < c.outer; ++o) {
    const auto from = offsets[o], to = offsets[o + 1];
    // Equal neighbours are allowed and mean an empty line: offsets 0, 2, 2, 5 describe lines of 2,
    // 0 and 3 entries.
    if (to < from)
      throw InputError(Origin::Table, "the offsets decrease at " + c.place(o), c.place(o));
    entries.clear();
    for (auto k = static_cast<std::size_t>(from); k < static_cast<std::size_t>(to); ++k) {
      const I index = indices[k];
      // Cast to unsigned, a negative index such as -1 becomes a huge number and already counts as
      // outside. The explicit sign test is compiled for signed types alone, where it has a
      // meaning.
      bool outside = static_cast<std::uint64_t>(index) >= c.inner;
      if constexpr (std::is_signed_v<I>) outside = outside || index < 0;
      if (outside)
        throw InputError(Origin::Table,
                         c.place(o) + ": " + c.innerName + " index " + std::to_string(index) +
                             " is outside the " + std::to_string(c.inner) + " " + c.innerName +
                             "s",
                         c.place(o));
      const auto i = static_cast<std::size_t>(index);
      const double x = c.checked(static_cast<double>(values[k]), o, i);
      // The value has been checked by now, so a bad one is reported even though zeros are not
      // kept.
      if (x != 0.0) entries.emplace_back(static_cast<std::uint32_t>(i), x);
    }
    // Called for empty lines too, so the receiver sees c.outer lines and its row numbers stay in
    // step with the view's.
    line(o, entries);
  }
}

// One dense line o, its c.inner cells from `cells`, handed to `line`.
template <class V, class Line>
void readDenseLine(const Lines& c, std::size_t o, const V* cells, std::vector<ca::Entry>& entries,
                   Line&& line) {
  entries.clear();
  for (std::size_t i = 0; i < c.inner; ++i) {
    const double x = c.checked(static_cast<double>(cells[i]), o, i);
    if (x != 0.0) entries.emplace_back(static_cast<std::uint32_t>(i), x);
  }
  line(o, entries);
}

template <class V, class Line>
void readDense(const Lines& c, std::span<const V> values, Line&& line) {
  std::vector<ca::Entry> entries;
  for (std::size_t o = 0; o < c.outer; ++o)
    readDenseLine(c, o, values.data() + o * c.inner, entries, line);
}

// Columns of their own arrays, each of its own type and c.inner values.
template <class Line>
void readColumnArrays(const Lines& c, std::span<const Values> columns, Line&& line) {
  if (columns.size() != c.outer)
    throw InputError(Origin::Table,
                     std::to_string(columns.size()) + " column arrays for " +
                         std::to_string(c.outer) + " columns",
                     "columns");
  std::vector<ca::Entry> entries;
  for (std::size_t o = 0; o < c.outer; ++o)
    std::visit(
        [&](auto cells) {
          if (cells.size() != c.inner)
            throw InputError(Origin::Table,
                             c.place(o) + ": " + std::to_string(cells.size()) +
                                 (cells.size() == 1 ? " value" : " values") + " for " +
                                 std::to_string(c.inner) + " rows",
                             c.place(o));
          // Each array is visited on its own, so one table may mix, say, a column of integers with
          // a column of doubles.
          readDenseLine(c, o, cells.data(), entries, line);
        },
        columns[o]);
}

// The view's lines (rows of a compressed-rows or row-major view, columns
// otherwise) in compressed form, labelled with the outer side's labels.
ca::SparseTable linesOf(const TableView& v, const std::vector<std::string>& rowLabels,
                        const std::vector<std::string>& columnLabels) {
  // For a column layout the result is the transpose of the caller's table: a view of 2 rows and 3
  // columns comes back with 3 rows of width 2. sparseOfView turns it round again.
  const bool byRow = v.layout == Layout::CompressedRows || v.layout == Layout::RowMajor;
  const std::size_t outer = byRow ? v.rows : v.columns, inner = byRow ? v.columns : v.rows;
  const std::vector<std::string>& outerLabels = byRow ? rowLabels : columnLabels;
  const std::vector<std::string>& innerLabels = byRow ? columnLabels : rowLabels;
  ca::SparseTable t;
  t.column_labels = innerLabels;
  t.row_start.reserve(outer + 1);
  t.row_labels.reserve(outer);
  // Adds a line at the end of `t`, so lines must arrive in ascending order with none skipped. The
  // readers here do so.
  const auto append = [&](std::size_t o, std::vector<ca::Entry>& entries) {
    ca::appendRow(t, outerLabels[o], entries);
  };
  const Lines c{outer, inner, byRow ? "row" : "column", byRow ? "column" : "row",
                outerLabels, innerLabels};
  if (v.layout == Layout::CompressedRows || v.layout == Layout::CompressedColumns) {
    // An upper bound, as zeros are dropped and repeated cells may merge.
    t.column.reserve(sizeOf(v.values));
    t.value.reserve(sizeOf(v.values));
    // Visits three variants at once, so readCompressed is instantiated for every combination of
    // offset, index and value type.
    std::visit([&](auto offsets, auto indices,
                   auto values) { readCompressed(c, offsets, indices, values, append); },
               v.offsets, v.indices, v.values);
    return t;
  }
  if (v.layout == Layout::ColumnArrays) {
    readColumnArrays(c, v.column_arrays, append);
    return t;
  }
  // Tests the product by division, without computing it. A product that wrapped round could
  // otherwise match the number of values by chance in the next check. The test for 0 rows avoids
  // dividing by zero.
  if (v.rows != 0 && v.columns > std::numeric_limits<std::size_t>::max() / v.rows)
    throw InputError(Origin::Table, "a dense table of more cells than memory holds", "values");
  if (sizeOf(v.values) != v.rows * v.columns)
    throw InputError(Origin::Table,
                     std::to_string(sizeOf(v.values)) + " values for " + std::to_string(v.rows) +
                         " x " + std::to_string(v.columns) + " cells",
                     "values");
  std::visit([&](auto values) { readDense(c, values, append); }, v.values);
  return t;
}

}  // namespace

// Rows first, then columns. Both sides are checked against the view's sizes here, and the readers
// index these vectors without checking them again.
std::pair<std::vector<std::string>, std::vector<std::string>> labelsOfView(const TableView& v) {
  return {labelsOf(v.row_labels, v.rows, 'R', "row"),
          labelsOf(v.column_labels, v.columns, 'C', "column")};
}

ca::SparseTable sparseOfView(const TableView& view) {
  // Column indices are stored in 32 bits. With a side of at most 4294967295 the largest index is
  // 4294967294, so the casts in the readers lose nothing.
  constexpr std::size_t kMostSide = std::numeric_limits<std::uint32_t>::max();
  if (view.rows > kMostSide || view.columns > kMostSide)
    throw InputError(Origin::Table, "more than " + std::to_string(kMostSide) + " rows or columns",
                     "table");
  const auto [rowLabels, columnLabels] = labelsOfView(view);
  ca::SparseTable lines = linesOf(view, rowLabels, columnLabels);
  // Row layouts are already in the form wanted; the others hold columns as lines and need the
  // transposition.
  if (view.layout == Layout::CompressedRows || view.layout == Layout::RowMajor) return lines;
  return ca::transposed(lines);
}

// Makes one pass over the view through the same readCompressed, with a callback that takes notes
// instead of building a table. Any layout but CompressedRows is treated as compressed columns, so
// dense views must not come here. The label vectors must already match the view's sides.
LinesCheck checkedLines(const TableView& v, const std::vector<std::string>& rowLabels,
                        const std::vector<std::string>& columnLabels) {
  const bool byRow = v.layout == Layout::CompressedRows;
  const std::size_t outer = byRow ? v.rows : v.columns, inner = byRow ? v.columns : v.rows;
  const std::vector<std::string>& outerLabels = byRow ? rowLabels : columnLabels;
  const std::vector<std::string>& innerLabels = byRow ? columnLabels : rowLabels;
  const Lines c{outer, inner, byRow ? "row" : "column", byRow ? "column" : "row",
                outerLabels, innerLabels};
  LinesCheck check;
  // Marks the inner points that have a nonzero value. Outer points need no marks, because one
  // without a count shows up as a line with no entries.
  std::vector<char> counted(inner, 0);
  double smallest = std::numeric_limits<double>::max();
  // One line's nonzero entries, in the view's order, against its stored ones.
  const auto inOrder = [&](std::size_t stored, const std::vector<ca::Entry>& entries) {
    // `stored` comes from the offsets and includes zeros, while `entries` has lost them: 5 stored
    // and 4 entries mean that one zero was stored.
    if (entries.size() != stored) check.canonical = false;  // a stored zero
    if (entries.empty()) check.everyPointCounted = false;
    for (std::size_t k = 0; k < entries.size(); ++k) {
      // Strict, so a repeated index such as 2, 2 also makes the view not canonical, just as a
      // descending pair does.
      if (k > 0 && !(entries[k - 1].first < entries[k].first)) check.canonical = false;
      counted[entries[k].first] = 1;
      check.total += entries[k].second;
      smallest = std::min(smallest, entries[k].second);
    }
  };
  std::visit(
      [&](auto offsets, auto indices, auto values) {
        using O = typename decltype(offsets)::value_type;
        using I = typename decltype(indices)::value_type;
        using V = typename decltype(values)::value_type;
        // For other type sets the reader is not instantiated here and nothing in the view is
        // checked. Then `total` stays 0 and no inner point is marked, so the caller must look at
        // `canonical` before using the other fields.
        if constexpr (readInPlace<O, I, V>())
          readCompressed(c, offsets, indices, values,
                         [&](std::size_t o, const std::vector<ca::Entry>& entries) {
                           inOrder(static_cast<std::size_t>(offsets[o + 1] - offsets[o]), entries);
                         });
        else
          check.canonical = false;
      },
      v.offsets, v.indices, v.values);
  // The last two tests guard the range of doubles. A sum that overflowed to infinity fails the
  // first. A smallest value of 1e-300 beside a total of 1e300 gives a quotient that underflows to
  // 0 and fails the second.
  check.everyPointCounted = check.everyPointCounted &&
                            std::find(counted.begin(), counted.end(), 0) == counted.end() &&
                            check.total <= std::numeric_limits<double>::max() &&
                            smallest / check.total > 0.0;
  return check;
}

void appendRows(ca::SparseTable& table, const ca::SparseTable& more) {
  // The last row start is the number of entries held so far, and the offset for the rows to come.
  // It must be read before the loop pushes new ones.
  const std::uint64_t base = table.row_start.back();
  for (std::size_t i = 0; i < more.rows(); ++i) {
    table.row_labels.push_back(more.row_labels[i]);
    // Only row ends are pushed, since the first new row starts where the old table stopped. Starts
    // 0, 2, 5 followed by a table with 0, 1, 3 become 0, 2, 5, 6, 8.
    table.row_start.push_back(base + more.row_start[i + 1]);
  }
  // `more` must be a different object from `table`, because a vector may not insert a range of its
  // own elements. Column indices are copied as they are, which is why both tables need the same
  // columns in the same order.
  table.column.insert(table.column.end(), more.column.begin(), more.column.end());
  table.value.insert(table.value.end(), more.value.begin(), more.value.end());
}

// Rows are paired by position; their labels are not compared, and the result takes those of
// `table`. `more` must have at least as many rows as `table`, as its row starts are read up to
// that count.
ca::SparseTable joinColumns(const ca::SparseTable& table, const ca::SparseTable& more) {
  ca::SparseTable t;
  t.row_labels = table.row_labels;
  t.column_labels = table.column_labels;
  t.column_labels.insert(t.column_labels.end(), more.column_labels.begin(),
                         more.column_labels.end());
  t.column.reserve(table.nonzeros() + more.nonzeros());
  t.value.reserve(table.nonzeros() + more.nonzeros());
  t.row_start.reserve(table.rows() + 1);
  // Moves the new columns past the old ones: beside a table of 4 columns, column 1 of `more`
  // becomes column 5.
  const auto shift = static_cast<std::uint32_t>(table.columns());
  for (std::size_t i = 0; i < table.rows(); ++i) {
    for (std::uint64_t k = table.row_start[i]; k < table.row_start[i + 1]; ++k) {
      t.column.push_back(table.column[k]);
      t.value.push_back(table.value[k]);
    }
    // The shifted entries come second in the row, so rows with increasing indices in both tables
    // stay increasing without a sort.
    for (std::uint64_t k = more.row_start[i]; k < more.row_start[i + 1]; ++k) {
      t.column.push_back(shift + more.column[k]);
      t.value.push_back(more.value[k]);
    }
    // Records the row's end only; the leading 0 is expected in a new SparseTable, as in linesOf.
    t.row_start.push_back(t.value.size());
  }
  return t;
}

companion::Table floatTableOf(const ca::SparseTable& s) {
  // Checked before the dense array is allocated, so a large sparse table is refused without first
  // claiming rows x columns floats.
  if (s.rows() > kMaxInd || s.columns() > kMaxAtt)
    throw InputError(Origin::Table,
                     std::to_string(s.rows()) + " x " + std::to_string(s.columns()) +
                         ": the exact engine takes at most " + std::to_string(kMaxInd) + " x " +
                         std::to_string(kMaxAtt) + " (the double engine any size)",
                     "table");
  companion::Table t;
  t.rows = s.row_labels;
  t.columns = s.column_labels;
  // Cells missing from the compressed rows stay at 0. The rest are assigned, not added, so
  // repeated cells must have been summed beforehand, as sparseOfView's result has them.
  t.values.assign(s.rows() * s.columns(), 0.0f);
  for (std::size_t i = 0; i < s.rows(); ++i)
    for (std::uint64_t k = s.row_start[i]; k < s.row_start[i + 1]; ++k)
      t.values[i * s.columns() + s.column[k]] = static_cast<float>(s.value[k]);
  return t;
}

// Works in two passes over the questions. The first checks the lengths and copies the names and
// categories; the second turns the codes into category positions, reading arrays whose length is
// by then known to be N.
mca::Answers answersOfView(const QuestionnaireView& view,
                           const std::vector<std::size_t>& supplementaryRespondents,
                           std::vector<std::string>& labels) {
  const std::size_t N = view.respondents, Q = view.questions.size();
  mca::Answers a;
  a.respondents = N;
  // Without labels in the view `labels` is not touched, so it keeps whatever the caller passed in.
  if (!view.labels.empty()) labels = labelsOf(view.labels, N, 'R', "respondent");
  std::size_t categories = 0;
  for (const QuestionView& question : view.questions) {
    const std::string where = "question " + quote(question.name);
    if (sizeOf(question.codes) != N)
      throw InputError(Origin::Table,
                       where + ": " + std::to_string(sizeOf(question.codes)) + " codes for " +
                           std::to_string(N) + " respondents",
                       where);
    mca::Question q;
    q.name = question.name;
    q.supplementary = question.supplementary;
    q.categories.assign(question.categories.begin(), question.categories.end());
    a.questions.push_back(std::move(q));
  }
  // One row of Q codes per respondent: question q of respondent i is at i * Q + q.
  a.codes.resize(N * Q);
  for (std::size_t q = 0; q < Q; ++q) {
    const QuestionView& question = view.questions[q];
    mca::Question& target = a.questions[q];
    const std::string where = "question " + quote(question.name);
    const std::size_t count = target.categories.size();
    // The position of an existing "NA" category, or `count` when there is none. In the latter case
    // it is the position "NA" will get if it is appended below.
    const auto na = static_cast<std::size_t>(
        std::find(target.categories.begin(), target.categories.end(), "NA") -
        target.categories.begin());
    bool missing = false;
    std::visit(
        [&](auto codes) {
          for (std::size_t i = 0; i < N; ++i) {
            // Codes are counted from first_code: with first_code 1, codes 1 to 3 become 0 to 2,
            // and code 0 becomes -1, a missing answer.
            const double code = static_cast<double>(codes[i]) - question.first_code;
            std::size_t c = na;
            // Not the same as code >= 0: a NaN enters this branch, where it differs from its own
            // floor and is refused instead of passing as missing. What remains is a whole number
            // below `count`.
            if (!(code < 0)) {
              if (code >= static_cast<double>(count) || code != std::floor(code))
                throw InputError(Origin::Table,
                                 where + ", respondent " + std::to_string(i + 1) + ": code " +
                                     numberText(static_cast<double>(codes[i])) +
                                     " is not one of its " + std::to_string(count) +
                                     " categories",
                                 where);
              c = static_cast<std::size_t>(code);
            } else {
              missing = true;
            }
            a.codes[i * Q + q] = static_cast<std::uint16_t>(c);
          }
        },
        question.codes);
    // Appended once and only when an answer was missing. Categories a and b with a missing answer
    // stored as 2 become a, b, NA, which makes that code valid. A question that already has "NA"
    // keeps its list as it is.
    if (missing && na == count) target.categories.push_back("NA");
    categories += target.categories.size();
    // Tested after each question, with any added "NA" included, so the error names the question at
    // which the sum passed the limit.
    if (categories > mca::kMostCategories)
      throw InputError(Origin::Table,
                       "more than " + std::to_string(mca::kMostCategories) +
                           " categories in all questions",
                       where);
  }
  for (const QuantitativeView& column : view.quantitative) {
    const std::string where = "quantitative " + quote(column.name);
    if (column.values.size() != N)
      throw InputError(Origin::Table,
                       where + ": " + std::to_string(column.values.size()) + " values for " +
                           std::to_string(N) + " respondents",
                       where);
    // Negative values are accepted here, unlike counts; only NaN and infinities are refused.
    for (std::size_t i = 0; i < N; ++i)
      if (!std::isfinite(column.values[i]))
        throw InputError(Origin::Table,
                         where + ", respondent " + std::to_string(i + 1) + ": " +
                             numberText(column.values[i]) + " is not a finite number",
                         where);
    a.quantitative_names.push_back(column.name);
    a.quantitative.emplace_back(column.values.begin(), column.values.end());
  }
  a.supplementary_respondents = supplementaryRespondents;
  // Sorting a copy brings repeats side by side, so comparing neighbours finds them: 4, 1, 4
  // becomes 1, 4, 4. The result holds the respondents in ascending order, not the caller's.
  std::sort(a.supplementary_respondents.begin(), a.supplementary_respondents.end());
  for (std::size_t k = 0; k < a.supplementary_respondents.size(); ++k) {
    const std::size_t i = a.supplementary_respondents[k];
    // These numbers count from 0, so N itself is already outside. The messages about codes and
    // quantitative values above count respondents from 1.
    if (i >= N || (k > 0 && a.supplementary_respondents[k - 1] == i))
      throw InputError(Origin::Options,
                       "supplementary respondent " + std::to_string(i) +
                           (i >= N ? " is outside the " + std::to_string(N) + " respondents"
                                   : " is named twice"),
                       "supplementary_respondents");
  }
  return a;
}

}  // namespace quelmaro::lib

/*
 * Builds and reshapes sparse tables in compressed rows, where row r owns the entries from
 * row_start[r] up to row_start[r + 1]. Rows come in whole through appendRow, or as loose entries
 * that an EntryCollector gathers with add and turns into a table with build. Both ways leave each
 * row with strictly increasing columns and no zeros, and transposed and selected keep that form.
 * The collector starts out assuming rows in order and changes for good to storing a row per entry
 * when that fails.
 */
#include "ca/sparse_table.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace quelmaro::ca {
namespace {

// Sorts a row's entries by column, sums repeats and drops zeros, in place;
// the count kept.
std::size_t tidy(std::uint32_t* column, double* value, std::size_t n,
                 std::vector<Entry>& scratch) {
  // The test is strict, so a repeated column also counts as out of order. A row that passes it
  // skips the copy to scratch and the sort.
  bool ordered = true;
  for (std::size_t k = 1; k < n && ordered; ++k) ordered = column[k - 1] < column[k];
  if (!ordered) {
    scratch.resize(n);
    for (std::size_t k = 0; k < n; ++k) scratch[k] = {column[k], value[k]};
    // A stable sort keeps repeats in the order they arrived, which fixes the rounding of their
    // sum.
    std::stable_sort(scratch.begin(), scratch.end(),
                     [](const Entry& a, const Entry& b) { return a.first < b.first; });
    for (std::size_t k = 0; k < n; ++k) std::tie(column[k], value[k]) = scratch[k];
  }
  // The write position stays behind the read position, so compacting in place overwrites no unread
  // entry. Columns 3, 1, 3 with values 2, 5, 4 become 1, 3 with 5, 6, and 2 is returned.
  std::size_t out = 0;
  for (std::size_t k = 0; k < n;) {
    const std::uint32_t c = column[k];
    double v = 0.0;
    for (; k < n && column[k] == c; ++k) v += value[k];
    if (v != 0.0) {
      column[out] = c;
      value[out] = v;
      ++out;
    }
  }
  return out;
}

}  // namespace

std::size_t SparseTable::compressedBytes() const {
  return row_start.size() * sizeof(std::uint64_t) + column.size() * sizeof(std::uint32_t) +
         value.size() * sizeof(double);
}

void appendRow(SparseTable& t, std::string label, std::vector<Entry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.first < b.first; });
  for (std::size_t k = 0; k < entries.size();) {
    const std::uint32_t c = entries[k].first;
    double v = 0.0;
    for (; k < entries.size() && entries[k].first == c; ++k) v += entries[k].second;
    if (v != 0.0) {
      t.column.push_back(c);
      t.value.push_back(v);
    }
  }
  // Pushed even when no entry was kept: an empty row repeats the previous offset, and rows() stays
  // equal to the number of labels.
  t.row_start.push_back(t.value.size());
  t.row_labels.push_back(std::move(label));
}

void EntryCollector::reserve(std::size_t entries) {
  column_.reserve(entries);
  value_.reserve(entries);
}

// While sorted_ holds, rowStart_ has lastRow_ + 1 offsets and row_ is empty. After the switch row_
// has one element per entry, and rowStart_ and lastRow_ are no longer used.
void EntryCollector::add(std::uint32_t row, std::uint32_t column, double value) {
  // A row far past the entries so far is taken as out of order too, so that
  // memory follows the entries read and not the row numbers, which a short
  // input may make large: its rows' starts are made by build().
  const bool farAhead = row > lastRow_ && row - lastRow_ > value_.size() + kRowsAheadKept;
  if (sorted_ && (row < lastRow_ || farAhead)) {
    // The first entry out of order: every entry keeps its row from now on.
    sorted_ = false;
    row_.resize(value_.size());
    // Rebuilds the row of each stored entry from the offsets. The last row has no end offset yet,
    // so it is filled separately, up to the last entry.
    for (std::size_t r = 0; r + 1 < rowStart_.size(); ++r)
      std::fill(row_.begin() + static_cast<std::ptrdiff_t>(rowStart_[r]),
                row_.begin() + static_cast<std::ptrdiff_t>(rowStart_[r + 1]),
                static_cast<std::uint32_t>(r));
    std::fill(row_.begin() + static_cast<std::ptrdiff_t>(rowStart_.back()), row_.end(), lastRow_);
    rowStart_ = {};
  }
  if (sorted_) {
    // Rows passed over without entries get the current count as their start: with 5 entries stored
    // and lastRow_ at 2, adding to row 5 pushes 5 three times.
    while (lastRow_ < row) {
      rowStart_.push_back(value_.size());
      ++lastRow_;
    }
  } else {
    row_.push_back(row);
  }
  column_.push_back(column);
  value_.push_back(value);
}

// Takes the entries out of the collector and does not reset its mode or last row, so a collector
// serves for one table. Each row index added must be below rows, as it indexes the offsets
// unchecked.
SparseTable EntryCollector::build(std::size_t rows, std::size_t columns) {
  SparseTable t;
  t.column_labels.resize(columns);
  t.row_labels.resize(rows);
  if (sorted_) {
    while (rowStart_.size() < rows + 1) rowStart_.push_back(value_.size());
    t.row_start = std::move(rowStart_);
    t.column = std::move(column_);
    t.value = std::move(value_);
  } else {
    // Counting sort by row, keeping the order of the entries within a row.
    t.row_start.assign(rows + 1, 0);
    // Counting one place further on makes the running sum give starts: entries in rows 1, 0, 1 of
    // two rows count as 0, 1, 2 and sum to 0, 1, 3.
    for (std::uint32_t r : row_) ++t.row_start[r + 1];
    std::partial_sum(t.row_start.begin(), t.row_start.end(), t.row_start.begin());
    t.column.resize(value_.size());
    t.value.resize(value_.size());
    std::vector<std::uint64_t> next(t.row_start.begin(), t.row_start.end() - 1);
    for (std::size_t k = 0; k < value_.size(); ++k) {
      const std::uint64_t at = next[row_[k]]++;
      t.column[at] = column_[k];
      t.value[at] = value_[k];
    }
    row_ = {};
    column_ = {};
    value_ = {};
  }
  // Each row in column order, repeats summed, zeros out; then packed.
  std::vector<Entry> scratch;
  std::uint64_t out = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    // Both offsets are read before row_start[r] is overwritten with its packed value; row_start[r
    // + 1] still holds the old one.
    const std::uint64_t begin = t.row_start[r], end = t.row_start[r + 1];
    const std::size_t kept = tidy(t.column.data() + begin, t.value.data() + begin, end - begin,
                                  scratch);
    // Packed entries move towards the front, since out never passes begin, so the rows still to be
    // tidied are left intact.
    std::copy_n(t.column.begin() + static_cast<std::ptrdiff_t>(begin), kept,
                t.column.begin() + static_cast<std::ptrdiff_t>(out));
    std::copy_n(t.value.begin() + static_cast<std::ptrdiff_t>(begin), kept,
                t.value.begin() + static_cast<std::ptrdiff_t>(out));
    t.row_start[r] = out;
    out += kept;
  }
  t.row_start[rows] = out;
  t.column.resize(out);
  t.value.resize(out);
  t.column.shrink_to_fit();
  t.value.shrink_to_fit();
  return t;
}

// Counts the entries per column, then places them with the rows visited in increasing order. That
// order is what makes the columns increase within each new row, without a sort.
SparseTable transposed(const SparseTable& t) {
  SparseTable u;
  u.row_labels = t.column_labels;
  u.column_labels = t.row_labels;
  u.row_start.assign(t.columns() + 1, 0);
  for (std::uint32_t c : t.column) ++u.row_start[c + 1];
  std::partial_sum(u.row_start.begin(), u.row_start.end(), u.row_start.begin());
  u.column.resize(t.nonzeros());
  u.value.resize(t.nonzeros());
  std::vector<std::uint64_t> next(u.row_start.begin(), u.row_start.end() - 1);
  for (std::size_t r = 0; r < t.rows(); ++r)
    for (std::uint64_t k = t.row_start[r]; k < t.row_start[r + 1]; ++k) {
      const std::uint64_t at = next[t.column[k]]++;
      u.column[at] = static_cast<std::uint32_t>(r);
      u.value[at] = t.value[k];
    }
  return u;
}

// The flags need one element per row and per column. A kept row that loses all its entries stays
// as an empty row.
SparseTable selected(const SparseTable& t, const std::vector<bool>& keepRows,
                     const std::vector<bool>& keepColumns) {
  std::vector<std::uint32_t> newColumn(t.columns(), 0);
  SparseTable s;
  for (std::size_t j = 0, n = 0; j < t.columns(); ++j)
    if (keepColumns[j]) {
      // Kept columns are renumbered without gaps: flags true, false, true map column 2 to 1. The
      // order is kept, so rows need no new sort.
      newColumn[j] = static_cast<std::uint32_t>(n++);
      s.column_labels.push_back(t.column_labels[j]);
    }
  for (std::size_t r = 0; r < t.rows(); ++r) {
    if (!keepRows[r]) continue;
    for (std::uint64_t k = t.row_start[r]; k < t.row_start[r + 1]; ++k)
      if (keepColumns[t.column[k]]) {
        s.column.push_back(newColumn[t.column[k]]);
        s.value.push_back(t.value[k]);
      }
    s.row_start.push_back(s.value.size());
    s.row_labels.push_back(t.row_labels[r]);
  }
  return s;
}

}  // namespace quelmaro::ca

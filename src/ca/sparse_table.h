// A table of non-negative values held sparse, in compressed rows: each
// row's nonzeros (column, value) side by side, in column order, with the
// row and column labels. Zeros cost nothing, so a document-term table of
// 10^5 x 10^5 with 10^7 counts takes some 120 MB. The builders take rows in
// order (a CSV table) or entries in any order (a Matrix Market file, a long
// table), sum repeated cells and drop zeros.
//
// Why not Eigen's SparseMatrix: its offsets and indices share one type,
// so a table past 2^31 nonzeros would need 64-bit column indices too (4
// more bytes a nonzero, a third more memory) where 32-bit columns with
// 64-bit row offsets suffice; its arrays are zeroed when sized, a serial
// pass over memory the parallel builders and transpose then write whole
// (Array below leaves them uninitialised); and its transpose runs on one
// thread, where the engine's (row_kernels.h) cuts the rows into bands on
// the engine's threads with the same result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace quelmaro::ca {

// An allocator whose elements are left uninitialised by resize(n): a
// table's arrays are written whole right after they are made, often on
// several threads, so zeroing them first would only cost a serial pass.
template <class T>
struct Uninitialised : std::allocator<T> {
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
template <class T>
using Array = std::vector<T, Uninitialised<T>>;

struct SparseTable {
  std::vector<std::string> row_labels;
  std::vector<std::string> column_labels;
  std::vector<std::uint64_t> row_start{0};  // rows() + 1 offsets into column and value
  Array<std::uint32_t> column;              // per nonzero, increasing within a row
  Array<double> value;                      // per nonzero, positive

  std::size_t rows() const { return row_start.size() - 1; }
  std::size_t columns() const { return column_labels.size(); }
  std::size_t nonzeros() const { return value.size(); }
  // The bytes its compressed rows take (labels aside).
  std::size_t compressedBytes() const;
};

using Entry = std::pair<std::uint32_t, double>;  // column, value

// Appends a row from its entries in any column order; repeated columns are
// summed and zeros left out. entries is used as scratch space.
void appendRow(SparseTable& table, std::string label, std::vector<Entry>& entries);

// Collects (row, column, value) entries in any order. While the rows come
// in order (as SciPy writes a CSR matrix, or a sorted GROUP BY) they go
// straight into compressed rows; otherwise each entry's row is kept too and
// the rows are formed once at the end.
class EntryCollector {
 public:
  void add(std::uint32_t row, std::uint32_t column, double value);
  // Room for this many entries, when known: no copy as they come.
  void reserve(std::size_t entries);
  std::size_t entries() const { return value_.size(); }
  // The table of rows x columns (every index below them), repeated cells
  // summed, zeros left out; the labels are the caller's to set.
  SparseTable build(std::size_t rows, std::size_t columns);

 private:
  // While sorted, empty rows kept ahead of the entries read.
  static constexpr std::size_t kRowsAheadKept = std::size_t{1} << 16;
  bool sorted_ = true;
  std::uint32_t lastRow_ = 0;
  std::vector<std::uint64_t> rowStart_{0};  // while sorted: where each row's entries begin
  std::vector<std::uint32_t> row_;          // once unsorted: every entry's row
  Array<std::uint32_t> column_;
  Array<double> value_;
};

// The table with rows and columns exchanged (labels too).
SparseTable transposed(const SparseTable& table);

// The rows (keepRows) and columns (keepColumns) flagged true, in order.
SparseTable selected(const SparseTable& table, const std::vector<bool>& keepRows,
                     const std::vector<bool>& keepColumns);

}  // namespace quelmaro::ca

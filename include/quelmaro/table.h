// A table of counts as the caller holds it, seen in place: compressed rows
// (SciPy's CSR, Eigen's row-major SparseMatrix), compressed columns (SciPy's
// CSC, R's dgCMatrix, Eigen's default SparseMatrix), a dense array in row-
// or column-major order (NumPy C or Fortran order, an R matrix) or one
// array a column (an R data.frame, a pandas DataFrame's columns), with
// 32- or 64-bit offsets and indices and values of any integer or floating
// type. A view owns nothing: its spans point into the caller's arrays, which
// must stay valid and unchanged while a call reads them (quelmaro/run.h).
//
// What a table must be (analyse() refuses anything else with an InputError
// naming the place): values finite and not negative; offsets rows + 1 (or
// columns + 1) of them, starting at 0, never decreasing, ending at the
// number of values; indices within the table. Within a compressed row or
// column the indices may come in any order, and a repeated index adds its
// values, as SciPy's and Matrix's own rules allow.
//
// Labels are optional: a table without them is labelled R1, R2, ... and C1,
// C2, ..., as quelmaro-export labels a Matrix Market file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

namespace quelmaro {

// Offsets and indices of a compressed table.
using Indices = std::variant<std::span<const std::int32_t>, std::span<const std::int64_t>,
                             std::span<const std::uint32_t>, std::span<const std::uint64_t>>;

// Values of a table, or the codes of a question (quelmaro/mca.h): a bool
// array is given as std::uint8_t.
using Values =
    std::variant<std::span<const double>, std::span<const float>, std::span<const std::int8_t>,
                 std::span<const std::int16_t>, std::span<const std::int32_t>,
                 std::span<const std::int64_t>, std::span<const std::uint8_t>,
                 std::span<const std::uint16_t>, std::span<const std::uint32_t>,
                 std::span<const std::uint64_t>>;

enum class Layout {
  CompressedRows,     // offsets per row, indices are columns
  CompressedColumns,  // offsets per column, indices are rows
  RowMajor,           // dense: cell (i, j) at values[i * columns + j]
  ColumnMajor,        // dense: cell (i, j) at values[j * rows + i]
  ColumnArrays,       // dense: cell (i, j) at column_arrays[j][i]
};

struct TableView {
  std::size_t rows = 0, columns = 0;
  Layout layout = Layout::CompressedRows;
  Indices offsets;  // compressed only
  Indices indices;  // compressed only
  Values values;    // the stored values (compressed) or every cell (dense)
  // Empty, or one label a row (a column); they need not be unique, but a
  // supplementary point is named by its index, not its label.
  std::span<const std::string> row_labels, column_labels;
  // ColumnArrays only: one array a column, `rows` values each, every one of
  // its own type (the columns of an R data.frame or of a pandas DataFrame
  // of several dtypes); `values` is then unused.
  std::span<const Values> column_arrays;

  static TableView compressedRows(std::size_t rows, std::size_t columns, Indices offsets,
                                  Indices indices, Values values) {
    return {rows, columns, Layout::CompressedRows, offsets, indices, values, {}, {}, {}};
  }
  static TableView compressedColumns(std::size_t rows, std::size_t columns, Indices offsets,
                                     Indices indices, Values values) {
    return {rows, columns, Layout::CompressedColumns, offsets, indices, values, {}, {}, {}};
  }
  static TableView dense(std::size_t rows, std::size_t columns, Values values,
                         Layout layout = Layout::RowMajor) {
    return {rows, columns, layout, {}, {}, values, {}, {}, {}};
  }
  static TableView columnArrays(std::size_t rows, std::span<const Values> columns) {
    return {rows, columns.size(), Layout::ColumnArrays, {}, {}, {}, {}, {}, columns};
  }
};

}  // namespace quelmaro

// The table readers of quelmaro-export, for any caller of the library: a
// CSV or TSV table (labels in its header and first column), a long table
// (one record a cell: row, column, count), a Matrix Market coordinate file
// and quelmaro's own input format, each read as the command reads it (its options, its refusals, its
// labels), into compressed rows the analysis takes as a view.
//
//   quelmaro::ReadOptions options;   // by the file's extension
//   quelmaro::TableRead t = quelmaro::readTable("table.csv", options);
//   quelmaro::TableView view = t.view();
//   quelmaro::Results r = quelmaro::analyse(view, {});
//
// Needs: the name of a file (a regular file, a FIFO or a device; "-" is
// standard input).
// Throws: InputError (Origin::Table) for a file that cannot be opened or
// read, or a table the command refuses, its message naming the file, the
// line and what is wrong ("t.csv: line 3, column 2: ..."); InputError
// (Origin::Options) for options that contradict one another; RunError when
// memory runs out. Nothing else.
// Threads: any thread may call, any number at once; a Matrix Market file's
// lines are parsed on up to `threads` threads, the table the same on any
// number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quelmaro/api.h"
#include "quelmaro/error.h"
#include "quelmaro/run.h"
#include "quelmaro/table.h"

namespace quelmaro {

// The format of a table file, as --table-format names them.
enum class TableFormat {
  // By the file's extension as the command knows it: .csv CSV, .tsv TSV,
  // .mtx Matrix Market, any other quelmaro's own input format; CSV whatever
  // the name with a separator or a long table.
  ByName,
  Csv,           // "csv"
  Tsv,           // "tsv"
  MatrixMarket,  // "mtx"
  Legacy,        // "legacy": quelmaro's own input format, its counts as doubles
};

// The command's reading options, with its defaults.
struct ReadOptions {
  TableFormat format = TableFormat::ByName;  // --table-format
  // --separator: a CSV-like table with this separator (';', '|', '\t', ...),
  // whatever the file's name. Default: ',' (CSV), a tab (TSV).
  std::optional<char> separator;
  // --long: the CSV or TSV table is long, a header line then one record a
  // cell (row label, column label, count); repeated pairs are summed, the
  // rows and columns in the order their labels first appear.
  bool long_table = false;
  bool header = true;      // false: --no-header, columns C1, C2, ...
  bool row_labels = true;  // false: --no-row-labels, rows R1, R2, ...
  // --decimal: the counts' decimal mark, '.' or ','; 0 (the default): '.',
  // and with the separator ';' a comma as well.
  char decimal = 0;
  // --row-labels, --column-labels: files of a Matrix Market table's labels,
  // one a line (empty: R1, R2, ... and C1, C2, ...).
  std::string row_labels_file, column_labels_file;
  // Cells of a CSV or TSV table left empty or written NA: false (the
  // default) refuses the first, naming its line; true holds them as 0 and
  // lists them in TableRead::missing (the command takes them only where a
  // supplementary row meets a supplementary column).
  bool keep_missing = false;
  int threads = kAllCores;  // --threads, for a Matrix Market file
};

// A cell of the table left empty or written NA.
struct MissingCell {
  std::size_t row = 0, column = 0;  // 0-based
  std::uint64_t line = 0;           // of the file
};

// A table read: compressed rows (offsets rows + 1, then per nonzero its
// column, increasing within a row, and its value, positive), zeros not
// stored, empty rows and columns kept. It owns its arrays: the spans stay
// valid while the TableRead, or a copy of it, lives (copies share them).
struct TableRead {
  std::size_t rows = 0, columns = 0;
  std::span<const std::uint64_t> offsets;
  std::span<const std::uint32_t> indices;
  std::span<const double> values;
  std::vector<std::string> row_labels, column_labels;
  std::vector<MissingCell> missing;  // with ReadOptions::keep_missing
  std::shared_ptr<const void> storage;  // what the spans point into

  // The table as the analyses take it, labelled; valid while this lives.
  TableView view() const {
    TableView v = TableView::compressedRows(rows, columns, offsets, indices, values);
    v.row_labels = row_labels;
    v.column_labels = column_labels;
    return v;
  }
};

QUELMARO_API TableRead readTable(const std::string& path, const ReadOptions& options = {});

}  // namespace quelmaro

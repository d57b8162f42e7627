// A contingency table as the companion reads it: the labels of its
// individuals (rows) and attributes (columns), of any length, and its
// values as the engine reads them, single-precision floats. Tables come in
// the program's own input format or as CSV or TSV from a spreadsheet.
//
// Every label of a read table is valid UTF-8 without control characters,
// so that every output can carry it as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ca/sparse_table.h"
#include "export/tables/records.h"
#include "export/tables/table_error.h"

namespace quelmaro::companion {

struct Table {
  std::vector<std::string> rows;     // individual labels
  std::vector<std::string> columns;  // attribute labels
  std::vector<float> values;         // row by row
  // Factors to report by default: the program's input gives NUMFAC,
  // lowered as the program lowers it; a CSV or TSV table gives none.
  std::optional<int> factors;
  // The cells of a CSV or TSV table left empty or written NA, held as 0:
  // a table may have them only where a supplementary individual meets a
  // supplementary attribute (checkMissingCells).
  struct Missing {
    std::size_t row, column;
    std::uint64_t line;
    bool na;  // written NA, not empty
  };
  std::vector<Missing> missing;

  float at(std::size_t i, std::size_t j) const { return values[i * columns.size() + j]; }
};

// The rows and columns to project instead of analyse (true: supplementary),
// one flag per row and per column of the table.
struct Supplementary {
  std::vector<bool> rows;
  std::vector<bool> columns;
};

enum class TableFormat { Legacy, Csv, Tsv };

// A file name's extension in lower case (".csv"), by which a table's
// format is known.
std::string extensionOf(const std::string& path);

// A table in the program's input format, read by the program's own reader
// from the descriptor as a stream (or from bytes in memory); a read
// diagnostic becomes a TableError naming the line it was met on. The
// format holds at most 80 x 20 values: an input is refused beyond
// kMaxLegacyBytes, and a negative count as the CSV reader refuses it.
constexpr std::uint64_t kMaxLegacyBytes = std::uint64_t{64} << 20;
Table readLegacyTable(int fd, std::string_view name);
Table readLegacyTable(std::string_view bytes, std::string_view name);

// How a CSV or TSV table is laid out, when it is not the usual header line
// and a first column of labels.
struct TableShape {
  bool header = true;      // false: no header line, the columns C1, C2, ...
  bool row_labels = true;  // false: no column of labels, the rows R1, R2, ...
  // The decimal mark of the counts: '.', ',' or 0 for '.' and, when the
  // separator is ';', ',' as well (a spreadsheet's comma-decimal export).
  char decimal = 0;
};

// A CSV (RFC 4180) or TSV table, its records from the reader: the first
// line a corner cell and the attribute labels, every other line an
// individual's label and its values. A header one cell short (R's
// write.table) has its corner cell added. Refused, with the option that
// reads it: a header of numbers alone (shape.header false), and a first
// column of numbers under a corner cell that is not empty (shape.row_labels
// false).
Table readDelimitedTable(RecordReader& records, const TableShape& shape = {});
Table readDelimitedTable(std::string_view bytes, char separator);

// A table for the double engine: any size, its values doubles, zeros not
// stored, rows and columns of zeros kept (the analysis refuses or drops
// them), and the cells left empty or NA (held as 0).
struct SparseRead {
  ca::SparseTable table;
  std::vector<Table::Missing> missing;
};

// A CSV or TSV table as readDelimitedTable reads it, for the double engine.
SparseRead readDelimitedSparse(RecordReader& records, const TableShape& shape = {});

// A long table (--long), as a database's GROUP BY exports it: a header
// line, then one record a cell: individual, attribute, count. Repeated
// pairs are summed; rows and columns come in the order their labels first
// appear.
ca::SparseTable readLongTable(RecordReader& records);

// A Matrix Market coordinate file (integer, real or pattern; general), as
// R's Matrix::writeMM and SciPy's mmwrite write it, read as a stream. Its
// labels are R1... and C1... unless given: rowLabels, columnLabels name
// files of one label a line (empty: the default). Its blocks of lines are
// parsed on `threads` threads; the table is the same on any number.
// progress, when set, is told the bytes read so far.
ca::SparseTable readMatrixMarket(int fd, const std::string& name, const std::string& rowLabels,
                                 const std::string& columnLabels, int threads = 1,
                                 const std::function<void(std::uint64_t)>& progress = {});

// Refuses a missing cell outside the supplementary individuals'
// intersection with the supplementary attributes, naming the first one.
void checkMissingCells(const Table& table, const Supplementary& supp);
void checkMissingCells(const std::vector<Table::Missing>& missing, const Supplementary& supp);

}  // namespace quelmaro::companion

// A contingency table as the companion reads it: the labels of its
// individuals (rows) and attributes (columns), of any length, and its
// values as the engine reads them, single-precision floats. Tables come in
// the program's own input format or as CSV or TSV from a spreadsheet.
//
// Every label of a read table is valid UTF-8 without control characters,
// so that every output can carry it as it stands.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quelmaro::companion {

struct Table {
  std::vector<std::string> rows;     // individual labels
  std::vector<std::string> columns;  // attribute labels
  std::vector<float> values;         // row by row
  // Factors to report by default: the program's input gives NUMFAC,
  // lowered as the program lowers it; a CSV or TSV table gives none.
  std::optional<int> factors;

  float at(std::size_t i, std::size_t j) const { return values[i * columns.size() + j]; }
};

// The rows and columns to project instead of analyse (true: supplementary),
// one flag per row and per column of the table.
struct Supplementary {
  std::vector<bool> rows;
  std::vector<bool> columns;
};

// A refused table; the message names the line (and the column) at fault.
struct TableError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class TableFormat { Legacy, Csv, Tsv };

// A table in the program's input format, read by the program's own reader;
// a read diagnostic becomes a TableError naming the line it was met on.
Table readLegacyTable(std::string_view bytes, std::string_view name);

// A CSV (RFC 4180) or TSV table: the first line a corner cell and the
// attribute labels, every other line an individual's label and its values.
// Quoted fields, doubled quotes, CR LF, LF or CR line ends and a leading
// UTF-8 byte order mark are read; lines with no characters are skipped.
Table readDelimitedTable(std::string_view bytes, char separator);

}  // namespace quelmaro::companion

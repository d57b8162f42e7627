// The results as four RFC 4180 tables (CR LF line ends, a header line, a
// field quoted when it holds a comma, a quote or a line end): the
// eigenvalues, the rows and the columns, one per line, and the factors'
// descriptions (each factor's rows, then its columns, in the order of
// their coordinates, with their poles), the numbers as in the JSON
// document and an empty field for a missing one. A column is named as the
// JSON's key, a figure of each factor k as the key and "_k"
// (coordinates_1, cos2_2).
// Each is written as a stream, a line at a time, to a sink.
//
// A text cell (a label, a question, an answer) that a spreadsheet would
// take for a formula, one beginning with =, +, -, @, a tab or a CR, is
// written with an apostrophe in front, which a spreadsheet shows as text;
// numbers and the header are never changed. CsvCells::Raw writes every
// cell as it is, for programs that read the tables.
#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/outputs/json.h"
#include "export/results/results.h"

namespace quelmaro::companion {

// The names of the tables, in the order csvFiles gives them.
inline constexpr std::array<std::string_view, 4> kCsvFileNames = {
    "eigenvalues.csv", "rows.csv", "columns.csv", "factor_descriptions.csv"};

// How text cells are written: guarded against formulas, or as they are.
enum class CsvCells { Guarded, Raw };

// Writes the table kCsvFileNames[which].
void writeCsv(const Results& r, std::size_t which, const Sink& sink,
              CsvCells cells = CsvCells::Guarded);

struct CsvFile {
  std::string name;  // one of kCsvFileNames
  std::string bytes;
};

// All four in memory.
std::vector<CsvFile> csvFiles(const Results& r, CsvCells cells = CsvCells::Guarded);

// The header line of a table of points: the fixed columns, then for each
// factor k from 1 each per-factor figure's name with "_k".
std::string pointsHeader(std::initializer_list<std::string_view> fixed, int factors,
                         std::initializer_list<std::string_view> per_factor);

// Appends one field, quoted where it must be.
void appendCsvField(std::string& line, std::string_view field);

// One line of a table: fields separated by commas, quoted where they must
// be, numbers in their shortest digits (a missing or non-finite one as an
// empty field), ended by CR LF. field() writes a cell as it is (a header
// name, a number's text), text() a cell of free text, guarded unless the
// line's cells are Raw.
class CsvLine {
 public:
  explicit CsvLine(CsvCells cells = CsvCells::Guarded) : cells_(cells) {}
  CsvLine& field(std::string_view text);
  CsvLine& text(std::string_view text);
  CsvLine& number(const std::optional<double>& v);
  CsvLine& flag(bool b) { return field(b ? "true" : "false"); }
  std::string end();

 private:
  std::string text_;
  bool first_ = true;
  CsvCells cells_;
};

}  // namespace quelmaro::companion

// The CSV and TSV reader: records and fields from the record reader, then
// the table's rules on them, every refusal naming the line and the column
// at fault.
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "analysis/data.h"
#include "export/tables/table.h"
#include "export/tables/utf8.h"

namespace quelmaro::companion {
namespace {

// A field's text in a message on one line: control characters escaped.
std::string quote(std::string_view text) {
  std::string s = "'";
  for (char c : text) {
    // Where char is signed, a byte of a UTF-8 character would be negative, pass the test below
    // 0x20 and index kHex out of range. As unsigned it is copied unchanged.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      s += "\\n";
    } else if (c == '\r') {
      s += "\\r";
    } else if (c == '\t') {
      s += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      constexpr char kHex[] = "0123456789ABCDEF";
      s += "\\x";
      s += kHex[u >> 4];
      s += kHex[u & 0xF];
    } else {
      s += c;
    }
  }
  s += '\'';
  return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A label made of a letter and a number: R1, C2.
std::string numbered(char letter, std::size_t n) {
  std::string label(1, letter);
  label += std::to_string(n);
  return label;
}

// Takes off spaces only; a tab next to a number stays and makes the field no number.
std::string_view trimmed(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

// The table's rules on the records of one input. For the exact engine
// (into a Table of floats, within its limits), or, given a sparse table,
// for the double engine: any size, doubles, zeros not stored, and rows or
// columns of zeros kept for the analysis to refuse or drop.
class Reader {
 public:
  explicit Reader(RecordReader& records, ca::SparseTable* sparse = nullptr,
                  const TableShape& shape = {})
      : records_(records), sparse_(sparse), shape_(shape) {}

  Table read() {
    std::vector<std::string> header, r;
    if (!records_.next(header)) refuse(1, 0, "no header line: the table is empty");
    headerLine_ = lastLine_ = records_.line();
    for (std::size_t k = 0; k < header.size(); ++k) headerLines_.push_back(records_.fieldLine(k));
    if (!shape_.header) {
      r = std::move(header);
      if (!shape_.row_labels) r.insert(r.begin(), numbered('R', 1));
      header.assign(1, "");
      for (std::size_t j = 1; j < r.size(); ++j) header.push_back(numbered('C', j));
      headerLines_.assign(header.size(), headerLine_);
    } else {
      checkHeaderOfNumbers(header);
      if (!shape_.row_labels) addCorner(header);
      if (!records_.next(r)) {
        readHeader(header);
        refuse(lastLine_, 0, "fewer than 2 individuals");
      }
      if (!shape_.row_labels) r.insert(r.begin(), numbered('R', 1));
      // R's write.table writes no corner cell: a TSV header one cell short.
      if (r.size() == header.size() + 1 && records_.separator() == '\t') addCorner(header);
    }
    readHeader(header);
    corner_ = header.front();
    readIndividual(r, header.size());  // the first, its label in place
    while (records_.next(r)) {
      if (!shape_.row_labels) r.insert(r.begin(), numbered('R', rows_ + 1));
      readIndividual(r, header.size());
    }
    if (rows_ < 2) refuse(lastLine_, 0, "fewer than 2 individuals");
    if (labelsAreNumbers_) refuseLabelsOfNumbers();
    if (sparse_) {
      sparse_->column_labels = std::move(t_.columns);
      return std::move(t_);
    }
    for (std::size_t j = 0; j < t_.columns.size(); ++j) {
      bool any = false;
      for (std::size_t i = 0; i < t_.rows.size(); ++i) any = any || t_.at(i, j) > 0.0f;
      if (!any) refuse(headerLine_, j + 2, "attribute " + quote(t_.columns[j]) + " has only zeros");
    }
    return std::move(t_);
  }

  // A long table: a header line, then one record a cell: individual,
  // attribute, count; repeated pairs summed. Rows and columns in the order
  // their labels first appear.
  ca::SparseTable readLong() {
    longTable_ = true;
    std::vector<std::string> r;
    if (!records_.next(r)) refuse(1, 0, "no header line: the table is empty");
    if (r.size() != 3)
      refuse(records_.line(), 0,
             "a long table has 3 columns (individual, attribute, count), not " +
                 std::to_string(r.size()) + hint(r));
    std::unordered_map<std::string, std::uint32_t> rows, columns;
    std::vector<std::string> rowLabels, columnLabels;
    auto indexOf = [&](std::unordered_map<std::string, std::uint32_t>& index,
                       std::vector<std::string>& labels, std::string& label, std::size_t column) {
      const auto found = index.find(label);
      if (found != index.end()) return found->second;
      checkLabel(label, records_.fieldLine(column - 1), column);
      const auto k = static_cast<std::uint32_t>(labels.size());
      labels.push_back(label);
      index.emplace(std::move(label), k);
      return k;
    };
    ca::EntryCollector cells;
    while (records_.next(r)) {
      const std::uint64_t line = records_.line();
      if (r.size() != 3)
        refuse(line, std::min<std::size_t>(r.size(), 3) + 1,
               std::string(r.size() < 3 ? "missing" : "extra") + " cell (a long table has 3 columns)");
      const std::string_view digits = countText(r[2], records_.fieldLine(2), 3);
      const double v = digits.empty() ? 0.0 : doubleOf(digits, records_.fieldLine(2), 3);
      const std::uint32_t i = indexOf(rows, rowLabels, r[0], 1);
      const std::uint32_t j = indexOf(columns, columnLabels, r[1], 2);
      cells.add(i, j, v);
      lastLine_ = line;
    }
    ca::SparseTable t = cells.build(rowLabels.size(), columnLabels.size());
    t.row_labels = std::move(rowLabels);
    t.column_labels = std::move(columnLabels);
    if (t.rows() < 2) refuse(lastLine_, 0, "fewer than 2 individuals");
    if (t.columns() < 2) refuse(lastLine_, 0, "fewer than 2 attributes");
    return t;
  }

 private:
  [[noreturn]] void refuse(std::uint64_t line, std::size_t column, const std::string& what) const {
    throw TableError(records_.name(), line, column, what);
  }

  void checkCount(std::size_t n, int limit, const char* what, std::uint64_t line,
                  std::size_t column) const {
    if (n > static_cast<std::size_t>(limit))
      refuse(line, column,
             "more than " + std::to_string(limit) + " " + what +
                 " (quelmaro's own format and its legacy engine hold at most 80 x 20)");
  }

  void checkLabel(const std::string& text, std::uint64_t line, std::size_t column) const {
    if (text.empty()) refuse(line, column, "empty label");
    for (std::size_t k = 0; k < text.size();) {
      const std::size_t n = printableCharAt(text, k);
      if (n == 0) {
        // Tells two faults apart: a valid character that cannot be printed is named by its code
        // point, while bytes that are not UTF-8 have none to name.
        const std::size_t valid = utf8CharAt(text, k);
        refuse(line, column,
               "the label is not printable UTF-8 text" +
                   (valid > 0 ? " (" + codePointText(codePointAt(text, k, valid)) + ")"
                              : std::string()));
      }
      k += n;
    }
  }

  void readHeader(const std::vector<std::string>& header) {
    std::map<std::string, std::size_t> seen;
    for (std::size_t j = 1; j < header.size(); ++j) {
      const std::uint64_t line = headerLines_[j];
      if (!sparse_) checkCount(j, kMaxAtt, "attributes", line, j + 1);
      checkLabel(header[j], line, j + 1);
      const auto [it, fresh] = seen.emplace(header[j], j + 1);
      if (!fresh)
        refuse(line, j + 1,
               "duplicate label " + quote(header[j]) + " (also column " +
                   std::to_string(it->second) + ")");
      t_.columns.push_back(header[j]);
    }
    if (t_.columns.size() < 2) refuse(headerLine_, 0, "fewer than 2 attributes" + hint(header));
  }

  // An empty corner cell before the header's labels.
  void addCorner(std::vector<std::string>& header) {
    header.insert(header.begin(), "");
    headerLines_.insert(headerLines_.begin(), headerLine_);
  }

  // A first column of numbers under a corner cell that is not empty is a
  // column of counts (R's write.csv with row.names = FALSE), unless the
  // table says it has no labels.
  void refuseLabelsOfNumbers() const {
    if (corner_.empty() || !shape_.row_labels) return;
    refuse(headerLine_, 1,
           "the first column holds numbers under " + quote(corner_) +
               ": if they are counts, --no-row-labels reads every column as counts (rows R1, "
               "R2, ...); if they are labels, an empty corner cell keeps them as labels");
  }

  // A header of numbers alone is a first line of counts: the table has no
  // header line.
  void checkHeaderOfNumbers(const std::vector<std::string>& header) const {
    for (const std::string& cell : header)
      if (!isNumber(cell)) return;
    refuse(headerLine_, 0,
           "the header line holds numbers only: for a table without one, --no-header reads it "
           "as data (columns C1, C2, ...; with --no-row-labels as well when the first column "
           "is counts too)");
  }

  // Whether a cell reads as a count (blanks around it allowed).
  bool isNumber(std::string_view cell) const { return readsAsNumber(withDecimalPoint(cell)); }

  // A count's text with the decimal comma, where the table has one, as a
  // point.
  std::string withDecimalPoint(std::string_view text) const {
    std::string t(text);
    const bool comma =
        shape_.decimal == ',' || (shape_.decimal == 0 && records_.separator() == ';');
    if (comma)
      for (char& c : t)
        if (c == ',') c = '.';
    return t;
  }

  // Why a header may have one field: another separator.
  static std::string hint(const std::vector<std::string>& header) {
    // Read with commas, a header such as "x;a;b" is a single field and so has no attributes; the
    // separator found inside it tells the user which option to give.
    for (const std::string& f : header) {
      if (f.find(';') != std::string::npos)
        return " (the line holds ';': --separator ';' reads a table separated by semicolons)";
      if (f.find('\t') != std::string::npos)
        return " (the line holds tabs: --separator tab reads a table separated by tabs)";
    }
    return "";
  }

  void readIndividual(const std::vector<std::string>& r, std::size_t width) {
    const std::uint64_t line = records_.line();
    // Cell j's field and column in the record as read: one before j where
    // the row's label was made up (--no-row-labels).
    const std::size_t made = shape_.row_labels ? 0 : 1;
    const auto fieldLine = [&](std::size_t j) { return records_.fieldLine(j - made); };
    if (!sparse_) checkCount(rows_ + 1, kMaxInd, "individuals", line, 0);
    if (r.size() < width)
      refuse(line, r.size() + 1,
             "missing cell (the header has " + std::to_string(width) + " columns)");
    if (r.size() > width)
      refuse(line, width + 1, "extra cell (the header has " + std::to_string(width) + " columns)");
    checkLabel(r.front(), line, 1);
    labelsAreNumbers_ = labelsAreNumbers_ && isNumber(r.front());
    const auto [it, fresh] = seenRows_.emplace(r.front(), line);
    if (!fresh && labelsAreNumbers_) refuseLabelsOfNumbers();
    if (!fresh)
      refuse(line, 1,
             "duplicate label " + quote(r.front()) + " (also line " + std::to_string(it->second) +
                 ")");
    longLike_ = r.size() == 3 && isNumber(r[2]);
    bool any = false, missing = false;
    entries_.clear();
    for (std::size_t j = 1; j < r.size(); ++j) {
      const std::string_view text = trimmed(r[j]);
      if (text.empty() || text == "NA") {
        t_.missing.push_back({rows_, j - 1, fieldLine(j), !text.empty()});
        missing = true;
        if (!sparse_) t_.values.push_back(0.0f);
        continue;
      }
      const std::string decimal = withDecimalPoint(r[j]);
      const std::string_view digits = countText(decimal, fieldLine(j), j + 1 - made, r[j]);
      if (sparse_) {
        if (!digits.empty())
          entries_.emplace_back(static_cast<std::uint32_t>(j - 1),
                                doubleOf(digits, fieldLine(j), j + 1 - made));
        continue;
      }
      const float v = digits.empty() ? 0.0f : floatOf(digits, fieldLine(j), j + 1 - made);
      any = any || v > 0.0f;
      t_.values.push_back(v);
    }
    if (sparse_) {
      ca::appendRow(*sparse_, r.front(), entries_);
    } else {
      if (!any && !missing)
        refuse(line, 0, "individual " + quote(r.front()) + " has only zeros");
      t_.rows.push_back(r.front());
    }
    ++rows_;
    lastLine_ = line;
  }

  // A count: digits with an optional point and fraction and an optional
  // exponent, with blanks around it; an optional plus, or a minus before a
  // zero. Its digits without the sign, or nothing for a zero.
  std::string_view countText(const std::string& field, std::uint64_t line, std::size_t column,
                             std::string_view asWritten = {}) const {
    std::string_view t = trimmed(field);
    const bool minus = t.front() == '-';
    if (minus || t.front() == '+') t.remove_prefix(1);
    std::size_t k = 0, digits = 0;
    bool nonzero = false;
    for (; k < t.size() && isDigit(t[k]); ++k, ++digits) nonzero = nonzero || t[k] != '0';
    if (k < t.size() && t[k] == '.')
      for (++k; k < t.size() && isDigit(t[k]); ++k, ++digits) nonzero = nonzero || t[k] != '0';
    bool ok = digits > 0;
    if (ok && k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
      ++k;
      if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
      const std::size_t start = k;
      for (; k < t.size() && isDigit(t[k]); ++k) {
      }
      ok = k > start;
    }
    if (!ok || k != t.size())
      refuse(line, column,
             quote(asWritten.empty() ? std::string_view(field) : asWritten) + " is not a number" +
                 notANumberHint(field));
    if (minus && nonzero) refuse(line, column, "negative value " + quote(trimmed(field)));
    return nonzero ? t : std::string_view();
  }

  // The float nearest to a count, as the program's reader takes it: a
  // value below the smallest float is the float it rounds to.
  float floatOf(std::string_view t, std::uint64_t line, std::size_t column) const {
    const std::string digitsText(t);
    const float v = std::strtof(digitsText.c_str(), nullptr);
    if (std::isinf(v))
      refuse(line, column,
             quote(t) + " is beyond the engine's range of single-precision numbers");
    return v;
  }

  // The double nearest to a count (a value below the smallest double is
  // zero).
  double doubleOf(std::string_view t, std::uint64_t line, std::size_t column) const {
    const std::string digitsText(t);
    const double v = std::strtod(digitsText.c_str(), nullptr);
    if (std::isinf(v)) refuse(line, column, quote(t) + " is beyond the range of doubles");
    return v;
  }

  // What a word among the counts may mean: a questionnaire's answer, or a
  // long table's column label.
  std::string notANumberHint(std::string_view field) const {
    // A word (no digit in it) among the first row's counts of a wide table.
    const bool word = !field.empty() && std::isalpha(static_cast<unsigned char>(field.front())) &&
                      field.find_first_of("0123456789") == std::string_view::npos;
    if (!word || rows_ > 0 || longTable_) return "";
    if (longLike_) return " (a long table of row, column, count? --long reads it)";
    return " (a questionnaire of answers? quelmaro-export mca reads it)";
  }

  RecordReader& records_;
  ca::SparseTable* sparse_;
  TableShape shape_;
  bool labelsAreNumbers_ = true;
  std::string corner_;  // the header's first cell
  std::vector<std::uint64_t> headerLines_;  // the line each header cell starts on
  bool longLike_ = false;    // the record read is a label, a label and a number
  bool longTable_ = false;  // reading a long table (--long)
  Table t_;
  std::size_t rows_ = 0;
  std::vector<ca::Entry> entries_;
  std::uint64_t headerLine_ = 1;
  std::uint64_t lastLine_ = 1;  // of the last individual read
  std::map<std::string, std::uint64_t> seenRows_;
};

}  // namespace

Table readDelimitedTable(RecordReader& records, const TableShape& shape) {
  return Reader(records, nullptr, shape).read();
}

Table readDelimitedTable(std::string_view bytes, char separator) {
  RecordReader records(bytes, "", separator);
  return readDelimitedTable(records);
}

SparseRead readDelimitedSparse(RecordReader& records, const TableShape& shape) {
  SparseRead s;
  s.missing = Reader(records, &s.table, shape).read().missing;
  return s;
}

ca::SparseTable readLongTable(RecordReader& records) { return Reader(records).readLong(); }

void checkMissingCells(const Table& table, const Supplementary& supp) {
  checkMissingCells(table.missing, supp);
}

void checkMissingCells(const std::vector<Table::Missing>& missing, const Supplementary& supp) {
  for (const Table::Missing& m : missing) {
    if (supp.rows[m.row] && supp.columns[m.column]) continue;
    throw TableError("", m.line, m.column + 2,
                     std::string(m.na ? "'NA' is not a number" : "empty cell, not a number") +
                         " (a cell may be empty or NA only where a supplementary individual "
                         "meets a supplementary attribute)");
  }
}

}  // namespace quelmaro::companion

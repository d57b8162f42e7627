// The CSV and TSV reader: records and fields from the record reader, then
// the table's rules on them, every refusal naming the line and the column
// at fault.
#include <cmath>
#include <cstdlib>
#include <map>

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

// Takes off spaces only; a tab next to a number stays and makes the field no number.
std::string_view trimmed(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

// The table's rules on the records of one input.
class Reader {
 public:
  // Keeps a reference, so records must outlive the reader. One reader serves one table, because
  // read() moves the table out.
  explicit Reader(RecordReader& records) : records_(records) {}

  Table read() {
    std::vector<std::string> header;
    // Column 0 goes with a refusal that concerns a whole line and not one cell.
    if (!records_.next(header)) refuse(1, 0, "no header line: the table is empty");
    headerLine_ = lastLine_ = records_.line();
    readHeader(header);
    std::vector<std::string> r;
    while (records_.next(r)) readIndividual(r, header.size());
    if (t_.rows.size() < 2) refuse(lastLine_, 0, "fewer than 2 individuals");
    // Can be checked only after the last individual. The refusal points at the header: attribute
    // j, counted from 0, stands in column j + 2, since columns count from 1 and the first holds
    // the labels.
    for (std::size_t j = 0; j < t_.columns.size(); ++j) {
      bool any = false;
      for (std::size_t i = 0; i < t_.rows.size(); ++i) any = any || t_.at(i, j) > 0.0f;
      if (!any) refuse(headerLine_, j + 2, "attribute " + quote(t_.columns[j]) + " has only zeros");
    }
    return std::move(t_);
  }

 private:
  [[noreturn]] void refuse(std::uint64_t line, std::size_t column, const std::string& what) const {
    throw TableError(records_.name(), line, column, what);
  }

  // n includes the entry about to be added, so a table of exactly limit entries passes.
  void checkCount(std::size_t n, int limit, const char* what, std::uint64_t line,
                  std::size_t column) const {
    if (n > static_cast<std::size_t>(limit))
      refuse(line, column,
             "more than " + std::to_string(limit) + " " + what + " (the engine's limit)");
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
    // Holds the column where each label first stood, for the message on a repeat.
    std::map<std::string, std::size_t> seen;
    // Field 0 is the corner above the individuals' labels; its text is neither checked nor kept.
    for (std::size_t j = 1; j < header.size(); ++j) {
      const std::uint64_t line = records_.fieldLine(j);
      checkCount(j, kMaxAtt, "attributes", line, j + 1);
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

  // The table is filled as the cells are read, and the label is added last, so t_.rows.size() is
  // the index of this individual throughout. A refusal throws and leaves a half-read row, after
  // which the table is not used.
  void readIndividual(const std::vector<std::string>& r, std::size_t width) {
    const std::uint64_t line = records_.line();
    checkCount(t_.rows.size() + 1, kMaxInd, "individuals", line, 0);
    // Names the first column that is absent: 3 fields under a header of 5 are refused at column 4.
    // The header has at least 3 fields by now, so r.front() and each attribute's cell exist past
    // these two checks.
    if (r.size() < width)
      refuse(line, r.size() + 1,
             "missing cell (the header has " + std::to_string(width) + " columns)");
    if (r.size() > width)
      refuse(line, width + 1, "extra cell (the header has " + std::to_string(width) + " columns)");
    checkLabel(r.front(), line, 1);
    const auto [it, fresh] = seenRows_.emplace(r.front(), line);
    if (!fresh)
      refuse(line, 1,
             "duplicate label " + quote(r.front()) + " (also line " + std::to_string(it->second) +
                 ")");
    bool any = false, missing = false;
    for (std::size_t j = 1; j < r.size(); ++j) {
      const std::string_view text = trimmed(r[j]);
      if (text.empty() || text == "NA") {
        // Accepted for now, as the reader does not know which points are supplementary;
        // checkMissingCells decides that. The 0 pushed below keeps the later values in their
        // columns.
        t_.missing.push_back({t_.rows.size(), j - 1, records_.fieldLine(j), !text.empty()});
        missing = true;
        t_.values.push_back(0.0f);
        continue;
      }
      const float v = valueOf(r[j], records_.fieldLine(j), j + 1);
      any = any || v > 0.0f;
      t_.values.push_back(v);
    }
    // A row with a missing cell is let through, since its zeros may not be its whole content.
    if (!any && !missing)
      refuse(line, 0, "individual " + quote(r.front()) + " has only zeros");
    t_.rows.push_back(r.front());
    lastLine_ = line;
  }

  // A count: digits with an optional point and fraction and an optional
  // exponent, with blanks around it; an optional plus, or a minus before a
  // zero. It is the float nearest to it, as the program's reader takes it:
  // a value below the smallest float is the float it rounds to.
  float valueOf(const std::string& field, std::uint64_t line, std::size_t column) const {
    // The field must hold more than blanks, because front() needs a character; readIndividual has
    // already taken out the empty ones.
    std::string_view t = trimmed(field);
    const bool minus = t.front() == '-';
    if (minus || t.front() == '+') t.remove_prefix(1);
    std::size_t k = 0, digits = 0;
    bool nonzero = false;
    // digits counts both sides of the point, so "5." and ".5" pass and "." does not.
    for (; k < t.size() && isDigit(t[k]); ++k, ++digits) nonzero = nonzero || t[k] != '0';
    if (k < t.size() && t[k] == '.')
      for (++k; k < t.size() && isDigit(t[k]); ++k, ++digits) nonzero = nonzero || t[k] != '0';
    bool ok = digits > 0;
    if (ok && k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
      ++k;
      if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
      // The exponent needs a digit of its own: "1e5" and "1e+5" pass, "1e" and "1e+" do not.
      const std::size_t start = k;
      for (; k < t.size() && isDigit(t[k]); ++k) {
      }
      ok = k > start;
    }
    if (!ok || k != t.size()) refuse(line, column, quote(field) + " is not a number");
    // "-0.0" passes and becomes a plain 0; "-0.5" is refused.
    if (minus && nonzero) refuse(line, column, "negative value " + quote(trimmed(field)));
    // Only the digits before the exponent count, so "0e999" is zero too.
    if (!nonzero) return 0.0f;
    // strtof needs a terminated string, which a view into the field does not give.
    const std::string digitsText(t);
    const float v = std::strtof(digitsText.c_str(), nullptr);
    // "1e39" ends here, as the largest float is about 3.4e38.
    if (std::isinf(v))
      refuse(line, column,
             quote(t) + " is beyond the engine's range of single-precision numbers");
    return v;
  }

  RecordReader& records_;
  Table t_;
  std::uint64_t headerLine_ = 1;
  std::uint64_t lastLine_ = 1;  // of the last individual read
  std::map<std::string, std::uint64_t> seenRows_;
};

}  // namespace

Table readDelimitedTable(RecordReader& records) { return Reader(records).read(); }

Table readDelimitedTable(std::string_view bytes, char separator) {
  RecordReader records(bytes, "", separator);
  return readDelimitedTable(records);
}

// Has to run before the values are used: a missing cell is held as 0 and looks like a counted 0
// there. The flags in supp must cover all the table's rows and columns.
void checkMissingCells(const Table& table, const Supplementary& supp) {
  for (const Table::Missing& m : table.missing) {
    // Both sides must be supplementary; if either is active, the analysis needs the cell's value.
    // The first such cell ends the check.
    if (supp.rows[m.row] && supp.columns[m.column]) continue;
    throw TableError("", m.line, m.column + 2,
                     std::string(m.na ? "'NA' is not a number" : "empty cell, not a number") +
                         " (a cell may be empty or NA only where a supplementary individual "
                         "meets a supplementary attribute)");
  }
}

}  // namespace quelmaro::companion

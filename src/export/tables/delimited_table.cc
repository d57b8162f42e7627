// The CSV and TSV reader: records and fields first, then the table's rules
// on them, every refusal naming the line and the column at fault.
#include <charconv>
#include <cmath>
#include <map>

#include "analysis/data.h"
#include "export/tables/table.h"
#include "export/tables/utf8.h"

namespace quelmaro::companion {
namespace {

struct Field {
  std::string text;
  int line = 0;  // where the field starts
  int column = 0;
};

using Record = std::vector<Field>;

[[noreturn]] void refuse(int line, int column, const std::string& what) {
  std::string s = "line " + std::to_string(line);
  if (column > 0) s += ", column " + std::to_string(column);
  throw TableError(s + ": " + what);
}

// Splits the bytes into records of fields.
class Splitter {
 public:
  Splitter(std::string_view bytes, char separator) : s_(bytes), sep_(separator) {
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  }

  // The next record with at least one character; false at the end.
  bool next(Record& record) {
    while (pos_ < s_.size()) {
      record.clear();
      if (atLineEnd()) {  // a line with no characters
        skipLineEnd();
        continue;
      }
      for (;;) {
        record.push_back(field(static_cast<int>(record.size()) + 1));
        if (pos_ < s_.size() && s_[pos_] == sep_) {
          ++pos_;
          continue;
        }
        skipLineEnd();
        return true;
      }
    }
    return false;
  }

 private:
  bool atLineEnd() const { return s_[pos_] == '\n' || s_[pos_] == '\r'; }

  void skipLineEnd() {
    if (pos_ < s_.size() && s_[pos_] == '\r') ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '\n') ++pos_;
    ++line_;
  }

  Field field(int column) {
    Field f{{}, line_, column};
    if (pos_ < s_.size() && s_[pos_] == '"') {
      quoted(f);
    } else {
      while (pos_ < s_.size() && s_[pos_] != sep_ && !atLineEnd()) f.text += s_[pos_++];
    }
    return f;
  }

  // A quoted field: line ends inside it are kept, a doubled quote is one
  // quote, and the closing quote must end the field.
  void quoted(Field& f) {
    ++pos_;
    for (;;) {
      if (pos_ == s_.size()) refuse(f.line, f.column, "the quoted field is not closed");
      const char c = s_[pos_++];
      if (c == '"') {
        if (pos_ < s_.size() && s_[pos_] == '"') {
          f.text += '"';
          ++pos_;
          continue;
        }
        if (pos_ < s_.size() && s_[pos_] != sep_ && !atLineEnd())
          refuse(line_, f.column, "characters after the closing quote");
        return;
      }
      if (c == '\n' || (c == '\r' && (pos_ == s_.size() || s_[pos_] != '\n'))) ++line_;
      f.text += c;
    }
  }

  std::string_view s_;
  char sep_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// A field's text in a message on one line: control characters escaped.
std::string quote(const std::string& text) {
  std::string s = "'";
  for (char c : text) {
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

void checkLabel(const Field& f) {
  if (f.text.empty()) refuse(f.line, f.column, "empty label");
  for (std::size_t k = 0; k < f.text.size();) {
    const std::size_t n = printableCharAt(f.text, k);
    if (n == 0) refuse(f.line, f.column, "the label is not printable UTF-8 text");
    k += n;
  }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A count: digits with an optional point and fraction and an optional
// exponent, with blanks around it; no sign but an optional plus.
float valueOf(const Field& f) {
  std::string_view t = f.text;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (t.empty()) refuse(f.line, f.column, "empty cell, not a number");
  if (t.front() == '-') refuse(f.line, f.column, "negative value " + quote(std::string(t)));
  if (t.front() == '+') t.remove_prefix(1);
  std::size_t k = 0, digits = 0;
  for (; k < t.size() && isDigit(t[k]); ++k) ++digits;
  if (k < t.size() && t[k] == '.')
    for (++k; k < t.size() && isDigit(t[k]); ++k) ++digits;
  bool ok = digits > 0;
  if (ok && k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
    ++k;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
    const std::size_t start = k;
    for (; k < t.size() && isDigit(t[k]); ++k) {
    }
    ok = k > start;
  }
  if (!ok || k != t.size()) refuse(f.line, f.column, quote(f.text) + " is not a number");
  float v = 0.0f;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || std::isinf(v))
    refuse(f.line, f.column,
           quote(std::string(t)) + " is beyond the engine's range of single-precision numbers");
  return v;
}

void checkCount(std::size_t n, int limit, const char* what, int line, int column) {
  if (n > static_cast<std::size_t>(limit))
    refuse(line, column,
           "more than " + std::to_string(limit) + " " + what + " (the engine's limit)");
}

}  // namespace

Table readDelimitedTable(std::string_view bytes, char separator) {
  Splitter split(bytes, separator);
  Record header;
  if (!split.next(header)) refuse(1, 0, "no header line: the table is empty");
  Table t;
  const int headerLine = header.front().line;
  std::map<std::string, int> seenColumns;
  for (std::size_t j = 1; j < header.size(); ++j) {
    const Field& f = header[j];
    checkCount(j, kMaxAtt, "attributes", f.line, f.column);
    checkLabel(f);
    const auto [it, fresh] = seenColumns.emplace(f.text, f.column);
    if (!fresh)
      refuse(
          f.line, f.column,
          "duplicate label " + quote(f.text) + " (also column " + std::to_string(it->second) + ")");
    t.columns.push_back(f.text);
  }
  if (t.columns.size() < 2) refuse(headerLine, 0, "fewer than 2 attributes");

  std::map<std::string, int> seenRows;
  int lastLine = headerLine;  // of the last individual read
  Record r;
  while (split.next(r)) {
    const int line = r.front().line;
    checkCount(t.rows.size() + 1, kMaxInd, "individuals", line, 0);
    if (r.size() < header.size())
      refuse(line, static_cast<int>(r.size()) + 1,
             "missing cell (the header has " + std::to_string(header.size()) + " columns)");
    if (r.size() > header.size())
      refuse(line, static_cast<int>(header.size()) + 1,
             "extra cell (the header has " + std::to_string(header.size()) + " columns)");
    checkLabel(r.front());
    const auto [it, fresh] = seenRows.emplace(r.front().text, line);
    if (!fresh)
      refuse(line, 1,
             "duplicate label " + quote(r.front().text) + " (also line " +
                 std::to_string(it->second) + ")");
    bool any = false;
    for (std::size_t j = 1; j < r.size(); ++j) {
      const float v = valueOf(r[j]);
      any = any || v > 0.0f;
      t.values.push_back(v);
    }
    if (!any) refuse(line, 0, "individual " + quote(r.front().text) + " has only zeros");
    t.rows.push_back(r.front().text);
    lastLine = line;
  }
  if (t.rows.size() < 2) refuse(lastLine, 0, "fewer than 2 individuals");
  for (std::size_t j = 0; j < t.columns.size(); ++j) {
    bool any = false;
    for (std::size_t i = 0; i < t.rows.size(); ++i) any = any || t.at(i, j) > 0.0f;
    if (!any)
      refuse(headerLine, static_cast<int>(j) + 2,
             "attribute " + quote(t.columns[j]) + " has only zeros");
  }
  return t;
}

}  // namespace quelmaro::companion

// Fuzz target: the CSV/TSV table reader on arbitrary bytes. The first byte
// chooses the separator (even: comma, odd: tab); the rest is the table.
// Properties:
// - the bytes are either refused with one line naming its line (and
//   column), or read as a table within the engine's limits: 2 to 80
//   individuals, 2 to 20 attributes, non-negative finite values, no row or
//   column of zeros, non-empty unique labels of printable UTF-8;
// - a byte order mark in front, and CR LF line ends (for bytes with no CR),
//   change neither the table nor where a refusal points;
// - a read table written back as CSV or TSV (labels quoted where they
//   must be, values with their shortest digits) reads back the same.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "analysis/data.h"
#include "export/outputs/csv.h"
#include "export/outputs/number.h"
#include "export/tables/table.h"
#include "export/tables/utf8.h"
#include "require.h"

namespace {

using quelmaro::companion::Table;
using quelmaro::companion::TableError;
using quelmaro::fuzz::require;

using Outcome = std::variant<Table, std::string>;

Outcome readTable(std::string_view bytes, char sep) {
  try {
    Table t = quelmaro::companion::readDelimitedTable(bytes, sep);
    // Without supplementary points, as a run without them reads it.
    quelmaro::companion::checkMissingCells(
        t, {std::vector<bool>(t.rows.size()), std::vector<bool>(t.columns.size())});
    return t;
  } catch (const TableError& e) {
    return std::string(e.what());
  }
}

// The "line L, column C" of a refusal, which the line ends must not move.
std::string place(const std::string& message) { return message.substr(0, message.find(':')); }

bool sameTable(const Table& a, const Table& b) {
  if (a.rows != b.rows || a.columns != b.columns || a.values.size() != b.values.size())
    return false;
  for (std::size_t k = 0; k < a.values.size(); ++k)
    if (std::bit_cast<std::uint32_t>(a.values[k]) != std::bit_cast<std::uint32_t>(b.values[k]))
      return false;
  return true;
}

void checkLabels(const std::vector<std::string>& labels) {
  std::set<std::string> seen;
  for (const std::string& l : labels) {
    require(!l.empty(), "empty label");
    for (std::size_t k = 0; k < l.size();) {
      const std::size_t n = quelmaro::companion::printableCharAt(l, k);
      require(n > 0, "label not printable UTF-8", l);
      k += n;
    }
    require(seen.insert(l).second, "duplicate label", l);
  }
}

void checkTable(const Table& t) {
  const std::size_t rows = t.rows.size(), cols = t.columns.size();
  require(rows >= 2 && rows <= quelmaro::kMaxInd, "individuals outside 2..80");
  require(cols >= 2 && cols <= quelmaro::kMaxAtt, "attributes outside 2..20");
  require(t.values.size() == rows * cols, "values do not fill the table");
  require(!t.factors, "a CSV table has no factor count");
  checkLabels(t.rows);
  checkLabels(t.columns);
  std::vector<bool> colCounted(cols, false);
  for (std::size_t i = 0; i < rows; ++i) {
    bool counted = false;
    for (std::size_t j = 0; j < cols; ++j) {
      const float v = t.at(i, j);
      require(std::isfinite(v) && v >= 0.0f && !std::signbit(v),
              "value not finite and non-negative");
      counted = counted || v > 0.0f;
      colCounted[j] = colCounted[j] || v > 0.0f;
    }
    require(counted, "row of zeros read");
  }
  for (bool c : colCounted) require(c, "column of zeros read");
}

std::string written(const Table& t, char sep) {
  std::string s;
  for (std::size_t j = 0; j < t.columns.size(); ++j) {
    s += sep;
    quelmaro::companion::appendCsvField(s, t.columns[j]);
  }
  s += '\n';
  for (std::size_t i = 0; i < t.rows.size(); ++i) {
    quelmaro::companion::appendCsvField(s, t.rows[i]);
    for (std::size_t j = 0; j < t.columns.size(); ++j) {
      s += sep;
      s += quelmaro::companion::shortestText(t.at(i, j));
    }
    s += '\n';
  }
  return s;
}

void sameOutcome(const Outcome& a, const Outcome& b, std::string_view what,
                 std::string_view bytes) {
  require(a.index() == b.index(), what, bytes);
  if (a.index() == 0) {
    require(sameTable(std::get<0>(a), std::get<0>(b)), what, bytes);
  } else {
    require(place(std::get<1>(a)) == place(std::get<1>(b)), what,
            std::get<1>(a) + " / " + std::get<1>(b));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char sep = (data[0] & 1) != 0 ? '\t' : ',';
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  const Outcome first = readTable(bytes, sep);
  if (first.index() == 1) {
    const std::string& m = std::get<1>(first);
    require(m.starts_with("line ") && m.find('\n') == std::string::npos &&
                m.find('\r') == std::string::npos,
            "refusal not one line naming its line", m);
  } else {
    checkTable(std::get<0>(first));
    const std::string again = written(std::get<0>(first), sep);
    const Outcome back = readTable(again, sep);
    require(back.index() == 0 && sameTable(std::get<0>(back), std::get<0>(first)),
            "table written back reads differently", again);
  }

  if (!bytes.starts_with("\xEF\xBB\xBF"))
    sameOutcome(first, readTable("\xEF\xBB\xBF" + std::string(bytes), sep),
                "byte order mark changed the reading", bytes);
  if (bytes.find('\r') == std::string_view::npos)
    sameOutcome(first, readTable(quelmaro::fuzz::withCrLf(bytes), sep), "CR LF changed the reading",
                bytes);
  return 0;
}

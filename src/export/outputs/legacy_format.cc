/*
 * Writes the active table as text in two steps. The labels of the active rows and columns are
 * first cut to identifiers, and the sizes on the first line come from those lists, so they agree
 * with the lines that follow. The values are then copied under the same supplementary flags, which
 * keeps identifiers and rows in step.
 */
#include "export/outputs/legacy_format.h"

#include <map>

#include "export/outputs/number.h"
#include "export/tables/utf8.h"

namespace quelmaro::companion {
namespace {

// The first two characters of a label (UTF-8), as the program's identifier.
std::string identifierOf(const std::string& label) {
  std::string id;
  for (std::size_t k = 0, chars = 0; k < label.size() && chars < 2; ++chars) {
    const std::size_t n = printableCharAt(label, k);  // 1: a printable ASCII byte
    id += n == 1 ? label[k] : '?';
    // Where n is 0 the step is still one byte; otherwise the same byte would be read again as the
    // second character.
    k += std::max<std::size_t>(n, 1);
  }
  return id;
}

// The identifier O' comes out as 'O'''.
std::string quoted(const std::string& id) {
  std::string s = "'";
  for (char c : id) {
    if (c == '\'') s += '\'';
    s += c;
  }
  s += '\'';
  return s;
}

// The identifiers of one set of labels, with a warning for each repeat.
std::vector<std::string> identifiers(const std::vector<std::string>& labels,
                                     const std::vector<bool>& supplementary, const char* what,
                                     std::vector<std::string>& warnings) {
  std::vector<std::string> ids;
  std::map<std::string, std::string> first;
  for (std::size_t k = 0; k < labels.size(); ++k) {
    if (supplementary[k]) continue;
    const std::string id = identifierOf(labels[k]);
    // emplace keeps the first label, so a third one with this identifier is reported against the
    // first. A repeat still enters ids, which needs an entry for each active label.
    const auto [it, fresh] = first.emplace(id, labels[k]);
    if (!fresh)
      warnings.push_back(std::string("--write-input: ") + what + " '" + it->second + "' and '" +
                         labels[k] + "' have the same identifier '" + id + "'");
    ids.push_back(id);
  }
  return ids;
}

}  // namespace

std::string legacyInput(const Table& t, const Supplementary& s, int factors,
                        std::vector<std::string>& warnings) {
  const auto rows = identifiers(t.rows, s.rows, "individuals", warnings);
  const auto columns = identifiers(t.columns, s.columns, "attributes", warnings);
  std::string out = std::to_string(rows.size()) + " " + std::to_string(columns.size()) + " " +
                    std::to_string(factors) + "\n1\n";
  // Counts active rows only, since rows has no entry for a supplementary one, while i runs over
  // the whole table.
  std::size_t active = 0;
  for (std::size_t i = 0; i < t.rows.size(); ++i) {
    if (s.rows[i]) continue;
    out += quoted(rows[active++]);
    for (std::size_t j = 0; j < t.columns.size(); ++j)
      if (!s.columns[j]) {
        out += ' ';
        out += shortestText(t.at(i, j));
      }
    out += '\n';
  }
  const char* sep = "";
  for (const std::string& id : columns) {
    out += sep;
    out += quoted(id);
    sep = " ";
  }
  return out + "\n";
}

}  // namespace quelmaro::companion

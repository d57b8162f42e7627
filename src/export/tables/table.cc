#include "export/tables/table.h"

#include <algorithm>
#include <memory>

#include "analysis/data.h"
#include "analysis/input.h"
#include "export/tables/fault_text.h"
#include "export/tables/utf8.h"
#include "text/byte_source.h"
#include "text/freeform_read.h"

namespace quelmaro::companion {
namespace {

// The bytes one line at a time, counting the lines handed out, so that a
// read diagnostic can name the line it was met on.
class LineSource final : public ByteSource {
 public:
  explicit LineSource(std::string_view bytes) : rest_(bytes) {}
  int line() const { return line_; }

 private:
  bool refill() override {
    if (rest_.empty()) return false;
    const std::size_t lf = rest_.find('\n');
    const std::size_t n = lf == std::string_view::npos ? rest_.size() : lf + 1;
    cur_ = reinterpret_cast<const unsigned char*>(rest_.data());
    end_ = cur_ + n;
    rest_.remove_prefix(n);
    ++line_;
    return true;
  }

  std::string_view rest_;
  int line_ = 0;
};

// An identifier's bytes as a label: trailing blanks removed, and every byte
// that is not part of a printable UTF-8 character replaced by U+FFFD.
std::string labelOf(const Iden& iden) {
  std::string_view raw(iden.data(), iden.size());
  while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
  std::string label;
  for (std::size_t k = 0; k < raw.size();) {
    const std::size_t n = printableCharAt(raw, k);
    if (n == 0) {
      label += "\xEF\xBF\xBD";
      ++k;
    } else {
      label.append(raw.substr(k, n));
      k += n;
    }
  }
  return label;
}

}  // namespace

Table readLegacyTable(std::string_view bytes, std::string_view name) {
  auto d = std::make_unique<RunData>();
  LineSource source(bytes);
  try {
    FreeReader reader(source, name);
    readInput(reader, name, *d);
  } catch (const RunEnd& end) {
    std::string text = "line " + std::to_string(std::max(source.line(), 1)) + ": ";
    text += faultText(end.diagnostic);
    if (end.diagnostic.code == Code::F6096)
      text += " (at most 80 individuals, 20 attributes and 10 factors)";
    throw TableError(text);
  }
  Table t;
  for (int i = 1; i <= d->NUMIND; ++i) t.rows.push_back(labelOf(d->IDENIND[i - 1]));
  for (int j = 1; j <= d->NUMATT; ++j) t.columns.push_back(labelOf(d->IDENATT[j - 1]));
  for (int i = 1; i <= d->NUMIND; ++i)
    for (int j = 1; j <= d->NUMATT; ++j) t.values.push_back(d->Y[atY(i, j)].value());
  t.factors = std::max(d->NUMFAC, 0);
  return t;
}

}  // namespace quelmaro::companion

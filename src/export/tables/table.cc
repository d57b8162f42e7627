#include "export/tables/table.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>

#include "analysis/data.h"
#include "analysis/input.h"
#include "export/tables/fault_text.h"
#include "export/tables/utf8.h"
#include "fault/statement.h"
#include "text/byte_source.h"
#include "text/freeform_read.h"

namespace quelmaro::companion {
namespace {

// The bytes of a descriptor (or of memory) one line at a time, or a part
// of a line where it is longer than a read, counting the lines handed out
// so that a read diagnostic can name the line it was met on; the first
// line kept for a hint at the format.
class LineSource final : public ByteSource {
 public:
  LineSource(int fd, std::string_view name) : fd_(fd), name_(name), buffer_(1 << 16) {}
  LineSource(std::string_view bytes, std::string_view name)
      : name_(name), rest_(bytes.data()), restEnd_(bytes.data() + bytes.size()) {}
  std::uint64_t line() const { return line_; }
  const std::string& firstLine() const { return firstLine_; }

 private:
  bool refill() override {
    if (rest_ == restEnd_ && !read()) return false;
    line_ = nextLine_;
    const char* lf = static_cast<const char*>(std::memchr(rest_, '\n', restEnd_ - rest_));
    const char* end = lf != nullptr ? lf + 1 : restEnd_;
    if (line_ == 1 && firstLine_.size() < kFirstLineKept)
      firstLine_.append(rest_, std::min<std::size_t>(end - rest_, kFirstLineKept));
    if (lf != nullptr) ++nextLine_;
    total_ += static_cast<std::uint64_t>(end - rest_);
    if (total_ > kMaxLegacyBytes)
      throw TableError(std::string(name_), line_, 0,
                       "the input goes on beyond 64 MiB, and the program's format holds at "
                       "most 80 x 20 values");
    cur_ = reinterpret_cast<const unsigned char*>(rest_);
    end_ = reinterpret_cast<const unsigned char*>(end);
    rest_ = end;
    return true;
  }

  bool read() {
    if (fd_ < 0) return false;
    for (;;) {
      const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw TableError(std::string(name_), 0, 0, std::strerror(errno));
      rest_ = buffer_.data();
      restEnd_ = rest_ + n;
      return n > 0;
    }
  }

  static constexpr std::size_t kFirstLineKept = 4096;
  int fd_ = -1;
  std::string_view name_;
  std::vector<char> buffer_;
  const char* rest_ = nullptr;
  const char* restEnd_ = nullptr;
  std::uint64_t line_ = 0, nextLine_ = 1, total_ = 0;
  std::string firstLine_;
};

// Whether a line of the program's format looks like the header of a CSV or
// TSV table instead: separators, and no quoted identifier.
bool looksDelimited(std::string_view line) {
  return line.find('\'') == std::string_view::npos &&
         line.find_first_of(",;\t") != std::string_view::npos;
}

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

// The refusal of a negative count, as the CSV reader words it; the
// program's reader does not say where a value was, so the cell is named by
// its individual and attribute.
std::string negativeCount(const Table& t, std::size_t i, std::size_t j, float v) {
  char digits[32];
  const auto r = std::to_chars(digits, digits + sizeof digits, v);
  return "individual '" + t.rows[i] + "', attribute '" + t.columns[j] + "': negative value '" +
         std::string(digits, r.ptr) + "'";
}

Table readFrom(LineSource& source, std::string_view name) {
  auto d = std::make_unique<RunData>();
  try {
    FreeReader reader(source, name);
    readInput(reader, name, *d);
  } catch (const RunEnd& end) {
    std::string text = faultText(end.diagnostic);
    if (end.diagnostic.code == Code::F6096)
      text += " (at most 80 individuals, 20 attributes and 10 factors)";
    if (end.diagnostic.stmt == stmt::kReadSizes && looksDelimited(source.firstLine()))
      text += "; the input looks like a CSV or TSV table: name it .csv or .tsv, or give "
              "--table-format csv or tsv";
    throw TableError(std::string(name), std::max<std::uint64_t>(source.line(), 1), 0, text);
  }
  Table t;
  for (int i = 1; i <= d->NUMIND; ++i) t.rows.push_back(labelOf(d->IDENIND[i - 1]));
  for (int j = 1; j <= d->NUMATT; ++j) t.columns.push_back(labelOf(d->IDENATT[j - 1]));
  for (int i = 1; i <= d->NUMIND; ++i)
    for (int j = 1; j <= d->NUMATT; ++j) {
      const float v = d->Y[atY(i, j)].value();
      if (v < 0.0f) throw TableError(std::string(name), 0, 0, negativeCount(t, i - 1, j - 1, v));
      t.values.push_back(v == 0.0f ? 0.0f : v);  // -0 reads as 0
    }
  t.factors = std::max(d->NUMFAC, 0);
  return t;
}

}  // namespace

std::string extensionOf(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

Table readLegacyTable(int fd, std::string_view name) {
  LineSource source(fd, name);
  return readFrom(source, name);
}

Table readLegacyTable(std::string_view bytes, std::string_view name) {
  LineSource source(bytes, name);
  return readFrom(source, name);
}

}  // namespace quelmaro::companion

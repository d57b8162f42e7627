// The Matrix Market reader: coordinate files of integer, real or pattern
// entries (general), read in blocks of whole lines that threads parse side
// by side, their entries then taken in the file's order, so that memory
// grows with the nonzeros and not with the file, and the table is the same
// on any number of threads. Entries may come in
// any order (R writes a sparse matrix by columns, SciPy a CSR one by rows);
// repeated cells are summed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <algorithm>

#include "export/tables/table.h"
#include "export/tables/utf8.h"
#include "threads/workers.h"

namespace quelmaro::companion {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;
// Rows and columns a size line may declare whatever its entries: their
// memory is a few megabytes.
constexpr std::uint64_t kDimensionsAlwaysRead = 1 << 16;

std::string lower(std::string_view s) {
  std::string t(s);
  for (char& c : t) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return t;
}

// Lines of a descriptor, read a block at a time.
class Lines {
 public:
  Lines(int fd, std::string name, const std::function<void(std::uint64_t)>& progress)
      : fd_(fd), name_(std::move(name)), progress_(progress) {}

  // The next line without its end (CR LF or LF); false at the end.
  bool next(std::string_view& line) {
    for (;;) {
      const char* lf = static_cast<const char*>(std::memchr(buf_.data() + pos_, '\n', buf_.size() - pos_));
      if (lf != nullptr) {
        const std::size_t end = static_cast<std::size_t>(lf - buf_.data());
        line = std::string_view(buf_.data() + pos_, end - pos_);
        pos_ = end + 1;
        ++line_;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
      }
      if (eof_) {
        if (pos_ == buf_.size()) return false;
        line = std::string_view(buf_.data() + pos_, buf_.size() - pos_);
        pos_ = buf_.size();
        ++line_;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
      }
      refill();
    }
  }
  // The next block of whole lines (the last one may have no line end),
  // and the number of its first line; false at the end.
  bool block(std::string& lines, std::uint64_t& first) {
    for (;;) {
      const std::size_t lf = buf_.rfind('\n');
      if ((lf != std::string::npos && lf >= pos_) || eof_) {
        const std::size_t end = eof_ ? buf_.size() : lf + 1;
        lines.assign(buf_, pos_, end - pos_);
        pos_ = end;
        first = line_ + 1;
        line_ += static_cast<std::uint64_t>(std::count(lines.begin(), lines.end(), '\n'));
        if (!lines.empty() && lines.back() != '\n') ++line_;
        return !lines.empty();
      }
      refill();
    }
  }
  std::uint64_t line() const { return line_; }
  const std::string& name() const { return name_; }
  [[noreturn]] void refuse(std::size_t column, const std::string& why) const {
    throw TableError(name_, line_, column, why);
  }

 private:
  void refill() {
    // The lines already handed out are dropped first, so the buffer holds no more than the
    // unfinished line and one new block.
    buf_.erase(0, pos_);
    pos_ = 0;
    const std::size_t have = buf_.size();
    buf_.resize(have + kBlock);
    ssize_t n;
    do n = ::read(fd_, buf_.data() + have, kBlock);
    while (n < 0 && errno == EINTR);
    if (n < 0) throw TableError(name_, 0, 0, std::string("read error: ") + std::strerror(errno));
    // read may give fewer bytes than asked for; the zeros that resize put behind them are cut off,
    // or they would be parsed as text. Only a read of 0 bytes sets eof_, not a short one.
    buf_.resize(have + static_cast<std::size_t>(n));
    eof_ = n == 0;
    bytes_ += static_cast<std::uint64_t>(n);
    if (progress_) progress_(bytes_);
  }

  int fd_;
  std::string name_;
  const std::function<void(std::uint64_t)>& progress_;
  std::string buf_;
  std::size_t pos_ = 0;
  bool eof_ = false;
  std::uint64_t line_ = 0, bytes_ = 0;
};

[[noreturn]] void refuseAt(const std::string& name, std::uint64_t line, std::size_t column,
                           const std::string& why) {
  throw TableError(name, line, column, why);
}

// A number's text that no double holds: the one it rounds to, as the CSV
// reader reads it (0 for one too small, whatever its sign, an infinity for
// one too large).
double beyondRange(const char* first, const char* last) {
  const double v = std::strtod(std::string(first, last).c_str(), nullptr);
  return v == 0.0 ? 0.0 : v;
}

const char* skipBlanks(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  return p;
}

// An index from 1 to most at p, moved past.
std::uint64_t indexAt(const char*& p, const char* end, std::uint64_t most, const char* what,
                      const std::string& name, std::uint64_t line, std::size_t column) {
  p = skipBlanks(p, end);
  std::uint64_t v = 0;
  const auto r = std::from_chars(p, end, v);
  if (r.ec != std::errc() || (r.ptr < end && *r.ptr != ' ' && *r.ptr != '\t'))
    refuseAt(name, line, column, std::string("the ") + what + " is not a whole number");
  if (v < 1 || v > most)
    refuseAt(name, line, column,
             std::string("the ") + what + " " + std::to_string(v) + " is not 1 to " +
                 std::to_string(most));
  p = r.ptr;
  return v;
}

// The entries of a block of lines, parsed by one thread: up to the first
// refusal, kept to be thrown in the file's order.
struct Block {
  std::string lines;
  std::uint64_t first = 0;  // the number of its first line
  std::vector<std::uint32_t> row, column;
  std::vector<double> value;
  std::optional<TableError> refusal;
};

struct EntryFormat {
  const std::string& name;
  std::uint64_t rows, columns;
  bool pattern;

  // Calls each(line number, text) for every entry line of the block.
  template <typename F>
  static void eachEntry(const Block& b, F each) {
    std::uint64_t number = b.first;
    for (std::size_t at = 0; at < b.lines.size(); ++number) {
      std::size_t end = b.lines.find('\n', at);
      if (end == std::string::npos) end = b.lines.size();
      std::string_view line(b.lines.data() + at, end - at);
      at = end + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.empty() || line.front() == '%') continue;
      if (!each(number, line)) return;
    }
  }

  void parse(Block& b) const {
    b.row.clear();
    b.column.clear();
    b.value.clear();
    b.refusal.reset();
    eachEntry(b, [&](std::uint64_t number, std::string_view line) {
      try {
        entry(b, number, line);
        return true;
      } catch (const TableError& e) {
        b.refusal = e;
        return false;
      }
    });
  }

  void entry(Block& b, std::uint64_t number, std::string_view line) const {
    const char* p = line.data();
    const char* end = p + line.size();
    const auto i = static_cast<std::uint32_t>(indexAt(p, end, rows, "row", name, number, 1) - 1);
    const auto j =
        static_cast<std::uint32_t>(indexAt(p, end, columns, "column", name, number, 2) - 1);
    double v = 1.0;
    if (!pattern) {
      p = skipBlanks(p, end);
      auto r = std::from_chars(p, end, v);
      if (r.ec == std::errc::result_out_of_range) v = beyondRange(p, r.ptr);
      if (std::isinf(v)) refuseAt(name, number, 3, "the value is beyond the range of doubles");
      if (r.ec == std::errc::result_out_of_range) r.ec = std::errc();
      if (r.ec != std::errc() || skipBlanks(r.ptr, end) != end || std::isnan(v))
        refuseAt(name, number, 3, "the value is not a number");
      if (v < 0.0) refuseAt(name, number, 3, "negative value");
    } else if (skipBlanks(p, end) != end) {
      refuseAt(name, number, 3, "a pattern entry has no value");
    }
    b.row.push_back(i);
    b.column.push_back(j);
    b.value.push_back(v);
  }
};

std::vector<std::string> labelFile(const std::string& name, std::size_t count, char prefix) {
  std::vector<std::string> labels;
  if (name.empty()) {
    for (std::size_t k = 1; k <= count; ++k) {
      std::string s(1, prefix);
      s += std::to_string(k);
      labels.push_back(std::move(s));
    }
    return labels;
  }
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw TableError(name, 0, 0, std::strerror(errno));
  const std::function<void(std::uint64_t)> none;
  Lines lines(fd, name, none);
  std::string_view line;
  std::unordered_map<std::string_view, std::uint64_t> lineOf;  // of each label, once read
  try {
    while (lines.next(line)) {
      // A byte order mark is no part of the first label, as in a CSV table.
      if (lines.line() == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
      if (line.empty()) lines.refuse(0, "empty label");
      if (!printableText(line)) lines.refuse(0, "the label is not printable UTF-8 text");
      labels.emplace_back(line);
    }
    for (std::size_t k = 0; k < labels.size(); ++k) {
      const auto [at, fresh] = lineOf.emplace(labels[k], k + 1);
      if (!fresh)
        throw TableError(name, k + 1, 0,
                         "duplicate label '" + labels[k] + "' (also line " +
                             std::to_string(at->second) + ")");
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  if (labels.size() != count)
    throw TableError(name, 0, 0,
                     std::to_string(labels.size()) + (labels.size() == 1 ? " label" : " labels") +
                         " for " + std::to_string(count) + (prefix == 'R' ? " rows" : " columns"));
  return labels;
}

}  // namespace

ca::SparseTable readMatrixMarket(int fd, const std::string& name, const std::string& rowLabels,
                                 const std::string& columnLabels, int threads,
                                 const std::function<void(std::uint64_t)>& progress) {
  Lines lines(fd, name, progress);
  std::string_view line;
  if (!lines.next(line)) lines.refuse(0, "empty file, not a Matrix Market file");
  {
    std::vector<std::string> words;
    for (std::size_t k = 0; k < line.size();) {
      const std::size_t e = std::min(line.find_first_of(" \t", k), line.size());
      if (e > k) words.push_back(lower(line.substr(k, e - k)));
      k = e + 1;
    }
    if (words.size() != 5 || words[0] != "%%matrixmarket" || words[1] != "matrix")
      lines.refuse(0, "not a Matrix Market header (%%MatrixMarket matrix coordinate ...)");
    if (words[2] != "coordinate")
      lines.refuse(0, "'" + words[2] + "': only coordinate files are read, not dense arrays");
    if (words[3] != "integer" && words[3] != "real" && words[3] != "pattern")
      lines.refuse(0, "'" + words[3] + "' entries: integer, real or pattern are read");
    if (words[4] != "general")
      lines.refuse(0, "'" + words[4] + "': only general matrices are read");
    line = words[3];
  }
  const bool pattern = line == "pattern";
  do {
    if (!lines.next(line)) lines.refuse(0, "no size line");
  } while (line.empty() || line.front() == '%');
  std::uint64_t rows = 0, columns = 0, entries = 0;
  {
    const char* p = line.data();
    const char* end = p + line.size();
    const std::uint64_t most = std::uint64_t{1} << 32;
    rows = indexAt(p, end, most - 1, "row count", name, lines.line(), 1);
    columns = indexAt(p, end, most - 1, "column count", name, lines.line(), 2);
    p = skipBlanks(p, end);
    const auto r = std::from_chars(p, end, entries);
    if (r.ec != std::errc() || skipBlanks(r.ptr, end) != end)
      lines.refuse(3, "the size line is rows, columns and entries");
    if (rows < 2 || columns < 2)
      lines.refuse(rows < 2 ? 1 : 2, rows < 2 ? "fewer than 2 individuals" : "fewer than 2 attributes");
    // Memory follows the rows and columns declared (some 100 bytes each):
    // beyond a few thousand, no more of them than the entries announced
    // can fill, entries that the file must then hold.
    const std::uint64_t fillable = std::max(entries, kDimensionsAlwaysRead);
    if (rows > fillable || columns > fillable)
      lines.refuse(rows > fillable ? 1 : 2,
                   std::to_string(rows > fillable ? rows : columns) +
                       (rows > fillable ? " rows" : " columns") + " declared for " +
                       std::to_string(entries) + (entries == 1 ? " entry" : " entries") +
                       ": more than the entries can fill");
  }
  ca::EntryCollector cells;
  // Room for the entries announced, as far as a regular file can hold them
  // (an entry line has 4 bytes at least).
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // So many rows or columns that their memory matters are as many
    // entries at least, and a file of entry lines of 3 bytes at least must
    // hold them, before any of them is read.
    if (std::max(rows, columns) > kDimensionsAlwaysRead && entries > size / 3)
      lines.refuse(3, std::to_string(entries) + " entries announced, and a file of " +
                          std::to_string(size) + " bytes holds " + std::to_string(size / 3) +
                          " at most");
    cells.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entries, size / 4)));
  }
  std::uint64_t read = 0;
  const EntryFormat format{name, rows, columns, pattern};
  // A block for each thread there is, read before they parse them.
  threads::Workers workers(std::max(threads, 1));
  std::vector<Block> blocks(static_cast<std::size_t>(workers.threads()));
  for (bool more = true; more;) {
    std::size_t n = 0;
    while (n < blocks.size() && (more = lines.block(blocks[n].lines, blocks[n].first))) ++n;
    workers.run(n, [&](std::size_t k) { format.parse(blocks[k]); });
    for (std::size_t k = 0; k < n; ++k) {
      const Block& b = blocks[k];
      if (read + b.value.size() > entries) {
        // The first entry beyond the count announced, by its line.
        std::uint64_t seen = read;
        EntryFormat::eachEntry(b, [&](std::uint64_t number, std::string_view) {
          if (++seen > entries)
            refuseAt(name, number, 0,
                     "more entries than the " + std::to_string(entries) + " announced");
          return true;
        });
      }
      for (std::size_t e = 0; e < b.value.size(); ++e) cells.add(b.row[e], b.column[e], b.value[e]);
      read += b.value.size();
      if (b.refusal) throw *b.refusal;
    }
  }
  if (read < entries)
    refuseAt(name, lines.line(), 0, "the file ends after " + std::to_string(read) + " of the " +
                        std::to_string(entries) +
                        (entries == 1 ? " entry announced" : " entries announced"));
  ca::SparseTable t = cells.build(rows, columns);
  t.row_labels = labelFile(rowLabels, rows, 'R');
  t.column_labels = labelFile(columnLabels, columns, 'C');
  return t;
}

}  // namespace quelmaro::companion

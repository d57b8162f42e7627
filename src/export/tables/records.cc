/*
 * Splits delimited text into records of fields, from a descriptor read in pieces or from bytes
 * already in memory. Both sources share the window from cur_ to end_, which refill() renews, so
 * the parsing is the same for either. Each call of next() gives one record: it passes over lines
 * with no characters, then hands each field to quoted() or unquoted() by its first byte. The line
 * and byte counters move along with the window, so that refusals can name a line and an overlong
 * record is stopped while it is being read.
 */
#include "export/tables/records.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "export/tables/table_error.h"

namespace quelmaro::companion {
namespace {

constexpr std::size_t kReadSize = std::size_t{1} << 16;

bool isLineEnd(int c) { return c == '\n' || c == '\r'; }

}  // namespace

RecordReader::RecordReader(int fd, std::string name, char separator)
    : fd_(fd),
      name_(std::move(name)),
      sep_(static_cast<unsigned char>(separator)),
      buffer_(kReadSize) {
  cur_ = end_ = buffer_.data();
}

RecordReader::RecordReader(std::string_view bytes, std::string name, char separator)
    : fd_(-1), memory_(true), name_(std::move(name)), sep_(static_cast<unsigned char>(separator)) {
  // The bytes are not copied: they must outlive the reader.
  cur_ = bytes.data();
  end_ = cur_ + bytes.size();
}

void RecordReader::refuse(std::uint64_t line, std::size_t column,
                          const std::string& reason) const {
  throw TableError(name_, line, column, reason);
}

// Keeps the bytes not yet read and appends what one read gives.
bool RecordReader::refill() {
  // The window already holds all the bytes, so its end is the end of the input.
  if (memory_) return false;
  const std::size_t kept = static_cast<std::size_t>(end_ - cur_);
  // Moves the unread bytes, so pointers into the buffer are stale afterwards. They must leave room
  // in it: a read of 0 bytes would pass for the end.
  std::memmove(buffer_.data(), cur_, kept);
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data() + kept, buffer_.size() - kept);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) refuse(0, 0, std::strerror(errno));
    cur_ = buffer_.data();
    end_ = cur_ + kept + static_cast<std::size_t>(n);
    return n > 0;
  }
}

void RecordReader::advance() {
  ++cur_;
  if (++recordBytes_ > kMaxRecordBytes) refuse(recordLine_, 0, "longer than 64 MiB");
}

// The line end after a record or a line with no characters: not counted
// in the record's bytes.
void RecordReader::endOfLine() {
  const int c = peek();
  ++cur_;
  if (c == '\r' && peek() == '\n') ++cur_;
  ++line_;
}

// A quoted field, its opening quote read: line ends inside it are kept, a
// doubled quote is one quote, and the closing quote must end the field.
void RecordReader::quoted(std::string& text, std::size_t column) {
  // line_ moves on inside the field, and an unclosed quote is reported where it opened.
  const std::uint64_t start = line_;
  for (;;) {
    const int c = peek();
    if (c < 0) refuse(start, column, "the quoted field is not closed");
    advance();
    if (c == '"') {
      if (peek() == '"') {
        text += '"';
        advance();
        continue;
      }
      const int after = peek();
      if (after >= 0 && after != sep_ && !isLineEnd(after))
        refuse(line_, column,
               after == ';'    ? "';' after the closing quote: --separator ';' reads a table "
                                 "separated by semicolons"
               : after == '\t' ? "a tab after the closing quote: --separator tab reads a "
                                 "table separated by tabs"
                               : "characters after the closing quote");
      return;
    }
    // CR LF counts once, at its LF; a CR alone counts by itself.
    if (c == '\n' || (c == '\r' && peek() != '\n')) ++line_;
    text += static_cast<char>(c);
  }
}

// An unquoted field: up to the separator or the line end, a run of bytes
// at a time.
void RecordReader::unquoted(std::string& text) {
  for (;;) {
    const char* p = cur_;
    while (p != end_ && static_cast<unsigned char>(*p) != sep_ && !isLineEnd(*p)) ++p;
    const auto n = static_cast<std::size_t>(p - cur_);
    recordBytes_ += n;
    if (recordBytes_ > kMaxRecordBytes) refuse(recordLine_, 0, "longer than 64 MiB");
    // Appended before refill(), which overwrites these bytes; a field longer than the buffer is
    // gathered in several rounds.
    text.append(cur_, n);
    cur_ = p;
    if (p != end_ || !refill()) return;
  }
}

bool RecordReader::next(std::vector<std::string>& fields) {
  fields.clear();
  fieldLines_.clear();
  if (atStart_) {
    atStart_ = false;
    // A read may give fewer than 3 bytes, which would split a byte order mark.
    while (end_ - cur_ < 3 && refill()) {
    }
    if (std::string_view(cur_, static_cast<std::size_t>(end_ - cur_)).starts_with("\xEF\xBB\xBF"))
      cur_ += 3;
  }
  int c;
  while (isLineEnd(c = peek())) {  // lines with no characters
    recordBytes_ = 0;
    endOfLine();
  }
  if (c < 0) return false;
  recordLine_ = line_;
  recordBytes_ = 0;
  for (;;) {
    if (fields.size() == kMaxRecordFields)
      refuse(recordLine_, 0, "more than " + std::to_string(kMaxRecordFields) + " fields");
    fields.emplace_back();
    // Differs from recordLine_ once an earlier quoted field has held a line end.
    fieldLines_.push_back(line_);
    std::string& text = fields.back();
    if (peek() == '"') {
      advance();
      quoted(text, fields.size());
    } else {
      unquoted(text);
    }
    c = peek();
    // A separator always opens another field: "a," gives "a" and an empty one.
    if (c == sep_) {
      advance();
      continue;
    }
    if (c >= 0) endOfLine();
    return true;
  }
}

// Only outer spaces are dropped, and strtod must use up the rest: " 12 " passes, "1 2" stops after
// the 1 and fails. 1e999 passes too, since its overflow is not looked at.
bool readsAsNumber(std::string_view field) {
  const std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const std::string t(field.substr(first, field.find_last_not_of(' ') - first + 1));
  if (t.find_first_of("iInNxX") != std::string::npos) return false;  // inf, nan, hex
  char* end = nullptr;
  std::strtod(t.c_str(), &end);
  return end == t.c_str() + t.size();
}

}  // namespace quelmaro::companion

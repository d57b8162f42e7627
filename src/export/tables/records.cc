#include "export/tables/records.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "export/tables/table.h"

namespace quelmaro::companion {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;
constexpr std::size_t kLongestLine = std::size_t(64) << 20;

}  // namespace

RecordReader::RecordReader(int fd, std::string name, char separator)
    : fd_(fd), name_(std::move(name)), separator_(separator), buffer_(kBufferSize) {}

void RecordReader::refuse(const std::string& reason) const {
  throw TableError(name_ + ": line " + std::to_string(line_) + ": " + reason);
}

int RecordReader::peek() {
  if (at_ == end_) {
    if (eof_) return -1;
    for (;;) {
      const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) refuse(std::string("read error: ") + std::strerror(errno));
      at_ = 0;
      end_ = static_cast<std::size_t>(n);
      if (n == 0) {
        eof_ = true;
        return -1;
      }
      break;
    }
  }
  return static_cast<unsigned char>(buffer_[at_]);
}

int RecordReader::get() {
  const int c = peek();
  if (c >= 0) ++at_;
  return c;
}

bool RecordReader::next(std::vector<std::string>& fields) {
  if (!started_) {
    started_ = true;
    static constexpr unsigned char kBom[] = {0xEF, 0xBB, 0xBF};
    if (peek() == kBom[0] && end_ - at_ >= 3 &&
        std::memcmp(&buffer_[at_], kBom, 3) == 0)
      at_ += 3;
  }
  for (;;) {  // skip lines with no characters
    const int c = peek();
    if (c < 0) return false;
    if (c != '\r' && c != '\n') break;
    get();
    if (c == '\r' && peek() == '\n') get();
    ++line_;
  }
  record_line_ = line_;
  std::size_t used = 0, bytes = 0;
  auto field = [&]() -> std::string& {
    if (used == fields.size()) fields.emplace_back();
    std::string& f = fields[used++];
    f.clear();
    return f;
  };
  std::string* f = &field();
  bool quoted = false, closed = false;
  for (;;) {
    const int c = get();
    if (++bytes > kLongestLine) refuse("a line of more than 64 MiB");
    if (quoted) {
      if (c < 0) refuse("the quoted field is not closed");
      if (c == '"') {
        if (peek() == '"') {
          get();
          *f += '"';
        } else {
          quoted = false;
          closed = true;
        }
        continue;
      }
      if (c == '\n' || (c == '\r' && peek() != '\n')) ++line_;
      *f += static_cast<char>(c);
      continue;
    }
    if (c < 0 || c == '\n' || c == '\r') {
      if (c == '\r' && peek() == '\n') get();
      if (c >= 0) ++line_;
      break;
    }
    if (c == separator_) {
      f = &field();
      closed = false;
      continue;
    }
    if (closed) refuse("characters after the closing quote");
    if (c == '"' && f->empty()) {
      quoted = true;
      continue;
    }
    *f += static_cast<char>(c);
  }
  fields.resize(used);
  return true;
}

std::uint64_t RecordReader::line() const { return record_line_; }

}  // namespace quelmaro::companion

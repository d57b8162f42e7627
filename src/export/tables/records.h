// CSV (RFC 4180) or TSV records read from a file descriptor in bounded
// memory: quoted fields (doubled quotes, line ends inside), CR LF, LF or CR
// line ends, a leading UTF-8 byte order mark; lines with no characters are
// skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quelmaro::companion {

class RecordReader {
 public:
  RecordReader(int fd, std::string name, char separator);
  // The next record's fields (quoted fields unquoted), false at the end of
  // the input. Throws TableError (file, line, reason) on a read error or a
  // line over 64 MiB.
  bool next(std::vector<std::string>& fields);
  std::uint64_t line() const;  // the line the last record returned started on

 private:
  int get();  // the next byte, or -1 at the end
  int peek();
  [[noreturn]] void refuse(const std::string& reason) const;

  int fd_;
  std::string name_;
  char separator_;
  std::vector<char> buffer_;
  std::size_t at_ = 0, end_ = 0;
  bool eof_ = false, started_ = false;
  std::uint64_t line_ = 1, record_line_ = 0;
};

}  // namespace quelmaro::companion

// The records of a CSV (RFC 4180) or TSV table, read from a file descriptor
// (or a block of memory) in bounded memory: one record at a time, however
// large the input, so that a table that fails on its third line fails
// there, before the rest is read.
//
// Quoted fields, doubled quotes, CR LF, LF or CR line ends and a leading
// UTF-8 byte order mark are read; lines with no characters are skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quelmaro::companion {

// The most bytes one record (a line, or the lines of a quoted field) may
// hold, and the most fields in it.
constexpr std::size_t kMaxRecordBytes = std::size_t{64} << 20;
constexpr std::size_t kMaxRecordFields = std::size_t{1} << 20;

// Reads CSV (RFC 4180) or TSV records from a file descriptor in bounded memory.
class RecordReader {
 public:
  // name: the input's name in messages; the descriptor stays the caller's.
  RecordReader(int fd, std::string name, char separator);
  // The same over bytes in memory that outlive the reader.
  RecordReader(std::string_view bytes, std::string name, char separator);
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // The next record's fields (quoted fields unquoted), false at the end of the input.
  // Throws TableError (file, line, reason) on a read error or a line over 64 MiB.
  bool next(std::vector<std::string>& fields);
  std::uint64_t line() const { return recordLine_; }  // the line the last record returned started on
  // The line the k-th field (from 0) of the last record started on.
  std::uint64_t fieldLine(std::size_t k) const { return fieldLines_[k]; }
  const std::string& name() const { return name_; }
  char separator() const { return static_cast<char>(sep_); }

 private:
  int peek() {
    if (cur_ == end_ && !refill()) return -1;
    return static_cast<unsigned char>(*cur_);
  }
  void advance();
  bool refill();
  void quoted(std::string& text, std::size_t column);
  void unquoted(std::string& text);
  void endOfLine();
  [[noreturn]] void refuse(std::uint64_t line, std::size_t column, const std::string& reason) const;

  int fd_;
  bool memory_ = false;
  std::string name_;
  int sep_;  // the separator's byte, 0 to 255
  std::vector<char> buffer_;
  const char* cur_ = nullptr;
  const char* end_ = nullptr;
  bool atStart_ = true;    // the byte order mark is still to be looked for
  std::uint64_t line_ = 1;  // the line the next byte is on
  std::uint64_t recordLine_ = 0;
  std::size_t recordBytes_ = 0;
  std::vector<std::uint64_t> fieldLines_;
};

// Whether a field reads as a decimal number, blanks around it allowed: not
// a hexadecimal one, an infinity or a NaN.
bool readsAsNumber(std::string_view field);

}  // namespace quelmaro::companion

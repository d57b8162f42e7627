// Writing to a file descriptor without a buffer of its own: every block
// is written at once, in as many write calls as it takes.
//
// An interrupted write is retried. A refused write, or one that writes
// nothing, ends the block: the bytes written so far are reported and errno
// tells why (ENOSPC for a write that wrote nothing).
#pragma once

#include <cstddef>
#include <streambuf>
#include <string_view>

namespace quelmaro {

// Writes the bytes to fd; returns how many were written, all of them
// unless the write failed.
std::size_t writeAll(int fd, std::string_view bytes);

// An output stream's buffer that hands every block to writeAll.

class FdOutput final : public std::streambuf {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int_type overflow(int_type c) override;

 private:
  int fd_;
};

}  // namespace quelmaro

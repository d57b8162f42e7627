// Output to a file descriptor without a buffer of its own: every block
// handed to it is written at once, in as many write calls as it takes.
//
// An interrupted write is retried. A refused write, or one that writes
// nothing, ends the block: the stream then reports the bytes written so far
// and errno tells why (ENOSPC for a write that wrote nothing).
#pragma once

#include <streambuf>

namespace quelmaro {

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

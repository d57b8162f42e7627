/*
 * Sends stream output straight to a file descriptor: xsputn() and overflow() both end in
 * writeAll(), whose short count tells the stream of a failure.
 */
#include "io/fd_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace quelmaro {

std::size_t writeAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A zero return sets no errno, so one is supplied for callers that read it.
      if (w == 0) errno = ENOSPC;
      return done;
    }
    done += static_cast<std::size_t>(w);
  }
  return done;
}

std::streamsize FdOutput::xsputn(const char* s, std::streamsize n) {
  return static_cast<std::streamsize>(writeAll(fd_, {s, static_cast<std::size_t>(n)}));
}

// With no put area set, single characters arrive here.
FdOutput::int_type FdOutput::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

}  // namespace quelmaro

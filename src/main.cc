// quelmaro: correspondence analysis of a contingency table, printed as a
// line-printer report.
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <streambuf>

#include "analysis/driver.h"

namespace {

// Standard output without a buffer of its own: every block the console
// hands over is one write.
class FdOutput final : public std::streambuf {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::streamsize done = 0;
    while (done < n) {
      const ssize_t w = ::write(fd_, s + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w == 0) errno = ENOSPC;
        return done;
      }
      done += w;
    }
    return done;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }

 private:
  int fd_;
};

}  // namespace

int main(int argc, char** argv) {
  FdOutput outBuf(STDOUT_FILENO);
  FdOutput errBuf(STDERR_FILENO);
  std::ostream out(&outBuf);
  std::ostream err(&errBuf);
  quelmaro::ShellRunner shell;
  return quelmaro::run({argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)}, std::cin,
                       out, err, shell);
}

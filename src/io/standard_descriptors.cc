#include "io/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quelmaro {
namespace {

bool isClosed(int fd) { return ::fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

// A descriptor open for reading only that is at its end.
int emptySource() {
  const int fd = ::open("/dev/null", O_RDONLY);
  if (fd >= 0) return fd;
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  ::close(ends[1]);
  return ends[0];
}

}  // namespace

bool fillClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (!isClosed(fd)) continue;
    // The lower descriptors are all open, so the placeholder normally gets
    // this very number; otherwise it is moved there.
    const int placeholder = emptySource();
    if (placeholder < 0) return false;
    if (placeholder != fd) {
      const bool moved = ::dup2(placeholder, fd) == fd;
      ::close(placeholder);
      if (!moved) return false;
    }
  }
  return true;
}

}  // namespace quelmaro

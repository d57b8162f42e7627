#include "export/outputs/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/fd_output.h"

namespace quelmaro::companion {
namespace {

[[noreturn]] void failed(const std::filesystem::path& p, int err) {
  throw FileError(p.string() + ": " + std::strerror(err));
}

// A new file beside target, named after it, opened for writing.
int createTemp(const std::filesystem::path& target, std::filesystem::path& temp) {
  const std::filesystem::path folder = target.parent_path();
  for (int attempt = 0;; ++attempt) {
    std::string name = target.filename().string();
    name.insert(name.begin(), '.');
    name += ".tmp-";
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(attempt);
    temp = folder / name;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST || attempt == 100) failed(target, errno);
  }
}

}  // namespace

InputFile::InputFile(const std::string& name, int stdinFd) : fd_(stdinFd), own_(name != "-") {
  if (!own_) return;
  fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) failed(name, errno);
}

InputFile::~InputFile() {
  if (own_) ::close(fd_);
}

FileSet::~FileSet() {
  for (const Pending& p : pending_) {
    if (p.fd >= 0) ::close(p.fd);
    ::unlink(p.temp.c_str());
  }
}

void FileSet::check(const std::filesystem::path& target) const {
  struct stat st {};
  if (!replace_ && ::lstat(target.c_str(), &st) == 0)
    throw FileError(target.string() + ": the file exists (--force replaces it)");
}

void FileSet::add(const std::filesystem::path& target, std::string_view bytes) {
  check(target);
  for (const Pending& p : pending_)
    if (p.target == target) throw FileError(target.string() + ": named for two outputs");
  Pending p{target, {}};
  p.fd = createTemp(target, p.temp);
  pending_.push_back(p);
  if (writeAll(p.fd, bytes) < bytes.size()) failed(target, errno);
  // Starts writing the bytes out; commit() waits for them, file by file.
  ::sync_file_range(p.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void FileSet::commit() {
  for (Pending& p : pending_) {
    const bool ok = ::fsync(p.fd) == 0;
    const int err = errno;
    const bool closed = ::close(p.fd) == 0;
    p.fd = -1;
    if (!ok) failed(p.target, err);
    if (!closed) failed(p.target, errno);
  }
  for (const Pending& p : pending_) check(p.target);
  while (!pending_.empty()) {
    const Pending p = pending_.front();
    if (replace_) {
      if (::rename(p.temp.c_str(), p.target.c_str()) != 0) failed(p.target, errno);
    } else {
      if (::link(p.temp.c_str(), p.target.c_str()) == 0) {
        ::unlink(p.temp.c_str());
      } else {
        const int err = errno;
        check(p.target);
        // A file system without hard links: the check above, then rename.
        if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP) failed(p.target, err);
        if (::rename(p.temp.c_str(), p.target.c_str()) != 0) failed(p.target, errno);
      }
    }
    pending_.erase(pending_.begin());
  }
}

}  // namespace quelmaro::companion

/*
 * Chooses a name for a unit, resolves it to a disk file, the console, the error output or a device
 * path, and moves bytes and records between it and the program. Unit::open settles the target, and
 * refill, record and flush branch on it afterwards. Outgoing bytes gather in out_ through put and
 * leave in flush, except console records, which go straight to the Console. The order is open,
 * then reading and writing, then close, and only then removeCreatedFile. The Console passed to
 * open must outlive the unit's use, since con_ is a plain pointer.
 */
#include "io/units.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>

#include "fault/fault.h"
#include "io/fd_output.h"

namespace quelmaro {
namespace {

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Only a is raised to upper case, so b must already be upper case: "con" against "CON" matches,
// "CON" against "con" does not.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != b[i]) return false;
  }
  return true;
}

struct DeviceName {
  std::string_view name;
  Target target;
  const char* path;
};

// Names must be in upper case for deviceOf to find them. A null path marks a target that is
// reached through the Console and has no descriptor of its own.
constexpr DeviceName kDevices[] = {
    {"CON", Target::Console, nullptr},     {"USER", Target::Console, nullptr},
    {"ERR", Target::ErrorOutput, nullptr}, {"NUL", Target::Device, "/dev/null"},
    {"PRN", Target::Device, "/dev/lp0"},   {"LPT1", Target::Device, "/dev/lp0"},
    {"COM1", Target::Device, "/dev/ttyS0"}, {"AUX", Target::Device, "/dev/ttyS0"},
    {"LINE", Target::Device, "/dev/ttyS0"},
};

bool isRegularFile(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Code openFailure(int err) {
  switch (err) {
    // Arises from O_EXCL, which open adds for Status::New when the name already exists.
    case EEXIST: return Code::F6415;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG: return Code::F6416;
    case EMFILE:
    case ENFILE: return Code::F6417;
    default: return Code::F6414;  // EACCES, EPERM, EROFS, EISDIR and the rest
  }
}

// Opens with the access asked for (ReadWrite: for reading and writing, else
// for reading only, else for writing only); returns the descriptor, or -1
// with errno of the last failure. A directory is refused (EISDIR).
int openFor(Access access, const char* path, int createFlags) {
  static constexpr int kReadWrite[] = {O_RDWR, O_RDONLY, O_WRONLY};
  std::span<const int> modes = kReadWrite;
  if (access == Access::Read) modes = modes.subspan(1, 1);
  if (access == Access::Write) modes = modes.subspan(2, 1);
  int fd = -1;
  for (int mode : modes) {
    fd = ::open(path, mode | createFlags | O_CLOEXEC, 0666);
    if (fd >= 0) {
      struct stat st;
      if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        // Set after the close, which may itself change errno; the caller picks the diagnostic from
        // it.
        errno = EISDIR;
        return -1;
      }
      return fd;
    }
  }
  return -1;
}

}  // namespace

// Each call uses up one argument, even a blank one. With the arguments A, blank, B, the first unit
// gets A, the second prompts, and the third gets B.
std::string FileNames::blankName(Console& con, int stmt, int unit) {
  if (cursor_ < args_.size()) {
    const std::string_view name = trimBlanks(args_[cursor_++]);
    if (!name.empty()) return std::string(name);
  }
  con.closeLine();
  std::string line;
  for (;;) {
    con.text("File name missing or blank - please enter file name\r\nUNIT ");
    con.text(std::to_string(unit));
    con.text("? ");
    if (!con.readLine(stmt, line)) fail(stmt, Code::F6501, Kind::Read, "CON");
    const std::string_view name = trimBlanks(line);
    if (!name.empty()) return std::string(name);
  }
}

Target deviceOf(std::string_view name, const char** path) {
  for (const DeviceName& d : kDevices) {
    if (equalsIgnoringCase(name, d.name)) {
      if (path != nullptr) *path = d.path;
      return d.target;
    }
  }
  return Target::File;
}

// Does not flush: records still in out_ are lost unless close ran first.
Unit::~Unit() { release(); }

void Unit::open(Console& con, int stmt, std::string name, Status status, Access access) {
  con_ = &con;
  name_ = std::move(name);
  created_ = false;
  const char* path = nullptr;
  target_ = deviceOf(name_, &path);
  // A file that exists under a device's name is that file.
  if (target_ != Target::File && isRegularFile(name_)) target_ = Target::File;
  if (target_ == Target::File) {
    const int create = status == Status::New ? O_CREAT | O_EXCL : O_CREAT;
    fd_ = openFor(access, name_.c_str(), create);
    // Set only after an exclusive create succeeded, so removeCreatedFile cannot delete a file that
    // was there before.
    created_ = fd_ >= 0 && status == Status::New;
  } else if (target_ == Target::Device) {
    fd_ = openFor(access, path, 0);
  }
  if ((target_ == Target::File || target_ == Target::Device) && fd_ < 0)
    fail(stmt, openFailure(errno), Kind::Open, name_);
  connected_ = true;
}

bool Unit::refill() {
  std::size_t n = 0;
  if (target_ == Target::Console) {
    // Keyboard input arrives a line at a time.
    con_->flush(lastStmt_);
    std::istream& in = con_->keyboard();
    int c;
    // The room is tested before a character is taken, so none is lost when in_ fills: a line
    // longer than 16384 bytes continues at the next call.
    while (n < in_.size() && (c = in.get()) != std::char_traits<char>::eof()) {
      in_[n++] = static_cast<unsigned char>(c);
      if (c == '\n') break;
    }
  } else if (target_ != Target::ErrorOutput && fd_ >= 0) {
    ssize_t got;
    do {
      got = ::read(fd_, in_.data(), in_.size());
    } while (got < 0 && errno == EINTR);
    // A read error ends the bytes, like the end of the file.
    if (got > 0) n = static_cast<std::size_t>(got);
  }
  cur_ = in_.data();
  end_ = cur_ + n;
  return n > 0;
}

void Unit::record(int stmt, std::string_view chars) {
  // Kept for refill and close, which are given no statement to report under.
  lastStmt_ = stmt;
  switch (target_) {
    // Nothing enters out_ here, so flush finds it empty and never reaches the write to fd_, which
    // is -1 for the console.
    case Target::Console:
      con_->record(stmt, chars);
      return;
    case Target::File:
      put(stmt, chars);
      put(stmt, "\r\n");
      return;
    case Target::ErrorOutput:
    case Target::Device:
      printRecord(chars, lineOpen_, [this, stmt](std::string_view bytes) { put(stmt, bytes); });
      return;
  }
}

void Unit::put(int stmt, std::string_view bytes) {
  out_.append(bytes, [this, stmt] { flush(stmt); });
}

void Unit::flush(int stmt) {
  // Taken before broken_ is tested, so bytes that follow a failed write are dropped.
  const std::string_view bytes = out_.take();
  if (bytes.empty() || broken_) return;
  if (target_ == Target::ErrorOutput) {
    con_->errorOutput().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    con_->errorOutput().flush();
    return;
  }
  if (writeAll(fd_, bytes) < bytes.size()) {
    // Set before fail, which may leave by an exception; a later close then does not report the
    // same failure again.
    broken_ = true;
    fail(stmt, writeFailure(errno), Kind::Write, name_);
  }
}

void Unit::close() {
  if (!connected_) return;
  if (target_ == Target::ErrorOutput || target_ == Target::Device) {
    // An open line on a device ends like the console's at the end of the run.
    if (lineOpen_) put(lastStmt_, "\r\n");
  }
  try {
    // The descriptor is released even when this last write fails, and the failure still reaches
    // the caller.
    flush(lastStmt_);
  } catch (...) {
    release();
    throw;
  }
  release();
}

void Unit::removeCreatedFile() {
  if (!created_ || connected_) return;
  ::unlink(name_.c_str());
  // A second call must not delete a later file of the same name.
  created_ = false;
}

void Unit::release() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a repeated release harmless: the destructor runs it again after close, when the old
  // number may belong to another file.
  fd_ = -1;
  connected_ = false;
}

}  // namespace quelmaro

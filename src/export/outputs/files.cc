/*
 * Carries a run's outputs from option names to finished files in stages that rely on one another.
 * check() turns a name into a Target with a kind, a key that exposes duplicates and a node that
 * exposes inputs; add() finds that Target again by the same spelling and stores or writes its
 * bytes; commit() syncs, writes in place, then names. Temporaries and created folders are recorded
 * twice, in the FileSet for its destructor and in the static leftovers for the signal handler, so
 * both lists must change together. Failures travel as FileError, and the destructor undoes what
 * commit() did not finish.
 */
#include "export/outputs/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#include "io/fd_output.h"

namespace quelmaro::companion {
namespace {

namespace fs = std::filesystem;

// err is passed in rather than read here, so a caller can save errno before a cleanup call such as
// close() overwrites it.
[[noreturn]] void failed(const std::string& name, int err) {
  throw FileError(name + ": " + std::strerror(err));
}

[[noreturn]] void refused(const std::string& name, const std::string& why) {
  throw FileError(name + ": " + why);
}

// What a signal must remove before it ends the run: the temporaries and
// the folders it created. A signal handler reaches only static data, so
// this is the companion's one piece of global state; it is changed only
// with the handled signals blocked, so that the handler never sees it
// half-changed, and the handler only reads it.
struct Leftovers {
  std::vector<std::string> temps;
  std::vector<std::string> folders;  // parents first
};
Leftovers leftovers;

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Serves both as the mask of SignalsBlocked and as the handler's own sa_mask, so the two cover the
// same signals.
sigset_t handledSet() {
  sigset_t s;
  sigemptyset(&s);
  for (int sig : kHandledSignals) sigaddset(&s, sig);
  return s;
}

// The handled signals held back for the life of the object.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    const sigset_t s = handledSet();
    ::sigprocmask(SIG_BLOCK, &s, &old_);
  }
  // Restores the earlier mask instead of unblocking the signals, so objects can nest: a forget()
  // inside nameFiles() leaves them blocked when its own object ends.
  ~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

// Async-signal-safe: unlink and rmdir only.
void removeLeftovers() {
  for (const std::string& t : leftovers.temps) ::unlink(t.c_str());
  // Children go before parents, since rmdir() removes only empty folders. For the same reason a
  // folder that already holds a named file stays.
  for (auto f = leftovers.folders.rbegin(); f != leftovers.folders.rend(); ++f) ::rmdir(f->c_str());
}

// Runs with all the handled signals blocked by sa_mask. After the cleanup it restores the default
// action, unblocks this one signal and raises it again, so the parent process sees a death by that
// signal and not an ordinary exit.
extern "C" void onSignal(int sig) {
  removeLeftovers();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(sig, &dfl, nullptr);
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, sig);
  ::sigprocmask(SIG_UNBLOCK, &s, nullptr);
  ::raise(sig);
}

void remember(std::vector<std::string>& list, const std::string& path) {
  const SignalsBlocked blocked;
  list.push_back(path);
}

// Removes the first match only, and a path that is not listed is no error.
void forget(std::vector<std::string>& list, const std::string& path) {
  const SignalsBlocked blocked;
  const auto at = std::find(list.begin(), list.end(), path);
  if (at != list.end()) list.erase(at);
}

// The descriptor a name stands for: "-", /dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N, /proc/PID/fd/N of
// this process; -1 for any other name.
int descriptorNamed(const std::string& name) {
  // The result is a number, not proof of an open descriptor; classify() tests that with fcntl().
  if (name == "-" || name == "/dev/stdout") return 1;
  if (name == "/dev/stderr") return 2;
  const std::string prefixes[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/",
                                  "/proc/" + std::to_string(::getpid()) + "/fd/"};
  for (const std::string& p : prefixes) {
    if (!name.starts_with(p)) continue;
    int fd = -1;
    const char* first = name.data() + p.size();
    const char* last = name.data() + name.size();
    const auto r = std::from_chars(first, last, fd);
    // The whole rest of the name must be a number: "/dev/fd/3" gives 3, while "/dev/fd/3x",
    // "/dev/fd/" and a number too large for an int fall through to -1 and are treated as ordinary
    // paths.
    if (r.ec == std::errc() && r.ptr == last && first != last) return fd;
  }
  return -1;
}

std::string shown(const std::string& name) { return name == "-" ? "standard output" : name; }

// A bare name such as "t.json" has an empty parent path, which stat() and open() would reject, so
// it becomes ".".
fs::path folderOf(const fs::path& path) {
  const fs::path parent = path.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// Device and inode together identify a file whatever path or link leads to it; the inode number
// alone repeats across file systems.
std::string nodeKey(const struct stat& st) {
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

}  // namespace

// The cast is made on a pointer, so another kind of FileError yields null and status 1 instead of
// an exception.
int exitStatusOf(const FileError& e) {
  return dynamic_cast<const NamesAnInput*>(&e) != nullptr ? 2 : 1;
}

// own_ decides whether the destructor closes fd_, which keeps the caller's stdinFd open. If open()
// fails the constructor throws, and the destructor does not run.
InputFile::InputFile(const std::string& name, int stdinFd) : fd_(stdinFd), own_(name != "-") {
  if (!own_) return;
  fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) failed(name, errno);
}

InputFile::~InputFile() {
  if (own_) ::close(fd_);
}

void holdStandardDescriptors() {
  for (int fd = 0; fd < 3; ++fd) {
    // Only EBADF means closed. The descriptors are taken in ascending order because open() returns
    // the lowest free number: with 0 closed, it normally returns 0 itself and no dup2() is needed.
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int got = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
    if (got >= 0 && got != fd) {
      ::dup2(got, fd);
      ::close(got);
    }
  }
}

// The handler goes to the signals not ignored (a run under nohup keeps
// SIGHUP ignored).
FileSet::FileSet(bool replace) : replace_(replace) {
  // oldActions_ is sized by hand in the class, so adding a handled signal without enlarging it
  // stops the build here.
  static_assert(std::size(kHandledSignals) == std::size(decltype(oldActions_){}));
  for (std::size_t k = 0; k < std::size(kHandledSignals); ++k) {
    ::sigaction(kHandledSignals[k], nullptr, &oldActions_[k]);
    if (oldActions_[k].sa_handler == SIG_IGN) continue;
    struct sigaction now {};
    now.sa_handler = onSignal;
    // Holds back the other handled signals while the handler runs, so that a second one cannot
    // start the cleanup again in the middle of the first.
    now.sa_mask = handledSet();
    ::sigaction(kHandledSignals[k], &now, nullptr);
  }
}

// The earlier signal actions come back last, so a signal that arrives during this cleanup still
// finds the handler and the paths not yet forgotten. After a full commit the temporaries' paths
// are empty and the folders are kept.
FileSet::~FileSet() {
  for (Target& t : targets_) {
    if (t.tempFd >= 0) ::close(t.tempFd);
    if (!t.temp.empty()) {
      ::unlink(t.temp.c_str());
      forget(leftovers.temps, t.temp.string());
    }
  }
  for (auto f = createdFolders_.rbegin(); f != createdFolders_.rend(); ++f) {
    if (!committed_) ::rmdir(f->c_str());
    forget(leftovers.folders, f->string());
  }
  for (std::size_t k = 0; k < std::size(kHandledSignals); ++k)
    ::sigaction(kHandledSignals[k], &oldActions_[k], nullptr);
}

// What a name is to write to: a descriptor, a node written in place, or a
// file (a link to a file standing for the file).
void FileSet::classify(Target& t) const {
  const std::string& name = t.name;
  t.fd = descriptorNamed(name);
  struct stat st {};
  if (t.fd >= 0) {
    t.kind = Kind::Descriptor;
    const int flags = ::fcntl(t.fd, F_GETFL);
    if (flags < 0) refused(shown(name), "not an open descriptor");
    if ((flags & O_ACCMODE) == O_RDONLY) refused(shown(name), "not open for writing");
    // "-" and "/dev/stdout" both become "fd 1", so check() sees them as one output.
    t.key = "fd " + std::to_string(t.fd);
    // Lets an output redirected by the shell onto an input file be recognised, although its name
    // is only a descriptor.
    if (::fstat(t.fd, &st) == 0) t.node = nodeKey(st);
    return;
  }
  if (fs::path(name).filename().empty() || name == "." || name == "..")
    refused(name, "names a folder, not a file");
  t.path = name;
  if (::lstat(name.c_str(), &st) != 0) return;
  t.node = nodeKey(st);
  if (S_ISREG(st.st_mode)) return;
  // stat() overwrites st with what the link leads to, so the tests below judge the destination and
  // not the link.
  if (S_ISLNK(st.st_mode) && ::stat(name.c_str(), &st) != 0)
    refused(name, "a link to a missing file");
  t.node = nodeKey(st);
  if (S_ISDIR(st.st_mode)) refused(name, "is a folder");
  if (S_ISREG(st.st_mode)) {
    // With the resolved path, the temporary is made beside the real file and the rename replaces
    // that file, leaving the link in place.
    t.path = fs::canonical(name);
    return;
  }
  t.kind = Kind::InPlace;
  t.key = "node " + t.node;
}

// An empty node means that nothing existed under the name, so it matches no input.
void FileSet::refuseInput(const std::string& target, const std::string& option,
                          const std::string& node) const {
  for (const Input& in : inputs_)
    if (!node.empty() && in.node == node)
      throw NamesAnInput(shown(target) + ": a file the run reads, never an output (" + option +
                         " " + shown(target) + " and " + in.what + " " + in.name + ")");
}

// Inputs and outputs may be declared in either order: this compares a new input with the targets
// checked so far, and check() compares a new target with the inputs known so far.
void FileSet::input(const std::string& name, const std::string& what, int stdinFd) {
  struct stat st {};
  const bool found = name == "-" ? ::fstat(stdinFd, &st) == 0 : ::stat(name.c_str(), &st) == 0;
  if (!found) return;
  inputs_.push_back({name == "-" ? "standard input" : name, what, nodeKey(st)});
  for (const Target& t : targets_) refuseInput(t.name, t.option, t.node);
}

// A file's place: the nearest of its folders that exists (which must be
// writable) and the path below it, which make its key; and, for the file,
// without --force, that it does not exist.
void FileSet::placeFolder(Target& t) const {
  fs::path folder = folderOf(t.path), rest = t.path.filename();
  struct stat st {};
  while (::stat(folder.c_str(), &st) != 0) {
    if (errno != ENOENT) failed(t.name, errno);
    rest = folder.filename() / rest;
    folder = folderOf(folder);
  }
  if (!S_ISDIR(st.st_mode)) failed(t.name, ENOTDIR);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) failed(t.name, errno);
  t.key = "file " + nodeKey(st) + " " + rest.lexically_normal().string();
  t.folderKey = "file " + nodeKey(st) + " " + rest.parent_path().lexically_normal().string();
  t.folderMissing = !rest.parent_path().empty();
}

void FileSet::placeFile(Target& t) const {
  placeFolder(t);
  struct stat st {};
  if (!replace_ && ::lstat(t.path.c_str(), &st) == 0)
    refused(t.name, "the file exists (--force replaces it)");
}

void FileSet::check(const std::string& name, const std::string& option, bool inNewFolder) {
  Target t;
  t.name = name;
  t.option = option;
  t.inNewFolder = inNewFolder;
  classify(t);
  // Comes before placeFile(), so that an output naming an input is reported as NamesAnInput, with
  // its own exit status, and not as a file that exists.
  refuseInput(name, option, t.node);
  if (t.kind == Kind::File) placeFile(t);
  for (const Target& other : targets_) {
    if (other.key != t.key) continue;
    const std::string both = other.name == name ? other.option + " and " + option
                                                : other.option + " " + shown(other.name) +
                                                      " and " + option + " " + shown(name);
    refused(shown(name), "named for two outputs (" + both + ")");
  }
  // May move the stored targets, so a Target reference must not be kept across a call to check().
  targets_.push_back(std::move(t));
}

void FileSet::checkFolder(const std::string& dir, const std::string& option) {
  Target t;
  t.name = dir;
  t.option = option;
  // "file" is a placeholder: only the folderKey is kept, and that leaves out the last part of the
  // path.
  t.path = fs::path(dir) / "file";
  placeFolder(t);
  newFolders_.push_back(t.folderKey);
}

// Tries mkdir() on each prefix in turn, for "a/b" first "a" and then "a/b". Only folders made by
// this call are recorded, so one that was there before is never removed.
void FileSet::createFolder(const fs::path& dir) {
  fs::path prefix;
  for (const fs::path& part : dir) {
    prefix /= part;
    if (::mkdir(prefix.c_str(), 0777) == 0) {
      createdFolders_.push_back(prefix);
      remember(leftovers.folders, prefix.string());
      continue;
    }
    struct stat st {};
    if (errno != EEXIST) failed(prefix.string(), errno);
    // stat() follows links, so a link to a folder is accepted as a part of the path.
    if (::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) failed(prefix.string(), ENOTDIR);
  }
}

// Compares the spelling, not the key: a target checked as "a" is not found as "./a". A miss is a
// programming error, hence logic_error and not FileError.
FileSet::Target& FileSet::targetNamed(const std::string& name) {
  for (Target& t : targets_)
    if (t.name == name) return t;
  throw std::logic_error(name + ": an output that was not checked");
}

// A file whose folder is missing is refused unless another output creates
// that folder.
void FileSet::checkFolders() const {
  for (const Target& t : targets_) {
    // The comparison below is on the exact folder: one that would come into being only as the
    // parent of another created folder does not count.
    if (!t.folderMissing || t.inNewFolder) continue;
    const bool created = std::any_of(targets_.begin(), targets_.end(),
                                     [&](const Target& u) {
                                       return u.inNewFolder && u.folderKey == t.folderKey;
                                     }) ||
                         std::find(newFolders_.begin(), newFolders_.end(), t.folderKey) !=
                             newFolders_.end();
    if (!created) failed(t.name, ENOENT);
  }
}

FileSet::Target& FileSet::added(const std::string& name) {
  if (!foldersChecked_) checkFolders();
  foldersChecked_ = true;
  Target& t = targetNamed(name);
  // commit() writes and names only targets marked here; one that was checked but never added is
  // left alone.
  t.added = true;
  return t;
}

// The temporary lies in the target's own folder because link() and rename() work only within one
// file system. O_EXCL makes a taken name fail with EEXIST, and the loop goes on to the next
// number.
void FileSet::openTemp(Target& t) {
  const fs::path folder = folderOf(t.path);
  const std::string prefix = ".qx-" + std::to_string(::getpid()) + "-";
  for (;;) {
    t.temp = folder / (prefix + std::to_string(nextTemp_++));
    {
      const SignalsBlocked blocked;  // the temporary is known to the handler as soon as it exists
      t.tempFd = ::open(t.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (t.tempFd >= 0) leftovers.temps.push_back(t.temp.string());
    }
    if (t.tempFd >= 0) break;
    if (errno != EEXIST) {
      const int err = errno;
      // The path was never created by this run, so it is cleared before the throw; otherwise the
      // destructor would unlink it.
      t.temp.clear();
      failed(t.name, err);
    }
  }
  // A replaced file keeps its mode.
  struct stat st {};
  // The mask 07777 drops the file type bits. A new file keeps what 0666 and the umask gave it.
  if (::lstat(t.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(t.tempFd, st.st_mode & 07777);
}

void FileSet::add(const std::string& name, std::string bytes) {
  Target& t = added(name);
  if (t.kind != Kind::File) {
    t.bytes = std::move(bytes);
    return;
  }
  openTemp(t);
  if (writeAll(t.tempFd, bytes) < bytes.size()) failed(name, errno);
  // Starts writing the bytes out; commit() waits for them, file by file.
  ::sync_file_range(t.tempFd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void FileSet::add(const std::string& name, Producer produce) {
  Target& t = added(name);
  if (t.kind != Kind::File) {
    t.produce = std::move(produce);
    return;
  }
  openTemp(t);
  // For a file the producer runs now, inside add(), and a failed write leaves it as an exception
  // thrown through the sink.
  produce([&](std::string_view bytes) {
    if (writeAll(t.tempFd, bytes) < bytes.size()) failed(name, errno);
  });
  ::sync_file_range(t.tempFd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void FileSet::writeInPlace(Target& t) {
  int fd = t.fd;
  if (t.kind == Kind::InPlace) {
    // Neither O_CREAT nor O_TRUNC: a node that has vanished since check() is an error, not a new
    // file.
    fd = ::open(t.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) failed(t.name, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
      ::close(fd);
      refused(t.name, "changed kind while the run went on");
    }
    if (nodeKey(st) != t.node) {
      ::close(fd);
      refuseInput(t.name, t.option, nodeKey(st));
    }
  }
  bool ok = true;
  int err = 0;
  auto write = [&](std::string_view bytes) {
    // After the first failure later pieces are dropped while the producer runs to its end. err
    // keeps the errno of that failure, which later calls could change.
    if (ok && writeAll(fd, bytes) < bytes.size()) {
      ok = false;
      err = errno;
    }
  };
  if (t.produce)
    t.produce(write);
  else
    write(t.bytes);
  // Only a descriptor opened here is closed, and its close error is reported only when no write
  // error came first.
  if (t.kind == Kind::InPlace && ::close(fd) != 0 && ok) failed(t.name, errno);
  if (!ok) failed(shown(t.name), err);
}

// Repeats the tests of check() because the file may have appeared or changed since; a name that is
// still free passes.
void FileSet::checkBeforeNaming(const Target& t) const {
  struct stat st {};
  if (::lstat(t.path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) refused(t.name, "is a folder");
  if (!S_ISREG(st.st_mode)) refused(t.name, "changed kind while the run went on");
  if (!replace_) refused(t.name, "the file exists (--force replaces it)");
  refuseInput(t.name, t.option, nodeKey(st));
}

void FileSet::nameFile(const Target& t) {
  if (replace_) {
    if (::rename(t.temp.c_str(), t.path.c_str()) != 0) failed(t.name, errno);
    return;
  }
  // link() fails if the name exists, so checking and naming are one step that no other process can
  // slip between. The file briefly has two names until the temporary one is unlinked.
  if (::link(t.temp.c_str(), t.path.c_str()) == 0) {
    ::unlink(t.temp.c_str());
    return;
  }
  const int err = errno;
  // A file system without hard links: the check, then rename.
  if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP) failed(t.name, err);
  checkBeforeNaming(t);
  if (::rename(t.temp.c_str(), t.path.c_str()) != 0) failed(t.name, errno);
}

namespace {

// Exclusive advisory locks on folders, taken in one order (device, inode)
// so that two runs never wait on each other in a circle.
class FolderLocks {
 public:
  void add(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) failed(folder.string(), errno);
    struct stat st {};
    ::fstat(fd, &st);
    // Two targets in one folder must share one descriptor: flock() locks belong to the open file,
    // so a second open of the same folder would wait for this run's own lock.
    for (const Held& h : held_)
      if (h.dev == st.st_dev && h.ino == st.st_ino) {
        ::close(fd);
        return;
      }
    held_.push_back({st.st_dev, st.st_ino, fd});
  }
  void lock() {
    std::sort(held_.begin(), held_.end(), [](const Held& a, const Held& b) {
      return std::pair(a.dev, a.ino) < std::pair(b.dev, b.ino);
    });
    for (const Held& h : held_)
      while (::flock(h.fd, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~FolderLocks() {
    for (const Held& h : held_) ::close(h.fd);  // closing releases the lock
  }

 private:
  struct Held {
    dev_t dev;
    ino_t ino;
    int fd;
  };
  std::vector<Held> held_;
};

}  // namespace

// Every file's bytes on disk.
void FileSet::syncFiles() {
  for (Target& t : targets_) {
    if (t.tempFd < 0) continue;
    const bool ok = ::fsync(t.tempFd) == 0;
    const int err = errno;
    const bool closed = ::close(t.tempFd) == 0;
    // Reset before either throw, so that the destructor does not close the same number twice.
    t.tempFd = -1;
    if (!ok) failed(t.name, err);
    if (!closed) failed(t.name, errno);
  }
}

// Standard output first, then the other descriptors and in-place targets.
void FileSet::writeInPlaceTargets() {
  std::vector<Target*> inPlace;
  for (Target& t : targets_)
    if (t.added && t.kind != Kind::File) inPlace.push_back(&t);
  const auto isStdout = [](const Target* t) { return t->kind == Kind::Descriptor && t->fd == 1; };
  // The stable sort keeps the order of checking among the rest: "/dev/fd/3", a FIFO and "-" are
  // written as "-", "/dev/fd/3", the FIFO.
  std::stable_sort(inPlace.begin(), inPlace.end(),
                   [&](const Target* a, const Target* b) { return isStdout(a) && !isStdout(b); });
  for (Target* t : inPlace) writeInPlace(*t);
}

// Every file its name, under the locks of their folders and with the
// handled signals held back until the set is named.
void FileSet::nameFiles() {
  FolderLocks locks;
  for (const Target& t : targets_)
    if (t.added && t.kind == Kind::File) locks.add(folderOf(t.path));
  locks.lock();
  // Set only after the locks are held, so a signal can still end a run that is waiting for another
  // one.
  const SignalsBlocked blocked;
  // All files are tested before the first is named, so that a refusal found here leaves none of
  // the set in place.
  for (const Target& t : targets_)
    if (t.added && t.kind == Kind::File) checkBeforeNaming(t);
  for (Target& t : targets_) {
    if (!t.added || t.kind != Kind::File) continue;
    nameFile(t);
    // The temporary name is gone by now; forgetting it keeps the handler and the destructor from
    // unlinking that path later.
    forget(leftovers.temps, t.temp.string());
    t.temp.clear();
  }
}

void FileSet::commit() {
  syncFiles();
  writeInPlaceTargets();
  nameFiles();
  // Reached only if every step succeeded; an exception before this leaves the destructor to remove
  // the remaining temporaries and the empty folders.
  committed_ = true;
}

}  // namespace quelmaro::companion

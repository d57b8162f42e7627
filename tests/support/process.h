// Test support: the built program started as a process whose standard
// descriptors, process group and file size limit the test chooses, waited
// for within a time limit so that a run that hangs fails instead of
// blocking the tests.
#pragma once

#ifdef QUELMARO_EXE

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/program.h"

namespace quelmaro::testing {

struct Launch {
  std::vector<std::string> args;
  std::string exe = QUELMARO_EXE;  // the program started
  std::filesystem::path dir;  // the working folder
  // What descriptors 0, 1 and 2 are opened on; an empty path leaves the
  // descriptor closed. Outputs are created or truncated.
  std::string in = "/dev/null", out, err;
  int inFd = -1;              // when set, descriptor 0 is this one instead of `in`
  int outFd = -1;             // when set, descriptor 1 is this one instead of `out`
  bool ownGroup = false;      // the program leads a process group of its own
  long fileSizeLimit = -1;    // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored
  long addressSpaceLimit = -1;  // RLIMIT_AS in bytes
};

// The program running; killed, with its group, if the test ends before it.
class Process {
 public:
  explicit Process(const Launch& l) : group_(l.ownGroup) {
    std::vector<std::string> args = l.args;
    std::string exe = l.exe;
    std::vector<char*> argv{exe.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string paths[3] = {l.in, l.out, l.err};
    pid_ = ::fork();
    if (pid_ != 0) return;
    // The child: only calls that are safe between fork and exec.
    if (l.ownGroup) ::setpgid(0, 0);
    if (::chdir(l.dir.c_str()) != 0) ::_exit(126);
    if (l.inFd >= 0 && ::dup2(l.inFd, 0) != 0) ::_exit(126);
    if (l.outFd >= 0 && ::dup2(l.outFd, 1) != 1) ::_exit(126);
    const auto given = [&](int fd) { return (fd == 0 && l.inFd >= 0) || (fd == 1 && l.outFd >= 0); };
    for (int fd = 0; fd < 3; ++fd) {
      if (given(fd) || paths[fd].empty()) continue;
      const int flags = fd == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
      const int got = ::open(paths[fd].c_str(), flags, 0644);
      if (got < 0 || ::dup2(got, fd) != fd) ::_exit(126);
      ::close(got);
    }
    for (int fd = 0; fd < 3; ++fd)
      if (!given(fd) && paths[fd].empty()) ::close(fd);
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (l.fileSizeLimit >= 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit size{static_cast<rlim_t>(l.fileSizeLimit), static_cast<rlim_t>(l.fileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &size);
    }
    if (l.addressSpaceLimit >= 0) {
      const rlimit as{static_cast<rlim_t>(l.addressSpaceLimit),
                      static_cast<rlim_t>(l.addressSpaceLimit)};
      ::setrlimit(RLIMIT_AS, &as);
    }
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  ~Process() {
    if (pid_ <= 0) return;
    kill(SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }

  // Sends a signal to the program, or to its whole group when it leads one.
  void kill(int sig) const { ::kill(group_ ? -pid_ : pid_, sig); }

  // The exit status, 128 + the signal's number for a run ended by a signal,
  // or -1 when the run has not ended within the time limit (it is then
  // killed).
  int wait(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int st = 0;
      const pid_t got = ::waitpid(pid_, &st, WNOHANG);
      if (got == pid_) {
        pid_ = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      }
      if (got < 0 && errno != EINTR) return -1;
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  pid_t pid_ = -1;
  bool group_ = false;
};

// The run's end: its exit status as Process::wait gives it (-1 past the
// time limit), and what it wrote to the files named as its standard output
// and error (nothing for a descriptor left closed or given as one); the
// JSON it wrote kept for the schema's check (keepJsonOutputs).
inline Outcome endOf(const Launch& l, Process& p,
                     std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  Outcome o;
  o.status = p.wait(limit);
  o.out = l.out.empty() ? "" : readFile(l.out);
  o.err = l.err.empty() ? "" : readFile(l.err);
  keepJsonOutputs(o, l.dir);
  return o;
}

// Starts the launch and waits, within the time limit, for its end.
inline Outcome runToTheEnd(const Launch& l,
                           std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  Process p(l);
  return endOf(l, p, limit);
}

// A launch of quelmaro-export in the folder dir, its standard output and
// error in the files .stdout and .stderr there.
inline Launch exportLaunch(const std::filesystem::path& dir, std::vector<std::string> args) {
  Launch l;
  l.exe = QUELMARO_EXPORT_EXE;
  l.args = std::move(args);
  l.dir = dir;
  l.out = (dir / ".stdout").string();
  l.err = (dir / ".stderr").string();
  return l;
}

// The launch inside a private mount namespace whose /dev is a folder of its
// own holding only fd and stdout, so that a run given /dev names can never
// write to, replace or remove the machine's own entries.
inline Launch withPrivateDev(Launch l) {
  std::vector<std::string> args = {
      "-m", "-r", "/bin/sh", "-c",
      "mount -t tmpfs private-dev /dev && ln -s /proc/self/fd /dev/fd && "
      "ln -s /proc/self/fd/1 /dev/stdout && exec \"$0\" \"$@\"",
      l.exe};
  args.insert(args.end(), l.args.begin(), l.args.end());
  l.exe = "/usr/bin/unshare";
  l.args = std::move(args);
  return l;
}

// Whether a private mount namespace can be made here (root, unshare present).
inline bool privateDevAllowed() {
  return std::system("/usr/bin/unshare -m -r /bin/sh -c 'mount -t tmpfs t /dev' 2>/dev/null") == 0;
}

// Waits, at most until the limit, for a process of the given command name
// (as /proc/PID/stat shows it) to run in the process group.
inline bool runsInGroup(pid_t group, const std::string& name,
                        std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const std::string comm = "(" + name + ")";
  for (;;) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
      std::ifstream stat(entry.path() / "stat");
      std::string pid, command, state;
      long parent = 0, pgrp = 0;
      if (stat >> pid >> command >> state >> parent >> pgrp && command == comm && pgrp == group)
        return true;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Writes the bytes into the writing end of a pipe and closes it, so that
// the reader meets the end of its input; false when they could not all be
// written by the deadline.
inline bool writeAndClose(int fd, const std::string& bytes,
                          std::chrono::steady_clock::time_point deadline) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EAGAIN) {
      if (std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  ::close(fd);
  return done == bytes.size();
}

// The writing end of a named pipe (non-blocking, closed on exec), opened as
// soon as a reader has opened the pipe; -1 when no reader came by the
// deadline.
inline int openWriter(const std::filesystem::path& fifo,
                      std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 || errno != ENXIO || std::chrono::steady_clock::now() > deadline) return fd;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Writes the bytes into a named pipe as soon as a reader has opened it,
// then closes it; false when no reader came within the limit.
inline bool feedPipe(const std::filesystem::path& fifo, const std::string& bytes,
                     std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const int fd = openWriter(fifo, deadline);
  return fd >= 0 && writeAndClose(fd, bytes, deadline);
}

}  // namespace quelmaro::testing

#endif  // QUELMARO_EXE

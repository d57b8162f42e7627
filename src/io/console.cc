/*
 * Drives the console: records, messages and pauses all pass through put() into one buffer, which
 * flush() writes to the screen. readLine() flushes first, so a prompt is visible before the
 * program waits and a command's output follows the page. The destructor does not flush, so the run
 * must call flush() at its end, also after stop().
 */
#include "io/console.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <istream>
#include <ostream>

#include "fault/fault.h"

extern char** environ;

namespace quelmaro {
namespace {

constexpr std::string_view kPaperMessage = "PLEASE INSERT PAPER AND PRESS ENTER\r\n";

std::string_view trimTrailingBlanksAndTabs(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// While a command runs, an interrupt or a quit typed at the terminal is
// meant for the command: the program ignores SIGINT and SIGQUIT, and the
// command takes them with their default action (unless the program itself
// was ignoring them), as system() does. The program's own handling is
// restored when the command has ended.
class CommandSignals {
 public:
  CommandSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &interrupt_);
    sigaction(SIGQUIT, &ignore, &quit_);
    sigemptyset(&reset_);
    // Ignored signals stay ignored across exec, so the command needs an explicit reset; a signal
    // the program already ignored is left out.
    if (interrupt_.sa_handler != SIG_IGN) sigaddset(&reset_, SIGINT);
    if (quit_.sa_handler != SIG_IGN) sigaddset(&reset_, SIGQUIT);
  }
  ~CommandSignals() {
    sigaction(SIGINT, &interrupt_, nullptr);
    sigaction(SIGQUIT, &quit_, nullptr);
  }
  CommandSignals(const CommandSignals&) = delete;
  CommandSignals& operator=(const CommandSignals&) = delete;

  // The signals the command takes with their default action.
  const sigset_t& resetForCommand() const { return reset_; }

 private:
  struct sigaction interrupt_ {};
  struct sigaction quit_ {};
  sigset_t reset_;
};

}  // namespace

void ShellRunner::run(const std::string& command) {
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  // Must live until the wait is over; its destructor restores the handlers on the early returns
  // too.
  const CommandSignals signals;
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return;
  posix_spawnattr_setsigdefault(&attr, &signals.resetForCommand());
  // Without this flag the spawn would disregard the signal set above.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  const bool started =
      posix_spawn(&pid, "/bin/sh", nullptr, &attr, const_cast<char**>(argv), environ) == 0;
  posix_spawnattr_destroy(&attr);
  if (!started) return;
  int status;
  // A signal handled meanwhile can interrupt the wait, which is then resumed; the command's exit
  // status is not used.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

std::string_view carriageControl(char first, bool lineOpen) {
  switch (first) {
    // With a line open, the first CR LF ends it and the second leaves a blank line.
    case '0': return lineOpen ? "\r\n\r\n" : "\r\n";
    case '1': return "\r\n\f\b \r";
    case '+': return "\r";
    default: return lineOpen ? "\r\n" : "";
  }
}

Console::Console(std::istream& in, std::ostream& out, std::ostream& err, CommandRunner& runner)
    : in_(in), out_(out), err_(err), runner_(runner) {}

void Console::record(int stmt, std::string_view chars) {
  // Kept so that a write failure while put() empties a full buffer is reported under the latest
  // statement.
  lastStmt_ = stmt;
  printRecord(chars, lineOpen_, [this](std::string_view bytes) { put(bytes); });
}

void Console::closeLine() {
  if (lineOpen_) put("\r\n");
}

void Console::pause(int stmt) {
  lastStmt_ = stmt;
  closeLine();
  put(kPaperMessage);
  std::string answer;
  if (!readLine(stmt, answer)) return;
  const std::string_view command = trimTrailingBlanksAndTabs(answer);
  if (command.size() < 2) return;
  // Only trailing characters were trimmed, so cutting answer to that length leaves exactly the
  // command.
  answer.resize(command.size());
  runner_.run(answer);
}

void Console::stop(int stmt) {
  lastStmt_ = stmt;
  closeLine();
  put("Stop - Program terminated.\r\n");
  stopRun();
}

void Console::text(std::string_view bytes) { put(bytes); }

bool Console::readLine(int stmt, std::string& line) {
  flush(stmt);
  line.clear();
  if (!std::getline(in_, line)) return false;
  // At end of input no LF followed, so a final CR is data and stays.
  if (!in_.eof() && !line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void Console::flush(int stmt) {
  const std::string_view bytes = buf_.take();
  if (bytes.empty() || broken_) return;
  // Cleared so that a stale errno cannot choose the code if the stream fails without setting one.
  errno = 0;
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out_.flush();
  if (!out_) {
    // Set before fail() throws, so that a later flush while the run ends discards its bytes
    // instead of failing again.
    broken_ = true;
    fail(stmt, writeFailure(errno), Kind::Write, "CON");
  }
}

void Console::put(std::string_view bytes) {
  buf_.append(bytes, [this] { flush(lastStmt_); });
}

}  // namespace quelmaro

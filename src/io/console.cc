#include "io/console.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <istream>
#include <ostream>

#include "io/fault.h"

extern char** environ;

namespace quelmaro {
namespace {

constexpr std::string_view kPaperMessage = "PLEASE INSERT PAPER AND PRESS ENTER\r\n";

std::string_view trimTrailingBlanksAndTabs(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

void ShellRunner::run(const std::string& command) {
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    return;
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

std::string_view carriageControl(char first, bool lineOpen) {
  switch (first) {
    case '0': return lineOpen ? "\r\n\r\n" : "\r\n";
    case '1': return "\r\n\f\b \r";
    case '+': return "\r";
    default: return lineOpen ? "\r\n" : "";
  }
}

Console::Console(std::istream& in, std::ostream& out, std::ostream& err, CommandRunner& runner)
    : in_(in), out_(out), err_(err), runner_(runner) {}

void Console::record(int stmt, std::string_view chars) {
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
  if (!in_.eof() && !line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void Console::flush(int stmt) {
  const std::string_view bytes = buf_.take();
  if (bytes.empty() || broken_) return;
  errno = 0;
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out_.flush();
  if (!out_) {
    broken_ = true;
    fail(stmt, writeFailure(errno), Kind::Write, "CON");
  }
}

void Console::put(std::string_view bytes) {
  buf_.append(bytes, [this] { flush(lastStmt_); });
}

}  // namespace quelmaro

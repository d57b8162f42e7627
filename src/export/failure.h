// The command's two kinds of failure, each ending the program with its exit
// status and one line naming what is at fault: a usage error (a bad command
// line, exit status 2) and a failure of the input or the run (exit status
// 1, naming the file). Thrown anywhere in the command and caught in one
// place, exportCommand, which writes the line; a FileError (which names its
// file) reaches it as it is, its status by exitStatusOf.
#pragma once

#include <stdexcept>
#include <string>

namespace quelmaro::companion {

class CommandFailure : public std::runtime_error {
 public:
  CommandFailure(int status, const std::string& message)
      : std::runtime_error(message), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// A bad command line: exit status 2.
struct UsageError : CommandFailure {
  explicit UsageError(const std::string& message) : CommandFailure(2, message) {}
};

// A bad input, a missing file, a failed analysis or write: exit status 1.
struct RunFailure : CommandFailure {
  explicit RunFailure(const std::string& message) : CommandFailure(1, message) {}
};

}  // namespace quelmaro::companion

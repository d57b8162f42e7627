// The progress line of a long run: what the run is doing ("reading: 120
// MB", "solving: 340 products"), on one line of stderr rewritten in place,
// from the first second on and at most a few times a second, and cleared
// at the end. Off unless asked for (--progress) or stderr is a terminal.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

namespace quelmaro::companion {

class Progress {
 public:
  Progress(std::ostream& err, bool enabled);
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress();

  void show(const std::string& what);
  // Clears the line, if one was shown.
  void clear();

 private:
  using Clock = std::chrono::steady_clock;
  std::ostream& err_;
  bool enabled_;
  bool shown_ = false;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_{};
};

}  // namespace quelmaro::companion

// Text handed to a sink in pieces of some 64 KiB, so that an output of
// millions of lines is never whole in memory.
//
// One Pieces per output, used by one thread. The last piece goes by
// finish(), never from the destructor: a sink may throw, and a destructor
// never does.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quelmaro::companion {

// Receives an output piece by piece.
using Sink = std::function<void(std::string_view)>;

class Pieces {
 public:
  explicit Pieces(const Sink& sink) : sink_(sink) {}
  Pieces(const Pieces&) = delete;
  Pieces& operator=(const Pieces&) = delete;

  // The text not yet handed on, to append to; the same string for the
  // life of the Pieces.
  std::string& text() { return text_; }
  void add(std::string_view s) {
    text_ += s;
    handOn();
  }
  // Hands the text on once a piece is full: call it between lines, items
  // or other whole units of the output.
  void handOn() {
    if (text_.size() >= kPiece) finish();
  }
  // Hands on what is left.
  void finish() {
    if (!text_.empty()) sink_(text_);
    text_.clear();
  }

 private:
  static constexpr std::size_t kPiece = std::size_t{1} << 16;
  const Sink& sink_;
  std::string text_;
};

}  // namespace quelmaro::companion

// A refused table: the input's name, the line (and the column) at fault and
// the reason. The message (what()) is "line L, column C: reason", without
// the name, which the command puts in front.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace quelmaro::companion {

struct TableError : std::runtime_error {
  explicit TableError(const std::string& message) : std::runtime_error(message) {}
  // line 0: the input as a whole (a read error); column 0: the line as a whole.
  TableError(std::string input, std::uint64_t line, std::size_t column, const std::string& reason)
      : std::runtime_error(placeOf(line, column) + reason), file(std::move(input)), line(line) {}

  std::string file;  // empty where the reader was not given the name
  std::uint64_t line = 0;

 private:
  static std::string placeOf(std::uint64_t line, std::size_t column) {
    if (line == 0) return "";
    std::string s = "line " + std::to_string(line);
    if (column > 0) s += ", column " + std::to_string(column);
    return s + ": ";
  }
};

}  // namespace quelmaro::companion

// Fuzz support: a property of the program that an input broke. The message
// goes to the error output and the process aborts, which libFuzzer reports
// as a crash and saves the input, and which fails a replay. Also the CR LF
// form of an input, which both targets read again.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quelmaro::fuzz {

[[noreturn]] inline void broken(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "fuzz property broken: %.*s\n%.*s\n", static_cast<int>(what.size()),
               what.data(), static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void require(bool holds, std::string_view what, std::string_view detail = {}) {
  if (!holds) broken(what, detail);
}

// The bytes with every LF made CR LF: a CR ends the values of its line and
// the rest up to the LF is skipped, so nothing read may change.
inline std::string withCrLf(std::string_view bytes) {
  std::string s;
  for (char c : bytes) {
    if (c == '\n') s += '\r';
    s += c;
  }
  return s;
}

}  // namespace quelmaro::fuzz

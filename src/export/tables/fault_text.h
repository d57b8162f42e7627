// The text of an engine diagnostic in the companion's one-line messages:
// "run-time error F6103: invalid REAL", the code and the message that the
// program's own diagnostic gives.
#pragma once

#include <string>

#include "fault/fault.h"

namespace quelmaro::companion {

inline std::string faultText(const Diagnostic& d) {
  std::string s = "run-time error ";
  s += codeText(d.code);
  s += ": ";
  s += message(d.code);
  return s;
}

}  // namespace quelmaro::companion

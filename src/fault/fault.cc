/*
 * Turns failure codes into diagnostics and ends the run by throwing. One table gives each code its
 * text, message, exit status and usual kind, and the lookups all go through info(). fail() and
 * check() pack a Diagnostic into a RunEnd, from which diagnosticText() later builds the error
 * output.
 */
#include "fault/fault.h"

#include <cerrno>

namespace quelmaro {
namespace {

struct CodeInfo {
  std::string_view text;
  std::string_view message;
  int status;
  Kind kind;
};

// Indexed by Code.
constexpr CodeInfo kCodes[] = {
    {"F6414", "access not allowed", 1, Kind::Open},
    {"F6415", "file already exists", 1, Kind::Open},
    {"F6416", "file not found", 1, Kind::Open},
    {"F6417", "too many open files", 1, Kind::Open},
    {"F6421", "file read-only or locked against writing", 1, Kind::Write},
    {"F6422", "no space left on device", 1, Kind::Write},
    {"F6501", "end of file encountered", 1, Kind::Read},
    {"F6100", "INTEGER overflow on input", 1, Kind::Read},
    {"F6101", "invalid INTEGER", 1, Kind::Read},
    {"F6302", "multiple radix specifiers", 1, Kind::Read},
    {"F6303", "illegal radix specifier", 1, Kind::Read},
    {"F6103", "invalid REAL", 1, Kind::Read},
    {"F6104", "REAL math overflow", 1, Kind::Read},
    {"F6502", "positive integer expected in repeat field", 1, Kind::Read},
    {"F6503", "multiple repeat field", 1, Kind::Read},
    {"F6504", "invalid number in input", 1, Kind::Read},
    {"F6505", "invalid string in input", 1, Kind::Read},
    {"F6096", "array subscript expression out of range", 1, Kind::Check},
    {"F6099", "INTEGER overflow", 1, Kind::Check},
    {"M6101", "floating-point error: invalid", 129, Kind::Math},
    {"M6103", "floating-point error: divide by 0", 131, Kind::Math},
    {"M6104", "floating-point error: overflow", 132, Kind::Math},
    {"M6201", "sqrt: DOMAIN error", 1, Kind::Math},
};

// No bounds check: the table rows must stand in exactly the order of the enumerators, so a new
// code needs its row at the same position.
const CodeInfo& info(Code code) { return kCodes[static_cast<int>(code)]; }

}  // namespace

std::string_view codeText(Code code) { return info(code).text; }
std::string_view message(Code code) { return info(code).message; }
int exitStatus(Code code) { return info(code).status; }
Kind naturalKind(Code code) { return info(code).kind; }

Code writeFailure(int err) {
  // An exhausted disk quota counts as a full disk; any other errno, 0 included, gives F6421.
  return err == ENOSPC || err == EDQUOT ? Code::F6422 : Code::F6421;
}

std::string diagnosticText(const Diagnostic& d) {
  std::string s = "\r\nQUELMARO(";
  s += std::to_string(d.stmt);
  s += ") : run-time error ";
  s += codeText(d.code);
  // The layout follows d.kind, not the code's natural kind. Statement 115, F6415, Open and name
  // "X" give "QUELMARO(115) : run-time error F6415: OPEN(X)", then "- file already exists" on the
  // next line.
  switch (d.kind) {
    case Kind::Open: s += ": OPEN("; break;
    case Kind::Read: s += ": READ("; break;
    case Kind::Write: s += ": WRITE("; break;
    case Kind::Check: break;
    case Kind::Math: s += ": MATH"; break;
  }
  if (d.kind == Kind::Open || d.kind == Kind::Read || d.kind == Kind::Write) {
    s += d.name;
    s += ')';
  }
  s += "\r\n- ";
  s += message(d.code);
  s += "\r\n";
  return s;
}

void fail(int stmt, Code code, Kind kind, std::string_view name) {
  // The name is copied because the viewed characters may be gone once the stack has unwound.
  throw RunEnd{false, Diagnostic{stmt, code, kind, std::string(name)}};
}

void check(int stmt, Code code) {
  // The name stays empty, which suits only codes whose natural kind is Check or Math.
  throw RunEnd{false, Diagnostic{stmt, code, naturalKind(code), {}}};
}

void stopRun() { throw RunEnd{true, {}}; }

}  // namespace quelmaro

// The end of a run: the stop, or a diagnostic that ends the run.
//
// Every failure of the program is raised with fail() or check(); the stop
// with stopRun(). Both throw RunEnd, which only the run itself catches: it
// then writes the diagnostic, flushes and closes the units and returns the
// exit status.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quelmaro {

enum class Code : std::uint8_t {
  // Opening a file.
  F6414, F6415, F6416, F6417,
  // Writing a record.
  F6421, F6422,
  // Free-form reading.
  F6501, F6100, F6101, F6302, F6303, F6103, F6104, F6502, F6503, F6504, F6505,
  // Failed checks.
  F6096, F6099,
  // Floating-point faults.
  M6101, M6103, M6104, M6201,
};

// The kind of statement that failed, which decides the diagnostic's layout.
enum class Kind : std::uint8_t { Open, Read, Write, Check, Math };

std::string_view codeText(Code code);   // "F6415"
std::string_view message(Code code);    // "file already exists"
int exitStatus(Code code);              // 1, or 128 + nn for the M61nn traps
Kind naturalKind(Code code);            // Check or Math for the failed checks
// The code of a write refused with errno err: F6422 for a full disk,
// F6421 otherwise.
Code writeFailure(int err);

struct Diagnostic {
  int stmt = 0;  // statement number shown in the location
  Code code = Code::F6096;
  Kind kind = Kind::Check;
  std::string name;  // file name for the open, read and write kinds
};

// The exact bytes written to the error output for a diagnostic.
std::string diagnosticText(const Diagnostic& d);

// Thrown to end the run; caught only by the run.
struct RunEnd {
  bool stopped = false;  // the stop; otherwise the diagnostic below
  Diagnostic diagnostic;
};

[[noreturn]] void fail(int stmt, Code code, Kind kind, std::string_view name);
// A failed check (F6096, F6099) or a floating-point fault (M61nn, M6201).
[[noreturn]] void check(int stmt, Code code);
[[noreturn]] void stopRun();

}  // namespace quelmaro

// Fuzz target: the whole run, in-process, on an arbitrary input file.
//
// The bytes are the input file, in a fresh folder where the score file is
// to be written; the keyboard is empty, so every pause continues and no
// command is run (the runner only records). Whatever the input, the run
// must end in one of two ways:
// - status 0: the score file exists, nothing is on the error output and the
//   report ends with the stop message and its line ends;
// - any other status that the program gives: the error output holds exactly
//   one diagnostic in the layout of the diagnostics, whose code gives that
//   status, and no score file exists (one that the run created is removed,
//   however far it was written).
// Every line of the report and of the score file ends with CR LF. The same
// input run again with CR LF line ends gives the same bytes, and so does a
// complete run's input with more lines of anything after it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/driver.h"
#include "io/console.h"
#include "fault/fault.h"
#include "require.h"
#include "support/program.h"

namespace quelmaro::fuzz {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::RecordingRunner;
using testing::TempDir;
using testing::writeFile;

constexpr std::string_view kStop = "Stop - Program terminated.\r\n";

// The diagnostic that the error output holds, taken apart.
struct Parsed {
  Code code = Code::F6096;
  std::string_view kind;  // "OPEN", "READ", "WRITE", "MATH", or empty for a check
  std::string_view name;
};

// Takes apart exactly one diagnostic filling the whole of err; the layout:
// CR LF, "QUELMARO(" digits ") : run-time error ", the code, then
// ": OPEN(" / ": READ(" / ": WRITE(" name ")", or ": MATH", or nothing,
// then CR LF, "- ", the code's message, CR LF.
Parsed parseDiagnostic(std::string_view err) {
  const std::string all(err);
  std::string_view s = err;
  auto take = [&](std::string_view what) {
    require(s.starts_with(what), "the diagnostic's layout is broken", all);
    s.remove_prefix(what.size());
  };
  take("\r\nQUELMARO(");
  std::size_t digits = 0;
  while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
  require(digits > 0 && s[0] != '0', "the diagnostic's location is not a line number", all);
  s.remove_prefix(digits);
  take(") : run-time error ");

  Parsed p;
  bool known = false;
  for (int c = 0; c <= static_cast<int>(Code::M6201); ++c) {
    if (s.starts_with(codeText(static_cast<Code>(c)))) {
      p.code = static_cast<Code>(c);
      known = true;
    }
  }
  require(known, "the diagnostic's code is unknown", all);
  s.remove_prefix(codeText(p.code).size());

  for (std::string_view kind : {"OPEN", "READ", "WRITE"}) {
    const std::string open = ": " + std::string(kind) + "(";
    if (s.starts_with(open)) {
      p.kind = kind;
      s.remove_prefix(open.size());
      const std::size_t close = s.find(")\r\n");
      require(close != std::string_view::npos, "the diagnostic's file name is not closed", all);
      p.name = s.substr(0, close);
      s.remove_prefix(close + 1);
    }
  }
  if (p.kind.empty() && s.starts_with(": MATH")) {
    p.kind = "MATH";
    s.remove_prefix(6);
  }
  take("\r\n- ");
  take(message(p.code));
  take("\r\n");
  require(s.empty(), "the error output holds more than one diagnostic", all);
  return p;
}

// The layouts each code may take: floating-point faults after ": MATH", the
// failed checks bare or on the statement that read the offending input, the
// others by the statement that failed.
bool kindFits(Code code, std::string_view kind) {
  switch (code) {
    case Code::F6414: case Code::F6415: case Code::F6416: case Code::F6417:
      return kind == "OPEN";
    case Code::F6421: case Code::F6422:
      return kind == "WRITE";
    case Code::F6096: case Code::F6099:
      return kind.empty() || kind == "READ";
    case Code::M6101: case Code::M6103: case Code::M6104: case Code::M6201:
      return kind == "MATH";
    default:
      return kind == "READ";
  }
}

bool statusPossible(int status) {
  return status == 0 || status == 1 || status == 129 || status == 131 || status == 132;
}

// Every line end is CR LF.
bool crlfOnly(std::string_view s) {
  for (std::size_t k = 0; k < s.size(); ++k)
    if (s[k] == '\n' && (k == 0 || s[k - 1] != '\r')) return false;
  return true;
}

// What one run gave.
struct Outcome {
  int status = -1;
  std::string out, err;
  bool scored = false;
  std::string scores;
  std::vector<std::string> commands;

  bool operator==(const Outcome&) const = default;
};

// One run on the input bytes in the folder; the folder is left as it was.
Outcome runOn(const TempDir& dir, std::string_view bytes) {
  const std::string input = (dir / "input").string(), scores = (dir / "scores").string();
  writeFile(input, std::string(bytes));
  const char* args[] = {input.c_str(), scores.c_str()};
  std::istringstream keyboard;
  std::ostringstream out, err;
  RecordingRunner runner;
  Outcome r;
  r.status = run(args, keyboard, out, err, runner);
  r.out = out.str();
  r.err = err.str();
  r.scored = fs::exists(scores);
  if (r.scored) r.scores = readFile(scores);
  r.commands = runner.commands;
  fs::remove(input);
  fs::remove(scores);
  return r;
}

// The properties of every run's end.
void checkEnd(const TempDir& dir, const Outcome& r) {
  const std::string input = (dir / "input").string(), scores = (dir / "scores").string();
  require(statusPossible(r.status), "an exit status the program cannot give",
          std::to_string(r.status));
  require(r.commands.empty(), "a command was run with an empty keyboard");
  require(r.out.find("File name missing") == std::string::npos, "a file name was asked for");
  require(crlfOnly(r.out), "a line of the report does not end with CR LF");
  if (r.status == 0) {
    require(r.err.empty(), "a complete run wrote to the error output", r.err);
    require(r.scored, "a complete run left no score file");
    require(!r.scores.empty() && r.scores.ends_with("\r\n") && crlfOnly(r.scores),
            "the score file's records do not end with CR LF");
    const std::string stopAfterOutput = "\r\n" + std::string(kStop) + "\r\n";
    require(r.out.ends_with(stopAfterOutput) || r.out == kStop,
            "a complete run does not end with the stop message and its line ends");
    return;
  }
  require(r.out.find(kStop) == std::string::npos, "a failed run printed the stop message");
  const Parsed p = parseDiagnostic(r.err);
  require(exitStatus(p.code) == r.status, "the status does not belong to the diagnostic's code");
  require(kindFits(p.code, p.kind), "the diagnostic's layout does not fit its code", r.err);
  if (!p.kind.empty() && p.kind != "MATH")
    require(p.name == input || p.name == scores, "the diagnostic names another file", r.err);
  require(!r.scored, "a failed run left a score file", r.err);
}

}  // namespace
}  // namespace quelmaro::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quelmaro::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const TempDir dir;
  const Outcome first = runOn(dir, bytes);
  checkEnd(dir, first);

  // The same run again, with CR LF line ends: nothing of one run is left for
  // the next, and the line ends do not matter.
  const std::string crlf = withCrLf(bytes);
  require(runOn(dir, crlf) == first, "the run changed when run again with CR LF line ends");

  // Nothing after the last statement is read: after a complete run on input
  // that ends with a line end, more lines of anything change nothing.
  if (first.status == 0 && bytes.ends_with("\n")) {
    require(runOn(dir, crlf + "'\x01 2*,/ junk\n\xff") == first,
            "a complete run changed with lines after its last statement");
  }
  return 0;
}

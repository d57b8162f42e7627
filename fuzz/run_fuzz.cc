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
//   status, and no score file exists unless writing it failed.
// Every line of the report and of the score file ends with CR LF. The same
// input run again with CR LF line ends gives the same bytes, and so does a
// complete run's input with more lines of anything after it.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/driver.h"
#include "io/console.h"
#include "io/fault.h"
#include "require.h"

namespace quelmaro::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStop = "Stop - Program terminated.\r\n";

// Records the commands typed at a pause instead of running them.
class RecordingRunner final : public CommandRunner {
 public:
  void run(const std::string& command) override { commands.push_back(command); }
  std::vector<std::string> commands;
};

// A fresh folder, removed with what is in it.
class Folder {
 public:
  Folder() {
    std::string tmpl = (fs::temp_directory_path() / "quelmaro-fuzz-XXXXXX").string();
    require(mkdtemp(tmpl.data()) != nullptr, "no temporary folder");
    path_ = tmpl;
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path operator/(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

constexpr Code kCodes[] = {
    Code::F6414, Code::F6415, Code::F6416, Code::F6417, Code::F6421, Code::F6422, Code::F6501,
    Code::F6100, Code::F6101, Code::F6302, Code::F6303, Code::F6103, Code::F6104, Code::F6502,
    Code::F6503, Code::F6504, Code::F6505, Code::F6096, Code::F6099, Code::M6101, Code::M6103,
    Code::M6104, Code::M6201,
};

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
    require(startsWith(s, what), "the diagnostic's layout is broken", all);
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
  for (Code c : kCodes) {
    if (startsWith(s, codeText(c))) {
      p.code = c;
      known = true;
    }
  }
  require(known, "the diagnostic's code is unknown", all);
  s.remove_prefix(codeText(p.code).size());

  for (std::string_view kind : {"OPEN", "READ", "WRITE"}) {
    const std::string open = ": " + std::string(kind) + "(";
    if (startsWith(s, open)) {
      p.kind = kind;
      s.remove_prefix(open.size());
      const std::size_t close = s.find(")\r\n");
      require(close != std::string_view::npos, "the diagnostic's file name is not closed", all);
      p.name = s.substr(0, close);
      s.remove_prefix(close + 1);
    }
  }
  if (p.kind.empty() && startsWith(s, ": MATH")) {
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

void writeFile(const fs::path& p, std::string_view bytes) {
  std::ofstream f(p, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  f.close();
  require(f.good(), "the input file could not be written");
}

std::string readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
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
Outcome runOn(const Folder& dir, std::string_view bytes) {
  const std::string input = (dir / "input").string(), scores = (dir / "scores").string();
  writeFile(input, bytes);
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
void checkEnd(const Folder& dir, const Outcome& r) {
  const std::string input = (dir / "input").string(), scores = (dir / "scores").string();
  require(statusPossible(r.status), "an exit status the program cannot give",
          std::to_string(r.status));
  require(r.commands.empty(), "a command was run with an empty keyboard");
  require(r.out.find("File name missing") == std::string::npos, "a file name was asked for");
  require(crlfOnly(r.out), "a line of the report does not end with CR LF");
  if (r.status == 0) {
    require(r.err.empty(), "a complete run wrote to the error output", r.err);
    require(r.scored, "a complete run left no score file");
    require(!r.scores.empty() && endsWith(r.scores, "\r\n") && crlfOnly(r.scores),
            "the score file's records do not end with CR LF");
    const std::string stopAfterOutput = "\r\n" + std::string(kStop) + "\r\n";
    require(endsWith(r.out, stopAfterOutput) || r.out == kStop,
            "a complete run does not end with the stop message and its line ends");
    return;
  }
  require(r.out.find(kStop) == std::string::npos, "a failed run printed the stop message");
  const Parsed p = parseDiagnostic(r.err);
  require(exitStatus(p.code) == r.status, "the status does not belong to the diagnostic's code");
  require(kindFits(p.code, p.kind), "the diagnostic's layout does not fit its code", r.err);
  if (!p.kind.empty() && p.kind != "MATH")
    require(p.name == input || p.name == scores, "the diagnostic names another file", r.err);
  if (r.scored)
    require(p.kind == "WRITE" && p.name == scores,
            "a failed run left a score file though writing it did not fail", r.err);
}

}  // namespace
}  // namespace quelmaro::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quelmaro::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Folder dir;
  const Outcome first = runOn(dir, bytes);
  checkEnd(dir, first);

  // The same run again, with CR LF line ends: nothing of one run is left for
  // the next, and the line ends do not matter.
  const std::string crlf = withCrLf(bytes);
  require(runOn(dir, crlf) == first, "the run changed when run again with CR LF line ends");

  // Nothing after the last statement is read: after a complete run on input
  // that ends with a line end, more lines of anything change nothing.
  if (first.status == 0 && endsWith(bytes, "\n")) {
    require(runOn(dir, crlf + "'\x01 2*,/ junk\n\xff") == first,
            "a complete run changed with lines after its last statement");
  }
  return 0;
}

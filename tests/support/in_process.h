// Test support: the whole run in-process, on an input file in a folder.
#pragma once

#include <sstream>

#include "analysis/driver.h"
#include "support/program.h"

namespace quelmaro::testing {

// Runs the program with the input bytes in dir/"input" and the score file
// dir/"scores", the keyboard holding keys.
inline Outcome runInProcess(const TempDir& dir, const std::string& input,
                            const std::string& keys = "") {
  writeFile(dir / "input", input);
  const std::string in = (dir / "input").string(), scores = (dir / "scores").string();
  const char* args[] = {in.c_str(), scores.c_str()};
  std::istringstream keyboard(keys);
  std::ostringstream out, err;
  RecordingRunner runner;
  Outcome o;
  o.status = run(args, keyboard, out, err, runner);
  o.out = out.str();
  o.err = err.str();
  return o;
}

}  // namespace quelmaro::testing

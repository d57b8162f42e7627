// The whole run of examples/largest.txt in-process: input, listing,
// analysis, 45 plots with their summaries and the score file, the report
// written to a sink that drops it, the keyboard at its end. The score file
// is created in a temporary folder and removed after every run.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <streambuf>
#include <string>

#include "analysis/driver.h"
#include "io/console.h"

namespace quelmaro {
namespace {

// Takes every byte and keeps none.
class NullBuffer final : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// No pause is answered, so no command is run.
class NoCommands final : public CommandRunner {
 public:
  void run(const std::string&) override {}
};

void BM_WholeRunOfTheLargestExample(benchmark::State& state) {
  std::string dir = "/tmp/quelmaro-bench-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string input = QUELMARO_SOURCE_DIR "/examples/largest.txt";
  const std::string scores = dir + "/scores";
  const char* args[] = {input.c_str(), scores.c_str()};
  NullBuffer sink;
  std::ostream out(&sink), err(&sink);
  NoCommands runner;
  for (auto _ : state) {
    std::istringstream keyboard;
    const int status = run(args, keyboard, out, err, runner);
    if (status != 0) {
      state.SkipWithError("the run did not end with the stop");
      break;
    }
    std::remove(scores.c_str());
  }
  rmdir(dir.c_str());
}
BENCHMARK(BM_WholeRunOfTheLargestExample)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quelmaro

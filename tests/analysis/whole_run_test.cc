// Whole runs of the built program, compared byte for byte.
#include <gtest/gtest.h>

#include "support/program.h"

namespace quelmaro {
namespace {

using testing::example;
using testing::golden;
using testing::readFile;
using testing::runProgram;
using testing::TempDir;
using testing::writeFile;

TEST(WholeRun, TheExampleTableUnattended) {
  TempDir dir;
  writeFile(dir / "small.txt", example("small.txt"));
  // Standard input is empty, so a pause meets the end of input at once, and the run must go on as
  // if answered.
  const auto o = runProgram({"small.txt", "small.sco"}, "", dir.path());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, golden("small.out"));
  EXPECT_EQ(readFile(dir / "small.sco"), golden("small.sco"));
}

TEST(WholeRun, PauseAnswersRunAsCommandsAndTheRunGoesOn) {
  TempDir dir;
  writeFile(dir / "small.txt", example("small.txt"));
  // The first answer must run in the working directory, where it creates the file checked below.
  // The output still has to equal that of the unattended run, so neither the answers nor their
  // commands may change what is printed.
  const auto o = runProgram({"small.txt", "small.sco"}, "touch listed\n \nx\n", dir.path());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, golden("small.out"));
  EXPECT_TRUE(std::filesystem::exists(dir / "listed"));
}

TEST(WholeRun, AnExistingScoreFileEndsTheRunAfterAllPrintedOutput) {
  TempDir dir;
  writeFile(dir / "small.txt", example("small.txt"));
  writeFile(dir / "small.sco", "old scores\n");
  const auto o = runProgram({"small.txt", "small.sco"}, "", dir.path());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "\r\nQUELMARO(115) : run-time error F6415: OPEN(small.sco)\r\n- file already exists\r\n");
  // Everything up to the stop is printed; the open line is closed once.
  const std::string full = golden("small.out");
  // The expected text is the golden output cut before the stop message, plus the one CR LF that
  // closes the open line.
  const std::string printed = full.substr(0, full.rfind("\r\nStop - Program terminated.")) + "\r\n";
  EXPECT_EQ(o.out, printed);
  EXPECT_EQ(readFile(dir / "small.sco"), "old scores\n");
}

TEST(WholeRun, DevicesAsFiles) {
  TempDir dir;
  // The table typed at the keyboard, the scores to the null device.
  const auto o = runProgram({"con", "NUL"}, example("small.txt"), dir.path());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, golden("small.out"));
  // An empty directory proves that con and NUL were taken as devices: as ordinary names, NUL would
  // have left a file here.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(WholeRun, ScoresOnTheConsole) {
  TempDir dir;
  writeFile(dir / "small.txt", example("small.txt"));
  const auto o = runProgram({"small.txt", "CON"}, "", dir.path());
  EXPECT_EQ(o.status, 0);
  // The score records follow the console's carriage control.
  const std::string full = golden("small.out");
  const std::string stop = "\r\nStop - Program terminated.\r\n\r\n";
  std::string scores;
  // The first character of each record is its carriage control, a blank, which the console turns
  // into a new line before the text: " AA ..." with CR LF after it becomes CR LF and then "AA
  // ...". The loop relies on the golden file ending with CR LF, so that rest shrinks to nothing.
  for (std::string rest = golden("small.sco"); !rest.empty();) {
    const std::size_t end = rest.find("\r\n");
    scores += "\r\n" + rest.substr(1, end - 1);
    rest.erase(0, end + 2);
  }
  EXPECT_EQ(o.out, full.substr(0, full.size() - stop.size()) + scores + stop);
}

TEST(WholeRun, EveryExampleRunsUnattended) {
  for (const char* name : {"shops.txt", "survey.txt", "largest.txt", "small-values-first.txt"}) {
    // A new directory for each example, since the score file out of the previous run would end the
    // next one with an error.
    TempDir dir;
    writeFile(dir / "in", example(name));
    const auto o = runProgram({"in", "out"}, "", dir.path());
    EXPECT_EQ(o.status, 0) << name;
    EXPECT_EQ(o.err, "") << name;
    EXPECT_TRUE(o.out.ends_with("\r\nStop - Program terminated.\r\n\r\n")) << name;
    EXPECT_TRUE(std::filesystem::exists(dir / "out")) << name;
  }
}

}  // namespace
}  // namespace quelmaro

#include "io/console.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <sstream>

#include "fault/fault.h"
#include "support/program.h"

namespace quelmaro {
namespace {

using testing::ConsoleFixture;
using testing::RecordingRunner;
using testing::TempDir;

TEST(CarriageControl, SequencesByFirstCharacterAndLineOpen) {
  struct Case {
    char first;
    bool open;
    std::string_view bytes;
  } cases[] = {
      {' ', true, "\r\n"},         {' ', false, ""},
      {'0', true, "\r\n\r\n"},     {'0', false, "\r\n"},
      {'1', true, "\r\n\f\b \r"},  {'1', false, "\r\n\f\b \r"},
      {'+', true, "\r"},           {'+', false, "\r"},
      {'X', true, "\r\n"},         {'X', false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(carriageControl(c.first, c.open), c.bytes) << c.first;
}

TEST(Console, RecordsLeaveTheirLineOpen) {
  ConsoleFixture f;
  f.con.record(1, "0FIRST");
  f.con.record(1, " SECOND");
  f.con.record(1, "");
  f.con.record(1, "+OVER");
  EXPECT_EQ(f.screen(), "\r\nFIRST\r\nSECOND\r\n\rOVER");
  EXPECT_TRUE(f.con.lineOpen());
}

TEST(Console, PauseClosesTheLineAndKeepsItOpenForTheNextRecord) {
  ConsoleFixture f("\n");
  f.con.record(1, " ROW");
  f.con.pause(2);
  f.con.record(1, " NEXT");
  EXPECT_EQ(f.screen(), "ROW\r\nPLEASE INSERT PAPER AND PRESS ENTER\r\n\r\nNEXT");
  EXPECT_TRUE(f.runner.commands.empty());
}

TEST(Console, PauseAnswers) {
  struct Case {
    std::string keys;
    std::vector<std::string> commands;
  } cases[] = {
      {"", {}},                          // end of input continues
      {"   \t \n", {}},                  // blanks and tabs only
      {"x\n", {}},                       // one character continues
      {"x  \t\r\n", {}},                 // one character after trimming
      {"ls -l  \t\n", {"ls -l"}},        // trailing blanks and tabs removed
      {"  echo hi\r\n", {"  echo hi"}},  // leading blanks kept, CR LF dropped
      {"dir", {"dir"}},                  // a last line without a line end
  };
  for (const Case& c : cases) {
    ConsoleFixture f(c.keys);
    f.con.pause(1);
    EXPECT_EQ(f.runner.commands, c.commands) << c.keys;
  }
}

TEST(Console, PauseReadsOneLineEachTime) {
  ConsoleFixture f("first cmd\n\nthird cmd\n");
  for (int i = 0; i < 3; ++i) f.con.pause(1);
  EXPECT_EQ(f.runner.commands, (std::vector<std::string>{"first cmd", "third cmd"}));
}

// The screen must hold everything printed before the keyboard is read or a
// command runs.
class FlushCheckingRunner final : public CommandRunner {
 public:
  explicit FlushCheckingRunner(std::ostringstream& out) : out_(out) {}
  void run(const std::string&) override { seen = out_.str(); }
  std::string seen;

 private:
  std::ostringstream& out_;
};

TEST(Console, FlushesBeforeACommandRuns) {
  std::istringstream in("cmd\n");
  std::ostringstream out, err;
  FlushCheckingRunner runner(out);
  Console con(in, out, err, runner);
  con.record(1, " TEXT");
  con.pause(1);
  EXPECT_EQ(runner.seen, "TEXT\r\nPLEASE INSERT PAPER AND PRESS ENTER\r\n");
}

TEST(Console, StopAfterPrintedOutput) {
  ConsoleFixture f;
  f.con.record(1, " LAST");
  try {
    f.con.stop(9);
    FAIL();
  } catch (const RunEnd& end) {
    EXPECT_TRUE(end.stopped);
  }
  EXPECT_EQ(f.screen(), "LAST\r\nStop - Program terminated.\r\n");
}

TEST(Console, AFullScreenEndsTheRunWithAWriteDiagnostic) {
  std::istringstream in;
  std::ostringstream err;
  std::ofstream full("/dev/full", std::ios::binary);
  RecordingRunner runner;
  Console con(in, full, err, runner);
  con.record(7, " TEXT");
  try {
    con.flush(7);
    FAIL();
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.diagnostic.code, Code::F6422);
    EXPECT_EQ(end.diagnostic.kind, Kind::Write);
    EXPECT_EQ(end.diagnostic.name, "CON");
  }
}

// A command that sends an interrupt and a quit to the program and then an
// interrupt to its own shell: the program (this test) ignores them while the
// command runs, the shell dies of its interrupt before its last command,
// and the program's own handling is back once the command has ended.
TEST(ShellRunner, InterruptsWhileACommandRunsReachOnlyTheCommand) {
  struct sigaction byDefault {}, oldInt {}, oldQuit {}, nowInt {}, nowQuit {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ASSERT_EQ(sigaction(SIGINT, &byDefault, &oldInt), 0);
  ASSERT_EQ(sigaction(SIGQUIT, &byDefault, &oldQuit), 0);
  TempDir dir;
  const std::string after = (dir / "after").string();
  ShellRunner shell;
  shell.run("kill -INT $PPID; kill -QUIT $PPID; kill -INT $$; touch '" + after + "'");
  sigaction(SIGINT, nullptr, &nowInt);
  sigaction(SIGQUIT, nullptr, &nowQuit);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  EXPECT_FALSE(std::filesystem::exists(after));
  EXPECT_EQ(nowInt.sa_handler, SIG_DFL);
  EXPECT_EQ(nowQuit.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace quelmaro

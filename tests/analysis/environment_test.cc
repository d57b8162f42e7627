// Whole runs of the built program against its environment: closed standard
// descriptors, pipes as the input, an interrupt at a pause command, a score
// file that cannot be written to its end, and device names as the score
// file. Every run is bounded by a time limit, so a hang fails.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>

#include "support/process.h"
#include "support/program.h"

namespace quelmaro {
namespace {

namespace fs = std::filesystem;
using testing::example;
using testing::feedPipe;
using testing::golden;
using testing::Launch;
using testing::Outcome;
using testing::Process;
using testing::readFile;
using testing::runToTheEnd;
using testing::TempDir;
using testing::writeFile;

std::string diagnostic(int stmt, const std::string& code, const std::string& kind,
                       const std::string& name, const std::string& message) {
  return "\r\nQUELMARO(" + std::to_string(stmt) + ") : run-time error " + code + ": " + kind +
         "(" + name + ")\r\n- " + message + "\r\n";
}

// Everything the example prints up to its stop, with the open line closed
// once at the end, as a run that fails at the score file leaves it.
std::string printedBeforeTheStop() {
  const std::string full = golden("small.out");
  return full.substr(0, full.rfind("\r\nStop - Program terminated.")) + "\r\n";
}

// A launch in dir with the outputs in files of the folder.
Launch inDir(const TempDir& dir, std::vector<std::string> args) {
  Launch l;
  l.args = std::move(args);
  l.dir = dir.path();
  l.out = (dir / ".stdout").string();
  l.err = (dir / ".stderr").string();
  return l;
}

// The example table followed by more than 16 KiB of lines that are never
// read: a report or a diagnostic written into it would show.
std::string paddedInput() {
  std::string input = example("small.txt");
  for (int k = 0; k < 400; ++k) input += "lines after the last statement are never read\n";
  return input;
}

TEST(Environment, AClosedStandardDescriptorGivesItsNumberToNoFile) {
  const std::string writeRefused =
      diagnostic(321, "F6421", "WRITE", "CON", "file read-only or locked against writing");
  struct Case {
    const char* what;
    bool in, out, err;         // which descriptors are open
    std::vector<std::string> args;
    bool scoresExist;          // a score file is there before the run
    int status;
    std::string stdoutBytes, stderrBytes;
  } cases[] = {
      // The report's first write, at the listing's pause, is refused.
      {"stdout", true, false, true, {"in.txt", "sc"}, false, 1, "", writeRefused},
      // Reading meets the end: the pauses continue, the prompt fails.
      {"stdin", false, true, true, {"in.txt", "sc"}, false, 0, golden("small.out"), ""},
      {"stdin, prompt", false, true, true, {}, false, 1,
       "File name missing or blank - please enter file name\r\nUNIT 5? ",
       diagnostic(41, "F6501", "READ", "CON", "end of file encountered")},
      // The diagnostic is lost; the status tells.
      {"stderr", true, true, false, {"in.txt", "sc"}, true, 1, printedBeforeTheStop(), ""},
      {"all three", false, false, false, {"in.txt", "sc"}, false, 1, "", ""},
  };
  const std::string input = paddedInput();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir / "in.txt", input);
    if (c.scoresExist) writeFile(dir / "sc", "old scores\n");
    Launch l = inDir(dir, c.args);
    if (!c.in) l.in.clear();
    if (!c.out) l.out.clear();
    if (!c.err) l.err.clear();
    const Outcome e = runToTheEnd(l);
    EXPECT_EQ(e.status, c.status);
    EXPECT_EQ(e.out, c.stdoutBytes);
    EXPECT_EQ(e.err, c.stderrBytes);
    EXPECT_EQ(readFile(dir / "in.txt"), input);
    if (c.scoresExist) {
      EXPECT_EQ(readFile(dir / "sc"), "old scores\n");
    } else if (c.status == 0) {
      EXPECT_EQ(readFile(dir / "sc"), golden("small.sco"));
    } else {
      EXPECT_FALSE(fs::exists(dir / "sc"));
    }
  }
}

// A named pipe, and /dev/stdin on a pipe, as the input file: the program
// only reads them, so a writer that closes ends the input and the run does
// not hang.
TEST(Environment, APipeAsTheInputFile) {
  const std::string table = example("small.txt");
  const std::string part = table.substr(0, table.find("'AB'"));  // the sizes, the option, AA
  struct Case {
    const char* what;
    bool named;  // else the pipe is stdin, named /dev/stdin
    std::string bytes;
    int status;
    int stmt;  // of the F6501 when the table is cut short
  } cases[] = {
      {"named pipe, whole table", true, table, 0, 0},
      {"named pipe, writer closes early", true, part, 1, 52},
      {"named pipe, writer closes at once", true, "", 1, 42},
      {"/dev/stdin, whole table", false, table, 0, 0},
      {"/dev/stdin, writer closes early", false, part, 1, 52},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string name = c.named ? "fifo" : "/dev/stdin";
    Launch l = inDir(dir, {name, "sc"});
    bool fed = false;
    if (c.named) {
      ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
      Process p(l);
      fed = feedPipe(dir / "fifo", c.bytes);
      EXPECT_EQ(p.wait(), c.status);
    } else {
      int ends[2];
      ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
      l.inFd = ends[0];
      Process p(l);
      ::close(ends[0]);
      fed = testing::writeAndClose(ends[1], c.bytes,
                                   std::chrono::steady_clock::now() + std::chrono::seconds(10));
      EXPECT_EQ(p.wait(), c.status);
    }
    EXPECT_TRUE(fed);
    if (c.status == 0) {
      EXPECT_EQ(readFile(l.out), golden("small.out"));
      EXPECT_EQ(readFile(l.err), "");
      EXPECT_EQ(readFile(dir / "sc"), golden("small.sco"));
    } else {
      EXPECT_EQ(readFile(l.out), "");
      EXPECT_EQ(readFile(l.err),
                diagnostic(c.stmt, "F6501", "READ", name, "end of file encountered"));
      EXPECT_FALSE(fs::exists(dir / "sc"));
    }
  }
}

// An interrupt or a quit sent to the whole process group while a pause
// command runs, as the terminal sends Ctrl-C or Ctrl-\: the command ends,
// the run goes on and completes with its score file. The signal is sent
// once the command's sleep runs, so that it cannot fall between two
// commands of the shell.
TEST(Environment, AnInterruptAtAPauseCommandEndsOnlyTheCommand) {
  for (int sig : {SIGINT, SIGQUIT}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    writeFile(dir / "in.txt", example("small.txt"));
    writeFile(dir / ".keys", "sleep 60; touch slept\n");
    Launch l = inDir(dir, {"in.txt", "sc"});
    l.in = (dir / ".keys").string();
    l.ownGroup = true;
    Process p(l);
    ASSERT_TRUE(testing::runsInGroup(p.pid(), "sleep"));
    p.kill(sig);
    EXPECT_EQ(p.wait(), 0);
    EXPECT_FALSE(fs::exists(dir / "slept"));
    EXPECT_EQ(readFile(l.out), golden("small.out"));
    EXPECT_EQ(readFile(l.err), "");
    EXPECT_EQ(readFile(dir / "sc"), golden("small.sco"));
  }
}

// A run that fails after it created the score file leaves none behind:
// the score file reaching a file size limit part-way through its one write
// (the report goes to /dev/null, which has no size), and the report
// reaching the limit in its last write, after the score file was complete.
TEST(Environment, AFailedRunRemovesTheScoreFileItCreated) {
  const std::string report = golden("small.out");
  ASSERT_GT(golden("small.sco").size(), 200u);
  struct Case {
    const char* what;
    bool reportToFile;
    long limit;
    std::string err;
  } cases[] = {
      {"score file cut short", false, 200,
       diagnostic(120, "F6421", "WRITE", "sc", "file read-only or locked against writing")},
      {"report cut short at the end", true, static_cast<long>(report.size()) - 5,
       diagnostic(122, "F6421", "WRITE", "CON", "file read-only or locked against writing")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir / "in.txt", example("small.txt"));
    Launch l = inDir(dir, {"in.txt", "sc"});
    if (!c.reportToFile) l.out = "/dev/null";
    l.fileSizeLimit = c.limit;
    const Outcome e = runToTheEnd(l);
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.err, c.err);
    if (c.reportToFile) {
      EXPECT_EQ(e.out, report.substr(0, report.size() - 5));
    }
    EXPECT_FALSE(fs::exists(dir / "sc"));
    EXPECT_EQ(readFile(dir / "in.txt"), example("small.txt"));
  }
}

// Only a bare name names a device; with an extension it is a file.
TEST(Environment, DeviceNamesWithAndWithoutAnExtensionAsTheScoreFile) {
  struct Case {
    const char* name;
    bool file;
  } cases[] = {
      {"NUL", false},     {"nul", false},     {"nul.txt", true}, {"aux.dat", true},
      {"con.sco", true},  {"line.csv", true}, {"NUL.", true},    {"err.out", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir / "in.txt", example("small.txt"));
    const Outcome e = runToTheEnd(inDir(dir, {"in.txt", c.name}));
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.out, golden("small.out"));
    EXPECT_EQ(e.err, "");
    if (c.file) {
      EXPECT_EQ(readFile(dir / c.name), golden("small.sco"));
    } else {
      EXPECT_FALSE(fs::exists(dir / c.name));
    }
  }
}

// Scores on the error output take the console's carriage control with the
// device's own line: no line end before the first record, as the device's
// line starts closed, and one after the last, when the unit is closed.
TEST(Environment, ScoresOnTheErrorOutput) {
  TempDir dir;
  writeFile(dir / "in.txt", example("small.txt"));
  const Outcome e = runToTheEnd(inDir(dir, {"in.txt", "ERR"}));
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.out, golden("small.out"));
  EXPECT_EQ(e.err,
            "AA       1.094374    8.161545E-02\r\n"
            "AB  -3.567363E-01    2.780905E-01\r\n"
            "AC  -2.705860E-01   -8.631953E-02\r\n"
            "AD  -3.819232E-02   -1.709218E-01\r\n"
            "X1   6.977127E-01   -1.421009E-02\r\n"
            "X2  -3.943088E-01   -2.710108E-01\r\n"
            "X3  -3.221195E-01    1.707026E-01\r\n");
}

}  // namespace
}  // namespace quelmaro

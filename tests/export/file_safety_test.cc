// Whole runs of the built quelmaro-export on the safety of files: no output
// may be a file the run reads, and a write that fails (a full disk, a
// file-size limit) ends with one line naming the file and leaves nothing of
// the run behind. Full disks are small tmpfs mounts in a private mount
// namespace of the run alone.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/program.h"

namespace quelmaro {
namespace {

namespace fs = std::filesystem;
using testing::Launch;
using testing::Process;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

struct Ended {
  int status;
  std::string err;
};

Launch exportIn(const TempDir& dir, std::vector<std::string> args) {
  return testing::exportLaunch(dir.path(), std::move(args));
}

Ended run(const Launch& l) {
  Process p(l);
  const int status = p.wait(std::chrono::seconds(60));
  return {status, readFile(l.err)};
}

// A table of 80 rows and 6 columns (labels of two letters, as quelmaro's
// format keeps them): its JSON, CSV, maps, page and quelmaro-format copy
// each pass 1 KiB.
std::string table80() {
  std::string t = "x,a,b,c,d,e,f\n";
  for (int i = 0; i < 80; ++i) {
    t += static_cast<char>('a' + i / 26);
    t += static_cast<char>('a' + i % 26);
    for (int j = 0; j < 6; ++j) {
      t += ',';
      t += std::to_string(1 + (i * 7 + j * 13 + i * j) % 23);
    }
    t += '\n';
  }
  return t;
}

// A questionnaire of 300 respondents.
std::string questionnaire300() {
  std::string q = ",q1,q2,q3\n";
  for (int i = 1; i <= 300; ++i) {
    q += 'p';
    q += std::to_string(i);
    for (const char answer : {"abc"[i % 3], "xy"[(i / 3) % 2], "uvw"[(i / 7) % 3]}) {
      q += ',';
      q += answer;
    }
    q += '\n';
  }
  return q;
}

// The names in dir, with "." files, sorted.
std::vector<std::string> namesIn(const fs::path& dir) { return testing::filesIn(dir); }

bool hasTemporary(const std::vector<std::string>& names) {
  for (const std::string& n : names)
    if (n.starts_with(".qx-")) return true;
  return false;
}

// An output naming a file the run reads is refused as a usage error,
// --force or not, whatever its kind of name: the input stays as it was.
TEST(ExportFileSafety, NoOutputIsAFileTheRunReads) {
  const std::string table = "x,a,b,c\nr,1,2,3\ns,3,1,2\nt,2,2,5\nu,4,1,1\n";
  const std::string mtx =
      "%%MatrixMarket matrix coordinate integer general\n3 3 5\n1 1 2\n2 2 3\n1 2 1\n3 3 4\n3 1 1\n";
  struct Case {
    std::vector<std::string> args;
    std::string input, shown;  // the file read and kept, and how the message names it
    bool onStdin = false, stdoutOnInput = false;
  };
  const Case cases[] = {
      {{"t.csv", "-o", "t.csv", "--force"}, "t.csv", "-o t.csv and the table t.csv"},
      {{"t.csv", "-o", "t.csv"}, "t.csv", "-o t.csv and the table t.csv"},
      {{"t.csv", "--html", "t.csv", "--force"}, "t.csv", "--html t.csv and the table t.csv"},
      {{"t.csv", "-o", "hard.csv", "--force"}, "t.csv", "-o hard.csv and the table t.csv"},
      {{"soft.csv", "-o", "t.csv", "--force"}, "t.csv", "-o t.csv and the table soft.csv"},
      {{"--engine", "exact", "t.csv", "--write-input", "t.csv", "--force"}, "t.csv",
       "--write-input t.csv and the table t.csv"},
      {{"d/individuals.csv", "--csv", "d", "--force"}, "d/individuals.csv",
       "--csv d/individuals.csv and the table d/individuals.csv"},
      {{"--table-format", "csv", "m/map-1-2.svg", "--svg", "m", "--force"}, "m/map-1-2.svg",
       "--svg m/map-1-2.svg and the table m/map-1-2.svg"},
      {{"m.mtx", "--row-labels", "rl.txt", "-o", "rl.txt", "--force"}, "rl.txt",
       "-o rl.txt and --row-labels rl.txt"},
      {{"m.mtx", "--column-labels", "cl.txt", "--html", "cl.txt"}, "cl.txt",
       "--html cl.txt and --column-labels cl.txt"},
      {{"--table-format", "csv", "-", "-o", "t.csv", "--force"}, "t.csv",
       "-o t.csv and the table standard input", true},
      {{"t.csv"}, "t.csv", "standard output: a file the run reads", false, true},
      {{"--mca", "q.csv", "-o", "q.csv", "--force"}, "q.csv",
       "-o q.csv and the questionnaire q.csv"},
  };
  for (const Case& c : cases) {
    std::string shownArgs;
    for (const std::string& a : c.args) shownArgs += a + " ";
    SCOPED_TRACE(shownArgs);
    TempDir dir;
    writeFile(dir / "t.csv", table);
    fs::create_hard_link(dir / "t.csv", dir / "hard.csv");
    fs::create_symlink("t.csv", dir / "soft.csv");
    fs::create_directory(dir / "d");
    writeFile(dir / "d/individuals.csv", table);
    fs::create_directory(dir / "m");
    writeFile(dir / "m/map-1-2.svg", table);
    writeFile(dir / "m.mtx", mtx);
    writeFile(dir / "rl.txt", "a\nb\nc\n");
    writeFile(dir / "cl.txt", "x\ny\nz\n");
    writeFile(dir / "q.csv", ",q1,q2\n1,a,x\n2,b,y\n3,a,y\n4,b,x\n5,a,x\n");
    const std::string before = readFile(dir / c.input);
    Launch l = exportIn(dir, c.args);
    int fd = -1;
    if (c.onStdin) l.in = (dir / c.input).string();
    if (c.stdoutOnInput) {
      fd = ::open((dir / c.input).c_str(), O_WRONLY | O_APPEND);
      l.outFd = fd;
    }
    const Ended e = run(l);
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(e.status, 2) << e.err;
    EXPECT_NE(e.err.find(c.shown), std::string::npos) << e.err;
    EXPECT_NE(e.err.find("a file the run reads, never an output"), std::string::npos) << e.err;
    EXPECT_EQ(readFile(dir / c.input), before);
    EXPECT_FALSE(hasTemporary(namesIn(dir.path())));
    EXPECT_FALSE(hasTemporary(namesIn(dir / "m")));
  }
}

// Where a private mount namespace with a tmpfs of its own can be made.
bool tmpfsAllowed() {
  return std::system("/usr/bin/unshare -m /bin/sh -c 'mount -t tmpfs -o size=64k t /mnt' "
                     ">/dev/null 2>&1") == 0;
}

// Every output kind against a full disk and against a file-size limit:
// exit 1, one line naming the file and the reason, no temporary and no
// folder of the run left, and nothing else written where it failed.
TEST(ExportFileSafety, WriteErrorsEndCleanly) {
  struct Case {
    std::vector<std::string> args;  // OUT stands for the folder that fails
    std::string failing;            // the name the message gives
    bool onStdout = false;          // standard output is OUT/out.json
  };
  const Case cases[] = {
      {{"t.csv", "-o", "OUT/r.json"}, "OUT/r.json"},
      {{"t.csv", "-o", "null", "--csv", "OUT/csv"}, "OUT/csv/"},
      {{"t.csv", "-o", "null", "--svg", "OUT/svg"}, "OUT/svg/map-1-2.svg"},
      {{"t.csv", "-o", "null", "--html", "OUT/p.html"}, "OUT/p.html"},
      {{"t.csv", "--engine", "exact", "-o", "null", "--write-input", "OUT/t.txt"}, "OUT/t.txt"},
      {{"t.csv"}, "standard output", true},
      {{"--mca", "q.csv", "-o", "OUT/m.json"}, "OUT/m.json"},
      {{"--mca", "q.csv", "-o", "null", "--csv", "OUT/mcsv"}, "OUT/mcsv/"},
  };
  const bool fullDisk = tmpfsAllowed();
  for (const bool onFullDisk : {true, false}) {
    if (onFullDisk && !fullDisk) {
      std::fprintf(stderr, "skipped: the full disk (no private mount namespace: unshare -m)\n");
      continue;
    }
    for (const Case& c : cases) {
      SCOPED_TRACE((onFullDisk ? "full disk: " : "file-size limit: ") + c.args.back());
      TempDir dir;
      writeFile(dir / "t.csv", table80());
      writeFile(dir / "q.csv", questionnaire300());
      ASSERT_EQ(::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
      fs::create_directory(dir / "out");
      const std::string out = onFullDisk ? "out" : ".";
      const auto placed = [&](const std::string& a) {
        return a.starts_with("OUT/") ? out + a.substr(3) : a;
      };
      std::vector<std::string> args;
      for (const std::string& a : c.args) args.push_back(placed(a));
      Launch l = exportIn(dir, args);
      if (onFullDisk) {
        // The run on a 64 KiB tmpfs that a filler fills; what is left in
        // it is listed before the namespace goes.
        std::vector<std::string> script = {
            "-m", "/bin/sh", "-c",
            std::string("mount -t tmpfs -o size=64k full out && yes | head -c 65536 > out/filler "
                        "&& \"$0\" \"$@\"") +
                (c.onStdout ? " > out/out.json" : "") + "; s=$?; ls -A out > listing; exit $s",
            QUELMARO_EXPORT_EXE};
        script.insert(script.end(), args.begin(), args.end());
        l.exe = "/usr/bin/unshare";
        l.args = script;
      } else {
        l.fileSizeLimit = 1024;
        if (c.onStdout) l.out = (dir / "out.json").string();
      }
      const Ended e = run(l);
      const std::string failing = placed(c.failing);
      const std::string reason = onFullDisk ? "No space left on device" : "File too large";
      EXPECT_EQ(e.status, 1) << e.err;
      EXPECT_EQ(e.err.rfind("quelmaro-export: " + failing, 0), 0u) << e.err;
      EXPECT_NE(e.err.find(reason + "\n"), std::string::npos) << e.err;
      EXPECT_EQ(std::count(e.err.begin(), e.err.end(), '\n'), 1) << e.err;
      if (onFullDisk) {
        const std::string left = c.onStdout ? "filler\nout.json\n" : "filler\n";
        EXPECT_EQ(readFile(dir / "listing"), left);
      } else {
        std::vector<std::string> left = namesIn(dir.path());
        std::erase(left, ".stderr");
        std::erase(left, ".stdout");
        std::erase(left, "out.json");
        EXPECT_EQ(left, (std::vector<std::string>{"null", "out", "q.csv", "t.csv"}));
      }
    }
  }
}

}  // namespace
}  // namespace quelmaro

// Whole runs of the built quelmaro-export on the safety of files: no output
// may be a file the run reads, and a write that fails (a full disk, a
// file-size limit) ends with one line naming the file and leaves nothing of
// the run behind. Full disks are small tmpfs mounts in a private mount
// namespace of the run alone.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

#include "support/build_kind.h"
#include "support/process.h"
#include "support/program.h"

namespace quelmaro {
namespace {

namespace fs = std::filesystem;
using testing::filesIn;
using testing::Launch;
using testing::Outcome;
using testing::Process;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

Launch exportIn(const TempDir& dir, std::vector<std::string> args) {
  return testing::exportLaunch(dir.path(), std::move(args));
}

Outcome run(const Launch& l) { return testing::runToTheEnd(l, std::chrono::seconds(60)); }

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
      {{"d/rows.csv", "--csv", "d", "--force"}, "d/rows.csv",
       "--csv d/rows.csv and the table d/rows.csv"},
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
    writeFile(dir / "d/rows.csv", table);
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
    const Outcome e = run(l);
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(e.status, 2) << e.err;
    EXPECT_NE(e.err.find(c.shown), std::string::npos) << e.err;
    EXPECT_NE(e.err.find("a file the run reads, never an output"), std::string::npos) << e.err;
    EXPECT_EQ(readFile(dir / c.input), before);
    EXPECT_FALSE(hasTemporary(filesIn(dir.path())));
    EXPECT_FALSE(hasTemporary(filesIn(dir / "m")));
  }
}

// Where a private mount namespace with a tmpfs of its own can be made.
bool tmpfsAllowed() {
  return std::system("/usr/bin/unshare -m /bin/sh -c 'mount -t tmpfs -o size=64k t /mnt' "
                     ">/dev/null 2>&1") == 0;
}

// Every output kind against a full disk or against a file-size limit:
// exit 1, one line naming the file and the reason, no temporary and no
// folder of the run left, and nothing else written where it failed.
void expectWriteErrorsEndCleanly(bool onFullDisk) {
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
      {{"--mca", "q.csv", "-o", "null", "--svg", "OUT/msvg"}, "OUT/msvg/"},
      {{"--mca", "q.csv", "-o", "null", "--html", "OUT/m.html"}, "OUT/m.html"},
      {{"mca", "q.csv"}, "standard output", true},
  };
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
    const Outcome e = run(l);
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
      std::vector<std::string> left = filesIn(dir.path());
      std::erase(left, ".stderr");
      std::erase(left, ".stdout");
      std::erase(left, "out.json");
      EXPECT_EQ(left, (std::vector<std::string>{"null", "out", "q.csv", "t.csv"}));
    }
  }
}

TEST(ExportFileSafety, WriteErrorsOnAFullDiskEndCleanly) {
  if (!tmpfsAllowed()) GTEST_SKIP() << "no private mount namespace with a tmpfs (unshare -m)";
  expectWriteErrorsEndCleanly(true);
}

TEST(ExportFileSafety, WriteErrorsAtAFileSizeLimitEndCleanly) { expectWriteErrorsEndCleanly(false); }

// The FIFO fifo held open for writing as soon as the run opens it to read:
// the run is then past every check before reading. Returns the writing
// end, or -1 when no reader came within the limit.
int writerOf(const fs::path& fifo) {
  return testing::openWriter(fifo, std::chrono::steady_clock::now() + std::chrono::seconds(20));
}

// Writes the bytes to the FIFO's writing end and closes it; a reader that
// is gone is a failed expectation, not a SIGPIPE of the tests.
void feed(int fd, const std::string& bytes) {
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  sigset_t pipe, old;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe, &old);
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  const timespec none{0, 0};
  ::sigtimedwait(&pipe, nullptr, &none);
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::close(fd);
}

const std::string kTable = "x,a,b,c\nr,1,2,3\ns,3,1,2\nt,2,2,5\nu,4,1,1\n";

// Every output's folder is checked before the input is read: a run whose
// input is a FIFO that no one writes ends at once when a folder is missing,
// not writable or a file, and waits at the FIFO when every folder is sound.
TEST(ExportFileSafety, EveryFolderIsCheckedBeforeTheInputIsRead) {
  TempDir dir;
  writeFile(dir / "t.csv", kTable);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
  const std::vector<std::string> csv = {"--table-format", "csv", "fifo"};
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-o", "nodir/r.json"}, "nodir/r.json: No such file or directory"},
      {{"-o", "r.json", "--html", "nodir/p.html"}, "nodir/p.html: No such file or directory"},
      {{"-o", "r.json", "--svg", "t.csv/maps"}, "t.csv/maps: Not a directory"},
      {{"-o", "r.json", "--csv", "t.csv/c"}, "t.csv/c/eigenvalues.csv: Not a directory"},
      {{"-o", "r.json", "--engine", "exact", "--write-input", "nodir/in.txt"},
       "nodir/in.txt: No such file or directory"},
      {{"--mca", "fifo", "-o", "nodir/r.json"}, "nodir/r.json: No such file or directory"},
      {{"--mca", "fifo", "-o", "r.json", "--svg", "t.csv/m"}, "t.csv/m: Not a directory"},
      {{"--mca", "fifo", "-o", "r.json", "--csv", "t.csv/c"},
       "t.csv/c/eigenvalues.csv: Not a directory"},
      {{"--mca", "fifo", "--html", "nodir/p.html"}, "nodir/p.html: No such file or directory"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    if (args[0] != "--mca") args.insert(args.begin(), csv.begin(), csv.end());
    Process p(exportIn(dir, args));
    EXPECT_EQ(p.wait(std::chrono::seconds(10)), 1) << c.message;
    EXPECT_EQ(readFile(dir / ".stderr"), "quelmaro-export: " + c.message + "\n");
  }
  // A missing folder that --svg creates holds -o's file and --html's too,
  // for a table and for a questionnaire.
  const struct {
    std::vector<std::string> args;
    std::string input;
  } runs[] = {
      {csv, kTable},
      {{"mca", "fifo"}, "id,q1,q2,q3\nr1,A,X,m\nr2,B,Y,n\nr3,A,Y,n\nr4,B,X,m\nr5,A,X,n\n"},
  };
  for (const auto& run : runs) {
    fs::remove_all(dir / "new");
    std::vector<std::string> args = run.args;
    for (const char* a : {"-o", "new/r.json", "--svg", "new", "--html", "new/p.html"})
      args.push_back(a);
    Process p(exportIn(dir, args));
    const int writer = writerOf(dir / "fifo");
    ASSERT_GE(writer, 0) << readFile(dir / ".stderr");
    feed(writer, run.input);
    EXPECT_EQ(p.wait(), 0) << readFile(dir / ".stderr");
    EXPECT_TRUE(fs::exists(dir / "new/r.json")) << run.args[0];
    EXPECT_TRUE(fs::exists(dir / "new/p.html")) << run.args[0];
    EXPECT_TRUE(fs::exists(dir / "new/map-1-2.svg")) << run.args[0];
  }
}

// A run under nohup keeps SIGHUP ignored and ends its work.
TEST(ExportFileSafety, SighupIgnoredUnderNohup) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
  Launch l = exportIn(dir, {QUELMARO_EXPORT_EXE, "--table-format", "csv", "fifo", "-o", "r.json",
                            "--csv", "c"});
  l.exe = "/usr/bin/nohup";
  Process p(l);
  const int writer = writerOf(dir / "fifo");
  ASSERT_GE(writer, 0);
  ::kill(p.pid(), SIGHUP);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  feed(writer, kTable);
  EXPECT_EQ(p.wait(), 0) << readFile(dir / ".stderr");
  EXPECT_TRUE(fs::exists(dir / "r.json"));
  EXPECT_TRUE(fs::exists(dir / "c/rows.csv"));
}

// An output that appears while the run waits at its FIFO input is kept,
// and the run leaves nothing of its own.
TEST(ExportFileSafety, AnOutputThatAppearsDuringTheRunIsKept) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
  Process p(exportIn(dir, {"--table-format", "csv", "fifo", "-o", "r.json", "--csv", "c"}));
  const int writer = writerOf(dir / "fifo");
  ASSERT_GE(writer, 0);
  writeFile(dir / "r.json", "theirs");
  feed(writer, kTable);
  EXPECT_EQ(p.wait(), 1);
  EXPECT_EQ(readFile(dir / ".stderr"),
            "quelmaro-export: r.json: the file exists (--force replaces it)\n");
  EXPECT_EQ(readFile(dir / "r.json"), "theirs");
  EXPECT_EQ(filesIn(dir.path()),
            (std::vector<std::string>{".stderr", ".stdout", "fifo", "r.json"}));
}

// Names that are no file to write: a folder, and a descriptor open only
// for reading (in a private /dev of the run's own).
TEST(ExportFileSafety, FoldersAndReadOnlyDescriptorsAreNoOutputs) {
  TempDir dir;
  writeFile(dir / "t.csv", kTable);
  writeFile(dir / "other.txt", "kept");
  for (const char* name : {".", "..", "./"}) {
    const Outcome e = run(exportIn(dir, {"t.csv", "-o", name}));
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.err, std::string("quelmaro-export: ") + name + ": names a folder, not a file\n");
  }
  if (!testing::privateDevAllowed()) GTEST_SKIP() << "no private mount namespace (unshare -m -r)";
  Launch l = exportIn(dir, {"-c", "exec \"$0\" \"$@\" 3<other.txt", QUELMARO_EXPORT_EXE, "t.csv",
                            "-o", "/dev/fd/3"});
  l.exe = "/bin/sh";
  const Outcome e = run(testing::withPrivateDev(l));
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.err, "quelmaro-export: /dev/fd/3: not open for writing\n");
  EXPECT_EQ(readFile(dir / "other.txt"), "kept");
}

// As a user who may not write in a folder, every output there is refused
// before the input is read (root writes anywhere: the run is made as
// nobody).
TEST(ExportFileSafety, AFolderTheUserMayNotWriteIsRefusedFirst) {
  if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv"))
    GTEST_SKIP() << "needs root and setpriv to run as nobody";
  // Under the emulator the program is a script in the build tree, which
  // nobody may not be able to read (a clone in a private folder).
  if (testing::kEmulated) GTEST_SKIP() << "runs the program as nobody, not under the emulator";
  TempDir dir;
  fs::permissions(dir.path(), fs::perms(0755));
  fs::create_directory(dir / "ro");
  fs::permissions(dir / "ro", fs::perms(0555));
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
  ::chmod((dir / "fifo").c_str(), 0666);
  for (const std::vector<std::string>& outputs :
       {std::vector<std::string>{"-o", "ro/r.json"}, {"-o", "/proc/self/fd/2", "--csv", "ro/c"},
        {"-o", "/proc/self/fd/2", "--svg", "ro/m"}, {"-o", "/proc/self/fd/2", "--html", "ro/p.html"}}) {
    std::vector<std::string> args = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                     QUELMARO_EXPORT_EXE, "--table-format", "csv", "fifo"};
    args.insert(args.end(), outputs.begin(), outputs.end());
    Launch l = exportIn(dir, args);
    l.exe = "/usr/bin/setpriv";
    l.err = (dir / "err.txt").string();
    Process p(l);
    EXPECT_EQ(p.wait(std::chrono::seconds(10)), 1) << outputs[1];
    const std::string err = readFile(dir / "err.txt");
    EXPECT_TRUE(err.starts_with("quelmaro-export: ro/")) << err;
    EXPECT_TRUE(err.ends_with(": Permission denied\n")) << err;
  }
}

}  // namespace
}  // namespace quelmaro

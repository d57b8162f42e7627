// Whole runs of the built quelmaro-export against its environment: devices,
// FIFOs and descriptors as outputs, closed and endless inputs under a memory
// limit, interrupts, two runs at once, and the value, label and option rules.
// Devices and FIFOs are made in each test's own folder; every run is bounded
// by a time limit.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <csignal>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "support/process.h"
#include "support/program.h"

namespace quelmaro {
namespace {

namespace fs = std::filesystem;
using testing::filesIn;
using testing::endOf;
using testing::Launch;
using testing::Outcome;
using testing::Process;
using testing::privateDevAllowed;
using testing::withPrivateDev;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

const std::string kTable = "x,Red,White,Rosé\nParis,10,4,2\nLyon,3,9,4\nNice,1,2,8\nBrest,5,5,1\n";

// How long a run may take before it counts as hung.
constexpr std::chrono::seconds kRunLimit(60);

// A launch of quelmaro-export in dir, its standard output and error in
// files of the folder.
Launch exportIn(const TempDir& dir, std::vector<std::string> args) {
  return testing::exportLaunch(dir.path(), std::move(args));
}

Outcome run(const Launch& l) { return testing::runToTheEnd(l, kRunLimit); }


bool namesDev(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& a) { return a.starts_with("/dev/"); });
}

// A run of the companion in the folder; one whose arguments name /dev
// entries runs in its private /dev, and fails the test where none can be
// made.
Outcome run(const TempDir& dir, std::vector<std::string> args) {
  if (!namesDev(args)) return run(exportIn(dir, std::move(args)));
  if (!privateDevAllowed()) {
    ADD_FAILURE() << "a run naming /dev needs a private mount namespace (unshare -m -r)";
    return Outcome{};
  }
  return run(withPrivateDev(exportIn(dir, std::move(args))));
}

// A character device node made in the test's folder (1,3: a null device;
// 1,7: a full one), or false where the test may not make one.
bool makeDevice(const fs::path& at, unsigned minor) {
  return ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

mode_t kindOf(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// The names in dir and below it, with the folders, sorted.
std::vector<std::string> treeOf(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

// The bytes a FIFO gives its reader, read on a thread.
class FifoReader {
 public:
  explicit FifoReader(const fs::path& fifo)
      : thread_([this, fifo] {
          const int fd = ::open(fifo.c_str(), O_RDONLY);
          char buf[65536];
          for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;)
            bytes_.append(buf, static_cast<std::size_t>(n));
          if (fd >= 0) ::close(fd);
        }) {}
  std::string bytes() {
    thread_.join();
    return bytes_;
  }

 private:
  std::string bytes_;
  std::thread thread_;
};

// A pipe into the program's standard input, written on a thread: the head
// once, then the body over and over until `total` bytes (its last copy cut
// to fit), then the tail, or until the reader goes. The writer's SIGPIPE is
// blocked on its thread alone.
class Feeder {
 public:
  Feeder(std::string head, std::string body, std::uint64_t total, std::string tail = "") {
    int p[2];
    if (::pipe(p) != 0) std::abort();
    readEnd_ = p[0];
    thread_ = std::thread([this, w = p[1], head = std::move(head), body = std::move(body), total,
                           tail = std::move(tail)] {
      sigset_t s;
      sigemptyset(&s);
      sigaddset(&s, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &s, nullptr);
      std::uint64_t done = 0;
      auto put = [&](std::string_view b) {
        for (std::size_t at = 0; at < b.size();) {
          const ssize_t n = ::write(w, b.data() + at, b.size() - at);
          if (n <= 0) return false;
          at += static_cast<std::size_t>(n);
        }
        done += b.size();
        return true;
      };
      std::string block = body;  // whole copies of the body, 64 KiB at least
      while (!body.empty() && block.size() < (1 << 16)) block += body;
      bool ok = put(head);
      while (ok && done < total && !block.empty())
        ok = put(std::string_view(block).substr(0, std::min<std::uint64_t>(block.size(), total - done)));
      if (ok) put(tail);
      written_ = done;
      ::close(w);
    });
  }
  ~Feeder() {
    closeReadEnd();
    if (thread_.joinable()) thread_.join();
  }
  int readEnd() const { return readEnd_; }
  void closeReadEnd() {
    if (readEnd_ >= 0) ::close(readEnd_);
    readEnd_ = -1;
  }
  std::uint64_t written() {
    thread_.join();
    return written_;
  }

 private:
  int readEnd_ = -1;
  std::atomic<std::uint64_t> written_{0};
  std::thread thread_;
};

// Row 1: a device, a FIFO, a link to one and a descriptor as an output are
// written in place, with or without --force, for every option naming a file.
TEST(ExportEnvironment, DevicesFifosAndDescriptorsAreWrittenInPlace) {
  for (const char* option : {"-o", "--html", "--write-input"}) {
    for (bool force : {false, true}) {
      TempDir dir;
      writeFile(dir / "t.csv", kTable);
      if (!makeDevice(dir / "null", 3)) GTEST_SKIP() << "mknod is not allowed here";
      ::mkfifo((dir / "fifo").c_str(), 0644);
      fs::create_symlink("null", dir / "link");
      const std::string other = std::string(option) == "-o" ? "--html" : "-o";
      ASSERT_EQ(run(dir, {"t.csv", option, "expected", other, "x.out"}).status, 0);
      const std::string expected = readFile(dir / "expected");
      fs::remove(dir / "expected");
      fs::remove(dir / "x.out");
      for (const char* target : {"null", "link", "fifo"}) {
        std::vector<std::string> args{"t.csv", option, target, other, "x.out"};
        if (force) args.push_back("--force");
        std::optional<FifoReader> reader;
        if (target == std::string("fifo")) reader.emplace(dir / "fifo");
        const Outcome e = run(dir, args);
        EXPECT_EQ(e.status, 0) << option << " " << target << ": " << e.err;
        if (reader) {
          EXPECT_EQ(reader->bytes(), expected) << option;
        }
        fs::remove(dir / "x.out");
        EXPECT_EQ(kindOf(dir / target), target == std::string("fifo")  ? S_IFIFO
                                        : target == std::string("link") ? S_IFLNK
                                                                        : S_IFCHR)
            << option << " " << target;
      }
      EXPECT_EQ(kindOf(dir / "null"), S_IFCHR);
      EXPECT_EQ(filesIn(dir.path()),
                (std::vector<std::string>{".stderr", ".stdout", "fifo", "link", "null", "t.csv"}));
    }
  }
}

// /dev/stdout, /proc/self/fd/1 and "-" write the descriptor itself, at its
// offset; a >(...) of the shell is a descriptor name too.
TEST(ExportEnvironment, DescriptorNamesWriteTheDescriptor) {
  if (!privateDevAllowed()) GTEST_SKIP() << "no private mount namespace here";
  TempDir dir;
  writeFile(dir / "t.csv", kTable);
  const std::string json = run(dir, {"t.csv"}).out;
  ASSERT_FALSE(json.empty());
  // Inside a private /dev (withPrivateDev): a run given /dev names never
  // reaches the machine's own entries.
  for (const char* name : {"-", "/dev/stdout", "/proc/self/fd/1", "/dev/fd/1"}) {
    const Outcome e = run(withPrivateDev(exportIn(dir, {"t.csv", "-o", name, "--force"})));
    EXPECT_EQ(e.status, 0) << name << e.err;
    EXPECT_EQ(e.out, json) << name;
  }
  const Outcome page =
      run(withPrivateDev(exportIn(dir, {"t.csv", "-o", "x.json", "--html", "/dev/stdout"})));
  EXPECT_EQ(page.status, 0) << page.err;
  EXPECT_TRUE(page.out.starts_with("<!DOCTYPE html>")) << page.out.substr(0, 40);
  EXPECT_EQ(readFile(dir / "x.json"), json);

  const std::string script = "exec '" + std::string(QUELMARO_EXPORT_EXE) +
                             "' t.csv -o >(cat > piped.json) --force; s=$?; wait; exit $s";
  Launch l = exportIn(dir, {"-c", script});
  l.exe = "/bin/bash";
  const Outcome shell = run(withPrivateDev(l));
  EXPECT_EQ(shell.status, 0) << shell.err;
  for (int k = 0; k < 200 && readFile(dir / "piped.json").size() < json.size(); ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(readFile(dir / "piped.json"), json);
}

// "-" is standard output for each option naming a file, at most one of
// them; folders and empty names are refused as a usage error.
TEST(ExportEnvironment, DashEmptyNamesAndOneOutputOnStandardOutput) {
  TempDir dir;
  writeFile(dir / "t.csv", kTable);
  const Outcome legacy = run(dir, {"t.csv", "-o", "x.json", "--write-input", "-"});
  EXPECT_EQ(legacy.status, 0) << legacy.err;
  EXPECT_TRUE(legacy.out.starts_with("4 3 2\n1\n")) << legacy.out;
  const struct {
    std::vector<std::string> args;
    std::string message;
  } refusals[] = {
      {{"t.csv", "-o", ""}, "-o: an empty name"},
      {{"t.csv", "--csv", ""}, "--csv: an empty name"},
      {{"t.csv", "--svg", ""}, "--svg: an empty name"},
      {{"t.csv", "--html", ""}, "--html: an empty name"},
      {{"t.csv", "--write-input", ""}, "--write-input: an empty name"},
      {{"t.csv", "--csv", "-"}, "--csv: names a folder; - (standard output) is for a file"},
      {{"t.csv", "--svg", "-"}, "--svg: names a folder; - (standard output) is for a file"},
      {{"t.csv", "--html", "-"}, "at most one output on standard output (-o (by default) and --html)"},
      {{"t.csv", "-o", "-", "--write-input", "-"},
       "at most one output on standard output (-o and --write-input)"},
      {{"t.csv", "--supplementary-individuals", "Lyon,"}, "--supplementary-individuals: an empty name"},
      {{"t.csv", "--separator", "ab"},
       "--separator: 'ab' is not a separator (one character such as ; or |, or tab)"},
      {{"t.csv", "--separator", "."},
       "--separator: '.' is not a separator (one character such as ; or |, or tab)"},
      {{"t.csv", "-k", ""}, "--factors: an empty value"},
      {{"t.csv", "--supplementary-individuals", ""}, "--supplementary-individuals: an empty value"},
      {{"t.csv", "--supplementary-attributes", ""}, "--supplementary-attributes: an empty value"},
      {{"t.csv", "--row-labels", ""}, "--row-labels: an empty value"},
      {{"t.csv", "--column-labels", ""}, "--column-labels: an empty value"},
      {{"t.csv", "--labels", ""}, "--labels: an empty value"},
      {{"--mca", "t.csv", "--id-column", ""}, "--id-column: an empty value"},
      {{"--mca", "t.csv", "--ignore", ""}, "--ignore: an empty value"},
      {{"t.csv", "--csv-raw"}, "--csv-raw: the CSV tables need --csv"},
  };
  for (const auto& c : refusals) {
    const Outcome e = run(dir, c.args);
    EXPECT_EQ(e.status, 2) << c.message;
    EXPECT_EQ(e.out, "");
    EXPECT_EQ(e.err, "quelmaro-export: " + c.message + "\n");
  }
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{".stderr", ".stdout", "t.csv", "x.json"}));
}

// Row 2: a closed or unreadable standard input ends with one line.
TEST(ExportEnvironment, ReadErrorsEndWithOneLine) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  Launch closed = exportIn(dir, {"-"});
  closed.in = "";
  Launch folderIn = exportIn(dir, {"-", "--table-format", "csv"});
  folderIn.inFd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  const struct {
    Launch launch;
    std::string message;
  } cases[] = {
      {closed, "standard input: Bad file descriptor"},
      {folderIn, "standard input: Is a directory"},
      {exportIn(dir, {"folder"}), "folder: Is a directory"},
      {exportIn(dir, {"folder", "--table-format", "tsv"}), "folder: Is a directory"},
      {exportIn(dir, {"missing.csv"}), "missing.csv: No such file or directory"},
  };
  for (const auto& c : cases) {
    const Outcome e = run(c.launch);
    EXPECT_EQ(e.status, 1) << c.message;
    EXPECT_EQ(e.err, "quelmaro-export: " + c.message + "\n");
  }
  ::close(folderIn.inFd);
}

// The address space the runs below are held to: none under AddressSanitizer,
// whose shadow memory alone is far larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kAddressSpace = -1;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long kAddressSpace = -1;
#else
constexpr long kAddressSpace = 512L << 20;
#endif
#else
constexpr long kAddressSpace = 512L << 20;
#endif

// Row 3: endless or huge inputs end, within 512 MiB of address space, at
// the line at fault; line numbers go beyond 2^31.
TEST(ExportEnvironment, EndlessInputsEndInBoundedMemory) {
  TempDir dir;
  if (!makeDevice(dir / "zero", 5)) GTEST_SKIP() << "mknod is not allowed here";
  const std::uint64_t kHuge = std::uint64_t{2} << 30;  // 2 GiB
  struct Case {
    std::vector<std::string> args;
    std::string head, body;
    std::uint64_t total;
    std::string message;
  };
  const Case cases[] = {
      {{"zero"}, "", "", 0, "zero: line 1: run-time error F6101: invalid INTEGER"},
      {{"zero", "--table-format", "csv"}, "", "", 0, "zero: line 1: longer than 64 MiB"},
      {{"-"}, "", "y\n", kHuge, "standard input: line 1: run-time error F6101: invalid INTEGER"},
      {{"-", "--table-format", "csv"}, "", "y\n", kHuge,
       "standard input: line 1: fewer than 2 attributes"},
      {{"-"}, "", "\n", kHuge,
       "standard input: line 67108865: the input goes on beyond 64 MiB, and the program's format "
       "holds at most 80 x 20 values"},
      {{"-", "--table-format", "csv"}, "x,a,b\nr,1,1\ns,1,bad\n", "t,1,1\n", kHuge,
       "standard input: line 3, column 3: 'bad' is not a number"},
      {{"-", "--table-format", "csv"}, "x,a,b\nr,1,1\n", std::string(1 << 20, 'q'), kHuge,
       "standard input: line 3: longer than 64 MiB"},
      // A short stream announcing as many rows as entries: memory follows
      // the entries read, not the rows they name.
      {{"-", "--table-format", "mtx"},
       "%%MatrixMarket matrix coordinate integer general\n4294967295 3 4294967295\n"
       "4294967295 1 1\n",
       "", 0, "standard input: line 3: the file ends after 1 of the 4294967295 entries announced"},
  };
  for (const Case& c : cases) {
    Launch l = exportIn(dir, c.args);
    l.addressSpaceLimit = kAddressSpace;
    std::optional<Feeder> feeder;
    if (c.args[0] == "-") {
      feeder.emplace(c.head, c.body, c.total);
      l.inFd = feeder->readEnd();
    }
    Process p(l);
    if (feeder) feeder->closeReadEnd();
    const Outcome e = endOf(l, p, kRunLimit);
    EXPECT_EQ(e.status, 1) << c.message;
    EXPECT_EQ(e.err, "quelmaro-export: " + c.message + "\n");
  }
}

// More than 2^31 blank lines before a bad line: its number in 64 bits.
TEST(ExportEnvironment, LineNumbersBeyondTwoToThe31) {
  TempDir dir;
  const std::uint64_t blank = (std::uint64_t{1} << 31) + 4;
  const std::string head = "x,a,b\nr,1,1\n";
  Launch l = exportIn(dir, {"-", "--table-format", "csv"});
  l.addressSpaceLimit = kAddressSpace;
  Feeder feeder(head, std::string(1 << 16, '\n'), head.size() + blank, "s,1,bad\n");
  l.inFd = feeder.readEnd();
  Process p(l);
  feeder.closeReadEnd();
  const Outcome e = endOf(l, p, std::chrono::seconds(120));
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.err, "quelmaro-export: standard input: line " + std::to_string(blank + 3) +
                       ", column 3: 'bad' is not a number\n");
}


std::size_t temporariesIn(const fs::path& dir) {
  std::size_t n = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    n += e.path().filename().string().starts_with(".qx-");
  return n;
}

// Row 5: an interrupt while the set is written (the page a FIFO that no one
// reads, so the run waits at it with every temporary written) removes the
// temporaries and the folders the run made, and ends by the signal.
TEST(ExportEnvironment, InterruptsRemoveWhatTheRunMade) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir dir;
    writeFile(dir / "t.csv", kTable);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    const Launch l = exportIn(dir, {"t.csv", "-o", "x.json", "--csv", "a/b/csv", "--svg",
                                    "m/maps", "--write-input", "in.txt", "--html", "fifo"});
    Process p(l);
    // x.json, in.txt, four tables, one map and nine charts (the scree plot,
    // contributions and cos2 of both kinds on both factors)
    for (int k = 0; k < 2000 && !(fs::exists(dir / "m/maps") && temporariesIn(dir.path()) == 16);
         ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(temporariesIn(dir.path()), 16u) << sig;
    p.kill(sig);
    EXPECT_EQ(p.wait(), 128 + sig);
    EXPECT_EQ(treeOf(dir.path()), (std::vector<std::string>{".stderr", ".stdout", "fifo", "t.csv"}))
        << sig;
    EXPECT_EQ(kindOf(dir / "fifo"), S_IFIFO);
  }
}

// A standard output whose reader is gone: SIGPIPE, and nothing left.
TEST(ExportEnvironment, ABrokenPipeRemovesWhatTheRunMade) {
  TempDir dir;
  writeFile(dir / "t.csv", kTable);
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ::close(p[0]);
  Launch l = exportIn(dir, {"t.csv", "--csv", "c/d", "--html", "page.html"});
  l.out = "";
  l.outFd = p[1];
  Process proc(l);
  ::close(p[1]);
  EXPECT_EQ(proc.wait(), 128 + SIGPIPE);
  EXPECT_EQ(treeOf(dir.path()), (std::vector<std::string>{".stderr", "t.csv"}));
}

// Rows 7 and 19: standard output is written before any file is named; when
// it fails, no file is named and every folder the run made goes.
TEST(ExportEnvironment, AFailedStandardOutputNamesNoFile) {
  TempDir dir;
  writeFile(dir / "t.csv", kTable);
  if (!makeDevice(dir / "full", 7)) GTEST_SKIP() << "mknod is not allowed here";
  Launch l = exportIn(dir, {"t.csv", "--csv", "a/b/csv", "--svg", "x/y/maps", "--html", "p.html"});
  l.out = (dir / "full").string();
  Process p(l);
  EXPECT_EQ(p.wait(), 1);
  EXPECT_EQ(readFile(l.err), "quelmaro-export: standard output: No space left on device\n");
  EXPECT_EQ(treeOf(dir.path()), (std::vector<std::string>{".stderr", "full", "t.csv"}));

  const Outcome noMap = run(dir, {"t.csv", "-k", "0", "--svg", "d", "-o", "x.json"});
  EXPECT_EQ(noMap.status, 0) << noMap.err;
  EXPECT_FALSE(fs::exists(dir / "d"));
}

// Row 6: every target is checked before anything is written; two names of
// one file are refused; with --force a set is replaced whole or not at all.
TEST(ExportEnvironment, OneSetOfFiles) {
  TempDir dir;
  writeFile(dir / "t.csv", kTable);
  writeFile(dir / "x.json", "old");
  fs::create_directory(dir / "page.html");
  fs::create_directory(dir / "tables");
  writeFile(dir / ".stdout", "");
  writeFile(dir / ".stderr", "");
  const std::vector<std::string> before = treeOf(dir.path());
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"t.csv", "-o", "x.json", "--csv", "tables", "--html", "page.html", "--force"},
       "page.html: is a folder"},
      {{"t.csv", "-o", "y.json", "--html", "./y.json"},
       "./y.json: named for two outputs (-o y.json and --html ./y.json)"},
      {{"t.csv", "--csv", ".", "-o", "rows.csv", "--force"},
       "./rows.csv: named for two outputs (-o rows.csv and --csv ./rows.csv)"},
      {{"t.csv", "--csv", "tables", "--write-input", "tables/../tables/columns.csv"},
       "tables/columns.csv: named for two outputs (--write-input "
       "tables/../tables/columns.csv and --csv tables/columns.csv)"},
      {{"t.csv", "-o", "/dev/stdout", "--html", "/dev/fd/1"},
       "/dev/fd/1: named for two outputs (-o /dev/stdout and --html /dev/fd/1)"},
      {{"t.csv", "--html", "/proc/self/fd/1"},
       "/proc/self/fd/1: named for two outputs (-o standard output and --html /proc/self/fd/1)"},
      {{"t.csv", "-o", "no/such/x.json"}, "no/such/x.json: No such file or directory"},
  };
  for (const auto& c : cases) {
    const Outcome e = run(dir, c.args);
    EXPECT_EQ(e.status, 1) << c.message;
    EXPECT_EQ(e.out, "");
    EXPECT_EQ(e.err, "quelmaro-export: " + c.message + "\n");
    EXPECT_EQ(treeOf(dir.path()), before) << c.message;
    EXPECT_EQ(readFile(dir / "x.json"), "old");
  }
}

// Files that are no output of the run are never in its way.
TEST(ExportEnvironment, OnlyTheRunsOwnOutputsAreChecked) {
  TempDir dir;
  writeFile(dir / "t.csv", kTable);
  for (const char* name : {"eigenvalues.csv", "rows.csv", "columns.csv", "map-1-2.svg"})
    writeFile(dir / name, "unrelated");
  fs::create_directory(dir / "empty");
  const Outcome json = run(dir, {"t.csv", "-o", "x.json"});
  EXPECT_EQ(json.status, 0) << json.err;
  const Outcome tables = run(dir, {"t.csv", "-o", "y.json", "--csv", "empty", "--svg", "maps"});
  EXPECT_EQ(tables.status, 0) << tables.err;
  EXPECT_EQ(filesIn(dir / "empty"),
            (std::vector<std::string>{"columns.csv", "eigenvalues.csv", "factor_descriptions.csv",
                                      "rows.csv"}));
  EXPECT_EQ(filesIn(dir / "maps"),
            (std::vector<std::string>{
                "contributions-columns-1.svg", "contributions-columns-2.svg",
                "contributions-rows-1.svg", "contributions-rows-2.svg", "cos2-columns-1.svg",
                "cos2-columns-2.svg", "cos2-rows-1.svg", "cos2-rows-2.svg", "map-1-2.svg",
                "scree.svg"}));
  EXPECT_EQ(readFile(dir / "eigenvalues.csv"), "unrelated");
  EXPECT_EQ(readFile(dir / "map-1-2.svg"), "unrelated");
}

// Rows 8 and 12: a replaced file keeps its mode; a target's name of 250
// characters leaves room for its temporary's.
TEST(ExportEnvironment, ReplacedFilesKeepTheirModeAndLongNamesFit) {
  TempDir dir;
  writeFile(dir / "t.csv", kTable);
  writeFile(dir / "x.json", "old");
  ::chmod((dir / "x.json").c_str(), 0600);
  EXPECT_EQ(run(dir, {"t.csv", "-o", "x.json", "--force"}).status, 0);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "x.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_NE(readFile(dir / "x.json"), "old");
  const std::string name(250, 'n');
  const Outcome e = run(dir, {"t.csv", "-o", name});
  EXPECT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(readFile(dir / name), readFile(dir / "x.json"));
}

// Row 9: two runs replacing one set at once leave one run's set.
TEST(ExportEnvironment, TwoRunsAtOnceLeaveOneRunsSet) {
  TempDir dir;
  writeFile(dir / "a.csv", kTable);
  writeFile(dir / "b.csv", "x,Red,White,Rosé\nParis,1,4,2\nLyon,3,1,4\nNice,1,2,1\nBrest,5,1,1\n");
  std::map<std::string, std::string> tables;  // eigenvalues.csv of each input
  for (const char* in : {"a.csv", "b.csv"}) {
    ASSERT_EQ(run(dir, {in, "-o", "x.json", "--csv", "c", "--html", "p.html", "--force"}).status, 0);
    tables[in] = readFile(dir / "c/eigenvalues.csv");
  }
  ASSERT_NE(tables["a.csv"], tables["b.csv"]);
  for (int round = 0; round < 15; ++round) {
    Launch la = exportIn(dir, {"a.csv", "-o", "x.json", "--csv", "c", "--html", "p.html", "--force"});
    Launch lb = la;
    lb.args[0] = "b.csv";
    la.err = (dir / ".err-a").string();
    lb.err = (dir / ".err-b").string();
    Process pa(la), pb(lb);
    EXPECT_EQ(pa.wait(), 0) << readFile(la.err);
    EXPECT_EQ(pb.wait(), 0) << readFile(lb.err);
    const std::string input = nlohmann::json::parse(readFile(dir / "x.json"))["input"];
    EXPECT_EQ(readFile(dir / "c/eigenvalues.csv"), tables[input]) << round;
    EXPECT_NE(readFile(dir / "p.html").find("Correspondence analysis of " + input), std::string::npos)
        << round;
  }
}

// Rows 4 and 13: one rule for values in both readers: a negative count is
// refused, -0 is 0, a value below the smallest float is the float it
// rounds to.
TEST(ExportEnvironment, OneRuleForValuesInBothReaders) {
  TempDir dir;
  writeFile(dir / "neg.txt", "3 2 1\n1\n'AA' 1 2\n'AB' -5 1\n'AC' 2 2\n'X1' 'X2'\n");
  const Outcome neg = run(dir, {"neg.txt"});
  EXPECT_EQ(neg.status, 1);
  EXPECT_EQ(neg.err, "quelmaro-export: neg.txt: individual 'AB', attribute 'X1': negative value '-5'\n");
  const struct {
    std::string name, odd, plain;
  } cases[] = {
      {"t.txt", "3 2 1\n1\n'AA' 1 2\n'AB' -0 1\n'AC' 2 1e-50\n'X1' 'X2'\n",
       "3 2 1\n1\n'AA' 1 2\n'AB' 0 1\n'AC' 2 0\n'X1' 'X2'\n"},
      {"t.csv", "x,a,b\nr,1,2\ns,-0,1\nt,2,1e-46\nu,1,-0.0e3\n",
       "x,a,b\nr,1,2\ns,0,1\nt,2,0\nu,1,0\n"},
      {"t.tsv", "x\ta\tb\nr\t1\t2\ns\t1\t1e-45\n", "x\ta\tb\nr\t1\t2\ns\t1\t1.4e-45\n"},
  };
  for (const auto& c : cases) {
    writeFile(dir / c.name, c.odd);
    const Outcome odd = run(dir, {c.name});
    writeFile(dir / c.name, c.plain);
    const Outcome plain = run(dir, {c.name});
    EXPECT_EQ(odd.status, 0) << c.name << odd.err;
    EXPECT_EQ(odd.out, plain.out) << c.name;
  }
}

// Row 14: characters that make a label show as another or break it onto
// two lines are refused with their code point; a byte order mark is read
// as the file's first character only.
TEST(ExportEnvironment, LabelsRefuseCharactersThatHideTheirText) {
  TempDir dir;
  for (const char* c : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\u2066", "\u2067",
                        "\u2068", "\u2069", "\u2028", "\u2029", "\uFEFF"}) {
    char32_t cp = 0;
    const std::string bytes = c;
    cp = ((bytes[0] & 0x0F) << 12) | ((bytes[1] & 0x3F) << 6) | (bytes[2] & 0x3F);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(cp));
    writeFile(dir / "t.csv", "x,a,b\nr,1,2\nev" + bytes + "il,2,1\n");
    const Outcome e = run(dir, {"t.csv"});
    EXPECT_EQ(e.status, 1) << hex;
    EXPECT_EQ(e.err, std::string("quelmaro-export: t.csv: line 3, column 1: the label is not "
                                 "printable UTF-8 text (U+") +
                         hex + ")\n");
  }
  writeFile(dir / "t.csv", "\xEF\xBB\xBFx,a,b\nr,1,2\ns,2,1\n");
  EXPECT_EQ(run(dir, {"t.csv"}).status, 0);
}

// Row 15: maps and the page show at most 40 characters of a label, and the
// whole label in its title only; the JSON carries it whole.
TEST(ExportEnvironment, LongLabelsAreShortenedInMapsAndThePage) {
  TempDir dir;
  const std::string longA(10000, 'a'), longR(10000, 'r');
  std::string table = "x";
  for (int j = 0; j < 20; ++j) {
    table += ",a";
    table += std::to_string(j);
    table += longA;
  }
  table += "\n";
  for (int i = 0; i < 80; ++i) {
    table += 'r';
    table += std::to_string(i);
    table += longR;
    for (int j = 0; j < 20; ++j) {
      table += ',';
      table += std::to_string(1 + (i * 7 + j * 3) % 11);
    }
    table += "\n";
  }
  writeFile(dir / "t.csv", table);
  const Outcome e = run(dir, {"t.csv", "-o", "x.json", "--svg", "maps", "--html", "p.html"});
  ASSERT_EQ(e.status, 0) << e.err;
  std::uintmax_t total = fs::file_size(dir / "p.html");
  for (const auto& m : fs::directory_iterator(dir / "maps")) total += fs::file_size(m.path());
  // 10 maps and the page: the whole labels once a mark in a title, 2 MB a copy.
  EXPECT_LT(total, 50u << 20) << total;
  const std::string map = readFile(dir / "maps/map-1-2.svg");
  const std::regex text("<text[^>]*class=\"label[^>]*>([^<]*)</text>");
  int labels = 0;
  for (auto it = std::sregex_iterator(map.begin(), map.end(), text); it != std::sregex_iterator();
       ++it, ++labels)
    EXPECT_EQ((*it)[1].str().size(), 39u + 3u) << (*it)[1].str().substr(0, 50);  // 39 and "…"
  // The 100 points labelled, less those left out for want of room (listed).
  std::smatch leftOut;
  const std::regex listed("Labels left out, with no free place near their marks \\(([0-9]+)\\)");
  const int left = std::regex_search(map, leftOut, listed) ? std::stoi(leftOut[1].str()) : 0;
  EXPECT_EQ(labels + left, 100);
  EXPECT_GE(labels, 40);  // 48: long labels crowd an 80 x 20 map
  const nlohmann::json j = nlohmann::json::parse(readFile(dir / "x.json"));
  EXPECT_EQ(j["row_points"][0]["label"].get<std::string>().size(), 10002u);
}

// Row 16: a table of zero inertia reports percents of 0.
TEST(ExportEnvironment, ZeroInertiaGivesPercentsOfZero) {
  TempDir dir;
  writeFile(dir / "t.csv", "x,a,b,c\nr,1,2,3\ns,2,4,6\nt,3,6,9\n");
  for (const char* engine : {"double", "exact"}) {
    const Outcome e = run(dir, {"t.csv", "--engine", engine, "--html", "p.html", "--force"});
    EXPECT_EQ(e.status, 0);
    EXPECT_NE(e.err.find("warning: the active table has rank 0"), std::string::npos) << e.err;
    const nlohmann::json j = nlohmann::json::parse(e.out);
    for (const auto& ev : j["eigenvalues"]) {
      EXPECT_EQ(ev["percent"], 0) << engine;
      EXPECT_EQ(ev["cumulative_percent"], 0) << engine;
    }
  }
  const std::string page = readFile(dir / "p.html");
  EXPECT_EQ(page.find("1019"), std::string::npos);
  EXPECT_NE(page.find("<tr><td>1</td><td>2.109e-08</td><td>0.0</td><td>0.0</td>"),  // 4 digits
            std::string::npos);
}

// Rows 10, 17 and 18: labels with commas named as a CSV record; another
// separator hinted at and read; empty and NA cells where only supplementary
// points meet.
TEST(ExportEnvironment, SeparatorsQuotedNamesAndMissingCells) {
  TempDir dir;
  writeFile(dir / "semi.csv", "x;a;b\nr;1;2\ns;2;1\n");
  writeFile(dir / "tabs.csv", "x\ta\tb\nr\t1\t2\ns\t2\t1\n");
  writeFile(dir / "semi.txt", "x;a;b\nr;1;2\ns;2;1\n");
  writeFile(dir / "pipes.txt", "x|a|b\nr|1|2\ns|2|1\n");
  writeFile(dir / "comma.csv",
            "x,a,\"b,1\",c,d\n\"r,1\",1,2,3,1\nr2,2,1,1,3\nr3,1,1,4,2\nr4,3,1,1,1\n");
  writeFile(dir / "na.csv", "x,a,b,s1,s2\nr,1,2,1,4\nt,2,1,3,1\nu,1,1,1,2\nS,1,2,NA,\n");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"semi.csv"}, 1,
       "semi.csv: line 1: fewer than 2 attributes (the line holds ';': --separator ';' reads a "
       "table separated by semicolons)"},
      {{"tabs.csv"}, 1,
       "tabs.csv: line 1: fewer than 2 attributes (the line holds tabs: --separator tab reads a "
       "table separated by tabs)"},
      {{"semi.csv", "--separator", ";"}, 0, ""},
      {{"semi.txt", "--separator", ";"}, 0, ""},
      {{"pipes.txt", "--separator", "|"}, 0, ""},
      {{"tabs.csv", "--separator", "tab"}, 0, ""},
      {{"semi.txt", "--separator", ";", "--table-format", "legacy"}, 2,
       "--separator: the table is read in quelmaro's format (--table-format legacy)"},
      {{"comma.csv", "--supplementary-individuals", "\"r,1\"", "--supplementary-attributes",
        "\"b,1\",c"},
       0, ""},
      {{"na.csv", "--supplementary-individuals", "S", "--supplementary-attributes", "s1,s2"}, 0, ""},
      {{"na.csv", "--supplementary-individuals", "S", "--supplementary-attributes", "s1"}, 1,
       "na.csv: line 5, column 5: empty cell, not a number (a cell may be empty or NA only where "
       "a supplementary individual meets a supplementary attribute)"},
      {{"na.csv", "--supplementary-attributes", "s1,s2"}, 1,
       "na.csv: line 5, column 4: 'NA' is not a number (a cell may be empty or NA only where a "
       "supplementary individual meets a supplementary attribute)"},
  };
  for (const auto& c : cases) {
    const Outcome e = run(dir, c.args);
    EXPECT_EQ(e.status, c.status) << c.args[0] << " " << e.err;
    if (c.status != 0) {
      EXPECT_EQ(e.err, "quelmaro-export: " + c.message + "\n");
    }
  }
  const nlohmann::json j = nlohmann::json::parse(
      run(dir, {"comma.csv", "--supplementary-individuals", "\"r,1\",r4",
                "--supplementary-attributes", "c"})
          .out);
  EXPECT_EQ(j["row_points"][0]["label"], "r,1");
  EXPECT_EQ(j["row_points"][0]["supplementary"], true);
  EXPECT_EQ(j["row_points"][3]["supplementary"], true);  // the last one named
  EXPECT_EQ(j["column_points"][2]["supplementary"], true);   // the last one named
  EXPECT_EQ(j["rows"], 2);
}

// No failure reaches std::terminate: every refusal above ends 0, 1 or 2;
// this runs the ones no other test does.
TEST(ExportEnvironment, EveryFailureEndsWithAStatus) {
  TempDir dir;
  writeFile(dir / "t.csv", kTable);
  fs::create_symlink("nowhere", dir / "dangling");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"t.csv", "-o", "dangling"}, "dangling: a link to a missing file"},
      {{"t.csv", "-o", "/dev/fd/9"}, "/dev/fd/9: not an open descriptor"},
      {{"t.csv", "-o", "x/"}, "x/: names a folder, not a file"},
      {{"t.csv", "--csv", "t.csv"}, "t.csv/eigenvalues.csv: Not a directory"},
  };
  for (const auto& c : cases) {
    const Outcome e = run(dir, c.args);
    EXPECT_EQ(e.status, 1) << c.message;
    EXPECT_EQ(e.err, "quelmaro-export: " + c.message + "\n");
  }
}

}  // namespace
}  // namespace quelmaro

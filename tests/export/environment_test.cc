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

#include <atomic>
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
using testing::Launch;
using testing::Process;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

const std::string kTable = "x,Red,White,Rosé\nParis,10,4,2\nLyon,3,9,4\nNice,1,2,8\nBrest,5,5,1\n";

struct Ended {
  int status;
  std::string out, err;
};

// A launch of quelmaro-export in dir, its standard output and error in
// files of the folder.
Launch exportIn(const TempDir& dir, std::vector<std::string> args) {
  Launch l;
  l.exe = QUELMARO_EXPORT_EXE;
  l.args = std::move(args);
  l.dir = dir.path();
  l.out = (dir / ".stdout").string();
  l.err = (dir / ".stderr").string();
  return l;
}

Ended ended(const Launch& l, Process& p, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const int status = p.wait(limit);
  return {status, l.out.empty() ? "" : readFile(l.out), l.err.empty() ? "" : readFile(l.err)};
}

Ended run(const Launch& l) {
  Process p(l);
  return ended(l, p);
}

Ended run(const TempDir& dir, std::vector<std::string> args) { return run(exportIn(dir, args)); }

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
[[maybe_unused]] std::vector<std::string> treeOf(const fs::path& dir) {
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
        const Ended e = run(dir, args);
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
  TempDir dir;
  writeFile(dir / "t.csv", kTable);
  const std::string json = run(dir, {"t.csv"}).out;
  ASSERT_FALSE(json.empty());
  for (const char* name : {"-", "/dev/stdout", "/proc/self/fd/1", "/dev/fd/1"}) {
    const Ended e = run(dir, {"t.csv", "-o", name, "--force"});
    EXPECT_EQ(e.status, 0) << name << e.err;
    EXPECT_EQ(e.out, json) << name;
  }
  const Ended page = run(dir, {"t.csv", "-o", "x.json", "--html", "/dev/stdout"});
  EXPECT_EQ(page.status, 0) << page.err;
  EXPECT_TRUE(page.out.starts_with("<!DOCTYPE html>")) << page.out.substr(0, 40);
  EXPECT_EQ(readFile(dir / "x.json"), json);

  const std::string script = "exec '" + std::string(QUELMARO_EXPORT_EXE) +
                             "' t.csv -o >(cat > piped.json) --force; s=$?; wait; exit $s";
  Launch l = exportIn(dir, {"-c", script});
  l.exe = "/bin/bash";
  const Ended shell = run(l);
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
  const Ended legacy = run(dir, {"t.csv", "-o", "x.json", "--write-input", "-"});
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
  };
  for (const auto& c : refusals) {
    const Ended e = run(dir, c.args);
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
    const Ended e = run(c.launch);
    EXPECT_EQ(e.status, 1) << c.message;
    EXPECT_EQ(e.err, "quelmaro-export: " + c.message + "\n");
  }
  ::close(folderIn.inFd);
}

// Row 3: endless or huge inputs end, within 512 MiB of address space, at
// the line at fault; line numbers go beyond 2^31.
TEST(ExportEnvironment, EndlessInputsEndInBoundedMemory) {
  TempDir dir;
  if (!makeDevice(dir / "zero", 5)) GTEST_SKIP() << "mknod is not allowed here";
  constexpr long kLimit = 512L << 20;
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
  };
  for (const Case& c : cases) {
    Launch l = exportIn(dir, c.args);
    l.addressSpaceLimit = kLimit;
    std::optional<Feeder> feeder;
    if (c.args[0] == "-") {
      feeder.emplace(c.head, c.body, c.total);
      l.inFd = feeder->readEnd();
    }
    Process p(l);
    if (feeder) feeder->closeReadEnd();
    const Ended e = ended(l, p);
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
  l.addressSpaceLimit = 512L << 20;
  Feeder feeder(head, std::string(1 << 16, '\n'), head.size() + blank, "s,1,bad\n");
  l.inFd = feeder.readEnd();
  Process p(l);
  feeder.closeReadEnd();
  const Ended e = ended(l, p, std::chrono::seconds(120));
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.err, "quelmaro-export: standard input: line " + std::to_string(blank + 3) +
                       ", column 3: 'bad' is not a number\n");
}

}  // namespace
}  // namespace quelmaro

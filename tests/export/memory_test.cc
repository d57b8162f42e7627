// Whole runs of quelmaro-export short of memory and given more threads than
// cores: under an address-space limit a run ends with exit 1 and the one
// line "out of memory", on one thread or several, leaving no output,
// temporary or created folder; too many threads are lowered to the cores.
#include <sched.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/program.h"
#include "support/build_kind.h"

namespace quelmaro {
namespace {

namespace fs = std::filesystem;
using testing::filesIn;
using testing::Launch;
using testing::Outcome;
using testing::TempDir;
using testing::writeFile;

// quelmaro-export run in `work` (its outputs there), its standard output
// and error kept beside it; addressSpace in bytes, or -1 for none.
Outcome exportRun(const fs::path& work, std::vector<std::string> args, long addressSpace = -1) {
  Launch l = testing::exportLaunch(work, std::move(args));
  l.out = (work.parent_path() / "stdout").string();
  l.err = (work.parent_path() / "stderr").string();
  l.addressSpaceLimit = addressSpace;
  return testing::runToTheEnd(l, std::chrono::seconds(120));
}

// A pseudo-random sequence of our own, the same everywhere.
class Draws {
 public:
  std::uint64_t next(std::uint64_t below) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state_ >> 33) % below;
  }

 private:
  std::uint64_t state_ = 12345;
};

// A long table in Matrix Market form: 100,000 rows of 3 counts among 20
// columns. Its points take more memory than its nonzeros, so that the
// formatting of the JSON needs more than the engine and a limit can fall
// in each part of the run.
std::string manyRows() {
  constexpr int kRows = 100000, kColumns = 20;
  Draws d;
  std::string m = "%%MatrixMarket matrix coordinate integer general\n" + std::to_string(kRows) +
                  " " + std::to_string(kColumns) + " " + std::to_string(3 * kRows) + "\n";
  for (int i = 1; i <= kRows; ++i)
    for (int k = 0; k < 3; ++k)
      m += std::to_string(i) + " " + std::to_string(1 + d.next(kColumns)) + " " +
           std::to_string(1 + d.next(9)) + "\n";
  return m;
}

// A wide table in CSV: 20,000 rows of counts 0 to 8 in 20 columns.
std::string wideRows() {
  Draws d;
  std::string t = "x";
  for (int j = 1; j <= 20; ++j) t += ",c" + std::to_string(j);
  t += "\n";
  for (int i = 1; i <= 20000; ++i) {
    t += 'r';
    t += std::to_string(i);
    for (int j = 0; j < 20; ++j) {
      t += ',';
      t += static_cast<char>('0' + d.next(9));
    }
    t += "\n";
  }
  return t;
}

// A questionnaire of `respondents` rows and `questions` questions, the
// k-th (from 0) of answers(k) answers.
template <typename Answers>
std::string questionnaire(int respondents, int questions, Answers answers) {
  Draws d;
  std::string q = "id";
  for (int k = 1; k <= questions; ++k) q += ",q" + std::to_string(k);
  q += "\n";
  for (int r = 1; r <= respondents; ++r) {
    q += 'r';
    q += std::to_string(r);
    for (int k = 0; k < questions; ++k) {
      q += ",a";
      q += std::to_string(d.next(static_cast<std::uint64_t>(answers(k))));
    }
    q += "\n";
  }
  return q;
}

// Standard error less its warnings: on a machine of fewer cores than a run
// asks for, its --threads is lowered with a warning first.
std::string withoutWarnings(const std::string& err) {
  std::string kept;
  std::size_t at = 0;
  while (at < err.size()) {
    const std::size_t end = std::min(err.find('\n', at), err.size() - 1) + 1;
    const std::string line = err.substr(at, end - at);
    if (line.rfind("quelmaro-export: warning: ", 0) != 0) kept += line;
    at = end;
  }
  return kept;
}

// Runs the command under address-space limits from `first` up by `step`
// until one lets it finish: every run short of memory ends with exit 1 and
// the one line, and leaves the folder as it found it; the run that
// finishes writes the outputs. The steps are fine enough that the runs
// fail in the reader, the engine and the writers (as seen under a
// debugger when this test was written).
void sweep(const std::string& input, const std::string& name, std::vector<std::string> args,
           long first, long step) {
  TempDir dir;
  const fs::path work = dir / "work";
  fs::create_directory(work);
  writeFile(work / name, input);
  const std::vector<std::string> before = filesIn(work);
  int failures = 0;
  long limit = first;
  for (; limit <= (2048L << 20); limit += step) {
    const Outcome e = exportRun(work, args, limit);
    const std::string at = std::to_string(limit >> 20) + " MiB";
    if (e.status == 0) break;
    ASSERT_EQ(e.status, 1) << at << ": " << e.err;
    ASSERT_EQ(withoutWarnings(e.err), "quelmaro-export: out of memory\n") << at;
    ASSERT_EQ(filesIn(work), before) << at;
    ++failures;
  }
  EXPECT_GE(failures, 3) << name << " " << args.back();
  ASSERT_LE(limit, 2048L << 20) << "no limit let the run finish";
  EXPECT_TRUE(fs::is_regular_file(work / "out.json"));
}

// The Matrix Market table on one thread and four; the CSV one with maps
// and a page too.
TEST(ExportMemory, ATableShortOfMemoryEndsCleanly) {
  if (!testing::kSmallAddressSpaces) GTEST_SKIP() << "no small address space in this build";
  const std::string table = manyRows();
  const std::vector<std::string> outputs = {"t.mtx", "-k", "10", "-o", "out.json", "--csv", "tables"};
  std::vector<std::string> one = outputs, four = outputs;
  one.insert(one.end(), {"--threads", "1"});
  four.insert(four.end(), {"--threads", "4"});
  sweep(table, "t.mtx", one, 8L << 20, 4L << 20);
  sweep(table, "t.mtx", four, 16L << 20, 16L << 20);
  sweep(wideRows(), "t.csv",
        {"t.csv", "-k", "4", "-o", "out.json", "--svg", "maps", "--html", "page.html"}, 16L << 20,
        16L << 20);
}

// Two questionnaires: a long one, 140,000 respondents (some blocks of them
// for each thread) of 6 questions of 2 to 7 answers, whose outputs take
// the most memory; a wide one, 20 questions of 50 answers, whose Burt
// table and its decomposition do.
TEST(ExportMemory, AQuestionnaireShortOfMemoryEndsCleanly) {
  if (!testing::kSmallAddressSpaces) GTEST_SKIP() << "no small address space in this build";
  const std::string longOne = questionnaire(140000, 6, [](int k) { return 2 + k; });
  const std::string wideOne = questionnaire(20000, 20, [](int) { return 50; });
  const std::vector<std::string> outputs = {"--mca",    "q.csv", "--id-column", "id", "-o",
                                            "out.json", "--csv", "tables"};
  std::vector<std::string> one = outputs, four = outputs;
  one.insert(one.end(), {"--threads", "1"});
  four.insert(four.end(), {"--threads", "4"});
  sweep(longOne, "q.csv", one, 8L << 20, 8L << 20);
  sweep(longOne, "q.csv", four, 16L << 20, 8L << 20);
  sweep(wideOne, "q.csv", one, 8L << 20, 4L << 20);
}

// The processors this test may run on, counted here on their own.
int cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// More threads than cores, for a table and a questionnaire, and 500 under
// a 1 GiB limit: the cores are used, with a warning, and the outputs are
// those of one thread.
TEST(ExportThreads, MoreThreadsThanCoresAreLoweredWithAWarning) {
  TempDir dir;
  const fs::path work = dir / "work";
  fs::create_directory(work);
  writeFile(work / "t.csv", "x,a,b,c\nr1,4,1,2\nr2,1,5,1\nr3,2,2,6\nr4,3,1,1\n");
  writeFile(work / "q.csv", "id,q1,q2,q3\nr1,A,X,m\nr2,B,Y,n\nr3,A,Y,n\nr4,B,X,m\nr5,A,X,n\n");
  const std::string warning = "quelmaro-export: warning: --threads: ";
  const std::string lowered = " asked for, and " + std::to_string(cores()) +
                              (cores() == 1 ? " core is" : " cores are") + " available: " +
                              std::to_string(cores()) + " used\n";
  const struct {
    std::vector<std::string> input;
    std::string threads;
    long addressSpace;
  } cases[] = {
      {{"ca", "t.csv"}, "100000", -1},
      {{"mca", "q.csv", "--id-column", "id"}, "100000", -1},
      {{"ca", "t.csv"}, "500", testing::kSmallAddressSpaces ? 1L << 30 : -1},
      {{"mca", "q.csv", "--id-column", "id"}, "500", testing::kSmallAddressSpaces ? 1L << 30 : -1},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.input, single = c.input;
    args.insert(args.end(), {"--threads", c.threads, "-o", "-"});
    single.insert(single.end(), {"--threads", "1", "-o", "-"});
    const Outcome many = exportRun(work, args, c.addressSpace);
    const Outcome one = exportRun(work, single);
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(many.status, 0) << c.threads;
    EXPECT_EQ(many.err, warning + c.threads + lowered);
    EXPECT_EQ(many.out, one.out) << c.threads;
  }
}

}  // namespace
}  // namespace quelmaro

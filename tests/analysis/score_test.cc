// The score file through whole runs: its records for several factor counts.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "support/in_process.h"

namespace quelmaro {
namespace {

using testing::example;
using testing::readFile;
using testing::runInProcess;
using testing::TempDir;

// Splits the file at each CR LF and drops the separators. For two records of three characters the
// position goes 0, 5, 10 and ends at the file size; text left after the last CR LF makes the check
// at the end fail.
std::vector<std::string> recordsOf(const std::string& file) {
  std::vector<std::string> records;
  std::size_t at = 0, end;
  while ((end = file.find("\r\n", at)) != std::string::npos) {
    records.push_back(file.substr(at, end - at));
    at = end + 2;
  }
  EXPECT_EQ(at, file.size()) << "every record ends with CR LF";
  return records;
}

TEST(ScoreFile, TheExampleIndividualAsShownForTheFile) {
  TempDir dir;
  ASSERT_EQ(runInProcess(dir, example("small.txt")).status, 0);
  const auto records = recordsOf(readFile(dir / "scores"));
  ASSERT_EQ(records.size(), 7u);
  EXPECT_EQ(records[0], " AA       1.094374    8.161545E-02");
  // Individuals first, then attributes, each in input order.
  const char* idens[] = {"AA", "AB", "AC", "AD", "X1", "X2", "X3"};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(records[k].substr(0, 3), std::string(" ") + idens[k]);
}

// A real of the free-form write: right-justified in 15 columns after the
// separator blank.
const std::string kReal = " {2,}(?:-?\\d\\.\\d{6}E[-+]\\d\\d|-?\\d+\\.\\d{6})";

TEST(ScoreFile, RecordsPerGroupByFactorCount) {
  struct Case {
    int numfac;
    // The identifier record starts with 3 characters, its first real takes 15 and each further one
    // 16. Four reals fit: 3 + 15 + 3 * 16 = 66. Later records hold up to four reals of 16, so ten
    // factors split as 4 + 4 + 2, giving 66, 64 and 32.
    std::vector<std::size_t> lengths;  // of the records of one group
  } cases[] = {
      {0, {3}},
      {2, {34}},
      {5, {66, 16}},
      {10, {66, 64, 32}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string input = example("survey.txt");
    // The factor count is the two characters at offset 6 of the header; a one-digit count just
    // makes the line shorter.
    input.replace(6, 2, std::to_string(c.numfac));
    ASSERT_EQ(runInProcess(dir, input).status, 0) << c.numfac;
    const auto records = recordsOf(readFile(dir / "scores"));
    const std::size_t group = c.lengths.size();
    // The survey has 80 individuals and attributes together, so five factors make 160 records and
    // ten make 240.
    ASSERT_EQ(records.size(), 80 * group) << c.numfac;
    for (std::size_t r = 0; r < records.size(); ++r) {
      const std::string& rec = records[r];
      EXPECT_EQ(rec.size(), c.lengths[r % group]) << c.numfac << " record " << r;
      if (r % group == 0) {
        EXPECT_EQ(rec[0], ' ');
        // The blank and the two-character identifier are skipped. No real at all is accepted here,
        // for the count 0, whereas a continuation record must hold at least one.
        EXPECT_TRUE(std::regex_match(rec.substr(3), std::regex("(?:" + kReal + ")*"))) << rec;
      } else {
        EXPECT_TRUE(std::regex_match(rec, std::regex("(?:" + kReal + ")+"))) << rec;
      }
    }
  }
}

TEST(ScoreFile, AnExistingScoreFileIsLeftAsItWas) {
  TempDir dir;
  testing::writeFile(dir / "scores", "precious\r\n");
  const auto o = runInProcess(dir, example("small.txt"));
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "\r\nQUELMARO(115) : run-time error F6415: OPEN(" + (dir / "scores").string() +
                       ")\r\n- file already exists\r\n");
  EXPECT_EQ(readFile(dir / "scores"), "precious\r\n");
  // Everything was printed, the plot included; the open line is closed.
  EXPECT_NE(o.out.find("CORRESPONDENCE ANALYSIS PLOT"), std::string::npos);
  EXPECT_TRUE(o.out.ends_with("\r\n")) << o.out.substr(o.out.size() - 100);
  // The stop message belongs to a normal end only, so a run that ends in a fault must not print
  // it.
  EXPECT_EQ(o.out.find("Stop"), std::string::npos);
}

}  // namespace
}  // namespace quelmaro

// The results report and the refusals of the analysis, through whole runs.
#include <gtest/gtest.h>

#include <regex>

#include "support/in_process.h"

namespace quelmaro {
namespace {

using testing::example;
using testing::runInProcess;
using testing::TempDir;

const std::string kPause = "\r\nPLEASE INSERT PAPER AND PRESS ENTER\r\n";
const std::string kSummaryHeading =
    "\r\n\r\n          EIGENVALUE SUMMARY"
    "\r\n              EIGENVALUE          PERCENT VARIATION"
    "\r\n\r\n";

std::string tableHeading(const std::string& title) {
  return "\r\n\r\n          " + title + "\r\n\r\nIDEN     FACTORS:  1 TO NUMFAC\r\n";
}

// What the run printed after the last page of the listing.
std::string afterListing(const std::string& out) {
  // The first pause is the one that counts. A run that ended before it gives an empty string,
  // which then fails any comparison with expected text.
  const std::size_t at = out.find(kPause);
  return at == std::string::npos ? "" : out.substr(at + kPause.size());
}

TEST(Report, OneAttribute) {
  TempDir dir;
  // Five factors are asked for, but a table with one column has none beyond the trivial one, so
  // the count is cut to min(3, 1) - 1 = 0.
  const auto o = runInProcess(dir, "3 1 5\n1\n'A' 2\n'B' 5\n'C' 1\n'Z'\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("NUMBER OF FACTORS     =          0"), std::string::npos);
  // Comparing the whole rest shows that the summary has its heading but no eigenvalue line, and
  // that a one-letter identifier is padded to two columns, hence the blank after Z, A, B and C.
  EXPECT_EQ(afterListing(o.out), kSummaryHeading + tableHeading("FACTORS FOR ATTRIBUTES") +
                                     "\r\n  Z " + tableHeading("FACTORS FOR INDIVIDUALS") +
                                     "\r\n  A \r\n  B \r\n  C " +
                                     "\r\nStop - Program terminated.\r\n\r\n");
  EXPECT_EQ(testing::readFile(dir / "scores"), " A \r\n B \r\n C \r\n Z \r\n");
}

TEST(Report, ZeroAndNegativeFactorCountsPrintIdentifiersOnly) {
  for (const std::string numfac : {"0", "-3"}) {
    TempDir dir;
    std::string input = example("small.txt");
    // Character 4 of the input is the factor count in the header: 4 3 2 becomes 4 3 0 or 4 3 -3.
    input.replace(4, 1, numfac);
    const auto o = runInProcess(dir, input);
    EXPECT_EQ(o.status, 0);
    const std::string rest = afterListing(o.out);
    // The whole summary, whatever NUMFAC is.
    const std::regex summary(
        "\r\n         (       \\.\\d{7})          (    \\d\\d\\.\\d{3})"
        "\r\n         (       \\.\\d{7})          (    \\d\\d\\.\\d{3})");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(rest, m, summary)) << rest;
    // The tolerance is wider than the seven printed decimals, so the last digits may vary. stod
    // accepts the leading blanks and the missing zero before the point.
    EXPECT_NEAR(std::stod(m[1]), 0.24421, 5e-6);
    EXPECT_NEAR(std::stod(m[2]), 88.919, 5e-4);
    EXPECT_NEAR(std::stod(m[3]), 0.03043, 5e-6);
    EXPECT_NEAR(std::stod(m[4]), 11.081, 5e-4);
    EXPECT_TRUE(rest.ends_with(tableHeading("FACTORS FOR ATTRIBUTES") + "\r\n  X1\r\n  X2\r\n  X3" +
                               tableHeading("FACTORS FOR INDIVIDUALS") +
                               "\r\n  AA\r\n  AB\r\n  AC\r\n  AD" +
                               "\r\nStop - Program terminated.\r\n\r\n"))
        << rest;
  }
}

TEST(Report, TenFactorsTakeTwoRecordsARow) {
  TempDir dir;
  const auto o = runInProcess(dir, example("survey.txt"));
  EXPECT_EQ(o.status, 0);
  const std::string rest = afterListing(o.out);
  const std::string f = "[- ]{5}\\.\\d{4}|[- ]{4}-?\\d\\.\\d{4}";
  // Ten factors split as 7 + 3. The second record is indented by four blanks, the width that the
  // identifier takes in the first.
  const std::regex row("\r\n  Q0(?:" + f + "){7}\r\n    (?:" + f + "){3}\r\n  Q1");
  EXPECT_TRUE(std::regex_search(rest, row)) << rest.substr(0, 3000);
  // Nineteen eigenvalue lines whose percentages add up to 100.
  const std::regex line("\r\n {9}[ .0-9]{15} {10}([ .0-9]{10})");
  double sum = 0;
  int count = 0;
  const std::string summary = rest.substr(0, rest.find("FACTORS FOR ATTRIBUTES"));
  for (std::sregex_iterator it(summary.begin(), summary.end(), line), end; it != end; ++it) {
    sum += std::stod((*it)[1]);
    ++count;
  }
  EXPECT_EQ(count, 19);
  // A percentage printed with three decimals is off by at most 0.0005 from rounding, so nineteen
  // of them miss 100 by at most 0.0095, just inside the bound.
  EXPECT_NEAR(sum, 100.0, 0.01);
}

TEST(Report, AScaledTableGivesTheSameReport) {
  TempDir dir;
  const auto plain = runInProcess(dir, example("small.txt"));
  // The three runs share a directory, and a run ends with an error if its score file already
  // exists.
  std::filesystem::remove(dir / "scores");
  // The entries are 8 times 11 0 2, 3 4 12 and so on. A power of two leaves the significands of
  // the entries and their sums unchanged, so the reports are compared byte for byte.
  const auto scaled = runInProcess(dir,
                                   "4 3 2\n1\n'AA' 88 0 16\n'AB' 24 32 96\n'AC' 40 64 88\n"
                                   "'AD' 64 64 72\n'X1' 'X2' 'X3'\n");
  EXPECT_EQ(afterListing(plain.out), afterListing(scaled.out));
  std::filesystem::remove(dir / "scores");
  const auto third = runInProcess(dir,
                                  "4 3 2\n1\n'AA' 3.3 0 .6\n'AB' .9 1.2 3.6\n'AC' 1.5 2.4 3.3\n"
                                  "'AD' 2.4 2.4 2.7\n'X1' 'X2' 'X3'\n");
  // Any other scale agrees to the printed precision but for the last digit.
  const std::string a = afterListing(plain.out), b = afterListing(third.out);
  // Equal lengths show that the layout is the same, and they keep the index of the loop below
  // valid for both texts.
  ASSERT_EQ(a.size(), b.size());
  int differing = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
  EXPECT_LT(differing, 30);
}

// The inputs differ in the arithmetic they provoke. At statement 64 an all-zero table divides 0 by
// 0, which is invalid, while the entries 1 and -1 divide a nonzero number by their total of 0.
// Twice 3E38 is beyond the largest float, about 3.4E38, and the column -1, 0 puts a negative sum
// under a square root.
TEST(Report, TablesTheAnalysisCannotTake) {
  struct Case {
    std::string name, input;
    int stmt;
    std::string code, message;
    // The status goes with the code: M6101, M6103 and M6104 give 128 plus their last digit, M6201
    // gives 1.
    int status;
    std::string tail = kPause;  // the end of what was printed before the fault
  } cases[] = {
      {"all-zero row", "2 2 1\n1\n'A' 0 0\n'B' 1 2\n'X' 'Y'\n", 73, "M6101",
       "floating-point error: invalid", 129},
      {"all-zero table", "2 2 1\n1\n'A' 0 0\n'B' 0 0\n'X' 'Y'\n", 64, "M6101",
       "floating-point error: invalid", 129},
      {"zero total", "1 2 1\n1\n'A' 1 -1\n'X' 'Y'\n", 64, "M6103",
       "floating-point error: divide by 0", 131},
      {"negative column sum", "2 2 1\n1\n'A' 5 -1\n'B' 5 0\n'X' 'Y'\n", 73, "M6201",
       "sqrt: DOMAIN error", 1},
      {"overflowing total", "2 2 1\n1\n'A' 3E38 3E38\n'B' 1 1\n'X' 'Y'\n", 62, "M6104",
       "floating-point error: overflow", 132},
      // All row profiles alike: every non-trivial eigenvalue is zero.
      {"zero percentage base", "1 2 1\n1\n'A' 1 3\n'X' 'Y'\n", 91, "M6101",
       "floating-point error: invalid", 129, "PERCENT VARIATION\r\n\r\n"},
      // Alike profiles again, with an eigenvalue a rounding below zero.
      {"negative eigenvalue", "2 2 1\n1\n'A' 1 1\n'B' 1 1\n'X' 'Y'\n", 97, "M6201",
       "sqrt: DOMAIN error", 1, "             100.000"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto o = runInProcess(dir, c.input);
    EXPECT_EQ(o.status, c.status) << c.name;
    EXPECT_EQ(o.err, "\r\nQUELMARO(" + std::to_string(c.stmt) + ") : run-time error " + c.code +
                         ": MATH\r\n- " + c.message + "\r\n")
        << c.name;
    // What was printed stays printed; the open line is closed at the end.
    EXPECT_TRUE(o.out.ends_with(c.tail + "\r\n")) << c.name;
    EXPECT_FALSE(std::filesystem::exists(dir / "scores"));
  }
}

}  // namespace
}  // namespace quelmaro

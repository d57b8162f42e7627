// The input stage through whole runs of the built program: file names,
// prompts, statements, limits and their diagnostics.
#include <gtest/gtest.h>

#include <sstream>

#include "analysis/input.h"
#include "text/byte_source.h"
#include "fault/fault.h"
#include "text/freeform_read.h"
#include "support/in_process.h"
#include "support/program.h"

namespace quelmaro {
namespace {

using testing::example;
using testing::readFile;
using testing::runInProcess;
using testing::runProgram;
using testing::TempDir;
using testing::writeFile;

const std::string kPrompt5 = "File name missing or blank - please enter file name\r\nUNIT 5? ";
const std::string kPrompt1 = "File name missing or blank - please enter file name\r\nUNIT 1? ";
const std::string kStop = "\r\nStop - Program terminated.\r\n\r\n";

std::string readDiagnostic(int stmt, const std::string& code, const std::string& name,
                           const std::string& message) {
  return "\r\nQUELMARO(" + std::to_string(stmt) + ") : run-time error " + code + ": READ(" + name +
         ")\r\n- " + message + "\r\n";
}

TEST(Input, BothInputOptionsGiveTheSameRun) {
  TempDir dir;
  const auto first = runInProcess(dir, example("small.txt"));
  std::filesystem::remove(dir / "scores");
  const auto second = runInProcess(dir, example("small-values-first.txt"));
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(first.out, second.out);
  EXPECT_TRUE(first.out.ends_with(kStop));
}

TEST(Input, TwoArgumentsShowNoPrompt) {
  TempDir dir;
  writeFile(dir / "in.txt", example("small.txt"));
  const auto o = runProgram({"in.txt", "out.sco"}, "", dir.path());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(o.out.starts_with("\r\n         NUMBER OF INDIVIDUALS =          4\r\n"));
  EXPECT_EQ(o.out.find("UNIT"), std::string::npos);
  EXPECT_TRUE(o.out.ends_with(kStop));
  EXPECT_TRUE(std::filesystem::exists(dir / "out.sco"));
}

TEST(Input, OneArgumentAsksForTheScoreFileOnly) {
  TempDir dir;
  // One factor: no plot, so the listing's pause is the only one.
  std::string input = example("small.txt");
  input[4] = '1';
  writeFile(dir / "in.txt", input);
  const auto o = runProgram({"in.txt"}, "\n\n  out.sco  \n", dir.path());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out.find(kPrompt5), std::string::npos);
  const std::size_t at = o.out.find("\r\n" + kPrompt1 + kPrompt1);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(o.out.substr(at + 2 + 2 * kPrompt1.size()), kStop);
  EXPECT_TRUE(std::filesystem::exists(dir / "out.sco"));
}

TEST(Input, NoArgumentsAskForBothNames) {
  TempDir dir;
  writeFile(dir / "in.txt", example("small.txt"));
  // Three pauses of the listing and the plot are answered with empty lines.
  const auto o = runProgram({}, "   \nin.txt\r\n\n\n\nout.sco\n", dir.path());
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(o.out.starts_with(kPrompt5 + kPrompt5 + "\r\n         NUMBER OF INDIVIDUALS"));
  EXPECT_NE(o.out.find(kPrompt1), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir / "out.sco"));
}

TEST(Input, EndOfKeyboardInputAtThePrompt) {
  TempDir dir;
  const auto o = runProgram({}, "  \n", dir.path());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, kPrompt5 + kPrompt5);
  EXPECT_EQ(o.err, readDiagnostic(41, "F6501", "CON", "end of file encountered"));
}

TEST(Input, AMissingInputFileIsCreatedEmpty) {
  TempDir dir;
  const auto o = runProgram({"missing.dat", "out"}, "", dir.path());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, readDiagnostic(42, "F6501", "missing.dat", "end of file encountered"));
  EXPECT_TRUE(std::filesystem::exists(dir / "missing.dat"));
  EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}

TEST(Input, CountsBeyondTheLimitsAreRefused) {
  struct Case {
    std::string sizes;
    bool refused;
  } cases[] = {
      {"0 3 2", true},  {"81 3 2", true}, {"-1 3 2", true}, {"4 0 0", true},
      {"4 21 2", true}, {"4 20 11", true}, {"4 12 11", true}, {"4 12 12", true},
      {"4 20 10", false}, {"4 11 30", false}, {"80 3 2", false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::filesystem::remove(dir / "scores");
    const auto o = runInProcess(dir, c.sizes + "\n7\n");
    if (c.refused) {
      EXPECT_EQ(o.status, 1) << c.sizes;
      EXPECT_EQ(o.out, "") << c.sizes;
      EXPECT_EQ(o.err, "\r\nQUELMARO(43) : run-time error F6096: READ(" + (dir / "input").string() +
                           ")\r\n- array subscript expression out of range\r\n")
          << c.sizes;
    } else {
      // Accepted sizes go on to the option, which is refused here.
      EXPECT_NE(o.err.find("F6101"), std::string::npos) << c.sizes;
    }
  }
}

TEST(Input, AnUnknownInputOptionIsRefused) {
  TempDir dir;
  const auto o = runInProcess(dir, "4 3 2\n2\n'AA' 1 2 3\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, readDiagnostic(44, "F6101", (dir / "input").string(), "invalid INTEGER"));
}

TEST(Input, BadValuesEndTheRunAtTheirStatement) {
  struct Case {
    std::string input;
    int stmt;
    std::string code, message;
  } cases[] = {
      {"4 3 x\n", 42, "F6101", "invalid INTEGER"},
      {"4 3 2\n1\n'AA' 1 2 3\nAB 1 2 3\n", 52, "F6505", "invalid string in input"},
      {"4 3 2\n0\n1 2 3 'AA'\n1 2 x 'AB'\n", 48, "F6103", "invalid REAL"},
      {"1 3 2\n1\n'AA' 1 2 3\n'X1' X2 'X3'\n", 55, "F6505", "invalid string in input"},
      {"1 3 2\n1\n'AA' 1 2 3\n'X1' 'X2'", 55, "F6501", "end of file encountered"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const auto o = runInProcess(dir, c.input);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, readDiagnostic(c.stmt, c.code, (dir / "input").string(), c.message))
        << c.input;
  }
}

TEST(Input, StatementsStartOnNewLines) {
  TempDir dir;
  // Extra items after the sizes and the option are ignored; one individual
  // spans two lines; a line with two individuals gives only the first.
  const auto o = runInProcess(dir,
                              "4 3 5 99 99\n1 0 0\n'AA' 11 0\n 2\n'AB' 3 4 12 'ZZ' 1 1 1\n"
                              "'AC',5,8,11\n'AD' 8 8 9\n'X1' 'X2' 'X3'\n");
  std::filesystem::remove(dir / "scores");
  const auto plain = runInProcess(dir, example("small.txt"));
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("NUMBER OF FACTORS     =          2"), std::string::npos);
  EXPECT_EQ(o.out, plain.out);
}

// What the input stage leaves in the run's data, which starts at zero:
// "NUMIND NUMATT NUMFAC INOPT | each individual's identifier and values |
// the attribute identifiers", a zero byte of an identifier shown as @, or
// the code and statement of the diagnostic that ended the stage.
std::string inputStage(const std::string& input) {
  RunData d{};
  MemorySource src(input.data(), input.size());
  FreeReader reader(src, "in");
  try {
    readInput(reader, "in", d);
  } catch (const RunEnd& end) {
    return std::string(codeText(end.diagnostic.code)) + " at " + std::to_string(end.diagnostic.stmt);
  }
  auto iden = [](const Iden& id) {
    std::string s(id.data(), 2);
    for (char& c : s)
      if (c == '\0') c = '@';
    return s;
  };
  std::ostringstream out;
  out << d.NUMIND << ' ' << d.NUMATT << ' ' << d.NUMFAC << ' ' << d.INOPT << " |";
  for (int i = 1; i <= d.NUMIND; ++i) {
    out << ' ' << iden(d.IDENIND[i - 1]);
    for (int j = 1; j <= d.NUMATT; ++j) out << ' ' << d.Y[atY(i, j)].value();
    out << " |";
  }
  for (int j = 1; j <= d.NUMATT; ++j) out << ' ' << iden(d.IDENATT[j - 1]);
  return out.str();
}

// A slash, a null value or '' leaves its items as they were, that is zero,
// in the counts, the table and the identifiers alike.
TEST(Input, SlashesAndNullsLeaveTheirItemsZero) {
  const std::string rows = "'AA' 1 2 3\n'AB' 4 5 6\n";
  struct Case {
    std::string input;
    std::string data;
  } cases[] = {
      {"2 3 2\n1\n" + rows + "'X1' 'X2' 'X3'\n", "2 3 2 1 | AA 1 2 3 | AB 4 5 6 | X1 X2 X3"},
      // NUMFAC left at zero is kept: no factor is reported.
      {"2 3 /\n1\n" + rows + "'X1' 'X2' 'X3'\n", "2 3 0 1 | AA 1 2 3 | AB 4 5 6 | X1 X2 X3"},
      {"2,3,,\n1\n" + rows + "'X1' 'X2' 'X3'\n", "2 3 0 1 | AA 1 2 3 | AB 4 5 6 | X1 X2 X3"},
      // INOPT left at zero: the values come first.
      {"2 3 2\n/\n1 2 3 'AA'\n4 5 6 'AB'\n'X1' 'X2' 'X3'\n",
       "2 3 2 0 | AA 1 2 3 | AB 4 5 6 | X1 X2 X3"},
      {"2 3 2\n1\n'AA' 1,,3\n'AB' 2* 6\n'X1',,'X3'\n",
       "2 3 2 1 | AA 1 0 3 | AB 0 0 6 | X1 @@ X3"},
      {"2 3 2\n1\n'AA' 1 /\n'' 4 5 6\n'' 'X2' /\n", "2 3 2 1 | AA 1 0 0 | @@ 4 5 6 | @@ X2 @@"},
      {"2 3 2\n0\n1 2 3 ''\n4 5 6 /\n/\n", "2 3 2 0 | @@ 1 2 3 | @@ 4 5 6 | @@ @@ @@"},
      {"2 3 2\n1\n,1 2 3\n'AB' /\n'X1' 'X2' 'X3'\n",
       "2 3 2 1 | @@ 1 2 3 | AB 0 0 0 | X1 X2 X3"},
      // Counts left at zero are below the limits.
      {"4 /\n1\n", "F6096 at 43"},
      {"/\n1\n", "F6096 at 43"},
      {",3 2\n1\n", "F6096 at 43"},
  };
  for (const Case& c : cases) EXPECT_EQ(inputStage(c.input), c.data) << c.input;
}

}  // namespace
}  // namespace quelmaro

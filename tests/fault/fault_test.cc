/*
 * Checks the run-time diagnostics: the text diagnosticText lays out, the exit status that goes
 * with a code, and the RunEnd that check() throws.
 */
#include "fault/fault.h"

#include <gtest/gtest.h>

namespace quelmaro {
namespace {

TEST(Diagnostic, LayoutByKind) {
  struct Case {
    int stmt;
    Code code;
    // The kind shapes the first line: Open, Read and Write put the name in brackets after their
    // word, Math writes MATH, and Check ends the line after the code.
    Kind kind;
    const char* name;
    std::string text;
    // M6101, M6103 and M6104 give 128 plus their last digit, such as 131 for M6103; M6201 and the
    // F codes listed give 1.
    int status;
  } cases[] = {
      {12, Code::F6415, Kind::Open, "out.sco",
       "\r\nQUELMARO(12) : run-time error F6415: OPEN(out.sco)\r\n- file already exists\r\n", 1},
      {3, Code::F6501, Kind::Read, "in.dat",
       "\r\nQUELMARO(3) : run-time error F6501: READ(in.dat)\r\n- end of file encountered\r\n", 1},
      {40, Code::F6422, Kind::Write, "s",
       "\r\nQUELMARO(40) : run-time error F6422: WRITE(s)\r\n- no space left on device\r\n", 1},
      {7, Code::F6096, Kind::Check, "",
       "\r\nQUELMARO(7) : run-time error F6096\r\n- array subscript expression out of range\r\n",
       1},
      {8, Code::M6103, Kind::Math, "",
       "\r\nQUELMARO(8) : run-time error M6103: MATH\r\n- floating-point error: divide by 0\r\n",
       131},
      {8, Code::M6101, Kind::Math, "",
       "\r\nQUELMARO(8) : run-time error M6101: MATH\r\n- floating-point error: invalid\r\n", 129},
      {8, Code::M6104, Kind::Math, "",
       "\r\nQUELMARO(8) : run-time error M6104: MATH\r\n- floating-point error: overflow\r\n", 132},
      {9, Code::M6201, Kind::Math, "",
       "\r\nQUELMARO(9) : run-time error M6201: MATH\r\n- sqrt: DOMAIN error\r\n", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(diagnosticText({c.stmt, c.code, c.kind, c.name}), c.text);
    EXPECT_EQ(exitStatus(c.code), c.status);
  }
}

TEST(Diagnostic, CheckTakesTheKindOfItsCode) {
  try {
    check(5, Code::M6201);
  } catch (const RunEnd& end) {
    // A RunEnd is also thrown for an ordinary stop, with stopped true; here it must be false, as
    // the run ended with a diagnostic.
    EXPECT_FALSE(end.stopped);
    // The caller passes no kind, so Math can come from the code alone.
    EXPECT_EQ(end.diagnostic.kind, Kind::Math);
    EXPECT_EQ(end.diagnostic.stmt, 5);
  }
}

}  // namespace
}  // namespace quelmaro

/*
 * Checks readLegacyTable, which turns the bytes of a text table into labels, values and a number
 * of factors, or throws TableError with a diagnostic. Two tests compare the table it gives back;
 * the last goes through a helper that makes a string of the outcome, so that whole diagnostics are
 * compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/tables/table.h"
#include "support/program.h"

namespace quelmaro::companion {
namespace {

std::string refusal(const std::string& bytes) {
  try {
    readLegacyTable(bytes, "t.txt");
  } catch (const TableError& e) {
    return e.what();
  }
  return "(read)";
}

TEST(LegacyTable, ReadsTheExampleWithTheProgramsReader) {
  const Table t = readLegacyTable(testing::example("small-values-first.txt"), "small");
  EXPECT_EQ(t.rows, (std::vector<std::string>{"AA", "AB", "AC", "AD"}));
  EXPECT_EQ(t.columns, (std::vector<std::string>{"X1", "X2", "X3"}));
  // The values lie row by row: 11, 0, 2 belong to AA, and row i, column j is at 3 * i + j.
  EXPECT_EQ(t.values, (std::vector<float>{11, 0, 2, 3, 4, 12, 5, 8, 11, 8, 8, 9}));
  EXPECT_EQ(t.factors, 2);
}

TEST(LegacyTable, IdentifiersBecomeLabels) {
  // Trailing blanks go; a byte that is no printable UTF-8 becomes U+FFFD;
  // NUMFAC is lowered as the program lowers it, and never below 0.
  const Table t = readLegacyTable("2 2 5\n1\n'A' 1 2\n'\xE9z' 3 4\n'\xC3\xA9' '  '\n", "t");
  EXPECT_EQ(t.rows, (std::vector<std::string>{"A", "\xEF\xBF\xBDz"}));
  EXPECT_EQ(t.columns, (std::vector<std::string>{"\xC3\xA9", ""}));
  EXPECT_EQ(t.factors, 1);
  EXPECT_EQ(readLegacyTable("2 2 -3\n1\n'A' 1 2\n'B' 3 4\n'X' 'Y'\n", "t").factors, 0);
}

TEST(LegacyTable, ReadDiagnosticsNameTheirLine) {
  EXPECT_EQ(refusal("2 2 1\n1\n'A' 1 2\n'B' 3 x\n'X' 'Y'\n"),
            "line 4: run-time error F6103: invalid REAL");
  EXPECT_EQ(refusal("2 2 1\r\n1\r\n'A' 1 2\r\nB 3 4\r\n"),
            "line 4: run-time error F6505: invalid string in input");
  EXPECT_EQ(refusal("2 2 1\n1\n'A' 1 2\n"),
            "line 3: run-time error F6501: end of file encountered");
  EXPECT_EQ(refusal(""), "line 1: run-time error F6501: end of file encountered");
  // One individual too many is refused on the size line, before the lack of data is noticed.
  EXPECT_EQ(refusal("81 2 1\n"),
            "line 1: run-time error F6096: array subscript expression out of range "
            "(at most 80 individuals, 20 attributes and 10 factors)");
}

}  // namespace
}  // namespace quelmaro::companion

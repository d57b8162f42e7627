/*
 * Checks TABLIST, which prints the counts and the contingency table on a console, in pages of up
 * to seven columns that end with a pause. Listing holds the arrays in the sizes TABLIST takes and
 * gives back all that was printed as one string. For the page tests the heading is cut off and the
 * rest compared with bytes built by page().
 */
#include "listing/tablist.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/program.h"

namespace quelmaro {
namespace {

// The line end in front closes the last row, which the console leaves open.
const std::string kPause = "\r\nPLEASE INSERT PAPER AND PRESS ENTER\r\n";

struct Listing {
  Listing(int numind, int numatt, int numfac) : NUMIND(numind), NUMATT(numatt), NUMFAC(numfac) {
    // Gives every slot a label that can be foretold: columns AT, BT and so on, individuals Ia to
    // Iz and then Ia again.
    for (int j = 0; j < 20; ++j) IDENATT[j] = {static_cast<char>('A' + j), 'T'};
    for (int i = 0; i < 80; ++i) IDENIND[i] = {'I', static_cast<char>('a' + i % 26)};
  }
  std::string print(const std::string& keys = "") {
    // Without keys a pause meets the end of the input and goes on, so the listing runs to its end.
    std::istringstream in(keys);
    std::ostringstream out, err;
    testing::RecordingRunner runner;
    Console con(in, out, err, runner);
    TABLIST(con, Y, IDENIND, IDENATT, NUMIND, NUMATT, NUMFAC);
    con.flush(0);
    return out.str();
  }
  // 80 by 20, column by column: individual i, attribute j is at i + 80 * j, however few are in
  // use. In the example table the 12 of AB under X3 is at 1 + 80 * 2 = 161.
  std::array<Real, 1600> Y{};
  std::array<Iden, 80> IDENIND{};
  std::array<Iden, 20> IDENATT{};
  std::int32_t NUMIND, NUMATT, NUMFAC;
};

TEST(Tablist, TheExampleTable) {
  Listing l(4, 3, 2);
  const float values[4][3] = {{11, 0, 2}, {3, 4, 12}, {5, 8, 11}, {8, 8, 9}};
  const char* inds[] = {"AA", "AB", "AC", "AD"};
  for (int i = 0; i < 4; ++i) {
    l.IDENIND[i] = {inds[i][0], inds[i][1]};
    for (int j = 0; j < 3; ++j) l.Y[i + 80 * j] = values[i][j];
  }
  l.IDENATT[0] = {'X', '1'};
  l.IDENATT[1] = {'X', '2'};
  l.IDENATT[2] = {'X', '3'};
  // Checked by hand against the listing's record tables: "0" opens with one
  // empty line, the counts line up under their equals signs, I10 fields,
  // the heading ends with an empty record, A10 column headers, A5 and E10.2
  // rows, and the page's pause.
  const std::string expected =
      "\r\n         NUMBER OF INDIVIDUALS =          4"
      "\r\n         NUMBER OF ATTRIBUTES  =          3"
      "\r\n         NUMBER OF FACTORS     =          2"
      "\r\n\r\n         CONTINGENCY TABLE, Y"
      "\r\n"
      "\r\nIDEN"
      "\r\n"
      "\r\n            X1        X2        X3"
      "\r\n  AA   .11E+02   .00E+00   .20E+01"
      "\r\n  AB   .30E+01   .40E+01   .12E+02"
      "\r\n  AC   .50E+01   .80E+01   .11E+02"
      "\r\n  AD   .80E+01   .80E+01   .90E+01" +
      kPause;
  EXPECT_EQ(l.print(), expected);
}

// The bytes after the heading for a table of one individual whose value in
// every column is 1: the pages, their page lines and pauses.
std::string pagesOf(int numatt) {
  Listing l(1, numatt, 1);
  for (int j = 0; j < numatt; ++j) l.Y[80 * j] = 1.0f;
  const std::string all = l.print();
  // The 6 steps over IDEN and the line end of the empty record, so the result begins with the line
  // end before the column headers.
  return all.substr(all.find("IDEN\r\n") + 6);
}

// Builds a page with one row. Both lines start with 4 characters and add 10 for a column: 8 blanks
// and a label of two, or a value in E10.2.
std::string page(char first, int count) {
  std::string header = "\r\n    ", row = "\r\n  Ia";
  for (int k = 0; k < count; ++k) {
    header += std::string(8, ' ') + static_cast<char>(first + k) + "T";
    row += "   .10E+01";
  }
  return header + row + kPause;
}

TEST(Tablist, PagesOfSevenAttributes) {
  const std::string two = "\r\n         PAGE TWO OF TWO\r\n";
  const std::string twoOfThree = "\r\n         PAGE TWO OF THREE\r\n";
  const std::string three = "\r\n         PAGE THREE OF THREE\r\n";
  // The number of pages is numatt / 7 rounded up, and the last takes the rest: 20 gives 7, 7 and
  // 6. A single page has no page line.
  struct Case {
    int numatt;
    std::string expected;
  } cases[] = {
      {7, page('A', 7)},
      {8, page('A', 7) + two + page('H', 1)},
      {14, page('A', 7) + two + page('H', 7)},
      {15, page('A', 7) + twoOfThree + page('H', 7) + three + page('O', 1)},
      {20, page('A', 7) + twoOfThree + page('H', 7) + three + page('O', 6)},
  };
  for (const Case& c : cases) EXPECT_EQ(pagesOf(c.numatt), c.expected) << c.numatt;
}

TEST(Tablist, ValuesAsReadWithTwoSignificantDigits) {
  Listing l(3, 2, 0);
  l.Y[0] = -0.5f;
  l.Y[1] = 1234.0f;
  l.Y[2] = 0.0625f;
  // Element 80 is the second column of the first row; its minus zero must print without a sign.
  l.Y[80] = -0.0f;
  l.Y[81] = 3.5e-12f;
  // Rounding to two digits can carry into the exponent: .995E+02 becomes .10E+03. The 0.0625 above
  // is a tie, .625E-01, and goes up to .63E-01.
  l.Y[82] = -99.5f;
  const std::string all = l.print();
  EXPECT_NE(all.find("\r\n  Ia  -.50E+00   .00E+00"), std::string::npos) << all;
  EXPECT_NE(all.find("\r\n  Ib   .12E+04   .35E-11"), std::string::npos) << all;
  EXPECT_NE(all.find("\r\n  Ic   .63E-01  -.10E+03"), std::string::npos) << all;
  EXPECT_NE(all.find("NUMBER OF FACTORS     =          0"), std::string::npos);
}

TEST(Tablist, NoIndividualsStillPausesEachPage) {
  Listing l(0, 9, 0);
  const std::string all = l.print();
  // substr drops the first line end of page() and keeps the header alone, 4 + 7 * 10 characters,
  // since there is no row to print. The second page has the 2 columns left of 9.
  EXPECT_EQ(all.substr(all.find("IDEN\r\n") + 6),
            "\r\n" + page('A', 7).substr(2, 4 + 70) + kPause +
                "\r\n         PAGE TWO OF TWO\r\n" + "\r\n" + page('H', 2).substr(2, 4 + 20) +
                kPause);
}

}  // namespace
}  // namespace quelmaro

#include "plot/facplot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fault/fault.h"
#include "fault/statement.h"
#include "support/program.h"

namespace quelmaro {
namespace {

const std::string kPaper = "PLEASE INSERT PAPER AND PRESS ENTER";
const std::string kTitleLine = std::string(10, ' ') + "CORRESPONDENCE ANALYSIS PLOT";
const std::string kOverTitleLine = std::string(9, ' ') + "OVERPRINT SUMMARY";

// A grid row as it stands on the screen (without the blank control column):
// 40 cells of two characters, the vertical axis in cell 20, the horizontal
// axis all along row 23.
std::string backgroundRow(int r) {
  if (r == 23) return std::string(80, '+');
  return std::string(38, ' ') + "+ " + std::string(40, ' ');
}

// A two-character identifier: a letter and a digit.
std::string name(char letter, int digit) { return {letter, static_cast<char>('0' + digit)}; }

using Entry = std::pair<std::string, std::string>;

// One plot page, and its overprint summary, as read back from the screen.
struct Page {
  int h = 0;
  int v = 0;
  std::vector<std::string> rows;  // 46 rows of 80 characters
  std::vector<std::string> reports;  // the axis and range lines
  bool summary = false;
  std::vector<Entry> entries;

  std::string cell(int r, int k) const { return rows[r - 1].substr(2 * (k - 1), 2); }

  // Where the one cell holding id stands, or (0, 0).
  std::pair<int, int> find(const std::string& id) const {
    std::pair<int, int> at{0, 0};
    for (int r = 1; r <= 46; ++r) {
      for (int k = 1; k <= 40; ++k) {
        if (cell(r, k) != id) continue;
        EXPECT_EQ(at, std::make_pair(0, 0)) << id << " shown twice";
        at = {r, k};
      }
    }
    return at;
  }
};

std::vector<std::string> splitLines(const std::string& s) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = s.find("\r\n", from);
    if (at == std::string::npos) break;
    lines.push_back(s.substr(from, at - from));
    from = at + 2;
  }
  lines.push_back(s.substr(from));
  return lines;
}

// Reads the screen after a first line "TABLES" that stood open before the
// plots: per plot the pause, the empty lines of the answer and of the "0"
// control, title, factor line, empty line, 46 rows, blank, two axis lines,
// blank, two range lines; then, where points were hidden, the pause, the
// empty line after the answer, the summary title and its lines.
std::vector<Page> readPages(const std::string& screen) {
  const std::vector<std::string> L = splitLines(screen);
  std::vector<Page> pages;
  std::size_t i = 0;
  auto expectLine = [&](const std::string& want) {
    EXPECT_LT(i, L.size());
    if (i < L.size()) {
      EXPECT_EQ(L[i], want) << "line " << i;
    }
    ++i;
  };
  expectLine("TABLES");
  while (i < L.size()) {
    Page p;
    expectLine(kPaper);
    expectLine("");
    expectLine("");
    expectLine(kTitleLine);
    if (i >= L.size() ||
        std::sscanf(L[i].c_str(), "         FACTOR %2d VERSUS FACTOR %2d", &p.h, &p.v) != 2) {
      ADD_FAILURE() << "no factor line at line " << i;
      return pages;
    }
    ++i;
    expectLine("");
    for (int r = 0; r < 46 && i < L.size(); ++r, ++i) {
      EXPECT_EQ(L[i].size(), 80u) << "row " << r + 1;
      p.rows.push_back(L[i]);
    }
    if (p.rows.size() != 46) {
      ADD_FAILURE() << "short plot";
      return pages;
    }
    expectLine("");
    for (int k = 0; k < 2 && i < L.size(); ++k) p.reports.push_back(L[i++]);
    expectLine("");
    for (int k = 0; k < 2 && i < L.size(); ++k) p.reports.push_back(L[i++]);
    if (i + 2 < L.size() && L[i] == kPaper && L[i + 2] == kOverTitleLine) {
      p.summary = true;
      i += 3;
      while (i < L.size() && L[i] != kPaper) {
        const std::string& s = L[i++];
        EXPECT_EQ(s.size(), 41u) << s;
        EXPECT_EQ(s.substr(0, 17), std::string(17, ' ')) << s;
        EXPECT_EQ(s.substr(19, 20), " PRINTS OVER        ") << s;
        if (s.size() == 41) p.entries.emplace_back(s.substr(17, 2), s.substr(39, 2));
      }
    }
    pages.push_back(std::move(p));
  }
  return pages;
}

// The arguments of one FACPLOT call, all zero at first, as the driver's.
class Facplot : public ::testing::Test {
 protected:
  void ind(int i, const char* id, std::initializer_list<float> coords) {
    IDENIND[i - 1] = {id[0], id[1]};
    int f = 1;
    for (float c : coords) INDCOORD[(i - 1) + 80 * (f++ - 1)] = c;
    NUMIND = std::max(NUMIND, i);
  }
  void att(int a, const char* id, std::initializer_list<float> coords) {
    IDENATT[a - 1] = {id[0], id[1]};
    int f = 1;
    for (float c : coords) ATTCOORD[(a - 1) + 20 * (f++ - 1)] = c;
    NUMATT = std::max(NUMATT, a);
  }

  // The screen after FACPLOT, which runs after a record that left its line
  // open, as the factor tables do in a run. Every pause is answered with a
  // command "cN", which the runner records.
  std::string plot() {
    std::ostringstream keys;
    for (int n = 1; n <= 200; ++n) keys << 'c' << n << '\n';
    std::istringstream in(keys.str());
    std::ostringstream out, err;
    Console con(in, out, err, runner);
    con.record(0, " TABLES");
    FACPLOT(con, ATTCOORD, INDCOORD, NUMIND, NUMATT, NUMFAC, IDENIND, IDENATT);
    con.flush(0);
    EXPECT_EQ(err.str(), "");
    return out.str();
  }
  std::vector<Page> pages() { return readPages(plot()); }

  // The diagnostic of a FACPLOT call that must end the run, and the screen
  // up to it.
  std::pair<Diagnostic, std::string> failedPlot() {
    std::istringstream in;
    std::ostringstream out, err;
    Console con(in, out, err, runner);
    Diagnostic d;
    try {
      FACPLOT(con, ATTCOORD, INDCOORD, NUMIND, NUMATT, NUMFAC, IDENIND, IDENATT);
      ADD_FAILURE() << "no diagnostic";
    } catch (const RunEnd& e) {
      EXPECT_FALSE(e.stopped);
      d = e.diagnostic;
    }
    con.flush(0);
    return {d, out.str()};
  }

  std::array<Real, 200> ATTCOORD{};
  std::array<Real, 800> INDCOORD{};
  std::int32_t NUMIND = 0;
  std::int32_t NUMATT = 0;
  std::int32_t NUMFAC = 2;
  std::array<Iden, 80> IDENIND{};
  std::array<Iden, 20> IDENATT{};
  testing::RecordingRunner runner;
};

// The screen bytes of records and pauses, by the carriage-control table.
class Screen {
 public:
  explicit Screen(bool lineOpen) : open_(lineOpen) {}
  Screen& record(const std::string& r) {
    if (r.empty()) return record(" ");  // a record with no characters
    if (r[0] == '0') bytes_ += open_ ? "\r\n\r\n" : "\r\n";
    else if (open_) bytes_ += "\r\n";
    bytes_ += r.substr(1);
    open_ = true;
    return *this;
  }
  Screen& pause() {
    if (open_) bytes_ += "\r\n";
    bytes_ += kPaper + "\r\n";
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  bool open_;
  std::string bytes_;
};

TEST_F(Facplot, OneWholePlotPage) {
  // Two factors on [-1, 1] each: A1 top left, B2 bottom right (scaled 47
  // and 41 clamp to 46 and 40), and D4 with C3 at the origin, which is row
  // 24, cell 21, below the horizontal axis and right of the vertical one.
  ind(1, "A1", {-1, 1});
  ind(2, "B2", {1, -1});
  ind(3, "D4", {0, 0});
  att(1, "C3", {0, 0});
  const std::string out = plot();

  std::vector<std::string> rows;
  for (int r = 1; r <= 46; ++r) rows.emplace_back(" ").append(backgroundRow(r));
  rows[0].replace(1, 2, "A1");     // columns 2-3: cell 1
  rows[45].replace(79, 2, "B2");   // columns 80-81: cell 40
  rows[23].replace(41, 2, "D4");   // columns 42-43: cell 21

  Screen s(true);
  s.pause();
  // Columns: control 1; 10X 2-11; title 12-39. Then 10X 1-10; "FACTOR "
  // 11-17; I2 18-19; " VERSUS FACTOR " 20-34; I2 35-36. An empty record.
  s.record("0          CORRESPONDENCE ANALYSIS PLOT");
  s.record("          FACTOR  1 VERSUS FACTOR  2");
  s.record("");
  for (const std::string& r : rows) s.record(r);
  // 10X 2-11 (1-10 and 11 on the second record); texts 12-40; E20.7 41-60
  // with eight blanks before .1000000E+01: half of each range of 2.
  s.record("0          HORIZ AXIS IS LOCATED AT Y =         .1000000E+01");
  s.record("           VERT  AXIS IS LOCATED AT X =         .1000000E+01");
  // Texts 12-38; E20.7 39-58.
  s.record("0          X-AXIS RANGE (XMAX-XMIN) =         .2000000E+01");
  s.record("           Y-AXIS RANGE (YMAX-YMIN) =         .2000000E+01");
  s.pause();
  // 10X 1-10; title 11-27. 10X 1-10; A10 11-20; " PRINTS OVER" 21-32; A10
  // 33-42.
  s.record("          OVERPRINT SUMMARY");
  s.record("                  D4 PRINTS OVER        C3");

  EXPECT_EQ(out, "TABLES" + s.bytes());
  // The page holds 56 printed lines between its pause and the next one.
  const std::vector<std::string> lines = splitLines(out);
  ASSERT_EQ(lines.size(), 1u + 1u + 1u + 56u + 1u + 1u + 2u);
  EXPECT_EQ(lines[2], "");  // the answer's line end
  EXPECT_EQ(lines[3], "");  // the "0" control's empty line
  EXPECT_EQ(lines[59], kPaper);
  EXPECT_EQ(runner.commands, (std::vector<std::string>{"c1", "c2"}));
}

TEST_F(Facplot, NoPlotBelowTwoFactors) {
  ind(1, "A1", {0.5f, 0.25f});
  ind(2, "B1", {-0.5f, 0.75f});
  att(1, "C1", {0.1f, 0.2f});
  for (std::int32_t numfac : {0, 1}) {
    NUMFAC = numfac;
    EXPECT_EQ(plot(), "TABLES") << numfac;  // no pause, no line end, nothing
    EXPECT_TRUE(runner.commands.empty());
  }
}

TEST_F(Facplot, EveryPairOfFactorsInOrder) {
  // Individual i is the largest on factor i (1), the others lie on the
  // diagonal at distinct places, one attribute is the smallest everywhere.
  NUMFAC = 4;
  for (int i = 1; i <= 4; ++i) {
    std::vector<float> c(4);
    for (int f = 1; f <= 4; ++f) c[f - 1] = i == f ? 1.0f : -0.25f * static_cast<float>(i - 1);
    ind(i, name('I', i).c_str(), {c[0], c[1], c[2], c[3]});
  }
  att(1, "AT", {-1, -1, -1, -1});
  const std::vector<Page> p = pages();
  const std::vector<std::pair<int, int>> want = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
  ASSERT_EQ(p.size(), want.size());
  for (std::size_t n = 0; n < p.size(); ++n) {
    const auto [h, v] = want[n];
    EXPECT_EQ(std::make_pair(p[n].h, p[n].v), want[n]);
    EXPECT_EQ(p[n].find(name('I', v)).first, 1) << "factor " << v << " upwards";
    EXPECT_EQ(p[n].find(name('I', h)).second, 40) << "factor " << h << " across";
    EXPECT_EQ(p[n].find("AT"), std::make_pair(46, 1));
    EXPECT_FALSE(p[n].summary);
  }
  EXPECT_EQ(runner.commands, (std::vector<std::string>{"c1", "c2", "c3", "c4", "c5", "c6"}));
}

TEST_F(Facplot, FactorTenFillsItsField) {
  NUMFAC = 10;
  ind(1, "A1", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  att(1, "B1", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  const std::vector<Page> p = pages();
  ASSERT_EQ(p.size(), 45u);
  EXPECT_EQ(std::make_pair(p[8].h, p[8].v), std::make_pair(1, 10));
  EXPECT_EQ(std::make_pair(p[44].h, p[44].v), std::make_pair(9, 10));
  EXPECT_NE(plot().find("\r\n         FACTOR  9 VERSUS FACTOR 10\r\n"), std::string::npos);
}

TEST_F(Facplot, ExtremePointsTakeTheOuterRowsAndCells) {
  ind(1, "TP", {0.25f, 3.0f});
  ind(2, "BT", {0.5f, -2.0f});
  att(1, "LF", {-4.0f, 0.1f});
  att(2, "RT", {6.0f, 0.2f});
  const std::vector<Page> p = pages();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].find("TP").first, 1);
  EXPECT_EQ(p[0].find("BT").first, 46);
  EXPECT_EQ(p[0].find("LF").second, 1);
  EXPECT_EQ(p[0].find("RT").second, 40);
}

TEST_F(Facplot, RowAndCellAtTheBoundaries) {
  struct Case {
    const char* what;
    float ymax, ymin, y;
    int row;
  } cases[] = {
      {"scaled exactly 23.0", 23.0f, -23.0f, 1.0f, 23},
      {"scaled just below 23", 23.0f, -23.0f, 0x1.000002p+0f, 22},
      {"scaled 22.999", 23.0f, -23.0f, 1.001f, 22},
      {"y = 0 on [-1, 1]", 1.0f, -1.0f, 0.0f, 24},
      // 33 on [0, 46] is 13 / 46 of the way down: in extended precision
      // (13 / 46) * 46 + 1 is 14 - 2^-60, so the row is 13.
      {"13/46 rounded in extended precision", 46.0f, 0.0f, 33.0f, 13},
      // 23 - 1.9e-8 in extended precision; single precision would give 23.
      {"no rounding to single in between", 1.0f, -1.0f, 0x1.642c86p-5f, 22},
  };
  for (const Case& c : cases) {
    ind(1, "HI", {-1.0f, c.ymax});
    ind(2, "LO", {1.0f, c.ymin});
    att(1, "PT", {0.0f, c.y});
    const std::vector<Page> p = pages();
    ASSERT_EQ(p.size(), 1u);
    // x = 0 on [-1, 1] scales to exactly 21.0: cell 21.
    EXPECT_EQ(p[0].find("PT"), std::make_pair(c.row, 21)) << c.what;
  }
}

TEST_F(Facplot, PointsOnTheAxesLeaveGaps) {
  ind(1, "C1", {-1, 1});
  ind(2, "C2", {1, -1});
  ind(3, "H1", {0.5f, 0.02f});      // row 23, cell 31
  ind(4, "V1", {-0.025f, -0.5f});   // row 35, cell 20
  att(1, "X1", {-0.025f, 0.02f});   // row 23, cell 20: where the axes cross
  const std::vector<Page> p = pages();
  ASSERT_EQ(p.size(), 1u);
  std::string axis = backgroundRow(23);
  axis.replace(38, 2, "X1");
  axis.replace(60, 2, "H1");
  EXPECT_EQ(p[0].rows[22], axis);
  std::string r35 = backgroundRow(35);
  r35.replace(38, 2, "V1");
  EXPECT_EQ(p[0].rows[34], r35);
  for (int r : {2, 22, 24, 34, 36, 45}) EXPECT_EQ(p[0].rows[r - 1], backgroundRow(r)) << r;
  EXPECT_FALSE(p[0].summary);
  EXPECT_EQ(runner.commands.size(), 1u);
}

// The centre of row r and of cell k on [-1, 1].
float rowY(int r) { return 1.0f - (static_cast<float>(r) - 0.5f) / 23.0f; }
float cellX(int k) { return -1.0f + (static_cast<float>(k) - 0.5f) / 20.0f; }

TEST_F(Facplot, HiddenPointsInTheOrderTheyArise) {
  ind(1, "P1", {cellX(5), rowY(5)});
  ind(2, "Q1", {cellX(30), rowY(30)});
  ind(3, "P2", {cellX(5), rowY(5)});
  ind(4, "Q2", {cellX(30), rowY(30)});
  ind(5, "EQ", {cellX(10), rowY(10)});
  ind(6, "EQ", {cellX(10), rowY(10)});
  ind(7, "++", {cellX(15), rowY(15)});
  ind(8, "K1", {cellX(15), rowY(15)});
  ind(9, "Q3", {cellX(30), rowY(30)});
  ind(10, "IN", {cellX(8), rowY(40)});
  ind(11, "  ", {cellX(25), rowY(20)});
  ind(12, "+ ", {cellX(3), rowY(12)});
  att(1, "AT", {cellX(8), rowY(40)});
  att(2, "AA", {cellX(5), rowY(5)});
  att(3, "K2", {cellX(25), rowY(20)});
  att(4, "K3", {cellX(3), rowY(12)});
  att(5, "C1", {-1, 1});
  att(6, "C2", {1, -1});
  const std::vector<Page> p = pages();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].find("P1"), std::make_pair(5, 5));
  EXPECT_EQ(p[0].find("Q1"), std::make_pair(30, 30));
  EXPECT_EQ(p[0].cell(10, 10), "EQ");
  EXPECT_EQ(p[0].find("K1"), std::make_pair(15, 15));  // over "++"
  EXPECT_EQ(p[0].find("K2"), std::make_pair(20, 25));  // over "  "
  EXPECT_EQ(p[0].find("K3"), std::make_pair(12, 3));   // over "+ "
  EXPECT_EQ(p[0].find("IN"), std::make_pair(40, 8));   // the individual, whatever the numbers
  EXPECT_TRUE(p[0].summary);
  // By row from the top; within a row individuals, then attributes.
  const std::vector<Entry> want = {{"P1", "P2"}, {"P1", "AA"}, {"EQ", "EQ"},
                                   {"Q1", "Q2"}, {"Q1", "Q3"}, {"IN", "AT"}};
  EXPECT_EQ(p[0].entries, want);
  EXPECT_EQ(runner.commands, (std::vector<std::string>{"c1", "c2"}));
}

TEST_F(Facplot, EntriesBelongToTheirOwnPlot) {
  NUMFAC = 3;
  // P1 and P2 meet on factors 1 and 2 only, P3 and P4 on 2 and 3 only.
  ind(1, "P1", {0.5f, 0.5f, 0.5f});
  ind(2, "P2", {0.5f, 0.5f, -0.5f});
  ind(3, "P3", {0.25f, -0.5f, -0.5f});
  ind(4, "P4", {-0.5f, -0.5f, -0.5f});
  att(1, "C1", {-1, -1, -1});
  att(2, "C2", {1, 1, 1});
  const std::vector<Page> p = pages();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].entries, (std::vector<Entry>{{"P1", "P2"}}));
  EXPECT_FALSE(p[1].summary);
  EXPECT_EQ(p[2].entries, (std::vector<Entry>{{"P3", "P4"}}));
  EXPECT_EQ(runner.commands.size(), 5u);
}

TEST_F(Facplot, AxisAndRangeReports) {
  // XMIN -1.5 and XMAX 0.5; YMIN -0.25 and YMAX 0.75. The axes are reported
  // at half of each range, not at the middle of the extents.
  ind(1, "A1", {-1.5f, 0.75f});
  att(1, "B1", {0.5f, -0.25f});
  const std::vector<Page> p = pages();
  ASSERT_EQ(p.size(), 1u);
  const std::vector<std::string> want = {
      "          HORIZ AXIS IS LOCATED AT Y =         .5000000E+00",
      "          VERT  AXIS IS LOCATED AT X =         .1000000E+01",
      "          X-AXIS RANGE (XMAX-XMIN) =         .2000000E+01",
      "          Y-AXIS RANGE (YMAX-YMIN) =         .1000000E+01",
  };
  EXPECT_EQ(p[0].reports, want);
}

TEST_F(Facplot, ZeroRanges) {
  struct Case {
    const char* what;
    float x[3], y[3];
    std::pair<int, int> at[3];
    std::vector<Entry> entries;
    const char *xrange, *yrange;
  } cases[] = {
      {"x all equal", {0.3f, 0.3f, 0.3f}, {-1, 0, 1}, {{46, 21}, {24, 21}, {1, 21}}, {},
       ".0000000E+00", ".2000000E+01"},
      {"y all equal", {-1, 0, 1}, {-0.7f, -0.7f, -0.7f}, {{24, 1}, {24, 21}, {24, 40}}, {},
       ".2000000E+01", ".0000000E+00"},
      {"all in one place", {2, 2, 2}, {-3, -3, -3}, {{24, 21}, {0, 0}, {0, 0}},
       {{"A1", "A2"}, {"A1", "A3"}}, ".0000000E+00", ".0000000E+00"},
  };
  for (const Case& c : cases) {
    ind(1, "A1", {c.x[0], c.y[0]});
    ind(2, "A2", {c.x[1], c.y[1]});
    att(1, "A3", {c.x[2], c.y[2]});
    const std::vector<Page> p = pages();
    ASSERT_EQ(p.size(), 1u) << c.what;
    EXPECT_EQ(p[0].find("A1"), c.at[0]) << c.what;
    EXPECT_EQ(p[0].find("A2"), c.at[1]) << c.what;
    EXPECT_EQ(p[0].find("A3"), c.at[2]) << c.what;
    EXPECT_EQ(p[0].entries, c.entries) << c.what;
    ASSERT_EQ(p[0].reports.size(), 4u);
    EXPECT_EQ(p[0].reports[2].substr(37), std::string(8, ' ') + c.xrange) << c.what;
    EXPECT_EQ(p[0].reports[3].substr(37), std::string(8, ' ') + c.yrange) << c.what;
  }
}

TEST_F(Facplot, RangeBeyondSinglePrecisionEndsTheRun) {
  // The heading is printed before the scale is set.
  ind(1, "A1", {-3.0e38f, 0});
  att(1, "B1", {3.0e38f, 1});
  const auto [d, screen] = failedPlot();
  EXPECT_EQ(d.code, Code::M6104);
  EXPECT_EQ(d.stmt, stmt::kPlotScale);
  EXPECT_EQ(screen, kPaper + "\r\n\r\n" + kTitleLine + "\r\n         FACTOR  1 VERSUS FACTOR  2\r\n");
}

TEST_F(Facplot, CountsBeyondTheTablesEndTheRun) {
  struct Case {
    std::int32_t numind, numatt, numfac;
  } cases[] = {{81, 2, 2}, {2, 21, 2}, {2, 2, 11}, {81, 2, 1}};
  for (const Case& c : cases) {
    NUMIND = c.numind;
    NUMATT = c.numatt;
    NUMFAC = c.numfac;
    const auto [d, screen] = failedPlot();
    EXPECT_EQ(d.code, Code::F6096);
    EXPECT_EQ(screen, "");
  }
}

}  // namespace
}  // namespace quelmaro

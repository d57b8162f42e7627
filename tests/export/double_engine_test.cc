// End-to-end runs of quelmaro-export with the double engine: the inputs at
// scale (Matrix Market, long tables) against the same table as CSV, empty
// rows and columns, supplementary points, the exact engine's figures, and
// the same bytes on one thread or eight.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/program.h"

namespace quelmaro {
namespace {

using Json = nlohmann::json;
using testing::Outcome;
using testing::runExport;
using testing::TempDir;
using testing::writeFile;

Json jsonOf(const std::vector<std::string>& args, const TempDir& dir) {
  const Outcome o = runExport(args, dir);
  EXPECT_EQ(o.status, 0) << o.err;
  return o.status == 0 ? Json::parse(o.out) : Json();
}

// The figures of two runs, label by label, to a tolerance.
void expectSameFigures(const Json& a, const Json& b, double tolerance) {
  ASSERT_EQ(a["factors"], b["factors"]);
  ASSERT_EQ(a["eigenvalues"].size(), b["eigenvalues"].size());
  for (std::size_t k = 0; k < a["eigenvalues"].size(); ++k)
    EXPECT_NEAR(a["eigenvalues"][k]["value"].get<double>(),
                b["eigenvalues"][k]["value"].get<double>(), tolerance);
  EXPECT_NEAR(a["total_inertia"].get<double>(), b["total_inertia"].get<double>(), tolerance);
  for (const char* side : {"row_points", "column_points"}) {
    ASSERT_EQ(a[side].size(), b[side].size());
    for (std::size_t i = 0; i < a[side].size(); ++i) {
      const Json &p = a[side][i], &q = b[side][i];
      EXPECT_EQ(p["label"], q["label"]);
      EXPECT_NEAR(p["distance2"].get<double>(), q["distance2"].get<double>(), tolerance);
      for (std::size_t k = 0; k < p["coordinates"].size(); ++k)
        EXPECT_NEAR(p["coordinates"][k].get<double>(), q["coordinates"][k].get<double>(), tolerance)
            << p["label"] << " factor " << k + 1;
    }
  }
}

// The wine table of the manual page, as CSV.
const std::string kCsv = "x,Red,White,Rosé\nParis,10,4,2\nLyon,3,9,4\nNice,1,2,8\nBrest,5,5,1\n";

TEST(DoubleEngine, IsTheDefaultForCsvAndListsEveryEigenvalue) {
  TempDir dir;
  writeFile(dir / "t.csv", kCsv);
  const Json j = jsonOf({"t.csv"}, dir);
  EXPECT_EQ(j["engine"], "double");
  EXPECT_EQ(j["eigenvalues_complete"], true);
  ASSERT_EQ(j["eigenvalues"].size(), 2u);
  double sum = 0.0;
  for (const Json& e : j["eigenvalues"]) {
    EXPECT_LT(e["residual"].get<double>(), 1e-14);
    sum += e["value"].get<double>();
  }
  EXPECT_NEAR(sum, j["total_inertia"].get<double>(), 1e-15);
  for (const Json& p : j["row_points"]) EXPECT_NEAR(p["quality"].get<double>(), 1.0, 1e-14);
  EXPECT_EQ(j["solver"], Json::parse(R"({"method": "dense", "products": 0, "restarts": 0})"));
  const Json exact = jsonOf({"t.csv", "--engine", "exact"}, dir);
  EXPECT_EQ(exact["engine"], "exact");
  EXPECT_FALSE(exact.contains("solver"));
}

// A Matrix Market file in any order (R writes by columns), integer, real or
// pattern, with label files, gives the CSV table's figures; a long table
// too, its repeated pairs summed.
TEST(DoubleEngine, MatrixMarketAndLongTablesReadAsTheCsvTable) {
  TempDir dir;
  writeFile(dir / "t.csv", kCsv);
  writeFile(dir / "t.mtx",
            "%%MatrixMarket matrix coordinate integer general\n% by columns, as R writes\n"
            "4 3 12\n1 1 10\n2 1 3\n3 1 1\n4 1 5\n1 2 4\n2 2 9\n3 2 2\n4 2 5\n1 3 2\n2 3 4\n"
            "3 3 8\n4 3 1\n");
  writeFile(dir / "real.mtx",
            "%%MatrixMarket matrix coordinate real general\n4 3 13\n1 1 10.0\n1 2 4e0\n1 3 2\n"
            "2 1 3\n2 2 9\n2 3 4\n3 1 1\n3 2 2\n3 3 8\n4 1 2.5\n4 1 2.5\n4 2 5\n4 3 1\n");
  writeFile(dir / "rows.txt", "Paris\nLyon\nNice\nBrest\n");
  writeFile(dir / "columns.txt", "Red\r\nWhite\r\nRosé\r\n");
  writeFile(dir / "long.csv",
            "city,wine,count\nParis,Red,6\nLyon,Red,3\nParis,White,4\nParis,Rosé,2\nLyon,White,9\n"
            "Lyon,Rosé,4\nNice,Red,1\nNice,White,2\nNice,Rosé,8\nBrest,Red,5\nBrest,White,5\n"
            "Brest,Rosé,1\nParis,Red,4\nBrest,Rosé,0\n");
  const Json csv = jsonOf({"t.csv"}, dir);
  const std::vector<std::string> labels{"--row-labels", "rows.txt", "--column-labels",
                                        "columns.txt"};
  std::vector<std::string> mtx{"t.mtx"}, real{"real.mtx"};
  mtx.insert(mtx.end(), labels.begin(), labels.end());
  real.insert(real.end(), labels.begin(), labels.end());
  expectSameFigures(csv, jsonOf(mtx, dir), 1e-15);
  expectSameFigures(csv, jsonOf(real, dir), 1e-15);
  expectSameFigures(csv, jsonOf({"long.csv", "--long"}, dir), 1e-15);
  const Json plain = jsonOf({"t.mtx"}, dir);
  EXPECT_EQ(plain["row_points"][3]["label"], "R4");
  EXPECT_EQ(plain["column_points"][0]["label"], "C1");

  // A pattern file is a table of ones.
  writeFile(dir / "ones.csv", "x,A,B,C\nr1,1,0,1\nr2,0,1,1\nr3,1,1,0\n");
  writeFile(dir / "ones.mtx",
            "%%MatrixMarket matrix coordinate pattern general\n3 3 6\n1 1\n1 3\n2 2\n2 3\n3 1\n"
            "3 2\n");
  writeFile(dir / "r.txt", "r1\nr2\nr3\n");
  writeFile(dir / "c.txt", "A\nB\nC\n");
  expectSameFigures(jsonOf({"ones.csv"}, dir),
                    jsonOf({"ones.mtx", "--row-labels", "r.txt", "--column-labels", "c.txt"}, dir),
                    1e-15);
}

TEST(DoubleEngine, BadMatrixMarketFilesAreRefusedWithTheirLine) {
  TempDir dir;
  const std::string head = "%%MatrixMarket matrix coordinate integer general\n";
  struct Case {
    std::string bytes, message;
  };
  for (const Case& c : std::vector<Case>{
           {"", "empty file, not a Matrix Market file"},
           {"%%MatrixMarket matrix array real general\n2 2\n1\n2\n3\n4\n",
            "line 1: 'array': only coordinate files are read, not dense arrays"},
           {"%%MatrixMarket matrix coordinate complex general\n",
            "line 1: 'complex' entries: integer, real or pattern are read"},
           {"%%MatrixMarket matrix coordinate real symmetric\n",
            "line 1: 'symmetric': only general matrices are read"},
           {head + "2 2 2\n1 1 3\n3 1 2\n", "line 4, column 1: the row 3 is not 1 to 2"},
           {head + "2 2 2\n1 1 3\n1 x 2\n", "line 4, column 2: the column is not a whole number"},
           {head + "2 2 2\n1 1 -3\n", "line 3, column 3: negative value"},
           {head + "2 2 2\n1 1 3\n", "line 3: the file ends after 1 of the 2 entries announced"},
           {head + "2 2 1\n1 1 3\n2 2 1\n", "line 4: more entries than the 1 announced"},
           {head + "2 2 2\n1 1 3\n2 3 1", "line 4, column 2: the column 3 is not 1 to 2"},
           {head + "2 2 3\n1 1 3\n2 2 1", "line 4: the file ends after 2 of the 3 entries announced"},
           {head + "2 2 2", "line 2: the file ends after 0 of the 2 entries announced"},
           {head + "2 2 1\n", "line 2: the file ends after 0 of the 1 entry announced"},
           {head + "2 2 1\n0 1 3\n", "line 3, column 1: the row 0 is not 1 to 2"},
           {head + "2 2 1\n1 0 3\n", "line 3, column 2: the column 0 is not 1 to 2"},
           {"%%MatrixMarket matrix coordinate real general\n2 2 2\n1 1 2\n2 2 -0.5\n",
            "line 4, column 3: negative value"},
           {"%%MatrixMarket matrix coordinate pattern general\n2 2 2\n1 1\n2 2 1\n",
            "line 4, column 3: a pattern entry has no value"},
           {head + "1 2 2\n1 1 3\n1 2 1\n", "line 2, column 1: fewer than 2 individuals"},
           {head + "2 1 2\n1 1 3\n2 1 1\n", "line 2, column 2: fewer than 2 attributes"},
           {"%%MatrixMarket matrix coordinate real general\n2 2 2\n1 1 2\n2 2 1e309\n",
            "line 4, column 3: the value is beyond the range of doubles"},
           {head + "10000000 3 2\n1 1 1\n2 2 1\n",
            "line 2, column 1: 10000000 rows declared for 2 entries: more than the entries can fill"},
           {head + "3 65537 1\n1 1 1\n",
            "line 2, column 2: 65537 columns declared for 1 entry: more than the entries can fill"},
           {head + "10000000 3 10000000\n1 1 1\n2 2 1\n",
            "line 2, column 3: 10000000 entries announced, and a file of 81 bytes holds 27 at most"},
           {head + "3 3 10000000\n1 1 1\n2 2 1\n",
            "line 4: the file ends after 2 of the 10000000 entries announced"},
       }) {
    writeFile(dir / "m.mtx", c.bytes);
    const Outcome o = runExport({"m.mtx"}, dir);
    EXPECT_EQ(o.status, 1) << c.message;
    EXPECT_EQ(o.err, "quelmaro-export: m.mtx: " + c.message + "\n");
  }
  // Past the first block the reader parses (a megabyte): the line is still
  // the file's, on one thread or four.
  std::string large = head + "3 3 200001\n";
  for (int k = 0; k < 100000; ++k) large += "1 2 3\n2 1 1\n";
  writeFile(dir / "m.mtx", large + "3 4 1\n");
  // (Where fewer than four cores are available, a warning says so first.)
  for (const char* threads : {"1", "4"}) {
    const Outcome o = runExport({"m.mtx", "--threads", threads}, dir);
    EXPECT_EQ(o.status, 1);
    const std::string fault =
        "quelmaro-export: m.mtx: line 200003, column 2: the column 4 is not 1 to 3\n";
    const std::string lowered = "quelmaro-export: warning: --threads: 4 asked for, and ";
    const bool warned = o.err.starts_with(lowered) && o.err.ends_with(" used\n" + fault);
    EXPECT_TRUE(o.err == fault || warned) << o.err;
  }
  writeFile(dir / "m.mtx", head + "2 2 2\n1 1 3\n2 2 1\n");
  writeFile(dir / "three.txt", "a\nb\nc\n");
  const Outcome o = runExport({"m.mtx", "--row-labels", "three.txt"}, dir);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "quelmaro-export: three.txt: 3 labels for 2 rows\n");
  // Too few labels, and a label given twice (with a byte order mark on the
  // first: no part of it).
  struct LabelCase {
    std::string labels, option, message;
  };
  const std::string twice = "\xEF\xBB\xBF" "a\na\n";
  for (const LabelCase& c : std::vector<LabelCase>{
           {"a\n", "--row-labels", "1 label for 2 rows"},
           {"a\n", "--column-labels", "1 label for 2 columns"},
           {twice, "--row-labels", "line 2: duplicate label 'a' (also line 1)"},
           {twice, "--column-labels", "line 2: duplicate label 'a' (also line 1)"}}) {
    writeFile(dir / "labels.txt", c.labels);
    const Outcome bad = runExport({"m.mtx", c.option, "labels.txt"}, dir);
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "quelmaro-export: labels.txt: " + c.message + "\n");
  }
}

// The Matrix Market reader and the CSV reader read the same table alike: a
// value below the smallest double as 0, a comment among the entries, and
// labels from files that start with a byte order mark; a row-sorted file
// with an empty row drops that row alone.
TEST(DoubleEngine, MatrixMarketReadsAsTheCsvReaderDoes) {
  TempDir dir;
  writeFile(dir / "t.csv", "x,a,b,c\nr,2,1e-400,1\ns,1,3,1e-400\nt,4,1,2\n");
  const std::string head = "%%MatrixMarket matrix coordinate real general\n";
  const std::string entries =
      "1 1 2\n1 2 1e-400\n1 3 1\n% a comment among the entries\n2 1 1\n2 2 3\n2 3 1e-400\n"
      "3 1 4\n3 2 1\n3 3 2\n";
  writeFile(dir / "rows.txt", "\xEF\xBB\xBF" "r\ns\nt\n");
  writeFile(dir / "columns.txt", "\xEF\xBB\xBF" "a\nb\nc\n");
  // 8 entries announced, 9 listed: the comment is no entry.
  writeFile(dir / "m.mtx", head + "3 3 8\n" + entries);
  Outcome o = runExport({"m.mtx"}, dir);
  EXPECT_EQ(o.err, "quelmaro-export: m.mtx: line 12: more entries than the 8 announced\n");
  writeFile(dir / "m.mtx", head + "3 3 9\n" + entries);
  const Json csv = jsonOf({"t.csv"}, dir);
  const Json mtx = jsonOf({"m.mtx", "--row-labels", "rows.txt", "--column-labels", "columns.txt"}, dir);
  EXPECT_EQ(mtx["total"], csv["total"]);
  expectSameFigures(mtx, csv, 0.0);
  EXPECT_EQ(mtx["row_points"][0]["label"], "r");
  EXPECT_EQ(mtx["column_points"][0]["label"], "a");

  writeFile(dir / "e.mtx",
            "%%MatrixMarket matrix coordinate integer general\n4 3 7\n1 1 2\n1 2 1\n2 1 1\n"
            "2 3 1\n4 1 3\n4 2 1\n4 3 2\n");
  o = runExport({"ca", "e.mtx", "--drop-empty"}, dir);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "quelmaro-export: warning: left out 1 empty individual and 0 empty attributes "
                   "(--drop-empty)\n");
  const Json dropped = Json::parse(o.out);
  EXPECT_EQ(dropped["rows"], 3);
  EXPECT_EQ(dropped["dropped_rows"], (std::vector<std::string>{"R3"}));
  ASSERT_EQ(dropped["row_points"].size(), 3u);
  EXPECT_EQ(dropped["row_points"][2]["label"], "R4");
}

// Text tables have empty rows and columns: refused with their count and
// first labels, or left out with --drop-empty and listed in the JSON.
TEST(DoubleEngine, EmptyRowsAndColumnsRefusedOrDropped) {
  TempDir dir;
  writeFile(dir / "e.csv", "x,A,B,C,D\nr1,1,0,2,0\nr2,0,0,0,0\nr3,3,0,1,0\nr4,2,0,2,0\nr5,0,0,0,0\n");
  const Outcome refused = runExport({"e.csv"}, dir);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "quelmaro-export: e.csv: 2 individuals with no counts in the active table ('r2', "
            "'r5'); --drop-empty leaves them out\n");
  const Outcome dropped = runExport({"ca", "e.csv", "--drop-empty"}, dir);
  ASSERT_EQ(dropped.status, 0) << dropped.err;
  EXPECT_EQ(dropped.err,
            "quelmaro-export: warning: left out 2 empty individuals and 2 empty attributes "
            "(--drop-empty)\n");
  const Json j = Json::parse(dropped.out);
  EXPECT_EQ(j["dropped_rows"], (std::vector<std::string>{"r2", "r5"}));
  EXPECT_EQ(j["dropped_columns"], (std::vector<std::string>{"B", "D"}));
  EXPECT_EQ(j["rows"], 3);
  EXPECT_EQ(j["row_points"].size(), 3u);
  writeFile(dir / "f.csv", "x,A,C\nr1,1,2\nr3,3,1\nr4,2,2\n");
  expectSameFigures(j, jsonOf({"f.csv"}, dir), 1e-15);
}

// A supplementary row with an active row's profile gets its coordinates
// and squared distance; a supplementary column likewise.
TEST(DoubleEngine, SupplementaryPointsByTheTransitionFormula) {
  TempDir dir;
  writeFile(dir / "s.csv",
            "x,Red,White,Rosé,Twice Red\nParis,10,4,2,20\nLyon,3,9,4,6\nNice,1,2,8,2\n"
            "Brest,5,5,1,10\nParis again,30,12,6,1\n");
  const Json j = jsonOf({"s.csv", "--supplementary-individuals", "Paris again",
                         "--supplementary-attributes", "Twice Red"},
                        dir);
  const Json& paris = j["row_points"][0];
  const Json& again = j["row_points"][4];
  const Json& red = j["column_points"][0];
  const Json& twice = j["column_points"][3];
  EXPECT_EQ(again["supplementary"], true);
  EXPECT_TRUE(again["mass"].is_null());
  EXPECT_TRUE(again["contributions"].is_null());
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_NEAR(again["coordinates"][k].get<double>(), paris["coordinates"][k].get<double>(),
                1e-14);
    EXPECT_NEAR(twice["coordinates"][k].get<double>(), red["coordinates"][k].get<double>(), 1e-14);
  }
  EXPECT_NEAR(again["distance2"].get<double>(), paris["distance2"].get<double>(), 1e-14);
  EXPECT_NEAR(twice["cos2"][1].get<double>(), red["cos2"][1].get<double>(), 1e-14);
}

// On every bundled example both engines agree to single precision: the
// exact engine's errors are a few units of 2^-24 of the trivial eigenvalue
// 1 that its matrix holds.
TEST(DoubleEngine, AgreesWithTheExactEngineOnTheExamples) {
  TempDir dir;
  for (const char* name : {"small.txt", "shops.txt", "survey.txt", "largest.txt"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string(QUELMARO_SOURCE_DIR) + "/examples/" + name;
    const Json exact = jsonOf({path}, dir);
    const Json twin = jsonOf({path, "--engine", "double"}, dir);
    EXPECT_EQ(twin["engine"], "double");
    EXPECT_EQ(exact["total"], twin["total"]);
    ASSERT_EQ(exact["factors"], twin["factors"]);
    for (std::size_t k = 0; k < exact["eigenvalues"].size(); ++k)
      EXPECT_NEAR(exact["eigenvalues"][k]["value"].get<double>(),
                  twin["eigenvalues"][k]["value"].get<double>(), 2e-7);
    for (const char* side : {"row_points", "column_points"})
      for (std::size_t i = 0; i < exact[side].size(); ++i)
        for (std::size_t k = 0; k < exact["factors"].get<std::size_t>(); ++k) {
          const double a = exact[side][i]["coordinates"][k], b = twin[side][i]["coordinates"][k];
          EXPECT_NEAR(std::fabs(a), std::fabs(b), 2e-5) << i << " " << k;
        }
  }
}

// A choice of supplementary points that empties an active one, or leaves a
// supplementary one nothing to be placed by, is refused naming the option
// (exit 2), by both engines in the same words.
TEST(DoubleEngine, OptionsThatEmptyAPointAreRefusedAsByTheExactEngine) {
  TempDir dir;
  writeFile(dir / "o.csv", "x,A,B,C\nr1,1,2,0\nr2,3,1,0\nr3,0,1,5\nr4,0,0,4\n");
  struct Case {
    std::vector<std::string> options;
    std::string message;
  };
  const Case cases[] = {
      {{"--supplementary-individuals", "r3,r4"},
       "attribute 'C' has only zeros in the active individuals (--supplementary-individuals)"},
      {{"--supplementary-attributes", "C"},
       "individual 'r4' has only zeros in the active attributes (--supplementary-attributes)"},
      {{"--supplementary-individuals", "r4", "--supplementary-attributes", "C"},
       "supplementary individual 'r4' has no counts in the active attributes"},
      {{"--supplementary-individuals", "r1,r2,r3,r4"},
       "--supplementary-individuals leaves fewer than 2 active individuals"},
  };
  for (const Case& c : cases)
    for (const char* engine : {"double", "exact"}) {
      std::vector<std::string> args{"o.csv", "--engine", engine};
      args.insert(args.end(), c.options.begin(), c.options.end());
      const Outcome o = runExport(args, dir);
      EXPECT_EQ(o.status, 2) << engine << " " << c.message;
      EXPECT_EQ(o.err, "quelmaro-export: " + c.message + "\n") << engine;
    }
}

// A count whose share of the total is below the doubles (5e-324 beside 49)
// is taken as empty, from Matrix Market and CSV alike: refused, or left out
// with --drop-empty, giving the figures of the table without it.
TEST(DoubleEngine, ACountTooSmallBesideTheTotalIsTakenAsEmpty) {
  TempDir dir;
  writeFile(dir / "s.mtx", "%%MatrixMarket matrix coordinate real general\n3 3 7\n1 1 10\n"
                           "2 2 20\n3 1 5\n2 1 7\n1 2 3\n3 2 4\n3 3 4.9e-324\n");
  writeFile(dir / "s.csv", "x,C1,C2,C3\nR1,10,3,0\nR2,7,20,0\nR3,5,4,4.9e-324\n");
  writeFile(dir / "without.csv", "x,C1,C2\nR1,10,3\nR2,7,20\nR3,5,4\n");
  const Json without = jsonOf({"without.csv"}, dir);
  for (const char* name : {"s.mtx", "s.csv"}) {
    SCOPED_TRACE(name);
    const Outcome refused = runExport({name}, dir);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "quelmaro-export: " + std::string(name) +
                               ": 1 attribute with counts too small beside the table's total to "
                               "be held in doubles ('C3'), taken as empty; --drop-empty leaves "
                               "them out\n");
    const Outcome dropped = runExport({"ca", name, "--drop-empty"}, dir);
    ASSERT_EQ(dropped.status, 0) << dropped.err;
    EXPECT_EQ(dropped.err,
              "quelmaro-export: warning: left out 0 empty individuals and 1 empty attribute "
              "(--drop-empty)\n");
    const Json j = Json::parse(dropped.out);
    EXPECT_EQ(j["dropped_columns"], std::vector<std::string>{"C3"});
    expectSameFigures(without, j, 1e-15);
  }
}

// The figures a report derives: the degrees of freedom of the active
// table; the one eigenvalue of a two-row table is all of its inertia; a
// point at the centroid has cos2 and quality 0 (both engines); cos2 and
// quality never pass 1 where rounding would carry them there.
TEST(DoubleEngine, TheReportsDerivedFigures) {
  TempDir dir;
  writeFile(dir / "c.csv",
            "x,A,B,C,D\nr1,4,1,1,2\nr2,1,4,1,0\nr3,1,1,4,3\nmiddle,6,6,6,5\nextra,1,1,1,1\n");
  for (const char* engine : {"double", "exact"}) {
    SCOPED_TRACE(engine);
    const Json j = jsonOf({"c.csv", "--engine", engine, "--supplementary-individuals", "extra",
                           "--supplementary-attributes", "D"},
                          dir);
    EXPECT_EQ(j["degrees_of_freedom"], 6);  // (4 - 1)(3 - 1)
    const Json& middle = j["row_points"][3];
    EXPECT_EQ(middle["label"], "middle");
    EXPECT_EQ(middle["quality"], 0.0);
    EXPECT_EQ(middle["cos2"], (std::vector<double>{0.0, 0.0}));
  }
  writeFile(dir / "two.csv", "x,A,B,C\nr1,5,2,1\nr2,1,3,4\n");
  const Json two = jsonOf({"two.csv"}, dir);
  EXPECT_EQ(two["degrees_of_freedom"], 2);
  ASSERT_EQ(two["eigenvalues"].size(), 1u);
  EXPECT_NEAR(two["eigenvalues"][0]["percent"].get<double>(), 100.0, 1e-9);
  EXPECT_NEAR(two["eigenvalues"][0]["cumulative_percent"].get<double>(), 100.0, 1e-9);
  // This table has two factors, all of them: every point's cos2 sum to 1
  // within rounding, four of them to 1 plus a unit of it before they are
  // held to 1.
  const Json small =
      jsonOf({std::string(QUELMARO_SOURCE_DIR) + "/examples/small.txt", "--engine", "double"}, dir);
  for (const char* side : {"row_points", "column_points"})
    for (const Json& p : small[side]) {
      EXPECT_LE(p["quality"].get<double>(), 1.0) << p["label"];
      EXPECT_NEAR(p["quality"].get<double>(), 1.0, 1e-14) << p["label"];
      for (const Json& c : p["cos2"]) EXPECT_LE(c.get<double>(), 1.0) << p["label"];
    }
}

// A rank-deficient table lists all min(I, J) - 1 eigenvalues; only the
// computed factors have a residual; left out empty points are counted in
// the singular and the plural.
TEST(DoubleEngine, ARankDeficientTableListsEveryEigenvalue) {
  TempDir dir;
  writeFile(dir / "r.csv",
            "x,A,B,C,D,E\nr1,1,2,3,4,0\nr2,2,4,6,8,0\nr3,4,3,2,1,0\nr4,0,0,0,0,0\nr5,8,6,4,2,0\n");
  const Outcome o = runExport({"ca", "r.csv", "-k", "1", "--drop-empty"}, dir);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err,
            "quelmaro-export: warning: left out 1 empty individual and 1 empty attribute "
            "(--drop-empty)\n");
  const Json j = Json::parse(o.out);
  ASSERT_EQ(j["eigenvalues"].size(), 3u);
  EXPECT_EQ(j["eigenvalues_complete"], true);
  EXPECT_TRUE(j["eigenvalues"][0]["residual"].is_number());
  EXPECT_TRUE(j["eigenvalues"][1]["residual"].is_null());
  EXPECT_TRUE(j["eigenvalues"][2]["residual"].is_null());
  EXPECT_LT(j["eigenvalues"][1]["value"].get<double>(), 1e-15);
  EXPECT_NEAR(j["eigenvalues"][0]["percent"].get<double>(), 100.0, 1e-9);
}

// The counts in any unit give the same figures: the wine table's counts
// written with an exponent, from 1e-300 to 1e300.
TEST(DoubleEngine, TheSameFiguresForAnyUnitOfTheCounts) {
  TempDir dir;
  writeFile(dir / "t.csv", kCsv);
  const Json base = jsonOf({"t.csv"}, dir);
  const std::pair<const char*, double> units[] = {
      {"e-300", 1e-300}, {"e-160", 1e-160}, {"e200", 1e200}, {"e300", 1e300}};
  for (const auto& [unit, c] : units) {
    SCOPED_TRACE(unit);
    const std::string csv = "x,Red,White,Rosé\nParis,10U,4U,2U\nLyon,3U,9U,4U\nNice,1U,2U,8U\n"
                            "Brest,5U,5U,1U\n";
    std::string scaled;
    for (char ch : csv) scaled += ch == 'U' ? std::string(unit) : std::string(1, ch);
    writeFile(dir / "u.csv", scaled);
    const Json j = jsonOf({"u.csv"}, dir);
    expectSameFigures(base, j, 1e-12);
    EXPECT_NEAR(j["total"].get<double>() / c, 54.0, 1e-12);
  }
}

// A total beyond the doubles is refused as such, naming the file: a long
// table's repeated pairs summed past them, a Matrix Market file of three
// counts of 1e308.
TEST(DoubleEngine, ATotalBeyondTheDoublesIsRefusedNamingTheFile) {
  TempDir dir;
  writeFile(dir / "l.csv", "row,column,count\na,x,1e308\na,x,1e308\nb,y,1\na,y,1\nb,x,1\n");
  writeFile(dir / "m.mtx", "%%MatrixMarket matrix coordinate real general\n2 2 4\n1 1 1e308\n"
                           "2 2 1e308\n1 2 1e308\n2 1 1\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"l.csv", "--long"}, std::vector<std::string>{"m.mtx"}}) {
    const Outcome o = runExport(args, dir);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "quelmaro-export: " + args[0] +
                         ": the table's total exceeds the largest double (about 1.8e308)\n");
    EXPECT_EQ(o.out, "");
  }
}

// The same JSON bytes on one thread or several, for a table large enough
// to take the Lanczos path.
TEST(DoubleEngine, OneThreadOrEightWriteTheSameBytes) {
  TempDir dir;
  std::mt19937_64 rng(7);
  // Some 2 MB: the reader's blocks too are parsed side by side.
  const int rows = 3000, columns = 1200, nonzeros = 150000;
  std::string m = "%%MatrixMarket matrix coordinate integer general\n" + std::to_string(rows) +
                  " " + std::to_string(columns) + " " + std::to_string(nonzeros + rows + columns) +
                  "\n";
  for (int k = 0; k < nonzeros; ++k)
    m += std::to_string(1 + rng() % rows) + " " + std::to_string(1 + rng() % columns) + " " +
         std::to_string(1 + rng() % 5) + "\n";
  for (int i = 1; i <= rows; ++i) m += std::to_string(i) + " 1 1\n";
  for (int j = 1; j <= columns; ++j) m += "1 " + std::to_string(j) + " 1\n";
  writeFile(dir / "big.mtx", m);
  const Outcome one = runExport({"big.mtx", "-k", "6", "--threads", "1"}, dir);
  ASSERT_EQ(one.status, 0) << one.err;
  for (const char* threads : {"2", "7", "8", "15"})
    EXPECT_EQ(runExport({"big.mtx", "-k", "6", "--threads", threads}, dir).out, one.out) << threads;
  const Json j = Json::parse(one.out);
  EXPECT_EQ(j["eigenvalues_complete"], false);
  EXPECT_EQ(j["solver"]["method"], "lanczos");
  EXPECT_GT(j["solver"]["products"].get<int>(), 6);
  EXPECT_EQ(j["eigenvalues"].size(), 6u);
  for (const Json& e : j["eigenvalues"]) EXPECT_LT(e["residual"].get<double>(), 1e-9);
}

// Percents that rounding takes past 100 are 100; a total of counts is
// written as the whole number it is.
TEST(DoubleEngine, PercentsWithinAHundredAndWholeTotals) {
  TempDir dir;
  writeFile(dir / "p.csv", "x,A,B\nr,13,7\ns,5,3\n");
  Outcome o = runExport({"p.csv"}, dir);
  ASSERT_EQ(o.status, 0) << o.err;
  const Json j = Json::parse(o.out);
  for (const char* key : {"percent", "cumulative_percent"}) {
    EXPECT_LE(j["eigenvalues"][0][key].get<double>(), 100.0);
    EXPECT_NEAR(j["eigenvalues"][0][key].get<double>(), 100.0, 1e-12);
  }
  for (const char* side : {"row_points", "column_points"})
    for (const Json& p : j[side]) {
      EXPECT_GE(p["inertia_percent"].get<double>(), 0.0);
      EXPECT_LE(p["inertia_percent"].get<double>(), 100.0);
    }
  EXPECT_NE(o.out.find("\n  \"total\": 28,\n"), std::string::npos);
  writeFile(dir / "w.csv", "x,A,B\nr,250000,100000\ns,50000,100000\n");
  o = runExport({"w.csv", "--html", "w.html"}, dir);
  EXPECT_NE(o.out.find("\n  \"total\": 500000,\n"), std::string::npos) << o.out.substr(0, 300);
  EXPECT_NE(testing::readFile(dir / "w.html").find("Grand total</th><td>500000</td>"),
            std::string::npos);
  writeFile(dir / "h.csv", "x,A,B\nr,0.25,1\ns,1,0.25\n");
  o = runExport({"h.csv"}, dir);
  EXPECT_NE(o.out.find("\n  \"total\": 2.5,\n"), std::string::npos) << o.out.substr(0, 300);
}

// Options that leave fewer than 2 active points are a usage error that
// names the option, not the table.
TEST(DoubleEngine, OptionsLeavingFewerThanTwoActivePoints) {
  TempDir dir;
  writeFile(dir / "t.csv", kCsv);
  writeFile(dir / "e.csv", "x,A,B,C\nr1,1,0,2\nr2,0,0,0\nr3,0,0,0\n");
  for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"t.csv", "--supplementary-individuals", "Paris,Lyon,Nice,Brest"},
            "--supplementary-individuals leaves fewer than 2 active individuals"},
           {{"t.csv", "--supplementary-individuals", "Paris,Lyon,Nice"},
            "--supplementary-individuals leaves fewer than 2 active individuals"},
           {{"t.csv", "--supplementary-attributes", "Red,White,Rosé"},
            "--supplementary-attributes leaves fewer than 2 active attributes"},
           {{"e.csv", "--drop-empty"}, "--drop-empty leaves fewer than 2 active individuals"}}) {
    const Outcome o = runExport(args, dir);
    EXPECT_EQ(o.status, 2) << message;
    EXPECT_NE(o.err.find("quelmaro-export: " + message + "\n"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("--drop-empty leaves them out"), std::string::npos) << o.err;
  }
}

// The CSV readers of both engines and the long-table reader refuse what is
// no count alike, with the line and the column; a row of NA and zeros is a
// supplementary row with no counts; quelmaro's format is hinted at when the
// input is a CSV table by another name.
TEST(DoubleEngine, TheTableReadersRefuseWhatIsNoCount) {
  TempDir dir;
  for (const std::string value : {".", "-", "e5", "1e", "+", "1e+", "0x1", "1 2"}) {
    writeFile(dir / "n.csv", "x,a,b\nr,1," + value + "\ns,2,3\n");
    writeFile(dir / "l.csv", "i,a,c\nr,a,1\nr,b," + value + "\n");
    const std::string message = "'" + value + "' is not a number\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"n.csv"}, {"--engine", "exact", "n.csv"}, {"--long", "l.csv"}}) {
      const Outcome o = runExport(args, dir);
      EXPECT_EQ(o.status, 1) << value;
      EXPECT_EQ(o.err, "quelmaro-export: " + args.back() + ": line " +
                           (args[0] == "--long" ? "3" : "2") + ", column 3: " + message);
    }
  }
  writeFile(dir / "l.csv", "i,a,c,extra\nr,a,1,2\ns,b,2,3\n");
  Outcome o = runExport({"--long", "l.csv"}, dir);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "quelmaro-export: l.csv: line 1: a long table has 3 columns (individual, "
                   "attribute, count), not 4\n");
  writeFile(dir / "l.csv", "i,a,c\nr,a,1\ns,b,2,3\n");
  o = runExport({"--long", "l.csv"}, dir);
  EXPECT_EQ(o.err, "quelmaro-export: l.csv: line 3, column 4: extra cell (a long table has 3 "
                   "columns)\n");

  writeFile(dir / "na.csv", "x,a,b,c\nr,NA,0,0\ns,1,2,3\nt,2,1,1\nu,1,1,4\n");
  writeFile(dir / "na1.csv", "x,a,b,c\nr,NA,0,1\ns,1,2,3\nt,2,1,1\nu,1,1,4\n");
  for (const char* engine : {"double", "exact"}) {
    const std::vector<std::string> supplementary = {"--engine", engine,
                                                    "--supplementary-individuals", "r",
                                                    "--supplementary-attributes", "a"};
    std::vector<std::string> args = {"na.csv"};
    args.insert(args.end(), supplementary.begin(), supplementary.end());
    o = runExport(args, dir);
    EXPECT_EQ(o.status, 2) << engine;
    EXPECT_EQ(o.err, "quelmaro-export: supplementary individual 'r' has no counts in the active "
                     "attributes\n");
    args[0] = "na1.csv";
    const Json j = jsonOf(args, dir);
    ASSERT_EQ(j["row_points"].size(), 4u) << engine;
    EXPECT_EQ(j["row_points"][0]["supplementary"], true);
    EXPECT_EQ(j["rows"], 3);
    o = runExport({"na1.csv", "--engine", engine}, dir);
    EXPECT_EQ(o.status, 1) << engine;
    EXPECT_NE(o.err.find("na1.csv: line 2, column 2: 'NA' is not a number"), std::string::npos)
        << o.err;
  }

  for (const char* legacy : {"t.txt", "t.dat"}) {
    writeFile(dir / legacy, kCsv);
    o = runExport({legacy}, dir);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, std::string("quelmaro-export: ") + legacy +
                         ": line 1: run-time error F6101: invalid INTEGER; the input looks like a "
                         "CSV or TSV table: name it .csv or .tsv, or give --table-format csv or "
                         "tsv\n");
  }
}

// A cell of -0 is a count of 0: written back as 0 in quelmaro's format and
// the same figures as 0 in the JSON.
TEST(DoubleEngine, MinusZeroIsZero) {
  TempDir dir;
  writeFile(dir / "z.csv", "x,a,b,c\nr,1,-0,2\ns,1,2,3\nt,2,1,-0.0\n");
  writeFile(dir / "p.csv", "x,a,b,c\nr,1,0,2\ns,1,2,3\nt,2,1,0\n");
  const Outcome o = runExport({"z.csv", "--engine", "exact", "--write-input", "-", "-o", "z.json"}, dir);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string written = "3 3 2\n1\n'r' 1 0 2\n's' 1 2 3\n't' 2 1 0\n'a' 'b' 'c'\n";
  EXPECT_EQ(o.out, written);
  writeFile(dir / "z.txt", "3 3 2\n1\n'r' 1 -0 2\n's' 1 2 3\n't' 2 1 -0.0\n'a' 'b' 'c'\n");
  const Outcome back = runExport({"z.txt", "--write-input", "-", "-o", "t.json"}, dir);
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.out, written);
  expectSameFigures(jsonOf({"z.csv"}, dir), jsonOf({"p.csv"}, dir), 0.0);
  expectSameFigures(jsonOf({"z.csv", "--engine", "exact"}, dir),
                    jsonOf({"p.csv", "--engine", "exact"}, dir), 0.0);
}

}  // namespace
}  // namespace quelmaro

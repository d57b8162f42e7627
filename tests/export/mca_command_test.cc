// End-to-end runs of quelmaro-export --mca on the bundled questionnaire and
// on small broken ones: the documents and files it writes, its refusals and
// their exit status.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/program.h"

namespace quelmaro {
namespace {

using testing::filesIn;
using testing::Outcome;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// The built program on the arguments, in the folder, with the bytes as its
// standard input.
Outcome mca(const std::vector<std::string>& args, const TempDir& dir, const std::string& in = "") {
  return testing::runExecutable(QUELMARO_EXPORT_EXE, args, in, dir.path());
}

// Named from the source tree, because the program runs inside a temporary folder.
const std::string kExample = std::string(QUELMARO_SOURCE_DIR) + "/examples/questionnaire.csv";

// ordered_json keeps the keys as the document has them; plain json would sort them, and their
// order could not be checked.
std::vector<std::string> keysOf(const nlohmann::ordered_json& j) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : j.items()) keys.push_back(key);
  return keys;
}

TEST(McaCommand, TheExampleInEveryOutput) {
  TempDir dir;
  // region, age and comment are taken out of the active questions, which leaves the five counted
  // below.
  const Outcome o = mca({"--mca", kExample, "--supplementary-variables", "region",
                               "--supplementary-quantitative", "age", "--ignore", "comment",
                               "--supplementary-individuals", "P07", "-k", "3", "--csv", "csv",
                               "--svg", "maps", "--html", "page.html", "--width", "500"},
                              dir);
  // Fatal, since without a successful run there is no document to parse; the program's own message
  // is shown.
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  const auto j = nlohmann::ordered_json::parse(o.out);
  EXPECT_EQ(keysOf(j), (std::vector<std::string>{
                           "program", "version", "input", "analysis", "engine", "individuals",
                           "variables", "categories", "factors", "total_inertia", "eigenvalues",
                           "adjusted_eigenvalues", "category_points", "variable_summaries",
                           "quantitative_variables", "individual_points"}));
  EXPECT_EQ(j["analysis"], "mca");
  EXPECT_EQ(j["individuals"], 47);  // one of the 48 is supplementary
  EXPECT_EQ(j["variables"], 5);
  // transport 4, diet 3, sport 3, housing 2, screen time 3 and NA.
  EXPECT_EQ(j["categories"], 16);
  // Total inertia in multiple correspondence analysis is J / Q - 1, here 16 / 5 - 1 = 11 / 5. The
  // same numbers bound the eigenvalues at J - Q = 11, and all of them are listed although -k keeps
  // only 3 factors.
  EXPECT_EQ(j["total_inertia"], 11.0 / 5);
  EXPECT_EQ(j["eigenvalues"].size(), 11u);
  EXPECT_EQ(keysOf(j["eigenvalues"][0]),
            (std::vector<std::string>{"factor", "value", "percent", "cumulative_percent",
                                      "residual"}));
  EXPECT_EQ(keysOf(j["adjusted_eigenvalues"]), (std::vector<std::string>{"benzecri", "greenacre"}));
  // The categories in the table's order, each question's answers in byte
  // order with NA last; the supplementary question's without mass.
  std::vector<std::string> labels;
  for (const auto& c : j["category_points"]) labels.push_back(c["label"]);
  // 16 active categories and 2 of region. Fatal, because fixed positions are read next.
  ASSERT_EQ(labels.size(), 18u);
  // The questions before it hold 4 + 3 + 3 + 2 = 12 categories, so its first answer has index 12
  // and its NA index 15.
  EXPECT_EQ(labels[12], "screen time=high");
  EXPECT_EQ(labels[15], "screen time=NA");
  EXPECT_EQ(labels[16], "region=north");
  // A supplementary category takes no part in building the factors, so its mass and contributions
  // are null, but it still has a v_test for each of the 3 factors kept.
  const auto& north = j["category_points"][16];
  EXPECT_TRUE(north["supplementary"]);
  EXPECT_TRUE(north["mass"].is_null());
  EXPECT_TRUE(north["contributions"].is_null());
  EXPECT_EQ(north["v_test"].size(), 3u);
  EXPECT_EQ(keysOf(j["category_points"][0]),
            (std::vector<std::string>{"label", "variable", "category", "supplementary", "count",
                                      "mass", "distance2", "inertia", "inertia_percent", "quality",
                                      "coordinates", "contributions", "cos2", "v_test"}));
  // The five active questions and then region, the supplementary one, at the end.
  EXPECT_EQ(j["variable_summaries"].size(), 6u);
  EXPECT_EQ(j["variable_summaries"][5]["name"], "region");
  EXPECT_EQ(j["quantitative_variables"][0]["name"], "age");
  ASSERT_EQ(j["individual_points"].size(), 48u);
  // A supplementary respondent keeps its place in the table: P07 is the seventh row, index 6.
  EXPECT_EQ(j["individual_points"][6]["label"], "P07");
  EXPECT_TRUE(j["individual_points"][6]["supplementary"]);
  EXPECT_TRUE(j["individual_points"][6]["contributions"].is_null());
  // Contributions are percentages, so over the active respondents those of one factor add up to
  // 100. The supplementary one must be skipped because its contributions are null.
  double sum = 0;
  for (const auto& p : j["individual_points"])
    if (!p["supplementary"]) sum += p["contributions"][0].get<double>();
  EXPECT_NEAR(sum, 100, 1e-9);

  EXPECT_EQ(filesIn(dir / "csv"),
            (std::vector<std::string>{"categories.csv", "eigenvalues.csv", "individuals.csv",
                                      "quantitative.csv", "variables.csv"}));
  const std::string categories = readFile(dir / "csv/categories.csv");
  // Only the start of the header is compared; the comma at the end shows that columns for further
  // factors follow.
  EXPECT_TRUE(categories.starts_with(
      "label,variable,category,supplementary,count,mass,distance2,inertia,inertia_percent,"
      "quality,F1,ctr1,cos2_1,vtest1,"))
      << categories.substr(0, 200);
  // The leading line break ties the match to the start of a row and shows that rows end in CRLF.
  EXPECT_NE(categories.find("\r\nregion=north,region,north,true,"), std::string::npos);
  EXPECT_EQ(filesIn(dir / "maps"),
            (std::vector<std::string>{"map-1-2.svg", "map-1-3.svg", "map-2-3.svg"}));
  const std::string map = readFile(dir / "maps/map-1-2.svg");
  EXPECT_NE(map.find("screen time=NA"), std::string::npos);
  // The map options apply: the width asked for (less where the data are taller than wide).
  const std::size_t width = map.find(" width=\"");
  ASSERT_NE(width, std::string::npos);
  EXPECT_LE(std::stod(map.substr(width + 8)), 500.0);
  const std::string page = readFile(dir / "page.html");
  for (const char* part : {"Benz&#233;cri", "id=\"questions\"", "id=\"map-2-3\"",
                           "<td>region=north</td>"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
}

TEST(McaCommand, NoIndividualsLeavesTheRespondentsOut) {
  TempDir dir;
  // The table comes from standard input, named "-". With --no-id the first column is a question
  // like the other, not a list of names. Neither individuals.csv nor quantitative.csv is then
  // written.
  const Outcome o = mca({"--mca", "-", "--no-id", "--no-individuals", "--csv", "csv"}, dir,
                              "a,b\nx,u\ny,v\nx,v\n");
  ASSERT_EQ(o.status, 0) << o.err;
  const auto j = nlohmann::ordered_json::parse(o.out);
  EXPECT_FALSE(j.contains("individual_points"));
  EXPECT_EQ(j["input"], "-");
  EXPECT_EQ(j["factors"], 2);  // J - Q = 2
  EXPECT_EQ(filesIn(dir / "csv"),
            (std::vector<std::string>{"categories.csv", "eigenvalues.csv", "variables.csv"}));
}

TEST(McaCommand, RespondentsNumberedWithoutAnIdentifierColumn) {
  TempDir dir;
  writeFile(dir / "q.tsv", "a\tb\tc\nx\tu\tp\ny\tv\tp\nx\tv\tq\ny\tu\tq\n");
  // The header's three columns all count as questions, so respondents go by row number: R2 is the
  // second row, index 1, and can be chosen by that name.
  const Outcome o = mca({"--mca", "q.tsv", "--supplementary-individuals", "R2"}, dir);
  ASSERT_EQ(o.status, 0) << o.err;
  const auto j = nlohmann::ordered_json::parse(o.out);
  EXPECT_EQ(j["variables"], 3);
  EXPECT_EQ(j["individual_points"][1]["label"], "R2");
  EXPECT_TRUE(j["individual_points"][1]["supplementary"]);
}

// An input and the one line its run must end with.
struct Refusal {
  std::string table;
  std::vector<std::string> args;
  // Without the program's name in front or the line break behind, which expectRefusals adds.
  std::string message;
};

// Runs each case in a fresh folder and compares the whole error output, so one extra line fails
// it. Every run asks for out.json, and the folder must still hold nothing but the input: a refused
// run may not leave a file behind, not even an empty one.
void expectRefusals(const std::vector<Refusal>& cases, int status) {
  for (const Refusal& c : cases) {
    TempDir dir;
    writeFile(dir / "q.csv", c.table);
    std::vector<std::string> args = {"--mca", "q.csv", "-o", "out.json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = mca(args, dir);
    EXPECT_EQ(o.status, status) << c.message;
    EXPECT_EQ(o.err, "quelmaro-export: " + c.message + "\n");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"q.csv"}) << c.message;
  }
}

std::string manyAnswers(int n) {
  std::string s = ",a,b\n";
  for (int i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    s.append(1, 'r').append(k).append(",x").append(k).append(i % 2 ? ",u\n" : ",v\n");
  }
  return s;
}

TEST(McaCommand, BadQuestionnairesExitWith1AndNameThePlace) {
  expectRefusals(
      {
          {"", {}, "q.csv: line 1: the table is empty"},
          {",a,b\n", {}, "q.csv: line 1: the table is empty: no respondent"},
          {",a,b\nr1,x,u\nr2,x,v\n", {},
           "q.csv: line 1: question 'a' has one answer only ('x')"},
          {",a,b\nr1,x,u\nr2,,NA\nr3,y,v\n", {},
           "q.csv: line 3: every answer of the respondent is missing"},
          {",a,b\nr1,x,u\nr2,y\n", {}, "q.csv: line 3, column 3: missing cell (the header has 3 columns)"},
          {",a,b,n\nr1,x,u,1\nr2,y,v,z\n", {"--supplementary-quantitative", "n"},
           "q.csv: line 3, column 4: 'z' is not a number"},
          {manyAnswers(65536), {},
           "q.csv: line 65535, column 2: more than 65,535 categories in all (question 'a')"},
          {",a,b,c\nr1,x,u,p\nr2,y,v,q\n", {"--supplementary-individuals", "r2"},
           "q.csv: fewer than 2 active respondents: there is nothing to analyse"},
      },
      1);
}

// One message shared by several cases: the option that caused the refusal is not singled out.
constexpr const char* kTwoWayOnly =
    "--engine, --long, --drop-empty, --row-labels, --column-labels and --interactive are not for "
    "--mca";

TEST(McaCommand, BadChoicesExitWith2) {
  // The table is sound by itself, so status 2 comes from the options alone.
  const std::string table = ",a,b,c\nr1,x,u,p\nr2,y,v,q\nr3,x,v,q\n";
  // The quotes in "b,c" keep the comma inside one column name, so the message names 'b,c' and not
  // b.
  expectRefusals(
      {
          {table, {"--ignore", "d"}, "--ignore: no column 'd' in the table"},
          {table, {"--ignore", "\"b,c\""}, "--ignore: no column 'b,c' in the table"},
          {table, {"--ignore", "a", "--supplementary-variables", "a"},
           "--ignore: column 'a' is already chosen by --supplementary-variables"},
          {table, {"--supplementary-individuals", "r9"},
           "--supplementary-individuals: no respondent 'r9' in the table"},
          {table, {"--no-id", "--id-column", "a"}, "--no-id and --id-column exclude each other"},
          {table, {"--threads", "0"}, "--threads: 0 is not 1 or more"},
          {table, {"x.csv"}, "--mca TABLE takes the place of INPUT: give one of them"},
          {table, {"--write-input", "w.txt"},
           "--supplementary-attributes, --write-input and --table-format legacy are not for --mca"},
          {table, {"--engine", "double"}, kTwoWayOnly},
          {table, {"--drop-empty"}, kTwoWayOnly},
          {table, {"--interactive", "--html", "p.html"}, kTwoWayOnly},
          {table, {"--width", "100"}, "--width: 100 is not 300 to 4000 pixels"},
      },
      2);
  // The opposite mistake: an option of --mca given with an ordinary two-way table.
  TempDir dir;
  writeFile(dir / "t.csv", "x,a,b\nr,1,2\ns,2,1\n");
  const Outcome o = mca({"t.csv", "--no-individuals"}, dir);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "quelmaro-export: --no-individuals needs --mca\n");
}

}  // namespace
}  // namespace quelmaro

// End-to-end runs of quelmaro-export --mca on the bundled questionnaire and
// on small broken ones: the documents and files it writes, its refusals and
// their exit status.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "maps/map_check.h"
#include "maps/svg_reader.h"
#include "support/program.h"

namespace quelmaro {
namespace {

using testing::filesIn;
using testing::Outcome;
using testing::readFile;
using testing::runExport;
using testing::TempDir;
using testing::writeFile;

// Built from the source tree's path given at compile time, because each run below works with a
// fresh temporary directory that holds no copy of the questionnaire.
const std::string kExample = std::string(QUELMARO_SOURCE_DIR) + "/examples/questionnaire.csv";

// The order of the keys matters to the callers: with ordered_json the items come in the order they
// were written, so comparing this list pins the document's layout as well as its members. A plain
// nlohmann::json would give them sorted by name.
std::vector<std::string> keysOf(const nlohmann::ordered_json& j) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : j.items()) keys.push_back(key);
  return keys;
}

TEST(McaCommand, TheExampleInEveryOutput) {
  TempDir dir;
  // One run asks for every kind of output, so that the JSON, the CSV files, the maps and the page
  // can be held against each other. The names csv, maps and page.html are relative and are looked
  // for in dir afterwards. With -k 3 every per-factor array has three entries and the maps come in
  // three pairs.
  const Outcome o = runExport({"mca", kExample, "--supplementary-variables", "region",
                               "--supplementary-quantitative", "age", "--ignore", "comment",
                               "--supplementary-individuals", "P07", "-k", "3", "--csv", "csv",
                               "--svg", "maps", "--html", "page.html", "--width", "500"},
                              dir);
  // Stops here on a failure: o.out would then hold no document, and parsing it would throw instead
  // of showing the program's message.
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  const auto j = nlohmann::ordered_json::parse(o.out);
  EXPECT_EQ(keysOf(j), (std::vector<std::string>{
                           "schema_version", "program", "version", "input", "analysis",
                           "engine", "individuals",
                           "variables", "categories", "factors", "total_inertia", "eigenvalues",
                           "adjusted_eigenvalues", "category_points", "variable_summaries",
                           "quantitative_variables", "factor_descriptions", "individual_points"}));
  EXPECT_EQ(j["analysis"], "mca");
  EXPECT_EQ(j["individuals"], 47);  // one of the 48 is supplementary
  EXPECT_EQ(j["variables"], 5);
  // transport 4, diet 3, sport 3, housing 2, screen time 3 and NA.
  EXPECT_EQ(j["categories"], 16);
  // The total inertia of an indicator table is J/Q - 1: 16 categories of 5 questions give 16/5 - 1
  // = 11/5. It is compared without a tolerance, so the printed number must read back as that same
  // double.
  EXPECT_EQ(j["total_inertia"], 11.0 / 5);
  // There are J - Q = 16 - 5 = 11 eigenvalues, and all are listed although -k 3 keeps the
  // coordinates of three factors only.
  EXPECT_EQ(j["eigenvalues"].size(), 11u);
  EXPECT_EQ(keysOf(j["eigenvalues"][0]),
            (std::vector<std::string>{"factor", "value", "percent", "cumulative_percent",
                                      "residual"}));
  EXPECT_EQ(keysOf(j["adjusted_eigenvalues"]), (std::vector<std::string>{"benzecri", "greenacre"}));
  // The categories in the table's order, each question's answers in byte
  // order with NA last; the supplementary question's without mass.
  std::vector<std::string> labels;
  for (const auto& c : j["category_points"]) labels.push_back(c["label"]);
  // The 16 active categories and then the two of region. The size is asserted because the fixed
  // indexes below rely on it.
  ASSERT_EQ(labels.size(), 18u);
  // The four questions before screen time have 4 + 3 + 3 + 2 = 12 categories, so its own fill 12
  // to 15, with NA at 15, and region starts at 16.
  EXPECT_EQ(labels[12], "screen time=high");
  EXPECT_EQ(labels[15], "screen time=NA");
  EXPECT_EQ(labels[16], "region=north");
  const auto& north = j["category_points"][16];
  EXPECT_TRUE(north["supplementary"]);
  // A supplementary category has no part in building the factors, so its mass and contributions
  // are null rather than 0. It is still placed on them, hence the test values on each of the three
  // factors.
  EXPECT_TRUE(north["mass"].is_null());
  EXPECT_TRUE(north["contributions"].is_null());
  EXPECT_EQ(north["v_test"].size(), 3u);
  EXPECT_EQ(keysOf(j["category_points"][0]),
            (std::vector<std::string>{"label", "variable", "category", "supplementary", "count",
                                      "mass", "distance2", "inertia", "inertia_percent", "quality",
                                      "coordinates", "standard_coordinates", "contributions",
                                      "cos2", "v_test"}));
  // Five active questions, then the supplementary one at index 5. The quantitative variable age is
  // not among them; it has its own array.
  EXPECT_EQ(j["variable_summaries"].size(), 6u);
  EXPECT_EQ(j["variable_summaries"][5]["name"], "region");
  EXPECT_EQ(j["quantitative_variables"][0]["name"], "age");
  // All 48 respondents are listed though 47 are analysed. Unlike the supplementary categories,
  // which follow the active ones, P07 keeps its place in the table, the seventh row and so index
  // 6.
  ASSERT_EQ(j["individual_points"].size(), 48u);
  EXPECT_EQ(j["individual_points"][6]["label"], "P07");
  EXPECT_TRUE(j["individual_points"][6]["supplementary"]);
  EXPECT_TRUE(j["individual_points"][6]["contributions"].is_null());
  // The contributions to a factor are percents over the active points, so those to the first
  // factor add up to 100. P07 has to be skipped: its contributions are null and reading a number
  // from them would throw. The tolerance leaves room for the rounding of 47 terms.
  double sum = 0;
  for (const auto& p : j["individual_points"])
    if (!p["supplementary"]) sum += p["contributions"][0].get<double>();
  EXPECT_NEAR(sum, 100, 1e-9);

  // The list is exact, so a stray file fails too. individuals.csv and quantitative.csv are here
  // because this run has respondents and a quantitative variable; the run with --no-individuals
  // further down expects neither.
  EXPECT_EQ(filesIn(dir / "csv"),
            (std::vector<std::string>{"categories.csv", "eigenvalues.csv", "factor_descriptions.csv",
                                      "individuals.csv", "quantitative.csv", "variables.csv"}));
  const std::string categories = readFile(dir / "csv/categories.csv");
  // The CSV spreads the JSON's arrays over numbered columns, grouped by factor: the five columns
  // of factor 1 come first, then coordinates_2 starts the next group. Only the start of the header
  // is compared, and the first 200 characters are shown on a mismatch.
  EXPECT_TRUE(categories.starts_with(
      "label,variable,category,supplementary,count,mass,distance2,inertia,inertia_percent,"
      "quality,coordinates_1,standard_coordinates_1,contributions_1,cos2_1,v_test_1,"
      "coordinates_2,"))
      << categories.substr(0, 200);
  // The line break in front ties the match to the start of a row, and also fixes the CRLF line
  // ends.
  EXPECT_NE(categories.find("\r\nregion=north,region,north,true,"), std::string::npos);
  // The categories' maps, the respondents' apart, and the charts.
  EXPECT_EQ(filesIn(dir / "maps"),
            (std::vector<std::string>{
                "contributions-categories-1.svg", "contributions-categories-2.svg",
                "contributions-categories-3.svg", "cos2-categories-1.svg", "cos2-categories-2.svg",
                "cos2-categories-3.svg", "map-1-2.svg", "map-1-3.svg", "map-2-3.svg",
                "respondents-1-2.svg", "respondents-1-3.svg", "respondents-2-3.svg",
                "scree.svg"}));
  // The scree plot's line is the average eigenvalue 1/Q (five active
  // questions), its notes give Benzecri's adjusted percents.
  const std::string scree = readFile(dir / "maps/scree.svg");
  // 1/5 prints as 0.2, without trailing zeros.
  EXPECT_NE(scree.find(">average eigenvalue 0.2</text>"), std::string::npos);
  char note[64];
  // The expected text is made from the JSON's own percent, so the chart and the document must
  // agree once rounded to one decimal: a percent of 21.34 would be looked for as 21.3. The doubled
  // %% prints one percent sign.
  std::snprintf(note, sizeof note, ">%.1f %%</text>", j["eigenvalues"][0]["percent"].get<double>());
  EXPECT_NE(scree.find(note), std::string::npos) << note;
  // Benzecri's adjusted percent is told from the plain one by its parentheses.
  std::snprintf(note, sizeof note, ">(%.1f %%)</text>",
                j["adjusted_eigenvalues"]["benzecri"][0]["percent"].get<double>());
  EXPECT_NE(scree.find(note), std::string::npos) << note;
  const std::string map = readFile(dir / "maps/map-1-2.svg");
  // An answer no other question gives goes without its question's name,
  // unless it does not read alone: "NA" is named with its question.
  EXPECT_NE(map.find(">vegan (category): "), std::string::npos);
  // The label found above starts right after a tag; this one shows that the long form is nowhere
  // else in the map either.
  EXPECT_EQ(map.find("diet=vegan"), std::string::npos);
  EXPECT_NE(map.find(">screen time=NA (category): "), std::string::npos);
  // With the > in front only a label that begins with NA matches, so "screen time=NA" does not
  // trip it.
  EXPECT_EQ(map.find(">NA (category): "), std::string::npos);
  // The class name is left without its closing quote so that an element whose class list merely
  // begins with "individual" is caught as well. The respondents' map below is searched for
  // "attribute" in the same way.
  EXPECT_EQ(map.find("class=\"individual"), std::string::npos) << "respondents on the categories' map";
  const std::string respondents = readFile(dir / "maps/respondents-1-2.svg");
  EXPECT_EQ(respondents.find("class=\"attribute"), std::string::npos);
  EXPECT_NE(respondents.find(">Respondents</text>"), std::string::npos);
  EXPECT_EQ(respondents.find("<text class=\"label"), std::string::npos) << "labelled respondents";
  // The map options apply: the width asked for (less where the data are taller than wide).
  const std::size_t width = map.find(" width=\"");
  ASSERT_NE(width, std::string::npos);
  EXPECT_LE(std::stod(map.substr(width + 8)), 500.0);
  const std::string page = readFile(dir / "page.html");
  // The page writes the accented letter of Benzécri as a numeric character reference, so it is
  // looked for in that form. The respondents' map is checked both as a target and as a link to it.
  for (const char* part : {"Benz&#233;cri", "id=\"questions\"", "id=\"map-2-3\"",
                           "<td>north</td>", "id=\"respondents-map\"",
                           "href=\"#respondents-map\"", ">Supplementary categories</text>"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
}

// --category-labels full names every category with its question; the
// page of --interactive holds its one script, and sorts the categories.
TEST(McaCommand, FullCategoryLabelsAndTheInteractivePage) {
  TempDir dir;
  // The older spelling, --mca as an option, with the JSON sent to a file by -o; it is read back
  // further down and compared with the page.
  const Outcome o = runExport({"--mca", kExample, "--ignore", "comment",
                               "--supplementary-quantitative", "age", "--supplementary-variables",
                               "region", "--category-labels", "full", "--svg", "maps", "--html",
                               "page.html", "--interactive", "-o", "out.json"},
                              dir);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(readFile(dir / "maps/map-1-2.svg").find(">screen time=NA (category): "),
            std::string::npos);
  const std::string page = readFile(dir / "page.html");
  EXPECT_NE(page.find("<td>screen time=NA</td>"), std::string::npos);
  // The first and the last "<script" are at the same place when there is one or none; the next
  // check rules out none. It also wants the tag without attributes, so the script is written in
  // the page and not loaded from elsewhere.
  EXPECT_EQ(page.find("<script"), page.rfind("<script"));
  EXPECT_NE(page.find("<script>"), std::string::npos);
  EXPECT_NE(page.find("<table class=\"sortable categories\">"), std::string::npos);
  EXPECT_NE(page.find("/> respondents</label>"), std::string::npos);
  EXPECT_NE(page.find("/> categories</label>"), std::string::npos);

  // The categories' table against the JSON: a row a category in order, the
  // contributions above the average of the active ones bold, the cos2 below
  // 0.3 grey, the note giving the average.
  const auto j = nlohmann::json::parse(readFile(dir / "out.json"));
  // The page is parsed as a tree so that cells can be addressed by position. The pointers
  // collected next point into that tree, so html has to stay alive as long as they are used.
  const auto html = testing::readXml(page);
  std::vector<const testing::XmlElement*> all;
  html->collect(all);
  const testing::XmlElement* body = nullptr;
  for (const testing::XmlElement* e : all)
    if (e->name == "table" && e->hasClass("categories")) body = e->child("tbody");
  ASSERT_NE(body, nullptr);
  const auto& points = j["category_points"];
  // Asserted, since the loop below walks the rows and the JSON's points with one index.
  ASSERT_EQ(body->children.size(), points.size());
  std::size_t active = 0;
  // Supplementary categories are on the page but do not count for the average. With 16 active ones
  // it would be 100 / 16 = 6.25 percent, and a contribution has to be above that to be bold.
  for (const auto& c : points) active += c["supplementary"].get<bool>() ? 0 : 1;
  const double average = 100.0 / static_cast<double>(active);
  EXPECT_NE(page.find(testing::averageNote(active)), std::string::npos);
  const int factors = j["factors"];
  std::size_t bold = 0, grey = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto& cells = body->children[i]->children;
    // Four leading cells, then four a factor. Factor k, counted from 0, starts at cell 4 + 4k,
    // with its contribution one further and its cos2 two further: cells 5 and 6 for the first
    // factor, 9 and 10 for the second. A new column on the page shifts these offsets.
    ASSERT_EQ(cells.size(), 4u + 4u * factors);
    EXPECT_EQ(cells[0]->text, points[i]["label"].get<std::string>());
    for (int k = 0; k < factors; ++k) {
      const auto& ctr = points[i]["contributions"];
      // The null test comes first because a supplementary category has no contributions to index;
      // its cell must then not be marked high.
      const bool high = !ctr.is_null() && ctr[k].get<double>() > average;
      EXPECT_EQ(cells[5 + 4 * k]->hasClass("high"), high) << i << " " << k;
      // The cos2 is read for supplementary categories too, which have one although their
      // contributions are null.
      const bool low = points[i]["cos2"][k].get<double>() < 0.3;
      EXPECT_EQ(cells[6 + 4 * k]->hasClass("low"), low) << i << " " << k;
      bold += high;
      grey += low;
    }
  }
  // Without these two counts the loop would also pass on a page where no cell is marked and no
  // value calls for it, which would show nothing about the marking.
  EXPECT_GT(bold, 0u);
  EXPECT_GT(grey, 0u);
}

// By default a category is its answer alone where no other question has
// that answer, else question=answer; without respondents there is no
// respondents' map, file or link.
TEST(McaCommand, CategoryLabelsAreShortWhereTheAnswerIsUnique) {
  TempDir dir;
  // The table comes from standard input, named "-", and is the last argument of runExport. Both q1
  // and q2 answer yes and no, so those need their question's name, while each colour belongs to
  // one question.
  const Outcome o =
      runExport({"--mca", "-", "--no-id", "--no-individuals", "--svg", "maps", "--html", "p.html",
                 "-o", "out.json"},
                dir, "q1,q2,colour\nyes,yes,red\nno,yes,blue\nyes,no,red\nno,no,green\nno,yes,red\n");
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string map = readFile(dir / "maps/map-1-2.svg");
  // The leading > makes the label start there, so a label "colour=red" would not pass for "red".
  for (const char* label : {"q1=yes", "q1=no", "q2=yes", "q2=no", "red", "blue", "green"})
    EXPECT_NE(map.find(std::string(">") + label + " (category): "), std::string::npos) << label;
  EXPECT_EQ(map.find("colour="), std::string::npos);
  // Two, two and three answers make 7 categories of 3 questions, so 7 - 3 = 4 factors and six
  // pairs of them to map. The contribution and cos2 charts stop at the third factor.
  EXPECT_EQ(filesIn(dir / "maps"),
            (std::vector<std::string>{
                "contributions-categories-1.svg", "contributions-categories-2.svg",
                "contributions-categories-3.svg", "cos2-categories-1.svg", "cos2-categories-2.svg",
                "cos2-categories-3.svg", "map-1-2.svg", "map-1-3.svg", "map-1-4.svg",
                "map-2-3.svg", "map-2-4.svg", "map-3-4.svg", "scree.svg"}));
  const std::string page = readFile(dir / "p.html");
  EXPECT_EQ(page.find("respondents-map"), std::string::npos);
  EXPECT_NE(page.find("<td>q2=no</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>green</td>"), std::string::npos);
}

TEST(McaCommand, NoIndividualsLeavesTheRespondentsOut) {
  TempDir dir;
  // Without -o the document goes to standard output, and "-" is then what it gives as its input.
  const Outcome o = runExport({"--mca", "-", "--no-id", "--no-individuals", "--csv", "csv"}, dir,
                              "a,b\nx,u\ny,v\nx,v\n");
  ASSERT_EQ(o.status, 0) << o.err;
  const auto j = nlohmann::ordered_json::parse(o.out);
  EXPECT_FALSE(j.contains("individual_points"));
  EXPECT_EQ(j["input"], "-");
  EXPECT_EQ(j["factors"], 2);  // J - Q = 2
  // Neither individuals.csv nor quantitative.csv: the respondents were left out and no
  // quantitative variable was named.
  EXPECT_EQ(filesIn(dir / "csv"),
            (std::vector<std::string>{"categories.csv", "eigenvalues.csv", "factor_descriptions.csv",
                                      "variables.csv"}));
}

TEST(McaCommand, RespondentsNumberedWithoutAnIdentifierColumn) {
  TempDir dir;
  // A .tsv file is split at tabs without an option saying so. Its first column is named a, which
  // does not read like an identifier, so it stays a question and the respondents are numbered: R2
  // is the second row under the header, index 1 in the document.
  writeFile(dir / "q.tsv", "a\tb\tc\nx\tu\tp\ny\tv\tp\nx\tv\tq\ny\tu\tq\n");
  const Outcome o = runExport({"--mca", "q.tsv", "--supplementary-individuals", "R2"}, dir);
  ASSERT_EQ(o.status, 0) << o.err;
  const auto j = nlohmann::ordered_json::parse(o.out);
  EXPECT_EQ(j["variables"], 3);
  EXPECT_EQ(j["individual_points"][1]["label"], "R2");
  EXPECT_TRUE(j["individual_points"][1]["supplementary"]);
}

// An input and the one line its run must end with.
struct Refusal {
  // The text written as q.csv before the run.
  std::string table;
  // Put after the arguments that every run of the list shares.
  std::vector<std::string> args;
  // The message alone; the loops that use it add the program's name in front and the line end.
  std::string message;
};

// Runs each case in a directory of its own, so that files left by one cannot hide in the next. All
// cases of a call share one exit status: the callers use 1 for a table that cannot be analysed and
// 2 for options that cannot be followed.
void expectRefusals(const std::vector<Refusal>& cases, int status) {
  for (const Refusal& c : cases) {
    TempDir dir;
    writeFile(dir / "q.csv", c.table);
    std::vector<std::string> args = {"--mca", "q.csv", "-o", "out.json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = runExport(args, dir);
    EXPECT_EQ(o.status, status) << c.message;
    // Equality and not a search, so a refused run prints this one line and no note or warning
    // beside it.
    EXPECT_EQ(o.err, "quelmaro-export: " + c.message + "\n");
    // The run was asked to write out.json; that q.csv is alone afterwards shows a refusal leaves
    // no output behind, not even a partial one.
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"q.csv"}) << c.message;
  }
}

// A table whose question a has a new answer in every row and whose question b alternates between
// two. For n = 2 the rows are "r0,x0,v" and "r1,x1,u".
std::string manyAnswers(int n) {
  std::string s = ",a,b\n";
  for (int i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    s.append(1, 'r').append(k).append(",x").append(k).append(i % 2 ? ",u\n" : ",v\n");
  }
  return s;
}

// A numeric column of 0, 1e200 and 2e200 (or -1e308, 0 and 1e308, or of
// 1e-200 steps), whose squares are beyond the doubles, correlates with the
// factors as the same column of 0, 1 and 2 does.
TEST(McaCommand, NumericColumnsOfAnyMagnitudeHaveCorrelations) {
  TempDir dir;
  const char* answers[] = {"x,u,p", "y,v,p", "z,u,q", "x,v,q", "y,u,p", "z,v,q",
                           "x,u,q", "y,v,p", "z,u,p", "x,v,p", "y,u,q", "z,v,q"};
  // Writes the table with the three given levels in column n and returns that column's
  // correlations with the factors. Each call overwrites q.csv. The result is returned by value, so
  // it outlives the document it is taken from.
  const auto run = [&](const char* zero, const char* one, const char* two) {
    std::string q = ",a,b,c,n\n";
    const char* levels[] = {zero, one, two};
    // The index (7i + i/3) % 3 runs 0 1 2, 1 2 0, 2 0 1, 0 1 2 over the twelve rows: each level is
    // used four times, and the shift after every three rows keeps n from simply repeating question
    // a.
    for (std::size_t i = 0; i < std::size(answers); ++i)
      q.append(1, 'r').append(std::to_string(i)).append(1, ',').append(answers[i]).append(1, ',')
          .append(levels[(i * 7 + i / 3) % 3]).append(1, '\n');
    writeFile(dir / "q.csv", q);
    const Outcome o = runExport({"--mca", "q.csv", "--supplementary-quantitative", "n"}, dir);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a lambda that returns one.
    EXPECT_EQ(o.status, 0) << o.err;
    return nlohmann::json::parse(o.out)["quantitative_variables"][0]["correlations"];
  };
  const nlohmann::json plain = run("0", "1", "2");
  ASSERT_FALSE(plain.empty());
  // Each triple is evenly spaced and rising like 0, 1, 2, and a correlation does not change with
  // the origin or a positive scale. In the second one even the difference of the extremes, 2e308,
  // is beyond the largest double, so subtracting before scaling would overflow.
  for (const auto& levels : {std::vector<const char*>{"0", "1e200", "2e200"},
                             std::vector<const char*>{"-1e308", "0", "1e308"},
                             std::vector<const char*>{"0", "1e-200", "2e-200"}}) {
    const nlohmann::json got = run(levels[0], levels[1], levels[2]);
    ASSERT_EQ(got.size(), plain.size()) << levels[1];
    for (std::size_t k = 0; k < plain.size(); ++k) {
      // Asserted first because a null in place of a number would make the next line throw.
      ASSERT_TRUE(got[k].is_number()) << levels[1] << " factor " << k + 1;
      EXPECT_NEAR(got[k].get<double>(), plain[k].get<double>(), 1e-12) << levels[1];
    }
  }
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
          {",a,b,n\nr1,x,u,1\nr2,y,v,inf\n", {"--supplementary-quantitative", "n"},
           "q.csv: line 3, column 4: 'inf' is not a number"},
          {",a,b,n\nr1,x,u,-inf\nr2,y,v,1\n", {"--supplementary-quantitative", "n"},
           "q.csv: line 2, column 4: '-inf' is not a number"},
          {",a,b,n\nr1,x,u,nan\nr2,y,v,1\n", {"--supplementary-quantitative", "n"},
           "q.csv: line 2, column 4: 'nan' is not a number"},
          {",a,b,n\nr1,x,u,1e400\nr2,y,v,1\n", {"--supplementary-quantitative", "n"},
           "q.csv: line 2, column 4: '1e400' is not a number"},
          {manyAnswers(65536), {},
           "q.csv: line 65535, column 2: more than 65,535 categories in all (question 'a')"},
          {",a,b,c\nr1,x,u,p\nr2,y,v,q\n", {"--supplementary-individuals", "r2"},
           "q.csv: fewer than 2 active respondents: there is nothing to analyse"},
      },
      1);
}

TEST(McaCommand, RepeatedNamesAndIdentifiersAreRefused) {
  const std::string twice = ",a,b\nr1,x,u\nr2,y,v\nr1,x,v\nr3,y,u\n";
  const std::string again =
      "q.csv: line 4, column 1: respondent 'r1' again (first on line 2): identifiers must be "
      "unique";
  // A repeated column name is refused whether or not the options name another column. The option
  // here names n, which is unique; an option that names the repeated column itself is refused as a
  // bad choice, with status 2, in a later test.
  expectRefusals(
      {
          {",a,b,a\nr1,x,u,p\nr2,y,v,q\n", {},
           "q.csv: line 1, column 4: a second column named 'a' (the first is column 2): names "
           "must be unique"},
          {",a,b,n,b\nr1,x,u,1,p\nr2,y,v,2,q\n", {"--supplementary-quantitative", "n"},
           "q.csv: line 1, column 5: a second column named 'b' (the first is column 3): names "
           "must be unique"},
          {twice, {}, again},
          {twice, {"--supplementary-individuals", "r1"}, again},
          {"key,a,b\nr1,x,u\nr2,y,v\nr2,x,v\n", {"--id-column", "key"},
           "q.csv: line 4, column 1: respondent 'r2' again (first on line 3): identifiers must "
           "be unique"},
      },
      1);
}

// The first column named like an identifier is taken as one when its values
// are, with a note; otherwise it stays a question, with a warning.
// A question of more than 10 distinct numbers is a measurement: refused
// unless it is quantitative or named categorical; 10 numbers, or numbers
// among words, are answers.
TEST(McaCommand, AQuestionOfManyNumbersIsAMeasurement) {
  TempDir dir;
  // Forty-four respondents whose ages are 18 + i % values, except that row 3 gets extra in place
  // of its own number.
  const auto questionnaire = [](int values, const char* extra) {
    std::string t = ",age,drink,meal\n";
    for (int i = 0; i < 44; ++i) {
      t.append("p").append(std::to_string(i)).append(",");
      // Row 3 would be 21. With 40 values, writing 18 there still leaves 40 distinct ages, as row
      // 43 gives 21 again; with 10 values "21" changes nothing; "old" puts one word among the
      // numbers.
      t.append(i == 3 ? std::string(extra) : std::to_string(18 + i % values));
      t.append(i % 3 ? ",tea" : ",coffee").append(i % 2 ? ",hot\n" : ",cold\n");
    }
    return t;
  };
  writeFile(dir / "forty.csv", questionnaire(40, "18"));
  writeFile(dir / "ten.csv", questionnaire(10, "21"));
  writeFile(dir / "words.csv", questionnaire(40, "old"));
  // Forty distinct numbers are over the limit of 10. The refusal names both ways out, and the
  // cases below take each of them.
  const Outcome refused = runExport({"mca", "forty.csv"}, dir);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            "quelmaro-export: forty.csv: line 1, column 2: the question 'age' holds 40 distinct "
            "numbers: --quanti-sup 'age' takes it as a quantitative variable, --categorical 'age' "
            "as a question of 40 categories\n");
  struct Case {
    std::vector<std::string> args;
    // The active questions expected: 2 when age is taken as quantitative, which leaves drink and
    // meal, and 3 when it stays a question.
    std::size_t questions;
  };
  for (const Case& c : std::vector<Case>{{{"mca", "forty.csv", "--quanti-sup", "age"}, 2},
                                         {{"mca", "forty.csv", "--categorical", "age"}, 3},
                                         {{"mca", "ten.csv"}, 3},
                                         {{"mca", "words.csv"}, 3}}) {
    const Outcome o = runExport(c.args, dir);
    ASSERT_EQ(o.status, 0) << c.args[1] << o.err;
    EXPECT_EQ(nlohmann::ordered_json::parse(o.out)["variables"], c.questions) << c.args[1];
  }
  // The table is accepted as it is, so this status 2 comes from the option's unknown name alone.
  const Outcome unknown = runExport({"mca", "ten.csv", "--categorical", "ages"}, dir);
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err,
            "quelmaro-export: --categorical: no column 'ages' in the table; did you mean 'age'?\n");
}

TEST(McaCommand, AColumnNamedLikeAnIdentifier) {
  // The rest of a table after its header and the first identifier: each use puts "id,q1,q2\n1" or
  // the like in front, so the identifiers are 1 to 4, all distinct.
  const std::string body = ",x,u\n2,y,v\n3,x,v\n4,y,u\n";
  auto noteFor = [](const std::string& column) {
    return "quelmaro-export: note: q.csv: the column '" + column +
           "' is taken as the respondents' identifiers (a distinct value a row); --no-id "
           "analyses it as a question\n";
  };
  struct Case {
    std::string table;
    std::vector<std::string> args;
    std::size_t variables;        // the active questions
    // Tells how the first column was used: "1" when its values are the identifiers, "R1" when the
    // respondents are numbered instead.
    std::string first_label;      // the first respondent's
    std::string err;
  };
  const std::string repeated =
      "quelmaro-export: warning: q.csv: the column 'id' is named like the respondents' "
      "identifiers, but '1' is on lines 2 and 3: it is analysed as a question (--id-column 'id' "
      "takes it as the identifiers, --exclude 'id' leaves it out)\n";
  // The name is matched without regard to case, but as a whole: "idea" is no match. Only the first
  // column is considered, so an id in second place stays a question. A repeated or an empty value
  // keeps the column a question with a warning, and an option that settles the matter, --no-id,
  // --ignore or --id-column, silences the message.
  const Case cases[] = {
      {"id,q1,q2\n1" + body, {}, 2, "1", noteFor("id")},
      {"ID,q1,q2\n1" + body, {}, 2, "1", noteFor("ID")},
      {"Respondent_ID,q1,q2\n1" + body, {}, 2, "1", noteFor("Respondent_ID")},
      {"respondent,q1,q2\n1" + body, {}, 2, "1", noteFor("respondent")},
      {"id,q1,q2\n1,x,u\n1,y,v\n3,x,v\n4,y,u\n", {}, 3, "R1", repeated},
      {"id,q1,q2\n1,x,u\n,y,v\n3,x,v\n4,y,u\n", {}, 3, "R1",
       "quelmaro-export: warning: q.csv: the column 'id' is named like the respondents' "
       "identifiers, but its cell on line 3 is empty: it is analysed as a question (--id-column "
       "'id' takes it as the identifiers, --exclude 'id' leaves it out)\n"},
      {"id,q1,q2\n1" + body, {"--no-id"}, 3, "R1", ""},
      {"id,q1,q2\n1" + body, {"--ignore", "id"}, 2, "R1", ""},
      {"id,q1,q2\n1" + body, {"--id-column", "id"}, 2, "1", ""},
      {"idea,q1,q2\n1" + body, {}, 3, "R1", ""},
      {"q1,id,q2\nx,1,u\ny,2,v\nx,3,v\ny,4,u\n", {}, 3, "R1", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeFile(dir / "q.csv", c.table);
    std::vector<std::string> args = {"mca", "q.csv", "-k", "2"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = runExport(args, dir);
    ASSERT_EQ(o.status, 0) << c.table << o.err;
    EXPECT_EQ(o.err, c.err) << c.table;
    const auto j = nlohmann::ordered_json::parse(o.out);
    EXPECT_EQ(j["variables"], c.variables) << c.table;
    EXPECT_EQ(j["individual_points"][0]["label"], c.first_label) << c.table;
  }
  // An identifier taken so is one: named as a supplementary respondent,
  // and refused when it repeats under --id-column.
  TempDir dir;
  // The respondent is named by the cell's text, 3, and not as R3, since the column was taken as
  // identifiers. It is the third row, index 2, and three of the four stay active.
  const Outcome o = runExport({"--mca", "-", "--supplementary-individuals", "3"}, dir,
                              "id,q1,q2\n1" + body);
  ASSERT_EQ(o.status, 0) << o.err;
  const auto j = nlohmann::ordered_json::parse(o.out);
  EXPECT_EQ(j["individuals"], 3);
  EXPECT_TRUE(j["individual_points"][2]["supplementary"]);
  EXPECT_FALSE(j["individual_points"][1]["supplementary"]);
}

// Respondents numbered R1, R2, ... are named so, and by nothing else.
TEST(McaCommand, NumberedRespondentsNamedByTheirNumber) {
  const std::string table = "a,b\nx,u\ny,v\nx,v\ny,u\nx,u\n";
  TempDir dir;
  // One option takes several respondents, separated by a comma.
  const Outcome o =
      runExport({"--mca", "-", "--no-id", "--supplementary-individuals", "R3,R5"}, dir, table);
  ASSERT_EQ(o.status, 0) << o.err;
  const auto j = nlohmann::ordered_json::parse(o.out);
  std::vector<bool> supplementary;
  for (const auto& p : j["individual_points"]) supplementary.push_back(p["supplementary"]);
  EXPECT_EQ(supplementary, (std::vector<bool>{false, false, true, false, true}));
  EXPECT_EQ(j["individual_points"][2]["label"], "R3");
  // Just R and the plain number of an existing row will do: R0 and R6 are outside the five rows,
  // and the others have a leading zero, a small r, no number, something after it, or no R. None
  // gets a suggestion of a close name.
  for (const char* id : {"R0", "R6", "R03", "r3", "R", "R3x", "3"}) {
    const Outcome bad =
        runExport({"--mca", "-", "--no-id", "--supplementary-individuals", id}, dir, table);
    EXPECT_EQ(bad.status, 2) << id;
    EXPECT_EQ(bad.err, "quelmaro-export: --supplementary-individuals: no respondent '" +
                           std::string(id) + "' in the table\n");
  }
}

// A question's answers are told apart however many there are: the first
// sixteen are looked for in turn, the others by hashing.
TEST(McaCommand, EveryAnswerCountedOnceWhateverItsCount) {
  std::string table = "a,b\n";
  std::vector<int> counts(18, 0);
  // Adds a row and counts its answer in the same step, so counts is what the program has to find.
  // The row's parity gives the second question its two answers.
  auto add = [&](int answer, int row) {
    table += 'a';
    table += std::to_string(answer);
    table += row % 2 ? ",u\n" : ",v\n";
    ++counts[static_cast<std::size_t>(answer)];
  };
  int row = 0;
  // The first sixteen answers are met in order, then again backwards, so each is found again from
  // another position; the 17th comes next, and every earlier one once more after it. In the end
  // answer 3 has been given 4 times, answer 16 twice, answer 17 once and the others 3 times: 52
  // rows.
  for (int k = 0; k < 16; ++k) add(k, row++);
  for (int k = 15; k >= 0; --k) add(k, row++);  // repeats before the 17th answer
  add(16, row++);
  for (int k = 0; k < 17; ++k) add(k, row++);  // and after it
  add(17, row++);
  add(3, row++);
  TempDir dir;
  const Outcome o = runExport({"--mca", "-", "--no-id", "--no-individuals"}, dir, table);
  ASSERT_EQ(o.status, 0) << o.err;
  const auto j = nlohmann::ordered_json::parse(o.out);
  EXPECT_EQ(j["variable_summaries"][0]["categories"], 18);
  // The 18 answers of a and the two of b.
  EXPECT_EQ(j["categories"], 20);
  for (const auto& c : j["category_points"]) {
    if (c["variable"] != "a") continue;
    // The category is "a" and the answer's number, so dropping the first character of "a16" gives
    // 16, the index into counts.
    const int answer = std::stoi(c["category"].get<std::string>().substr(1));
    EXPECT_EQ(c["count"], counts[static_cast<std::size_t>(answer)]) << c["label"];
  }
}

// A question of so many answers that it reads like an identifier or free
// text is warned about by name; the analysis goes on.
TEST(McaCommand, QuestionsOfManyAnswersAreWarnedAbout) {
  struct Case {
    int respondents, answers;
    bool warned;
  };
  // The cases sit on both sides of where the warning starts: for 200 respondents 50 answers pass
  // and 51 do not, for 20 respondents 17 pass and 18 do not. Five different answers from five
  // respondents are too few to be warned about.
  const Case cases[] = {{200, 50, false}, {200, 51, true}, {20, 17, false}, {20, 18, true},
                        {5, 5, false}};
  for (const Case& c : cases) {
    std::string table = "r,free text,b\n";
    // The answer is i modulo the count wanted, and no case has fewer respondents than answers, so
    // exactly c.answers different ones occur.
    for (int i = 0; i < c.respondents; ++i)
      table.append(std::to_string(i)).append(",t").append(std::to_string(i % c.answers))
          .append(i % 3 ? ",u\n" : ",v\n");
    TempDir dir;
    const Outcome o =
        runExport({"mca", "-", "--id-column", "r", "--no-individuals", "-k", "1"}, dir, table);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string warning =
        "quelmaro-export: warning: standard input: question 'free text' has " +
        std::to_string(c.answers) + " answers for " + std::to_string(c.respondents) +
        " respondents: is it an identifier or free text? --exclude 'free text' leaves it out\n";
    // An empty text is expected where no warning is due, which also shows that a column chosen
    // with --id-column brings no note.
    EXPECT_EQ(o.err, c.warned ? warning : "") << c.respondents << " " << c.answers;
  }
}

// A free-text column left in a questionnaire: 65,533 categories in all are
// analysed (the indicator table's Lanczos iterations: nothing of J x J is
// formed), with a warning naming the question.
TEST(McaCommand, AFreeTextColumnOfTensOfThousandsOfAnswers) {
  // The 65,525 comments with the 5 answers of a and the 3 of b make 65,533 categories, two below
  // the limit of 65,535.
  constexpr int kRespondents = 66000, kFree = 65525;  // and 8 answers of two questions
  std::string table = "a,b,comment\n";
  // The longest row, such as "p,u,c65524" with its line end, takes 11 characters, so 16 a row is
  // enough to build the text without growing it.
  table.reserve(static_cast<std::size_t>(kRespondents) * 16);
  for (int i = 0; i < kRespondents; ++i) {
    // The second question follows the first one's trait, shifted by the row's parity, so the two
    // are related and the leading factors have something to show.
    const int trait = i * 7 % 5;
    table += static_cast<char>('p' + trait);
    table += ',';
    table += static_cast<char>('u' + (trait + i % 2) % 3);
    table += ",c";
    // The first 65,525 rows each bring a new comment and the last 475 repeat earlier ones. The
    // product stays near two million at most, well inside an int.
    table += std::to_string(i < kFree ? i : i * 31 % kFree);
    table += '\n';
  }
  TempDir dir;
  writeFile(dir / "q.csv", table);
  const Outcome o = runExport({"mca", "q.csv", "--no-id", "--no-individuals", "-k", "2"}, dir);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err,
            "quelmaro-export: warning: q.csv: question 'comment' has 65525 answers for 66000 "
            "respondents: is it an identifier or free text? --exclude 'comment' leaves it out\n");
  const auto j = nlohmann::ordered_json::parse(o.out);
  EXPECT_EQ(j["categories"], 65533);
  EXPECT_EQ(j["factors"], 2);
  EXPECT_EQ(j["category_points"].size(), 65533u);
  // The leading eigenvalues only, largest first, each at most 1.
  ASSERT_GE(j["eigenvalues"].size(), 2u);
  // The full count would be J - Q = 65,530 eigenvalues; fewer must be listed here, unlike for the
  // small example, where all 11 are.
  ASSERT_LT(j["eigenvalues"].size(), 65533u - 3u);
  EXPECT_LE(j["eigenvalues"][0]["value"].get<double>(), 1.0);
  EXPECT_GE(j["eigenvalues"][0]["value"].get<double>(), j["eigenvalues"][1]["value"].get<double>());
}

// One message for five options, shared by the cases that give one of them.
constexpr const char* kTwoWayOnly =
    "--engine, --long, --drop-empty, --row-labels and --column-labels are not for --mca";

TEST(McaCommand, BadChoicesExitWith2) {
  const std::string table = ",a,b,c\nr1,x,u,p\nr2,y,v,q\nr3,x,v,q\n";
  // The names of an option are read like a row of CSV: "b,c" in quotes is one column name with a
  // comma in it, where without the quotes it would be two names. For the repeated column a, the
  // option that names it is refused with status 2 before the table's own refusal, which would be
  // 1.
  expectRefusals(
      {
          {table, {"--ignore", "d"}, "--ignore: no column 'd' in the table; did you mean 'a'?"},
          {table, {"--ignore", "\"b,c\""}, "--ignore: no column 'b,c' in the table"},
          {",a,b,a\nr1,x,u,1\nr2,y,v,2\n", {"--supplementary-quantitative", "a"},
           "--supplementary-quantitative: 'a' names more than one column"},
          {table, {"--ignore", "a", "--supplementary-variables", "a"},
           "--ignore: column 'a' is already chosen by --supplementary-variables"},
          {table, {"--supplementary-individuals", "r9"},
           "--supplementary-individuals: no respondent 'r9' in the table; did you mean 'r1'?"},
          {table, {"--no-id", "--id-column", "a"}, "--no-id and --id-column exclude each other"},
          {table, {"--threads", "0"}, "--threads: 0 is not 1 or more"},
          {table, {"x.csv"}, "--mca TABLE takes the place of INPUT: give one of them"},
          {table, {"--write-input", "w.txt"},
           "--supplementary-attributes, --write-input and --table-format legacy are not for --mca"},
          {table, {"--engine", "double"}, kTwoWayOnly},
          {table, {"--drop-empty"}, kTwoWayOnly},
          {table, {"--category-labels", "long"},
           "--category-labels: long not in {short,full}"},
          {table, {"--width", "100"}, "--width: 100 is not 300 to 4000 pixels"},
      },
      2);
  // Without --mca the table is taken as an ordinary two-way one, and an option that concerns
  // respondents is refused rather than ignored.
  TempDir dir;
  writeFile(dir / "t.csv", "x,a,b\nr,1,2\ns,2,1\n");
  const Outcome o = runExport({"t.csv", "--no-individuals"}, dir);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "quelmaro-export: --no-individuals needs --mca\n");
}

// The mca command's messages name its own options, whichever spelling was
// given; the form without a command names the old ones (as above).
TEST(McaCommand, TheCommandsMessagesNameItsOwnOptions) {
  const std::string table = ",a,b,c\nr1,x,u,p\nr2,y,v,q\nr3,x,v,q\n";
  // The options are given in their older spelling and the messages answer with the command's:
  // --ignore becomes --exclude, --supplementary-variables becomes --quali-sup,
  // --supplementary-quantitative --quanti-sup and --supplementary-individuals --ind-sup.
  const Refusal cases[] = {
      {table, {"--ignore", "d"}, "--exclude: no column 'd' in the table; did you mean 'a'?"},
      {table, {"--exclude", "a", "--supplementary-variables", "a"},
       "--exclude: column 'a' is already chosen by --quali-sup"},
      {",a,b,a\nr1,x,u,1\nr2,y,v,2\n", {"--supplementary-quantitative", "a"},
       "--quanti-sup: 'a' names more than one column"},
      {table, {"--supplementary-individuals", "r9"},
       "--ind-sup: no respondent 'r9' in the table; did you mean 'r1'?"},
  };
  for (const Refusal& c : cases) {
    TempDir dir;
    writeFile(dir / "q.csv", c.table);
    // The runs are made here and not by expectRefusals, which passes --mca and would get the older
    // names in the messages.
    std::vector<std::string> args = {"mca", "q.csv"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = runExport(args, dir);
    EXPECT_EQ(o.status, 2) << c.message;
    EXPECT_EQ(o.err, "quelmaro-export: " + c.message + "\n");
  }
}

// A column or respondent an option names that the table does not have gets
// the closest name the table has, where one is near; the corner cell's empty
// name is never one.
TEST(McaCommand, AnAbsentNameGetsItsClosestMatch) {
  const std::string table =
      ",transport,region,age\nP01,bike,north,31\nP02,car,south,23\nP03,car,north,46\n";
  // Swapped letters, a capital, a dropped letter and a dropped zero are near enough for a
  // suggestion. The name "x" is one letter away from the corner cell's empty name, yet nothing is
  // suggested for it.
  const Refusal cases[] = {
      {table, {"--quali-sup", "regoin"},
       "--quali-sup: no column 'regoin' in the table; did you mean 'region'?"},
      {table, {"--quanti-sup", "Age"},
       "--quanti-sup: no column 'Age' in the table; did you mean 'age'?"},
      {table, {"--exclude", "transprt"},
       "--exclude: no column 'transprt' in the table; did you mean 'transport'?"},
      {table, {"--id-column", "regon"},
       "--id-column: no column 'regon' in the table; did you mean 'region'?"},
      {table, {"--ind-sup", "P1"}, "--ind-sup: no respondent 'P1' in the table; did you mean 'P01'?"},
      {table, {"--exclude", "x"}, "--exclude: no column 'x' in the table"},
      {table, {"--quali-sup", "weather"}, "--quali-sup: no column 'weather' in the table"},
      {table, {"--ind-sup", "Q17"}, "--ind-sup: no respondent 'Q17' in the table"},
  };
  for (const Refusal& c : cases) {
    TempDir dir;
    writeFile(dir / "q.csv", c.table);
    std::vector<std::string> args = {"mca", "q.csv", "--quanti-sup", "age"};
    // Cuts the list back to "mca q.csv" when the case gives --quanti-sup itself, so that the
    // option is there once, with the misspelt name.
    if (c.args[0] == "--quanti-sup") args.resize(2);
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = runExport(args, dir);
    EXPECT_EQ(o.status, 2) << c.message;
    EXPECT_EQ(o.err, "quelmaro-export: " + c.message + "\n");
  }
}

}  // namespace
}  // namespace quelmaro

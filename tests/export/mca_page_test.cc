// The MCA's page from the built program, as it reads today: the summary's
// counts of supplementary respondents and questions, the adjusted cells,
// the supplementary rows and their dashes, the tooltips of supplementary
// points, and the respondents' map up to its limit of respondents.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "export/mca/mca_page.h"
#include "export/outputs/number.h"
#include "support/program.h"

namespace quelmaro {
namespace {

using testing::Outcome;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

const std::string kExample = std::string(QUELMARO_SOURCE_DIR) + "/examples/questionnaire.csv";

struct Page {
  std::string html;
  nlohmann::json doc;
};

Page pageOf(const std::string& input, const std::vector<std::string>& options) {
  TempDir dir;
  std::vector<std::string> args = {"--mca", input, "--html", "page.html", "-o", "out.json"};
  args.insert(args.end(), options.begin(), options.end());
  const Outcome o = testing::runExport(args, dir);
  EXPECT_EQ(o.status, 0) << o.err;
  if (o.status != 0) return {};
  return {readFile(dir / "page.html"), nlohmann::json::parse(readFile(dir / "out.json"))};
}

std::vector<std::string> allOf(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it)
    found.push_back(it->str(1));
  return found;
}

std::vector<std::string> cellsOf(const std::string& row) { return allOf(row, "<td[^>]*>([^<]*)</td>"); }

// The section of that id, up to its end.
std::string section(const std::string& html, const std::string& id) {
  const std::size_t from = html.find("id=\"" + id + "\"");
  EXPECT_NE(from, std::string::npos) << id;
  return html.substr(from, html.find("</section>", from) - from);
}

Page examplePage() {
  return pageOf(kExample, {"--supplementary-variables", "region", "--supplementary-quantitative",
                           "age", "--ignore", "comment", "--supplementary-individuals", "P07,P20",
                           "-k", "3"});
}

// The answers that go without their question's name on the maps and the
// page (where no other question gives them) and those that do not read
// alone: numbers, marks without a letter, and marks of a missing answer.
TEST(McaPage, WhichAnswersReadWithoutTheirQuestion) {
  const struct {
    const char* answer;
    bool alone;
  } cases[] = {{"yes", true},  {"north", true},   {"2 or more", true}, {"Fever_y", true},
               {"\xc3\xa9t\xc3\xa9", true}, {"NAN.x", true}, {"nap", true},
               {"2", false},   {"-1.5", false},   {"1,5", false},     {"?", false},
               {"", false},    {"NA", false},     {"na", false},      {"N/A", false},
               {"NaN", false}, {"Missing", false}};
  for (const auto& c : cases) EXPECT_EQ(companion::answerReadsAlone(c.answer), c.alone) << c.answer;
}

TEST(McaPage, TheSummaryCountsTheSupplementaryRespondentsAndQuestions) {
  const Page p = examplePage();
  EXPECT_NE(p.html.find("<tr><th scope=\"row\">Respondents</th><td>46 (and 2 supplementary)</td>"),
            std::string::npos);
  EXPECT_NE(p.html.find("<tr><th scope=\"row\">Questions</th><td>5 (and 1 supplementary)</td>"),
            std::string::npos);
}

TEST(McaPage, AdjustedCellsOnlyForTheAdjustedEigenvalues) {
  const Page p = examplePage();
  const std::vector<std::string> rows = allOf(section(p.html, "eigenvalues"), "(<tr><td>.*?</tr>)");
  const std::size_t adjusted = p.doc["adjusted_eigenvalues"]["benzecri"].size();
  ASSERT_EQ(rows.size(), p.doc["eigenvalues"].size());
  ASSERT_GT(adjusted, 0u);
  ASSERT_LT(adjusted, rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::vector<std::string> cells = cellsOf(rows[k]);
    ASSERT_EQ(cells.size(), 7u) << rows[k];
    for (std::size_t c = 4; c < 7; ++c) EXPECT_EQ(cells[c].empty(), k >= adjusted) << rows[k];
  }
}

// More than 32 eigenvalues above 1/Q (two near copies of a question of
// 1,300 answers): Benzecri's percents are not known, and their cells are
// empty, with the Greenacre percents beside them.
TEST(McaPage, BenzecrisPercentsLeftEmptyWhenNotKnown) {
  TempDir dir;
  std::string table = "a,b,c\n";
  for (int i = 0; i < 1400; ++i) {
    const int a = i < 1300 ? i : i * 7 % 1300;
    table.append("t").append(std::to_string(a)).append(",u");
    table.append(std::to_string(i < 1300 ? i : (a + i % 3) % 1300)).append(i % 3 ? ",x\n" : ",y\n");
  }
  writeFile(dir / "q.csv", table);
  const Page p = pageOf((dir / "q.csv").string(), {"--no-id", "-k", "2", "--no-individuals"});
  ASSERT_TRUE(p.doc["adjusted_eigenvalues"]["benzecri"][0]["percent"].is_null());
  const std::vector<std::string> rows = allOf(section(p.html, "eigenvalues"), "(<tr><td>.*?</tr>)");
  ASSERT_FALSE(rows.empty());
  for (const std::string& row : rows) {
    const std::vector<std::string> cells = cellsOf(row);
    ASSERT_EQ(cells.size(), 7u) << row;
    EXPECT_EQ(cells[5], "") << row;
    EXPECT_NE(cells[6], "") << row;
  }
  EXPECT_EQ(p.html.find("nan"), std::string::npos);
}

// The supplementary question, the numeric column and the supplementary
// categories are the rows marked supplementary; a category's mass and
// contributions are dashes; their tooltips give no contribution.
TEST(McaPage, SupplementaryRowsAndTooltips) {
  const Page p = examplePage();
  const std::vector<std::string> rows = allOf(p.html, "(<tr class=\"supplementary\">.*?</tr>)");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(cellsOf(rows[0])[0], "region (supplementary)");
  EXPECT_EQ(cellsOf(rows[1])[0], "age (numeric: correlation)");
  for (std::size_t r = 2; r < 4; ++r) {
    const std::vector<std::string> cells = cellsOf(rows[r]);
    ASSERT_EQ(cells.size(), 16u) << rows[r];
    EXPECT_EQ(cells[0], r == 2 ? "north" : "south");
    EXPECT_EQ(cells[2], "&#8211;") << rows[r];                                // mass
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(cells[5 + 4 * k], "&#8211;") << rows[r];  // ctr
    EXPECT_NE(cells[4], "&#8211;");
  }
  // Active categories have numbers there.
  const std::vector<std::string> bike = cellsOf(allOf(p.html, "(<tr><td>bike</td>.*?</tr>)").at(0));
  EXPECT_NE(bike[2], "&#8211;");
  EXPECT_NE(bike[5], "&#8211;");
  const std::vector<std::string> tips = allOf(p.html, "<title>([^<]*supplementary[^<]*)</title>");
  ASSERT_GE(tips.size(), 4u);  // the two respondents and the two categories at least
  for (const std::string& tip : tips) EXPECT_EQ(tip.find("ctr"), std::string::npos) << tip;
  const std::vector<std::string> active = allOf(p.html, "<title>(bike \\(category\\)[^<]*)</title>");
  ASSERT_FALSE(active.empty());
  EXPECT_NE(active[0].find("ctr"), std::string::npos);
}

// Each factor's section lists the JSON's description in its order: the
// numeric columns' correlations and the questions' eta^2 with their
// p-values, the categories' poles, estimates,
// p-values and v-tests, with 4 significant digits.
TEST(McaPage, EachFactorsDescriptionInTheJsonsOrder) {
  const Page p = examplePage();
  ASSERT_EQ(p.doc["factor_descriptions"].size(), 3u);
  std::size_t listed = 0;
  for (const auto& d : p.doc["factor_descriptions"]) {
    const std::string factor = std::to_string(d["factor"].get<int>());
    const std::string s = section(p.html, "factor-" + factor);
    std::vector<std::vector<std::string>> want;
    for (const auto& q : d["quantitative_variables"])
      want.push_back({companion::generalText(q["correlation"], 4),
                      companion::generalText(q["p_value"], 4)});
    for (const auto& q : d["variables"])
      want.push_back({companion::generalText(q["eta2"], 4), companion::generalText(q["p_value"], 4)});
    for (const auto& c : d["categories"])
      want.push_back({c["estimate"].get<double>() > 0 ? "positive" : "negative",
                      companion::generalText(c["estimate"], 4),
                      companion::generalText(c["p_value"], 4),
                      companion::generalText(c["v_test"], 4)});
    std::vector<std::vector<std::string>> shown;
    for (const std::string& row : allOf(s, "(<tr[^>]*><td.*?</tr>)")) {
      std::vector<std::string> cells = cellsOf(row);
      if (cells.size() == 3) cells.erase(cells.begin());      // the column's or question's name
      if (cells.size() == 5) cells.erase(cells.begin() + 1);  // the category's label
      shown.push_back(cells);
    }
    EXPECT_EQ(shown, want) << "factor " << factor;
    listed += want.size();
  }
  EXPECT_GT(listed, 0u);
  EXPECT_NE(p.html.find("<li><a href=\"#descriptions\">Describing the factors</a></li>"),
            std::string::npos);
}

// The respondents' map is drawn for up to kMostRespondentsDrawn respondents.
TEST(McaPage, TheRespondentsMapUpToItsLimit) {
  ASSERT_EQ(companion::kMostRespondentsDrawn, 100000u);
  TempDir dir;
  std::string table = "a,b,c\n";
  std::uint64_t state = 3;
  for (std::size_t i = 0; i <= companion::kMostRespondentsDrawn; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const unsigned t = static_cast<unsigned>(state >> 61) % 3;
    table += 'x';
    table += static_cast<char>('0' + t);
    table += ",y";
    table += static_cast<char>('0' + (t + (state >> 40) % 2) % 3);
    table += ",z";
    table += static_cast<char>('0' + (state >> 20) % 4);
    table += '\n';
    if (i + 1 == companion::kMostRespondentsDrawn) writeFile(dir / "at.csv", table);
  }
  writeFile(dir / "beyond.csv", table);
  for (const char* name : {"at.csv", "beyond.csv"}) {
    const Page p = pageOf((dir / name).string(), {"--no-id", "-k", "2"});
    const bool drawn = std::string(name) == "at.csv";
    EXPECT_EQ(p.doc["individual_points"].size(), companion::kMostRespondentsDrawn + !drawn);
    EXPECT_EQ(p.html.find("id=\"respondents-map\"") != std::string::npos, drawn) << name;
    EXPECT_EQ(p.html.find("href=\"#respondents-map\"") != std::string::npos, drawn) << name;
  }
}

}  // namespace
}  // namespace quelmaro

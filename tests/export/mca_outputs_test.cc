// The MCA's JSON document and CSV tables from the built program, read back
// and held against each other and against what the figures must satisfy:
// every line of a table as long as its header, the tables' numbers the
// document's, percents that add up, empty cells where the document has
// null, labels of any printable text, and each factor's sign.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/program.h"

namespace quelmaro {
namespace {

using testing::Outcome;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

using Row = std::vector<std::string>;

// An RFC 4180 table: CR LF line ends, fields quoted where they hold a comma,
// a quote or a line end.
std::vector<Row> csvRows(const std::string& text) {
  std::vector<Row> rows;
  Row row;
  std::string field;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      ++i;
    } else {
      field += c;
    }
    any = true;
  }
  EXPECT_TRUE(!any || (row.empty() && field.empty())) << "the last line has no CR LF";
  return rows;
}

// A cell against the document's number: empty for null, else the same
// double (both are the shortest digits of one value).
void expectCell(const std::string& cell, const nlohmann::json& value, const std::string& what) {
  if (value.is_null()) {
    EXPECT_EQ(cell, "") << what;
    return;
  }
  ASSERT_FALSE(cell.empty()) << what;
  EXPECT_EQ(std::stod(cell), value.get<double>()) << what;
}

struct Outputs {
  nlohmann::json doc;
  std::vector<Row> eigenvalues, categories, variables, quantitative, individuals;
};

Outputs runMca(const std::string& table, const std::vector<std::string>& options) {
  TempDir dir;
  writeFile(dir / "q.csv", table);
  std::vector<std::string> args = {"--mca", "q.csv", "--csv", "csv"};
  args.insert(args.end(), options.begin(), options.end());
  const Outcome o = testing::runExport(args, dir);
  Outputs r;
  EXPECT_EQ(o.status, 0) << o.err;
  if (o.status != 0) return r;
  r.doc = nlohmann::json::parse(o.out);
  r.eigenvalues = csvRows(readFile(dir / "csv/eigenvalues.csv"));
  r.categories = csvRows(readFile(dir / "csv/categories.csv"));
  r.variables = csvRows(readFile(dir / "csv/variables.csv"));
  r.individuals = csvRows(readFile(dir / "csv/individuals.csv"));
  if (std::filesystem::exists(dir / "csv/quantitative.csv"))
    r.quantitative = csvRows(readFile(dir / "csv/quantitative.csv"));
  for (const auto* rows : {&r.eigenvalues, &r.categories, &r.variables, &r.individuals,
                           &r.quantitative})
    for (const Row& row : *rows) EXPECT_EQ(row.size(), rows->front().size()) << row.front();
  return r;
}

const std::string kExample = std::string(QUELMARO_SOURCE_DIR) + "/examples/questionnaire.csv";

Outputs exampleRun() {
  return runMca(readFile(kExample), {"--supplementary-variables", "region",
                                     "--supplementary-quantitative", "age", "--ignore", "comment",
                                     "--supplementary-individuals", "P07,P20", "-k", "3"});
}

TEST(McaOutputs, TheEigenvaluesAddUpAndTheirTableIsTheDocuments) {
  const Outputs r = exampleRun();
  const auto& eig = r.doc["eigenvalues"];
  const auto& benzecri = r.doc["adjusted_eigenvalues"]["benzecri"];
  const auto& greenacre = r.doc["adjusted_eigenvalues"]["greenacre"];
  ASSERT_EQ(eig.size(), 11u);  // J - Q, all of them
  ASSERT_GT(benzecri.size(), 0u);
  ASSERT_LT(benzecri.size(), eig.size());  // rows without adjusted ones follow
  double percents = 0, adjusted = 0;
  for (const auto& e : eig) percents += e["percent"].get<double>();
  EXPECT_NEAR(percents, 100, 1e-12);
  EXPECT_NEAR(eig.back()["cumulative_percent"].get<double>(), 100, 1e-12);
  for (const auto& b : benzecri) adjusted += b["percent"].get<double>();
  EXPECT_NEAR(adjusted, 100, 1e-12);
  ASSERT_EQ(r.eigenvalues.size(), eig.size() + 1);
  EXPECT_EQ(r.eigenvalues[0],
            (Row{"factor", "value", "percent", "cumulative_percent", "residual", "benzecri_value",
                 "benzecri_percent", "greenacre_percent"}));
  for (std::size_t k = 0; k < eig.size(); ++k) {
    const Row& row = r.eigenvalues[k + 1];
    const std::string what = "factor " + std::to_string(k + 1);
    EXPECT_EQ(row[0], std::to_string(k + 1));
    expectCell(row[1], eig[k]["value"], what);
    expectCell(row[2], eig[k]["percent"], what);
    expectCell(row[3], eig[k]["cumulative_percent"], what);
    expectCell(row[4], eig[k]["residual"], what);
    if (k < benzecri.size()) {
      expectCell(row[5], benzecri[k]["value"], what);
      expectCell(row[6], benzecri[k]["percent"], what);
      expectCell(row[7], greenacre[k]["percent"], what);
    } else {
      EXPECT_EQ((Row{row[5], row[6], row[7]}), (Row{"", "", ""})) << what;
    }
  }
}

TEST(McaOutputs, TheCategoriesAddUpAndTheirTableIsTheDocuments) {
  const Outputs r = exampleRun();
  const auto& cats = r.doc["category_points"];
  ASSERT_EQ(r.categories.size(), cats.size() + 1);
  const Row& head = r.categories[0];
  ASSERT_EQ(head.size(), 10u + 5u * 3u);
  double inertia = 0;
  std::vector<double> contributions(3, 0.0);
  for (std::size_t c = 0; c < cats.size(); ++c) {
    const auto& p = cats[c];
    const Row& row = r.categories[c + 1];
    const std::string what = p["label"];
    EXPECT_EQ(row[0], p["label"]);
    EXPECT_EQ(row[3], p["supplementary"] ? "true" : "false");
    EXPECT_EQ(row[4], std::to_string(p["count"].get<int>()));
    expectCell(row[5], p["mass"], what);
    expectCell(row[8], p["inertia_percent"], what);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(head[10 + 5 * k], "coordinates_" + std::to_string(k + 1));
      expectCell(row[10 + 5 * k], p["coordinates"][k], what);
      expectCell(row[11 + 5 * k], p["standard_coordinates"][k], what);
      expectCell(row[12 + 5 * k], p["supplementary"] ? nullptr : p["contributions"][k], what);
      expectCell(row[13 + 5 * k], p["cos2"][k], what);
      expectCell(row[14 + 5 * k], p["v_test"][k], what);
      // The standard coordinates: the principal ones over the singular value.
      EXPECT_NEAR(p["standard_coordinates"][k].get<double>(),
                  p["coordinates"][k].get<double>() /
                      std::sqrt(r.doc["eigenvalues"][k]["value"].get<double>()),
                  1e-15 * std::max(1.0, std::fabs(p["standard_coordinates"][k].get<double>())))
          << what;
      if (!p["supplementary"]) contributions[k] += p["contributions"][k].get<double>();
    }
    if (!p["supplementary"]) inertia += p["inertia_percent"].get<double>();
  }
  EXPECT_NEAR(inertia, 100, 1e-12);
  for (double sum : contributions) EXPECT_NEAR(sum, 100, 1e-12);
}

TEST(McaOutputs, SupplementaryRespondentsHaveNoMassInEitherOutput) {
  const Outputs r = exampleRun();
  const auto& people = r.doc["individual_points"];
  ASSERT_EQ(r.individuals.size(), people.size() + 1);
  int supplementary = 0;
  for (std::size_t i = 0; i < people.size(); ++i) {
    const auto& p = people[i];
    const Row& row = r.individuals[i + 1];
    const std::string what = p["label"];
    EXPECT_EQ(row[0], p["label"]);
    EXPECT_EQ(p["supplementary"], p["label"] == "P07" || p["label"] == "P20") << what;
    if (p["supplementary"]) {
      ++supplementary;
      EXPECT_TRUE(p["mass"].is_null()) << what;
      EXPECT_TRUE(p["inertia"].is_null()) << what;
      EXPECT_TRUE(p["contributions"].is_null()) << what;
      EXPECT_EQ(row[2], "") << what;
      EXPECT_EQ(row[4], "") << what;
    } else {
      EXPECT_NEAR(p["mass"].get<double>(), 1.0 / 46, 1e-15) << what;
      expectCell(row[2], p["mass"], what);
    }
    expectCell(row[3], p["distance2"], what);
    for (int k = 0; k < 3; ++k) {
      expectCell(row[6 + 4 * k], p["coordinates"][k], what);
      expectCell(row[7 + 4 * k], p["standard_coordinates"][k], what);
    }
  }
  EXPECT_EQ(supplementary, 2);
}

// A backslash and a quote in names and answers, a comma in a CSV cell:
// both outputs give them back as they were.
TEST(McaOutputs, LabelsOfAnyPrintableText) {
  const std::string table =
      ",\"a\\b\",\"say \"\"hi\"\"\"\n"
      "r1,\"x\\\",\"1,2\"\n"
      "r2,y,\"3\\4\"\n"
      "r3,\"x\\\",\"3\\4\"\n"
      "r4,y,\"1,2\"\n"
      "r5,\"x\\\",\"3\\4\"\n";
  const Outputs r = runMca(table, {"-k", "1"});
  std::vector<std::string> labels;
  for (const auto& c : r.doc["category_points"]) labels.push_back(c["label"]);
  const std::vector<std::string> want = {"a\\b=x\\", "a\\b=y", "say \"hi\"=1,2",
                                         "say \"hi\"=3\\4"};
  EXPECT_EQ(labels, want);
  ASSERT_EQ(r.categories.size(), 5u);
  for (std::size_t c = 0; c < want.size(); ++c) EXPECT_EQ(r.categories[c + 1][0], want[c]);
  EXPECT_EQ(r.variables[1][0], "a\\b");
  EXPECT_EQ(r.variables[2][0], "say \"hi\"");
}

// A numeric column the same for every respondent has no correlation: null
// in the document, an empty cell in the table, never a text of NaN.
TEST(McaOutputs, AConstantNumericColumn) {
  const Outputs r = runMca(",a,b,n\nr1,x,u,2\nr2,y,v,2\nr3,x,v,2\nr4,y,u,2\nr5,x,u,2\n",
                       {"--supplementary-quantitative", "n", "-k", "2"});
  const auto& corr = r.doc["quantitative_variables"][0]["correlations"];
  ASSERT_EQ(corr.size(), 2u);
  ASSERT_EQ(r.quantitative.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) expectCell(r.quantitative[1][k + 1], corr[k], "n");
  for (const std::string& cell : r.quantitative[1])
    EXPECT_EQ(cell.find("nan"), std::string::npos) << cell;
}

// Each factor's sign: the category that contributes most to it (the
// eigenvector's largest entry) lies on its positive side, on either route.
TEST(McaOutputs, EachFactorsLargestContributionIsPositive) {
  std::string wide = "r,a,b,free\n";
  for (int i = 0; i < 1400; ++i)
    wide += std::to_string(i) + (i % 3 ? ",x," : ",y,") + (i % 5 < 2 ? "u" : "v") + ",t" +
            std::to_string(i < 1300 ? i : i * 7 % 1300) + "\n";
  for (const Outputs& r : {exampleRun(), runMca(wide, {"--id-column", "r", "-k", "3"})}) {
    const auto& cats = r.doc["category_points"];
    for (int k = 0; k < r.doc["factors"].get<int>(); ++k) {
      const nlohmann::json* top = nullptr;
      for (const auto& c : cats)
        if (!c["supplementary"] && (top == nullptr || c["contributions"][k].get<double>() >
                                                          (*top)["contributions"][k].get<double>()))
          top = &c;
      ASSERT_NE(top, nullptr);
      EXPECT_GT((*top)["coordinates"][k].get<double>(), 0)
          << (*top)["label"] << " on factor " << k + 1 << " of " << r.doc["categories"];
    }
  }
}

// A thousand respondents, several chunks of them for the threads that
// format their lines, with supplementary ones at a chunk's edges: on 1 and
// 3 threads the same bytes, and in both outputs exactly those respondents
// supplementary, each in its place.
TEST(McaOutputs, ManyRespondentsAreTheSameBytesOnAnyNumberOfThreads) {
  std::string table = "id,a,b,c\n";
  for (int i = 1; i <= 1000; ++i) {
    table += 'p';
    table += std::to_string(i);
    for (const char answer : {"xyz"[i % 3], "uv"[(i / 3) % 2], "mno"[(i / 7) % 3]}) {
      table += ',';
      table += answer;
    }
    table += '\n';
  }
  const std::vector<int> supplementary = {1, 256, 257, 512, 513, 1000};
  std::string named;
  for (int i : supplementary) {
    named += named.empty() ? "p" : ",p";
    named += std::to_string(i);
  }
  std::string json, individuals;
  for (const char* threads : {"1", "3"}) {
    TempDir dir;
    writeFile(dir / "q.csv", table);
    const Outcome o = testing::runExport(
        {"mca", "q.csv", "--ind-sup", named, "--threads", threads, "-o", "out.json", "--csv", "csv"},
        dir);
    ASSERT_EQ(o.status, 0) << o.err;
    if (json.empty()) {
      json = readFile(dir / "out.json");
      individuals = readFile(dir / "csv/individuals.csv");
      continue;
    }
    EXPECT_EQ(readFile(dir / "out.json"), json) << threads;
    EXPECT_EQ(readFile(dir / "csv/individuals.csv"), individuals) << threads;
  }
  const nlohmann::json doc = nlohmann::json::parse(json);
  const std::vector<Row> rows = csvRows(individuals);
  ASSERT_EQ(doc["individual_points"].size(), 1000u);
  ASSERT_EQ(rows.size(), 1001u);
  for (int i = 1; i <= 1000; ++i) {
    const bool sup =
        std::find(supplementary.begin(), supplementary.end(), i) != supplementary.end();
    const nlohmann::json& point = doc["individual_points"][i - 1];
    const std::string label = 'p' + std::to_string(i);
    EXPECT_EQ(point["label"], label);
    EXPECT_EQ(point["supplementary"], sup) << i;
    EXPECT_EQ(rows[i][0], label);
    EXPECT_EQ(rows[i][1], sup ? "true" : "false") << i;
  }
}

}  // namespace
}  // namespace quelmaro

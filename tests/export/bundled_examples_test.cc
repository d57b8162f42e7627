// The maps and pages of the bundled examples, from the companion's own
// analysis: every map drawn from the program's real Results passes the map
// checks, and the built quelmaro-export writes them (--svg, --html) as
// complete files that are new unless forced.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "lib/analyse_exact.h"
#include "lib/factor_descriptions.h"
#include "export/maps/html_page.h"
#include "export/maps/svg_map.h"
#include "export/tables/table.h"
#include "maps/map_check.h"
#include "support/program.h"

namespace quelmaro::companion {
namespace {

using lib::analyse;

namespace fs = std::filesystem;
using testing::filesIn;
using testing::Outcome;
using testing::readFile;
using testing::TempDir;

// The companion's analysis of a bundled example, under the input name
// `input`, with the example's own number of factors.
Results analysed(const std::string& name, const std::string& input) {
  const Table t = readLegacyTable(testing::example(name), input);
  std::vector<std::string> warnings;
  Results r = analyse(t, {std::vector<bool>(t.rows.size()), std::vector<bool>(t.columns.size())},
                      {}, input, warnings);
  EXPECT_EQ(warnings, std::vector<std::string>{}) << name;
  r.factor_descriptions = lib::describeFactors(r);  // as the library's entry adds them
  return r;
}

// The names --svg writes for the factors: map-H-V.svg for each H < V.
std::vector<std::string> mapNames(int factors) {
  std::vector<std::string> names;
  for (int h = 1; h <= factors; ++h)
    for (int v = h + 1; v <= factors; ++v) names.push_back(svgMapFileName(h, v));
  std::sort(names.begin(), names.end());
  return names;
}

// The names --svg writes for the maps and, beside them, the charts: the
// scree plot, and the contributions and cos2 of both kinds on factors 1 to
// 3 (at most the reported ones); in file name order.
std::vector<std::string> mapAndChartNames(int factors) {
  std::vector<std::string> names = mapNames(factors);
  names.push_back("scree.svg");
  for (const char* what : {"contributions-", "cos2-"})
    for (const char* kind : {"rows-", "columns-"})
      for (int k = 1; k <= std::min(factors, 3); ++k)
        names.push_back(std::string(what) + kind + std::to_string(k) + ".svg");
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the built quelmaro-export in dir, which holds the example `name`.
Outcome exportRun(const std::vector<std::string>& args, const TempDir& dir,
                  const std::string& name) {
  if (!fs::exists(dir / name)) testing::writeFile(dir / name, testing::example(name));
  return testing::runExport(args, dir);
}

TEST(BundledExamples, EveryMapPassesTheChecks) {
  for (const char* name :
       {"small.txt", "small-values-first.txt", "shops.txt", "survey.txt", "largest.txt"}) {
    SCOPED_TRACE(name);
    const Results r = analysed(name, std::string("examples/") + name);
    ASSERT_GE(r.factors, 2);
    // Every label free, beside its mark or tied to it by a short leader
    // line; on the maps of the first three factors none is left out (on
    // largest.txt's crowded later maps, 4-10, some are, and listed).
    std::cout << name << ": labels tied by a leader line and left out, map by map:";
    for (const SvgMap& map : svgMaps(r)) {
      testing::checkMap(r, map.h, map.v, map.svg);
      testing::xmllintAccepts(svgFile(map));
      if (map.v <= 3) {
        EXPECT_EQ(map.unplaced.size(), 0u) << "map " << map.h << "-" << map.v;
      }
      std::cout << " " << map.h << "-" << map.v << ":" << map.leaders << "/"
                << map.unplaced.size();
    }
    std::cout << "\n";
    testing::xmllintAccepts(htmlPage(r));
  }
}

// survey.txt reports 10 factors: 45 maps, names with two-digit factors.
TEST(BundledExamples, TheProgramWritesEveryMapAndThePage) {
  TempDir dir;
  const Outcome o = exportRun({"ca", "survey.txt", "--svg", "maps", "--html", "page.html", "-o",
                               "survey.json"},
                              dir, "survey.txt");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(filesIn(dir.path()),
            (std::vector<std::string>{"maps", "page.html", "survey.json", "survey.txt"}));

  const Results r = analysed("survey.txt", "survey.txt");
  ASSERT_EQ(r.factors, 10);
  ASSERT_EQ(filesIn(dir / "maps"), mapAndChartNames(10));
  const std::string page = readFile(dir / "page.html");
  testing::xmllintAccepts(page);
  EXPECT_EQ(page, htmlPage(r));
  for (const SvgMap& map : svgMaps(r)) {
    SCOPED_TRACE(svgMapFileName(map.h, map.v));
    const std::string file = readFile(dir / "maps" / svgMapFileName(map.h, map.v));
    testing::checkMap(r, map.h, map.v, file);
    testing::xmllintAccepts(file);
    EXPECT_EQ(file, svgFile(map));
    EXPECT_NE(page.find(map.svg), std::string::npos);
  }
}

TEST(BundledExamples, WithFewerThanTwoFactorsThereIsNoMap) {
  TempDir dir;
  for (const char* k : {"0", "1"}) {
    const std::string maps = std::string("maps-") + k, page = std::string("page-") + k + ".html";
    const Outcome o =
        exportRun({"ca", "shops.txt", "-k", k, "--svg", maps, "--html", page, "-o", "-"}, dir, "shops.txt");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, std::string("quelmaro-export: warning: --svg: ") + k +
                         (k == std::string("1") ? " factor" : " factors") +
                         " reported, and a map needs 2: no map written\n");
    EXPECT_FALSE(fs::exists(dir / maps));  // no folder for no map
    const std::string text = readFile(dir / page);
    EXPECT_NE(text.find("<p>With fewer than two factors there is no map.</p>"), std::string::npos);
    EXPECT_EQ(text.find("<svg"), std::string::npos);
  }
}

// An output that exists is refused with nothing written: the page before
// the analysis, a map once the number of factors gives the maps' names.
TEST(BundledExamples, ExistingMapsAndPagesAreRefusedUnlessForced) {
  TempDir dir;
  fs::create_directory(dir / "maps");
  testing::writeFile(dir / "maps/map-2-3.svg", "keep");
  testing::writeFile(dir / "page.html", "keep");
  const std::vector<std::string> before{"maps", "page.html", "shops.txt"};
  const std::vector<std::string> all{"shops.txt", "-o", "x.json", "--csv", "tables",
                                     "--svg",     "maps", "--html", "new.html"};
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  for (const Case& c : {
           Case{{"shops.txt", "--svg", "new", "--html", "page.html"},
                "page.html: the file exists (--force replaces it)"},
           Case{all, "maps/map-2-3.svg: the file exists (--force replaces it)"},
       }) {
    const Outcome o = exportRun(c.args, dir, "shops.txt");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "quelmaro-export: " + c.message + "\n");
    EXPECT_EQ(filesIn(dir.path()), before);
    EXPECT_EQ(filesIn(dir / "maps"), std::vector<std::string>{"map-2-3.svg"});
    EXPECT_EQ(readFile(dir / "maps/map-2-3.svg"), "keep");
    EXPECT_EQ(readFile(dir / "page.html"), "keep");
  }

  std::vector<std::string> forced = all;
  forced.push_back("--force");
  const Outcome o = exportRun(forced, dir, "shops.txt");
  EXPECT_EQ(o.status, 0) << o.err;
  const Results r = analysed("shops.txt", "shops.txt");
  EXPECT_EQ(filesIn(dir / "maps"), mapAndChartNames(3));
  EXPECT_EQ(readFile(dir / "maps/map-2-3.svg"), svgFile(svgMap(r, 2, 3)));

  const Outcome twice =
      exportRun({"shops.txt", "--svg", "two", "--html", "two/map-1-2.svg"}, dir, "shops.txt");
  EXPECT_EQ(twice.status, 1);
  EXPECT_EQ(twice.err,
            "quelmaro-export: two/map-1-2.svg: named for two outputs (--html and --svg)\n");
  EXPECT_FALSE(fs::exists(dir / "two"));
}

}  // namespace
}  // namespace quelmaro::companion

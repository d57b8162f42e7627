// The maps of the bundled examples, from the coordinates and eigenvalues the
// legacy report prints: the same floats the companion's Results carry (its
// coordinates are the report's bit for bit), so every check of the maps
// runs on real tables before the companion's own reader exists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "export/html_page.h"
#include "export/svg_map.h"
#include "map_check.h"
#include "support/program.h"

namespace quelmaro::companion {
namespace {

// The eigenvalue summary of the report: value and percent per factor.
void readEigenvalues(const std::string& report, Results& r) {
  std::size_t at = report.find("PERCENT VARIATION");
  ASSERT_NE(at, std::string::npos);
  std::istringstream lines(report.substr(report.find('\n', at) + 1));
  std::string line;
  double cumulative = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    float value, percent;
    if (!(fields >> value >> percent)) {
      if (r.eigenvalues.empty()) continue;  // the blank lines before the figures
      break;
    }
    cumulative += percent;
    r.eigenvalues.push_back(
        {static_cast<int>(r.eigenvalues.size()) + 1, value, percent, cumulative});
  }
}

// The score file: per point its identifier (columns 2-3 of its first
// record) and its coordinates, individuals first.
void readScores(const std::string& scores, int individuals, int attributes, Results& r) {
  std::istringstream lines(scores);
  std::string line;
  for (int n = 0; n < individuals + attributes; ++n) {
    Point p;
    while (static_cast<int>(p.coordinates.size()) < r.factors && std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (p.coordinates.empty()) {
        p.label = line.substr(1, 2);
        while (!p.label.empty() && p.label.back() == ' ') p.label.pop_back();
        line = line.substr(3);
      }
      std::istringstream fields(line);
      for (float c; fields >> c;) p.coordinates.push_back(c);
    }
    ASSERT_EQ(static_cast<int>(p.coordinates.size()), r.factors);
    (n < individuals ? r.individual_points : r.attribute_points).push_back(p);
  }
}

Results fromLegacyRun(const std::string& name) {
  Results r;
  r.input = "examples/" + name;
  testing::TempDir dir;
  std::filesystem::copy_file(std::filesystem::path(QUELMARO_SOURCE_DIR) / "examples" / name,
                             dir / name);
  testing::Outcome run = testing::runProgram({name, "scores"}, std::string(500, '\n'), dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  std::istringstream sizes(testing::example(name));
  int factors = 0;
  sizes >> r.individuals >> r.attributes >> factors;
  r.factors = std::min(factors, r.attributes - 1);
  readEigenvalues(run.out, r);
  readScores(testing::readFile(dir / "scores"), r.individuals, r.attributes, r);
  return r;
}

// With QUELMARO_KEEP_MAPS=DIR the maps and pages are also written to DIR,
// to be looked at.
TEST(BundledExamples, EveryMapPassesTheChecks) {
  for (const char* name :
       {"small.txt", "small-values-first.txt", "shops.txt", "survey.txt", "largest.txt"}) {
    SCOPED_TRACE(name);
    Results r = fromLegacyRun(name);
    ASSERT_GE(r.factors, 2);
    std::cout << name << ": labels not placed free, map by map:";
    for (int h = 1; h <= r.factors; ++h)
      for (int v = h + 1; v <= r.factors; ++v) {
        SvgMap map = svgMap(r, h, v);
        testing::checkMap(r, h, v, map.svg);
        testing::xmllintAccepts(svgFile(map));
        std::cout << " " << h << "-" << v << ":" << map.unplaced.size();
        if (const char* keep = std::getenv("QUELMARO_KEEP_MAPS"))
          testing::writeFile(
              std::filesystem::path(keep) / (name + std::string("-") + svgMapFileName(h, v)),
              svgFile(map));
      }
    std::cout << "\n";
    const std::string page = htmlPage(r);
    testing::xmllintAccepts(page);
    if (const char* keep = std::getenv("QUELMARO_KEEP_MAPS"))
      testing::writeFile(std::filesystem::path(keep) / (name + std::string(".html")), page);
  }
}

}  // namespace
}  // namespace quelmaro::companion

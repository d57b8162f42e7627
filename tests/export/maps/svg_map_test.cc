#include "export/maps/svg_map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "map_check.h"
#include "sample_results.h"
#include "svg_reader.h"

namespace quelmaro::companion {
namespace {

using testing::checkMap;
using testing::clusteredResults;
using testing::samplePoint;
using testing::smallResults;
using testing::xmllintAccepts;

void checkEveryMap(const Results& r) {
  for (const SvgMap& map : svgMaps(r)) {
    checkMap(r, map.h, map.v, map.svg);
    xmllintAccepts(svgFile(map));
  }
}

TEST(SvgMap, HandMadeMapsPassTheChecks) {
  checkEveryMap(smallResults());
}

TEST(SvgMap, AxisTitlesGiveFactorEigenvalueAndPercent) {
  std::string svg = svgMap(smallResults(), 1, 3).svg;
  EXPECT_NE(svg.find(">Factor 1: 0.0760 (43.5 %)</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Factor 3: 0.0231 (13.2 %)</text>"), std::string::npos);
}

TEST(SvgMap, LabelsAreEscapedAndSupplementaryPointsNamedInTheLegend) {
  std::string svg = svgMap(smallResults(), 1, 2).svg;
  EXPECT_NE(svg.find(">A&lt;B &amp; &#39;C&#39;</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Très &quot;grand&quot;</text>"), std::string::npos);
  EXPECT_NE(svg.find("shops &amp; &quot;markets&quot; &lt;2024&gt;.csv"), std::string::npos);
  EXPECT_NE(svg.find(">Supplementary individuals</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Supplementary attributes</text>"), std::string::npos);

  Results r = smallResults();
  r.individual_points.pop_back();
  r.attribute_points.pop_back();
  EXPECT_EQ(svgMap(r, 1, 2).svg.find("Supplementary"), std::string::npos);
}

// Crowded clusters of long and short labels, with seeds fixed and one new
// each run (printed, and taken from QUELMARO_SEED when set).
TEST(SvgMap, CrowdedRandomMapsPassTheChecks) {
  unsigned fresh = std::random_device()();
  if (const char* s = std::getenv("QUELMARO_SEED")) fresh = static_cast<unsigned>(std::stoul(s));
  std::cout << "random seed of this run: " << fresh << " (QUELMARO_SEED)\n";
  struct Size {
    int individuals, attributes, factors;
  };
  for (unsigned seed : {1u, 2u, 3u, 42u, 2024u, fresh})
    for (Size size : {Size{80, 20, 3}, Size{12, 5, 2}, Size{40, 10, 4}}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(size.individuals) +
                   " x " + std::to_string(size.attributes));
      checkEveryMap(clusteredResults(seed, size.individuals, size.attributes, size.factors));
    }
}

// Points on one spot: four labels beside it, the others farther out with
// leader lines; with too many for the map, the labels left over are placed
// beside the spot and listed.
TEST(SvgMap, PointsOnOnePlaceAreAllDrawnAndTheirLabelsTiedOrListed) {
  for (int count : {30, 600}) {
    SCOPED_TRACE(count);
    Results r = smallResults();
    r.individual_points.clear();
    for (int i = 0; i < count; ++i)
      r.individual_points.push_back(
          samplePoint(std::string("P") + std::to_string(i), {0.2f, 0.1f, 0.0f}));
    MapOptions o;
    o.labels = kAllLabels;
    SvgMap map = svgMap(r, 1, 2, o);
    checkMap(r, 1, 2, map.svg);
    if (count == 30) {
      EXPECT_TRUE(map.unplaced.empty());
      EXPECT_GE(map.leaders, 26u);
    } else {
      EXPECT_GT(map.unplaced.size(), 50u);
      EXPECT_NE(map.svg.find("Labels not placed free (" + std::to_string(map.unplaced.size()) + "):"),
                std::string::npos);
    }
  }
}

TEST(SvgMap, DegenerateRangesStillGiveAScaledMap) {
  Results zero = smallResults();
  for (auto* points : {&zero.individual_points, &zero.attribute_points})
    for (Point& p : *points) p.coordinates = {0.0f, 0.0f, 0.0f};
  checkMap(zero, 1, 2, svgMap(zero, 1, 2).svg);

  Results line = smallResults();  // every point on the horizontal axis
  for (auto* points : {&line.individual_points, &line.attribute_points})
    for (Point& p : *points) p.coordinates[1] = 0.0f;
  checkMap(line, 1, 2, svgMap(line, 1, 2).svg);

  Results tiny = smallResults();  // coordinates of rounding size
  for (auto* points : {&tiny.individual_points, &tiny.attribute_points})
    for (Point& p : *points)
      for (float& c : p.coordinates) c *= 1e-6f;
  checkMap(tiny, 1, 2, svgMap(tiny, 1, 2).svg);
}

// The frame's aspect is the data's (origin included), the picture as wide
// as asked when the data are wider than tall.
TEST(SvgMap, PictureFollowsTheDataRangesAndTheWidth) {
  Results r = smallResults();
  for (auto* points : {&r.individual_points, &r.attribute_points})
    for (Point& p : *points) p.coordinates[1] *= 0.25f;
  for (double width : {800.0, 500.0, 1400.0}) {
    SCOPED_TRACE(width);
    MapOptions o;
    o.width = width;
    const std::string text = svgMap(r, 1, 2, o).svg;
    checkMap(r, 1, 2, text);
    auto svg = testing::readXml(text);
    EXPECT_NEAR(svg->number("width"), width, 0.01);
    std::vector<const testing::XmlElement*> all;
    svg->collect(all);
    int frames = 0;
    for (const testing::XmlElement* e : all)
      if (e->name == "rect" && e->hasClass("frame")) {
        ++frames;
        const double pad = 48, w = e->number("width") - 2 * pad, h = e->number("height") - 2 * pad;
        EXPECT_NEAR(e->number("x") + e->number("width") + 16, width, 0.01);
        EXPECT_NEAR(h / w, (0.31 + 0.28) * 0.25 / (0.42 + 0.30), 1e-3);
      }
    EXPECT_EQ(frames, 1);
  }
}

TEST(SvgMap, RefusesFactorsItDoesNotHaveAndCoordinatesThatAreNotFinite) {
  Results r = smallResults();
  for (auto [h, v] : {std::pair{0, 1}, {2, 2}, {2, 1}, {1, 4}})
    EXPECT_THROW(svgMap(r, h, v), std::invalid_argument) << h << " " << v;
  r.attribute_points[0].coordinates[1] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_THROW(svgMap(r, 1, 2), std::invalid_argument);
  EXPECT_NO_THROW(svgMap(r, 1, 3));
  r.attribute_points[0].coordinates.resize(2);
  EXPECT_THROW(svgMap(r, 1, 3), std::invalid_argument);
}

TEST(SvgMap, FileIsTheElementAfterAnXmlDeclaration) {
  SvgMap map = svgMap(smallResults(), 1, 2);
  EXPECT_EQ(svgFile(map), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + map.svg);
  EXPECT_EQ(svgMapFileName(2, 10), "map-2-10.svg");
}

// Every pair of factors H < V once, by H and then V: 1-2, 1-3, 2-3 for
// three factors; none for fewer than two.
TEST(SvgMap, EveryPairOfFactorsHasItsMap) {
  Results r = smallResults();
  std::vector<std::pair<int, int>> pairs;
  for (const SvgMap& map : svgMaps(r)) {
    pairs.emplace_back(map.h, map.v);
    EXPECT_EQ(map.svg, svgMap(r, map.h, map.v).svg);
  }
  EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}, {2, 3}}));
  r.factors = 1;
  EXPECT_TRUE(svgMaps(r).empty());
  r.factors = 0;
  EXPECT_TRUE(svgMaps(r).empty());
}

}  // namespace
}  // namespace quelmaro::companion

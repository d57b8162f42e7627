#include "export/maps/svg_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <random>
#include <regex>
#include <sstream>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "export/maps/style.h"
#include "export/maps/text_width.h"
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

// Puts each map before two judges: checkMap reads the bare element, xmllint the whole file with
// its XML declaration. The answer of xmllintAccepts is dropped, so a machine that cannot run
// xmllint still gets the checks of checkMap. Results with fewer than two factors have no maps, and
// the loop then checks nothing.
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
  // Asking for factors 1 and 3 shows that the vertical title follows the argument and not simply
  // the next factor. The percentages are not shares of the three eigenvalues alone: 0.0760 of
  // 0.0760 + 0.0512 + 0.0231 = 0.1503 would be 50.6 %, not 43.5 %.
  std::string svg = svgMap(smallResults(), 1, 3).svg;
  // The leading '>' and the closing tag make the match cover the whole text of the element, not a
  // part of it.
  EXPECT_NE(svg.find(">Factor 1: 0.0760 (43.5 %)</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Factor 3: 0.0231 (13.2 %)</text>"), std::string::npos);
}

TEST(SvgMap, LabelsAreEscapedAndSupplementaryPointsNamedInTheLegend) {
  std::string svg = svgMap(smallResults(), 1, 2).svg;
  EXPECT_NE(svg.find(">A&lt;B &amp; &#39;C&#39;</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Très &quot;grand&quot;</text>"), std::string::npos);
  EXPECT_NE(svg.find("shops &amp; &quot;markets&quot; &lt;2024&gt;.csv"), std::string::npos);
  EXPECT_NE(svg.find(">Supplementary rows</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Supplementary columns</text>"), std::string::npos);

  Results r = smallResults();
  r.individual_points.pop_back();
  r.attribute_points.pop_back();
  EXPECT_EQ(svgMap(r, 1, 2).svg.find("Supplementary"), std::string::npos);
}

// Crowded clusters of long and short labels, with seeds fixed and one new
// each run (printed, and taken from QUELMARO_SEED when set).
TEST(SvgMap, CrowdedRandomMapsPassTheChecks) {
  unsigned fresh = std::random_device()();
  // Setting the variable to a printed seed replays that run. A value that is not a number makes
  // std::stoul throw, which fails the test rather than falling back to a random seed.
  if (const char* s = std::getenv("QUELMARO_SEED")) fresh = static_cast<unsigned>(std::stoul(s));
  std::cout << "random seed of this run: " << fresh << " (QUELMARO_SEED)\n";
  struct Size {
    int individuals, attributes, factors;
  };
  // Six seeds by three sizes. The sizes have 3, 2 and 4 factors, which give 3, 1 and 6 maps, so 10
  // maps are checked for a seed and 60 in all.
  for (unsigned seed : {1u, 2u, 3u, 42u, 2024u, fresh})
    for (Size size : {Size{80, 20, 3}, Size{12, 5, 2}, Size{40, 10, 4}}) {
      // The failures come from inside checkMap, which knows nothing of seeds; the trace adds the
      // seed and size needed to repeat one.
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
      EXPECT_NE(map.svg.find("Labels left out, with no free place near their marks (" +
                             std::to_string(map.unplaced.size()) + "):"),
                std::string::npos);
    }
  }
}

TEST(SvgMap, DegenerateRangesStillGiveAScaledMap) {
  // With every point at the origin the range is 0 on both axes, so a scale found by dividing by
  // the range alone would not be finite.
  Results zero = smallResults();
  for (auto* points : {&zero.individual_points, &zero.attribute_points})
    for (Point& p : *points) p.coordinates = {0.0f, 0.0f, 0.0f};
  checkMap(zero, 1, 2, svgMap(zero, 1, 2).svg);

  // Only the vertical range collapses here: coordinates count from 0 and factors from 1, so
  // coordinates[1] belongs to factor 2, the v of this map.
  Results line = smallResults();  // every point on the horizontal axis
  for (auto* points : {&line.individual_points, &line.attribute_points})
    for (Point& p : *points) p.coordinates[1] = 0.0f;
  checkMap(line, 1, 2, svgMap(line, 1, 2).svg);

  // A coordinate of 0.42 becomes about 4.2e-7. The range is tiny but not zero, so the ticks must
  // still come out round at that size.
  Results tiny = smallResults();  // coordinates of rounding size
  for (auto* points : {&tiny.individual_points, &tiny.attribute_points})
    for (Point& p : *points)
      for (double& c : p.coordinates) c = static_cast<float>(c) * 1e-6f;
  checkMap(tiny, 1, 2, svgMap(tiny, 1, 2).svg);
}

// The frame's aspect is the data's (origin included), the picture as wide
// as asked when the data are wider than tall.
TEST(SvgMap, PictureFollowsTheDataRangesAndTheWidth) {
  Results r = smallResults();
  // Quartering factor 2 makes the data wider than tall, the case in which the picture takes the
  // full width asked for.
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
        // The frame is drawn 48 larger than the data on each side, so the padding comes off both
        // measures before the aspect is taken.
        const double pad = 48, w = e->number("width") - 2 * pad, h = e->number("height") - 2 * pad;
        // The frame's right edge stays 16 short of the picture's edge at any of the widths.
        EXPECT_NEAR(e->number("x") + e->number("width") + 16, width, 0.01);
        // The spans are 0.31 + 0.28 up, times the 0.25 applied above, and 0.42 + 0.30 across:
        // 0.1475 / 0.72, about 0.205. Equal scales on the two axes make this the frame's aspect as
        // well.
        EXPECT_NEAR(h / w, (0.31 + 0.28) * 0.25 / (0.42 + 0.30), 1e-3);
      }
    // Without this count a map with no frame would pass, since the checks in the loop would not
    // run.
    EXPECT_EQ(frames, 1);
  }
}

// Contributions that differ point by point, so that the order is plain.
Results rankedResults(int individuals, int attributes) {
  // On factor 1 the contributions are (i * 37) mod n. As 37 has no common divisor with the sizes
  // 40, 10 and 250 used here, no two points of a kind get the same value: with n = 40, points 0, 1
  // and 2 get 0, 37 and 34.
  Results r = clusteredResults(9, individuals, attributes, 3);
  for (auto* points : {&r.individual_points, &r.attribute_points})
    for (std::size_t i = 0; i < points->size(); ++i) {
      Point& p = (*points)[i];
      // Points without contributions are left without them, so supplementary points do not enter
      // the ranking as active ones.
      if (p.contributions)
        *p.contributions = {double((i * 37) % points->size()), double((i * 11) % 7), 1.0};
      // The first two cos2 add up to 0.05, 0.15 and so on to 0.95. Times 5 that is 0.25 to 4.75,
      // which reaches all five colour classes and never falls on a border between two, where
      // rounding could decide.
      p.cos2 = {double((i * 3) % 10) / 10, 0.05, 0.0};
    }
  return r;
}

// Finds the elements below root, not root itself, in document order; the test of the legend's
// swatches relies on that order. The pointers lead into root's tree, so root must outlive the
// result.
std::vector<const testing::XmlElement*> elements(const testing::XmlElement& root,
                                                 std::string_view name, std::string_view cls) {
  std::vector<const testing::XmlElement*> all, out;
  root.collect(all);
  for (const testing::XmlElement* e : all)
    if (e->name == name && e->hasClass(cls)) out.push_back(e);
  return out;
}

// --labels N: the N points of each kind contributing most to the map's two
// factors are labelled, the others drawn lighter and listed; by default all
// up to 200 points a kind, 50 beyond.
TEST(SvgMap, LabelsGoToThePointsContributingMostToTheMap) {
  struct Case {
    int individuals, attributes;
    std::optional<std::size_t> labels;
    std::size_t individualLabels, attributeLabels;
  };
  for (const Case& c : {Case{40, 10, 5, 5, 5}, Case{40, 10, std::nullopt, 40, 10},
                        Case{250, 10, std::nullopt, 50, 10}, Case{40, 10, kAllLabels, 40, 10},
                        Case{40, 10, 0, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.individuals) + " individuals, labels " +
                 (c.labels ? std::to_string(*c.labels) : "default"));
    const Results r = rankedResults(c.individuals, c.attributes);
    MapOptions o;
    o.labels = c.labels;
    const SvgMap map = svgMap(r, 1, 2, o);
    checkMap(r, 1, 2, map.svg);
    auto svg = testing::readXml(map.svg);
    for (bool attribute : {false, true}) {
      const std::vector<Point>& points = attribute ? r.attribute_points : r.individual_points;
      std::vector<double> ranks;
      for (const Point& p : points) ranks.push_back(planeContribution(r, p, 1, 2));
      std::set<std::size_t> labelled;
      // Drawn, or left out for want of a free place near the mark.
      for (const auto* t : elements(*svg, "text", attribute ? "attribute" : "individual"))
        labelled.insert(std::stoul(t->attr("data-p").substr(1)));
      for (const auto* m : elements(*svg, attribute ? "polygon" : "circle", "left-out"))
        labelled.insert(std::stoul(m->attr("data-p").substr(1)));
      const std::size_t expected = attribute ? c.attributeLabels : c.individualLabels;
      EXPECT_EQ(labelled.size(), expected);
      // No unlabelled point contributes more than a labelled one.
      for (std::size_t i = 0; i < points.size(); ++i) {
        if (labelled.count(i)) continue;
        for (std::size_t j : labelled) EXPECT_LE(ranks[i], ranks[j]) << i << " over " << j;
      }
    }
    EXPECT_EQ(map.unlabelled, r.individual_points.size() + r.attribute_points.size() -
                                  c.individualLabels - c.attributeLabels);
  }
}

TEST(SvgMap, PlaneContributionWeighsTheFactorsByTheirEigenvalues) {
  Results r = smallResults();  // eigenvalues 0.0760, 0.0512, 0.0231
  Point p = r.individual_points[0];
  p.contributions = std::vector<double>{10, 40, 70};
  // A mean of the two contributions weighted by eigenvalue: (0.76 + 2.048) / 0.1272, about 22.08,
  // where a plain mean would give 25.
  EXPECT_NEAR(planeContribution(r, p, 1, 2), (10 * 0.0760 + 40 * 0.0512) / (0.0760 + 0.0512),
              1e-6);
  EXPECT_NEAR(planeContribution(r, p, 2, 3), (40 * 0.0512 + 70 * 0.0231) / (0.0512 + 0.0231),
              1e-6);
  // Having no contributions, the point gets -1, which ranks it below any active point, even one
  // contributing 0.
  EXPECT_EQ(planeContribution(r, r.individual_points[3], 1, 2), -1);  // supplementary
}

// --colour-by: active marks take the scale's class of their contribution
// (times the average) or cos2; supplementary ones stay hollow; the scale's
// legend lies inside the picture (checkMap) whatever the width.
TEST(SvgMap, ColourByContributionOrCos2WithALegend) {
  const Results r = rankedResults(40, 10);
  for (ColourBy by : {ColourBy::contribution, ColourBy::cos2})
    for (double width : {300.0, 800.0}) {
      MapOptions o;
      o.colour_by = by;
      o.width = width;
      const SvgMap map = svgMap(r, 1, 2, o);
      checkMap(r, 1, 2, map.svg);
      auto svg = testing::readXml(map.svg);
      std::set<std::string> fills;
      for (const auto* kind : {"individual", "attribute"})
        for (const auto* m :
             elements(*svg, kind == std::string("individual") ? "circle" : "polygon", kind)) {
          // Legend marks share the kind's class but stand for no point, so they are passed over
          // before data-p is read.
          if (m->hasClass("legend-mark")) continue;
          const std::string id = m->attr("data-p");
          const bool attribute = id[0] == 'a';
          const Point& p =
              (attribute ? r.attribute_points : r.individual_points)[std::stoul(id.substr(1))];
          if (p.supplementary) {
            EXPECT_EQ(m->attr("fill"), "#FFFFFF");
            continue;
          }
          int expected = 0;
          if (by == ColourBy::cos2) {
            // Five classes of width 0.2: a sum of 0.35 gives 1.75 and so class 1. The min keeps a
            // sum of exactly 1 in class 4.
            expected = std::min(4, static_cast<int>((p.cos2[0] + p.cos2[1]) * 5));
          } else {
            // The average contribution is 100 / active, counted over the active points of the
            // mark's own kind.
            std::size_t active = 0;
            for (const Point& q : attribute ? r.attribute_points : r.individual_points)
              active += q.supplementary ? 0 : 1;
            const double ratio = planeContribution(r, p, 1, 2) / (100.0 / active);
            // A border value belongs to the class above it. With 40 active points the average is
            // 2.5, so a contribution of 6 has the ratio 2.4 and takes class 3.
            expected = ratio < 0.5 ? 0 : ratio < 1 ? 1 : ratio < 2 ? 2 : ratio < 4 ? 3 : 4;
          }
          EXPECT_EQ(m->attr("fill"), std::string(style::kScale[expected])) << id;
          fills.insert(m->attr("fill"));
        }
      // Several colours must really occur, or data falling into one class would prove little.
      EXPECT_GE(fills.size(), 3u);
      const auto swatches = elements(*svg, "rect", "legend-mark");
      // Fatal on a wrong count, because the loop indexes the five swatches. They must run from the
      // lowest class to the highest.
      ASSERT_EQ(swatches.size(), 5u);
      for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(swatches[k]->attr("fill"), std::string(style::kScale[k]));
      }
    }
}

// Large kinds: up to 2,000 points a kind every point is a mark; beyond,
// the shade is the density of all the kind's points, with the 200
// contributing most and the farthest out in eight directions drawn on it as
// marks (checkMap: the shade's extent is the points', its counts add up to
// them, the legend says so). Every map under 2 MB, whatever the size.
TEST(SvgMap, LargeKindsAreADensityOfAllTheirPointsWithTheTopMarksOnIt) {
  struct Case {
    int individuals, attributes;
  };
  for (const Case& c : {Case{2000, 30}, Case{2001, 30}, Case{100000, 30}, Case{20000, 5000}}) {
    SCOPED_TRACE(std::to_string(c.individuals) + " x " + std::to_string(c.attributes));
    Results r = clusteredResults(21, c.individuals, c.attributes, 3);
    for (std::size_t i = 0; i < r.individual_points.size(); ++i) {
      Point& p = r.individual_points[i];
      if (p.contributions) *p.contributions = {double(i % 1000) / 1e4, double(i % 777) / 1e4, 0.0};
    }
    const SvgMap map = svgMap(r, 1, 2);
    EXPECT_LT(svgFile(map).size(), 2u << 20) << "a map of " << svgFile(map).size() << " bytes";
    checkMap(r, 1, 2, map.svg);
    auto svg = testing::readXml(map.svg);
    for (bool attribute : {false, true}) {
      const std::vector<Point>& points = attribute ? r.attribute_points : r.individual_points;
      const std::size_t marks =
          elements(*svg, attribute ? "polygon" : "circle", attribute ? "attribute" : "individual")
              .size();
      if (points.size() <= 2000) {
        EXPECT_EQ(marks, points.size());
        EXPECT_EQ(map.shades[attribute].points, 0u);
        continue;
      }
      EXPECT_GE(marks, 200u);
      EXPECT_LE(marks, 208u);
      EXPECT_EQ(map.shades[attribute].points, points.size());
      EXPECT_EQ(map.shades[attribute].marks, marks);
      // The extremes of both axes are among the marks.
      std::set<std::size_t> drawn;
      for (const auto* m : elements(*svg, attribute ? "polygon" : "circle",
                                    attribute ? "attribute" : "individual"))
        drawn.insert(std::stoul(m->attr("data-p").substr(1)));
      for (int axis : {0, 1}) {
        auto less = [&](const Point& a, const Point& b) {
          return a.coordinates[axis] < b.coordinates[axis];
        };
        const auto [low, high] = std::minmax_element(points.begin(), points.end(), less);
        for (auto it : {low, high})
          EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](std::size_t i) {
            return points[i].coordinates[axis] == it->coordinates[axis];
          })) << "no mark at the extreme of axis " << axis;
      }
    }
  }
}

// Every map kind: the points where the kind puts them (checkMap, from the
// definitions), the kind named in the title and the description; the
// contribution biplot leaves out the supplementary points of its scaled
// side (they have no mass) and says so.
TEST(SvgMap, MapKindsPlaceEachSideAsTheyName) {
  struct Case {
    MapKind kind;
    std::string title, phrase;
    std::size_t leftOut;  // of smallResults, whose sides have one supplementary point each
  };
  const Results small = smallResults(), crowded = clusteredResults(7, 60, 12, 3);
  for (const Case& c :
       {Case{MapKind::symmetric, ": factor 1", "Symmetric map of", 0},
        Case{MapKind::row_principal, ": rowprincipal map, factor 1",
             "Row-principal map (rows at their principal coordinates, columns at their "
             "standard coordinates) of", 0},
        Case{MapKind::column_principal, ": colprincipal map, factor 1",
             "Column-principal map (columns at their principal coordinates, rows at "
             "their standard coordinates) of", 0},
        Case{MapKind::row_green, ": rowgreen map, factor 1",
             "Contribution biplot (columns at their principal coordinates, rows at "
             "their standard coordinates times the square root of their masses) of", 1},
        Case{MapKind::column_green, ": colgreen map, factor 1",
             "Contribution biplot (rows at their principal coordinates, columns at "
             "their standard coordinates times the square root of their masses) of", 1}}) {
    SCOPED_TRACE(mapKindName(c.kind));
    MapOptions o;
    o.kind = c.kind;
    for (const SvgMap& map : svgMaps(small, o)) checkMap(small, map.h, map.v, map.svg, c.kind);
    for (const SvgMap& map : svgMaps(crowded, o)) checkMap(crowded, map.h, map.v, map.svg, c.kind);
    const SvgMap map = svgMap(small, 1, 2, o);
    auto svg = testing::readXml(map.svg);
    EXPECT_NE(svg->child("title")->text.find(c.title), std::string::npos) << svg->child("title")->text;
    EXPECT_EQ(svg->child("desc")->text.rfind(c.phrase, 0), 0u) << svg->child("desc")->text;
    EXPECT_EQ(map.left_out_points, c.leftOut);
    // Above the frame, inside the picture, the kind's short name; none on a
    // symmetric map.
    static const std::map<MapKind, std::string> kHeadings = {
        {MapKind::row_principal, "Row-principal map"},
        {MapKind::column_principal, "Column-principal map"},
        {MapKind::row_green, "Contribution biplot of the rows"},
        {MapKind::column_green, "Contribution biplot of the columns"}};
    const auto headings = elements(*svg, "text", "map-title");
    ASSERT_EQ(headings.size(), kHeadings.count(c.kind));
    if (!headings.empty()) {
      EXPECT_EQ(headings[0]->text, kHeadings.at(c.kind));
      const auto frame = elements(*svg, "rect", "frame");
      ASSERT_EQ(frame.size(), 1u);
      EXPECT_LT(headings[0]->number("y") + 0.24 * 14, frame[0]->number("y"));
      EXPECT_GT(headings[0]->number("y") - 0.8 * 14, 0);
      EXPECT_LE(headings[0]->number("x") + textWidth(headings[0]->text, 14),
                svg->number("width"));
    }
  }
  // A standard coordinate needs a positive eigenvalue.
  Results flat = smallResults();
  flat.eigenvalues[1].value = 0;
  MapOptions o;
  o.kind = MapKind::row_principal;
  EXPECT_THROW(svgMap(flat, 1, 2, o), std::invalid_argument);
  EXPECT_NO_THROW(svgMap(flat, 1, 2));
}

// A zoomable map is the map as it is, with what a page's script needs
// beside it: the frame, the origin's pixel and the scale the marks are
// drawn at, and each drawn mark's coordinates, label, label width and rank
// (a contribution ahead of every lower one).
TEST(SvgMap, AZoomableMapIsTheSameMapWithItsDataBeside) {
  Results r = clusteredResults(5, 120, 40, 3);
  for (const std::optional<std::size_t>& labels :
       {std::optional<std::size_t>{}, std::optional<std::size_t>{7}, std::optional(kAllLabels)}) {
    MapOptions o;
    o.labels = labels;
    const std::string plain = svgMap(r, 1, 2, o).svg;
    o.zoomable = true;
    const std::string zoomable = svgMap(r, 1, 2, o).svg;
    const std::regex data(" data-(frame|origin|scale|font|labels|x|y|r|w|label)=\"[^\"]*\"");
    EXPECT_EQ(std::regex_replace(zoomable, data, ""), plain);
    auto svg = testing::readXml(zoomable);
    EXPECT_EQ(svg->attr("data-labels"), !labels ? "auto" : *labels == 7 ? "7" : "all");
    EXPECT_EQ(svg->attr("data-font"), "13");
    std::istringstream origin(svg->attr("data-origin")), frame(svg->attr("data-frame"));
    double ox = 0, oy = 0, left = 0, top = 0, width = 0, height = 0;
    origin >> ox >> oy;
    frame >> left >> top >> width >> height;
    const double scale = svg->number("data-scale");
    std::vector<const testing::XmlElement*> all;
    svg->collect(all);
    for (const testing::XmlElement* e : all)
      if (e->name == "rect" && e->hasClass("frame")) {
        EXPECT_NEAR(e->number("x"), left, 0.005);
        EXPECT_NEAR(e->number("y"), top, 0.005);
        EXPECT_NEAR(e->number("width"), width, 0.005);
        EXPECT_NEAR(e->number("height"), height, 0.005);
      }
    std::map<std::size_t, double> byRank;  // the marks' contributions by rank
    std::size_t marks = 0;
    for (const testing::XmlElement* e : all) {
      if (e->attr("data-r").empty()) continue;
      ++marks;
      const bool attribute = e->name == "polygon";
      const Point& p = (attribute ? r.attribute_points : r.individual_points)[std::stoul(
          e->attr("data-p").substr(1))];
      EXPECT_EQ(e->number("data-x"), p.coordinates[0]);
      EXPECT_EQ(e->number("data-y"), p.coordinates[1]);
      EXPECT_EQ(e->attr("data-label"), p.label);
      // A supplementary point's label is italic: its slant takes a tenth of
      // the font size more.
      EXPECT_DOUBLE_EQ(e->number("data-w"), textWidth(p.label, 13) + (p.supplementary ? 1.3 : 0));
      if (!attribute) {
        EXPECT_NEAR(e->number("cx"), ox + p.coordinates[0] * scale, 0.005);
        EXPECT_NEAR(e->number("cy"), oy - p.coordinates[1] * scale, 0.005);
      }
      byRank[std::stoul(e->attr("data-r"))] = planeContribution(r, p, 1, 2);
    }
    EXPECT_EQ(marks, r.individual_points.size() + r.attribute_points.size());
    ASSERT_EQ(byRank.size(), marks);
    EXPECT_EQ(byRank.rbegin()->first, marks - 1);
    for (auto it = std::next(byRank.begin()); it != byRank.end(); ++it)
      EXPECT_GE(std::prev(it)->second, it->second) << "rank " << it->first;
  }
}

TEST(SvgMap, RefusesFactorsItDoesNotHaveAndCoordinatesThatAreNotFinite) {
  Results r = smallResults();
  // In turn: a factor below 1, the same factor twice, the two in the wrong order, and a factor
  // beyond the three there are.
  for (auto [h, v] : {std::pair{0, 1}, {2, 2}, {2, 1}, {1, 4}})
    EXPECT_THROW(svgMap(r, h, v), std::invalid_argument) << h << " " << v;
  // The NaN sits on factor 2, so map 1-2 is refused while map 1-3, which does not use that
  // coordinate, is still drawn.
  r.attribute_points[0].coordinates[1] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_THROW(svgMap(r, 1, 2), std::invalid_argument);
  EXPECT_NO_THROW(svgMap(r, 1, 3));
  // The point now has no coordinate on factor 3 although the results still announce three factors,
  // so map 1-3 is refused as well.
  r.attribute_points[0].coordinates.resize(2);
  EXPECT_THROW(svgMap(r, 1, 3), std::invalid_argument);
}

TEST(SvgMap, FileIsTheElementAfterAnXmlDeclaration) {
  SvgMap map = svgMap(smallResults(), 1, 2);
  EXPECT_EQ(svgFile(map), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + map.svg);
  // Factor numbers go into the name without padding.
  EXPECT_EQ(svgMapFileName(2, 10), "map-2-10.svg");
}

// Every pair of factors H < V once, by H and then V: 1-2, 1-3, 2-3 for
// three factors; none for fewer than two.
TEST(SvgMap, EveryPairOfFactorsHasItsMap) {
  Results r = smallResults();
  std::vector<std::pair<int, int>> pairs;
  for (const SvgMap& map : svgMaps(r)) {
    pairs.emplace_back(map.h, map.v);
    // Equal byte for byte, so drawing must give the same text each time and svgMaps must use the
    // default options.
    EXPECT_EQ(map.svg, svgMap(r, map.h, map.v).svg);
  }
  EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}, {2, 3}}));
  // Only the count changes and the points keep their three coordinates: the pairs follow from
  // factors alone.
  r.factors = 1;
  EXPECT_TRUE(svgMaps(r).empty());
  r.factors = 0;
  EXPECT_TRUE(svgMaps(r).empty());
}

}  // namespace
}  // namespace quelmaro::companion

// The charts read back from their SVG alone: each bar's height through the
// scale of the y axis's drawn ticks, against the Results' figures; the
// average lines where their definitions put them.
#include "export/maps/charts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "export/maps/style.h"
#include "export/maps/text_width.h"
#include "map_check.h"
#include "sample_results.h"
#include "svg_reader.h"

namespace quelmaro::companion {
namespace {

struct ReadChart {
  std::vector<double> bars;      // the values the bars' heights say, left to right
  std::vector<std::string> labels;
  double average = -1;           // the value the average line says; -1 without one
};

std::vector<const testing::XmlElement*> named(const testing::XmlElement& root,
                                              const std::string& name, const std::string& cls) {
  std::vector<const testing::XmlElement*> all, out;
  root.collect(all);
  for (const testing::XmlElement* e : all)
    if (e->name == name && e->hasClass(cls)) out.push_back(e);
  return out;
}

ReadChart readChart(const std::string& svg) {
  auto root = testing::readXml(svg);
  const auto lines = named(*root, "line", "tick-y");
  const auto texts = named(*root, "text", "tick-y");
  EXPECT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.size(), texts.size());
  ReadChart c;
  if (lines.size() < 2 || lines.size() != texts.size()) return c;
  // pixel = zero + value * scale, from the first and the last tick.
  const double v0 = std::stod(texts.front()->text), v1 = std::stod(texts.back()->text);
  const double p0 = lines.front()->number("y1"), p1 = lines.back()->number("y1");
  const double scale = (p1 - p0) / (v1 - v0), zero = p0 - v0 * scale;
  for (const auto* bar : named(*root, "rect", "bar")) {
    EXPECT_NEAR(bar->number("y") + bar->number("height"), zero, 0.01) << "a bar off the axis";
    c.bars.push_back(-bar->number("height") / scale);
    c.labels.push_back(bar->child("title")->text.substr(0, bar->child("title")->text.rfind(": ")));
  }
  const auto average = named(*root, "line", "average");
  if (!average.empty()) c.average = (average.front()->number("y1") - zero) / scale;
  return c;
}

// Half a written pixel, in the chart's units.
double pixelOf(const std::string& svg) {
  auto root = testing::readXml(svg);
  const auto lines = named(*root, "line", "tick-y");
  const auto texts = named(*root, "text", "tick-y");
  return 0.006 * std::abs((std::stod(texts.back()->text) - std::stod(texts.front()->text)) /
                          (lines.back()->number("y1") - lines.front()->number("y1")));
}

TEST(Charts, TheScreePlotsBarsAreTheEigenvaluesAndItsLineTheirAverage) {
  for (const Results& r : {testing::smallResults(), testing::clusteredResults(3, 60, 12, 3)}) {
    const Chart c = screeChart(r);
    EXPECT_EQ(c.name, "scree.svg");
    testing::xmllintAccepts("<?xml version=\"1.0\"?>\n" + c.svg);
    const ReadChart read = readChart(c.svg);
    ASSERT_EQ(read.bars.size(), r.eigenvalues.size());
    const double pixel = pixelOf(c.svg);
    double sum = 0;
    for (std::size_t k = 0; k < read.bars.size(); ++k) {
      EXPECT_NEAR(read.bars[k], r.eigenvalues[k].value, pixel) << k;
      EXPECT_EQ(read.labels[k], std::to_string(k + 1));
      sum += r.eigenvalues[k].value;
    }
    EXPECT_NEAR(read.average, sum / static_cast<double>(r.eigenvalues.size()), pixel);
  }
}

// The contributions of a kind's active points to each factor, largest
// first, the line at the average 100 % / active; their cos2 likewise
// without a line; at most 30 bars.
TEST(Charts, PointChartsAreTheLargestActiveFiguresInOrder) {
  const Results r = testing::clusteredResults(8, 45, 12, 3);
  for (bool attributes : {false, true})
    for (bool cos2 : {false, true})
      for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(std::string(attributes ? "attributes" : "individuals") +
                     (cos2 ? " cos2 " : " contributions ") + std::to_string(k));
        const std::vector<Point>& points = attributes ? r.attribute_points : r.individual_points;
        std::vector<std::pair<double, std::string>> expected;
        std::size_t active = 0;
        for (const Point& p : points) {
          if (p.supplementary) continue;
          ++active;
          expected.push_back({cos2 ? p.cos2[k - 1] : (*p.contributions)[k - 1], p.label});
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        if (expected.size() > kMostBars) expected.resize(kMostBars);
        const KindNames names = attributes ? KindNames{"column", "columns"}
                                           : KindNames{"row", "rows"};
        const Chart c = pointChart(r, attributes, k, cos2, names);
        EXPECT_EQ(c.name, std::string(cos2 ? "cos2-" : "contributions-") + names.many + "-" +
                              std::to_string(k) + ".svg");
        const ReadChart read = readChart(c.svg);
        const double pixel = pixelOf(c.svg);
        ASSERT_EQ(read.bars.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
          EXPECT_NEAR(read.bars[i], expected[i].first, pixel) << i;
          EXPECT_EQ(read.labels[i], expected[i].second) << i;
        }
        if (cos2) {
          EXPECT_EQ(read.average, -1);
        } else {
          EXPECT_NEAR(read.average, 100.0 / static_cast<double>(active), pixel);
        }
      }
  EXPECT_THROW(pointChart(r, false, 4, false, {"x", "xs"}), std::invalid_argument);
  EXPECT_THROW(pointChart(r, false, 0, true, {"x", "xs"}), std::invalid_argument);
  // The scree plot, then contributions and cos2 of factors 1 to 3, both kinds.
  EXPECT_EQ(charts(r).size(), 1u + 2 * 3 * 2);
}

// The percents written above the scree plot's bars never run into each
// other: with few bars each bar has its note, with many none has, and the
// title speaks of percents only when they are drawn.
TEST(Charts, TheScreePlotsNotesFitBesideEachOther) {
  ScreeExtras adjusted;
  adjusted.adjusted_percents = {74.1, 12.8, 9.9, 1.9, 0.8, 0.3};
  adjusted.adjusted_name = "Benz\u00e9cri";
  for (int attributes : {6, 12, 40})
    for (const ScreeExtras& extras : {ScreeExtras{}, adjusted}) {
      SCOPED_TRACE(std::to_string(attributes) + " attributes" +
                   (extras.adjusted_percents.empty() ? "" : ", adjusted percents"));
      const Results r = testing::clusteredResults(3, 60, attributes, 3);
      const Chart c = screeChart(r, extras);
      auto root = testing::readXml(c.svg);
      const auto notes = named(*root, "text", "bar-note");
      struct Span {
        double left, right, top, bottom;
      };
      std::vector<Span> boxes;
      for (const auto* t : notes) {
        const double font = t->number("font-size"), half = textWidth(t->text, font) / 2;
        const double x = t->number("x"), y = t->number("y");
        boxes.push_back({x - half, x + half, y - style::kAscent * font, y + style::kDescent * font});
      }
      for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
          const Span &a = boxes[i], &b = boxes[j];
          EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom &&
                       b.top < a.bottom)
              << "notes " << notes[i]->text << " and " << notes[j]->text << " overlap";
        }
      const std::size_t bars = named(*root, "rect", "bar").size();
      const bool drawn = !notes.empty();
      if (drawn) {
        EXPECT_EQ(notes.size(), bars + std::min(bars, extras.adjusted_percents.size()));
      }
      EXPECT_EQ(drawn, attributes < 40) << "with " << bars << " bars";
      EXPECT_EQ(root->child("title")->text.find("percents") != std::string::npos, drawn);
    }
}

// Long labels slant across the picture's edges unless the chart makes room:
// every corner of every bar's label, rotated as drawn, lies inside the
// picture, for few bars and for many, labels short and long.
TEST(Charts, BarLabelsStayInsideThePicture) {
  for (int individuals : {4, 45})
    for (std::size_t length : {std::size_t{3}, std::size_t{24}, std::size_t{60}}) {
      SCOPED_TRACE(std::to_string(individuals) + " points, labels of " + std::to_string(length));
      Results r = testing::clusteredResults(8, individuals, 12, 3);
      for (Point& p : r.individual_points) p.label = p.label + std::string(length, 'W');
      const Chart c = pointChart(r, false, 1, false, {"x", "xs"});
      auto root = testing::readXml(c.svg);
      const double width = root->number("width"), height = root->number("height");
      const auto labels = named(*root, "text", "bar-label");
      ASSERT_FALSE(labels.empty());
      for (const auto* t : labels) {
        const double x = t->number("x"), y = t->number("y"), font = t->number("font-size");
        ASSERT_EQ(t->attr("text-anchor"), "end");
        ASSERT_EQ(t->attr("transform"), "rotate(-40 " + t->attr("x") + " " + t->attr("y") + ")");
        const double w = textWidth(t->text, font), a = -40 * 3.141592653589793 / 180;
        for (double dx : {-w, 0.0})
          for (double dy : {-style::kAscent * font, style::kDescent * font}) {
            const double cx = x + dx * std::cos(a) - dy * std::sin(a);
            const double cy = y + dx * std::sin(a) + dy * std::cos(a);
            EXPECT_GE(cx, 0) << t->text;
            EXPECT_LE(cx, width) << t->text;
            EXPECT_GE(cy, 0) << t->text;
            EXPECT_LE(cy, height) << t->text;
          }
      }
    }
}

}  // namespace
}  // namespace quelmaro::companion

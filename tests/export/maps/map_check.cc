/*
 * Reads a drawn map back from its SVG text and compares it with the Results it was drawn from,
 * reporting each mismatch as a gtest failure. checkMap leads: it parses the text, recovers the
 * origin and scale of both axes from their ticks, and turns coordinates into the pixels where
 * marks should stand. The marks are checked before the leaders and labels, because a label finds
 * its mark through an index filled in that pass. What the classes of the drawn elements say is
 * then compared with the counts and lists in the desc element. Shades of density and the legend
 * come last, and averageNote and xmllintAccepts serve tests on their own.
 */
#include "map_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "export/maps/style.h"
#include "export/maps/text_width.h"
#include "export/maps/xml_text.h"
#include "support/program.h"
#include "svg_reader.h"

namespace quelmaro::testing {
namespace {

using companion::Point;
using companion::Results;

// Ten times what rounding one coordinate can lose, so that a place computed from several rounded
// numbers still compares equal.
constexpr double kPixel = 0.05;         // a place read back from the SVG
constexpr double kWrittenPixel = 0.005;  // the most two written decimals lose

// Edges in SVG pixels, where y grows downwards: top is the smaller number, as with drawn text
// above its baseline.
struct Rect {
  double left, top, right, bottom;
};

// Whether two boxes overlap by more than `slack` pixels each way; a
// negative slack also takes boxes that nearly touch.
bool meet(const Rect& a, const Rect& b, double slack = kPixel) {
  // Boxes ending at 10 and starting at 9.98 share 0.02 px, which is not above a slack of 0.05, so
  // they do not meet. With a slack of -0.05 even a gap of 0.02 counts, since -0.02 is above -0.05.
  // Both directions must pass.
  return std::min(a.right, b.right) - std::max(a.left, b.left) > slack &&
         std::min(a.bottom, b.bottom) - std::max(a.top, b.top) > slack;
}

// A positive slack lets the inner box stick out by that much, a negative one asks for a margin
// inside the outer box. covers in checkMap uses both signs.
bool within(const Rect& inner, const Rect& outer, double slack = kPixel) {
  return inner.left >= outer.left - slack && inner.right <= outer.right + slack &&
         inner.top >= outer.top - slack && inner.bottom <= outer.bottom + slack;
}

// The pointers are borrowed from the tree, which must outlive them; checkMap holds its root until
// it returns.
std::vector<const XmlElement*> all(const XmlElement& root) {
  std::vector<const XmlElement*> out;
  root.collect(out);
  return out;
}

// Keeps the order in which collect gives the elements. axisFromTicks depends on that when it pairs
// the i-th tick line with the i-th tick text.
std::vector<const XmlElement*> select(const XmlElement& root, std::string_view name,
                                      std::string_view cls) {
  std::vector<const XmlElement*> out;
  for (const XmlElement* e : all(root))
    if (e->name == name && e->hasClass(cls)) out.push_back(e);
  return out;
}

// The first group with the class, or null without one, so a caller has to know that the group
// exists before it reads through the pointer.
const XmlElement* group(const XmlElement& root, std::string_view cls) {
  for (const XmlElement* e : all(root))
    if (e->name == "g" && e->hasClass(cls)) return e;
  return nullptr;
}

// One axis as its ticks draw it: pixel = origin + value * scale.
struct DrawnAxis {
  double origin = 0, scale = 0;
  double scaleError = 0;  // what the written decimals of two ticks may lose
  // Stays false when ticks and their texts do not pair up or there are fewer than two; checkMap
  // then stops, since no expected pixel can be computed.
  bool ok = false;
};

// Fits the axis to its first and last tick, then holds the ticks between them to that line. Ticks
// at 100 px for 0 and 340 px for 2 give a scale of 120 px per unit and an origin of 100.
DrawnAxis axisFromTicks(const XmlElement& svg, std::string_view cls, bool across) {
  std::vector<const XmlElement*> lines = select(svg, "line", cls), texts = select(svg, "text", cls);
  DrawnAxis axis;
  EXPECT_EQ(lines.size(), texts.size()) << cls;
  EXPECT_GE(lines.size(), 2u) << cls << ": an axis needs two ticks to show its scale";
  // The EXPECTs above only record a failure, so this return is what keeps the code below from
  // indexing missing ticks.
  if (lines.size() != texts.size() || lines.size() < 2) return axis;
  std::vector<double> pixel, value;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    pixel.push_back(across ? lines[i]->number("x1") : lines[i]->number("y1"));
    value.push_back(std::stod(texts[i]->text));
  }
  // The two outermost ticks lie farthest apart, so the rounding of their pixels weighs least. On
  // the vertical axis the scale comes out negative, because larger values stand at smaller y.
  axis.scale = (pixel.back() - pixel.front()) / (value.back() - value.front());
  axis.origin = pixel.front() - value.front() * axis.scale;
  // Each of the two pixels may be off by 0.005, their difference by 0.01; over ticks 2 units apart
  // the scale may be off by 0.005 px per unit.
  axis.scaleError = 2 * kWrittenPixel / std::abs(value.back() - value.front());
  // A step of 0.2 lies in the decade of 0.1 and has the mantissa 2. The 1e-9 keeps a step a hair
  // under a power of ten out of the decade below, and 10 is accepted for the same reason. Ticks
  // that stand still or descend give NaN, which fails the comparisons.
  const double step = value[1] - value[0];
  const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  EXPECT_TRUE(std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 ||
              std::abs(mantissa - 5) < 1e-6 || std::abs(mantissa - 10) < 1e-6)
      << cls << ": tick step " << step << " is not round";
  // The closest round step at least 60 pixels long (kTickSpacing): the
  // next smaller round step is shorter; only an axis that would otherwise
  // hold fewer than two ticks has a shorter step, and then few ticks.
  const double smaller = std::abs(mantissa - 5) < 1e-6 ? step * 2 / 5 : step / 2;
  const double stepPixels = std::abs(step * axis.scale);
  // Among round steps 2 comes before 5, hence two fifths, while the others halve: 10 to 5, 2 to 1,
  // 1 to 0.5. At 150 px per unit a step of 0.5 is 75 px long and the smaller 0.2 only 30 px, so
  // 0.5 is the right choice.
  EXPECT_LT(std::abs(smaller * axis.scale), companion::style::kTickSpacing + kPixel)
      << cls << ": ticks every " << step << " while every " << smaller << " is 60 px apart";
  // With two or three ticks the step may be the shortened one, so the lower bound on the spacing
  // applies from four ticks on.
  if (lines.size() > 3) {
    EXPECT_GE(stepPixels, companion::style::kTickSpacing - kPixel) << cls << ": ticks too close";
  }
  for (std::size_t i = 0; i < pixel.size(); ++i) {
    EXPECT_NEAR(pixel[i], axis.origin + value[i] * axis.scale, kPixel) << cls << " tick " << i;
    // The tolerance grows with i, because an error in the step read from the first two texts adds
    // up along the axis.
    EXPECT_NEAR(value[i] - value[0], i * step, 1e-9 * std::abs(step) * (i + 1)) << cls;
    // Ticks must be whole multiples of the step, not merely evenly spaced: 0.1, 0.3, 0.5 has an
    // even step of 0.2 but fails, as 0.1 is half a step.
    double multiple = value[i] / step;
    EXPECT_NEAR(multiple, std::round(multiple), 1e-6) << cls << ": tick " << value[i];
  }
  axis.ok = true;
  return axis;
}

std::string expectedTitle(const Results& r, int factor) {
  // Factors are numbered from 1 and the vector from 0. A factor that is not in the Results makes
  // at() throw instead of reading past the end.
  const companion::Eigenvalue& e = r.eigenvalues.at(factor - 1);
  char buf[128];
  std::snprintf(buf, sizeof buf, "Factor %d: %.4f (%.1f %%)", factor, static_cast<double>(e.value),
                static_cast<double>(e.percent));
  return buf;
}

// The centre and the extent of a mark, its stroke included.
struct DrawnMark {
  double x = 0, y = 0;
  Rect box{};
};

DrawnMark drawnMark(const XmlElement& e) {
  DrawnMark m;
  // A stroke is centred on the outline, so half its width lies outside the shape and adds to its
  // extent. Without the attribute nothing is added.
  const double stroke = e.attributes.count("stroke-width") ? e.number("stroke-width") / 2 : 0;
  if (e.name == "circle") {
    m.x = e.number("cx");
    m.y = e.number("cy");
    const double r = e.number("r") + stroke;
    m.box = {m.x - r, m.y - r, m.x + r, m.y + r};
  } else {
    // The corners are written as x,y pairs with blanks between them, so reading by words gives one
    // corner at a time.
    std::istringstream in(e.attr("points"));
    std::vector<double> xs, ys;
    std::string pair;
    while (in >> pair) {
      auto comma = pair.find(',');
      xs.push_back(std::stod(pair.substr(0, comma)));
      ys.push_back(std::stod(pair.substr(comma + 1)));
    }
    EXPECT_EQ(xs.size(), 3u) << "a triangle has three corners";
    // The mean of the corners is the place the triangle stands for, not the middle of its box:
    // corners (10,4), (6,12) and (14,12) give y = 9.33, while the box's middle is at 8.
    for (double x : xs) m.x += x / xs.size();
    for (double y : ys) m.y += y / ys.size();
    m.box = {*std::min_element(xs.begin(), xs.end()) - stroke,
             *std::min_element(ys.begin(), ys.end()) - stroke,
             *std::max_element(xs.begin(), xs.end()) + stroke,
             *std::max_element(ys.begin(), ys.end()) + stroke};
  }
  return m;
}

// The extent of a label by the width estimate of the layout, from the end
// its anchor fixes; an italic label's slant reaches past its advance.
Rect labelBox(const XmlElement& t) {
  namespace s = companion::style;
  // An absent text-anchor reads as empty and means the SVG default, a label that starts at x.
  const std::string anchor = t.attr("text-anchor");
  EXPECT_TRUE(anchor.empty() || anchor == "middle" || anchor == "end") << anchor;
  const double x = t.number("x"), y = t.number("y"), font = t.number("font-size");
  const double width = companion::textWidth(t.text, font);
  const double slant = t.attr("font-style") == "italic" ? s::kItalicOverhang * font : 0.0;
  // For x = 100 and a width of 40 the label spans 60 to 100 with end, 80 to 120 with middle and
  // 100 to 140 otherwise. The slant is added on the right whatever the anchor, and y is the
  // baseline, not the top.
  const double left = anchor == "end" ? x - width : anchor == "middle" ? x - width / 2 : x;
  return {left, y - s::kAscent * font, left + width + slant, y + s::kDescent * font};
}

// The distance to the nearest edge or corner, 0 for a point inside or on the edge: from the box
// 0,0 to 10,10 the point 13,14 is 3 and 4 away, so 5.
double distanceTo(const Rect& b, double x, double y) {
  return std::hypot(std::max({b.left - x, x - b.right, 0.0}),
                    std::max({b.top - y, y - b.bottom, 0.0}));
}

// The lines of the <desc> list that follows the line starting `heading`
// ("Labels not placed free (3):" and three lines).
std::vector<std::string> descList(const XmlElement& svg, std::string_view heading) {
  const XmlElement* desc = svg.child("desc");
  EXPECT_NE(desc, nullptr) << "the map has no <desc>";
  std::vector<std::string> listed;
  if (!desc) return listed;
  std::istringstream in(desc->text);
  std::string line;
  // The heading has to start the line and be followed directly by the parenthesis, so callers pass
  // it with its trailing blank. Without such a line the list is empty, which is what a map with
  // nothing to list should give.
  while (std::getline(in, line))
    if (line.rfind(heading, 0) == 0 && line.size() > heading.size() && line[heading.size()] == '(') {
      const std::size_t announced = std::stoul(line.substr(heading.size() + 1));
      // Rebuilding the whole line from the number shows that nothing else stands on it. This must
      // come before the loop below, which reads the list into the same variable.
      EXPECT_EQ(line, std::string(heading) + "(" + std::to_string(announced) + "):");
      // The count is tested before getline, so the line after the list is not swallowed and the
      // outer loop still sees it as a possible heading.
      for (std::size_t k = 0; k < announced && std::getline(in, line); ++k) listed.push_back(line);
      EXPECT_EQ(listed.size(), announced) << desc->text;
    }
  return listed;
}

// The count in the <desc> line starting `heading`, 0 without one.
std::size_t descCount(const XmlElement& svg, std::string_view heading) {
  const XmlElement* desc = svg.child("desc");
  if (!desc) return 0;
  const std::size_t at = desc->text.find(heading);
  // stoul stops at the first character after the digits, so the heading must reach right up to the
  // number.
  return at == std::string::npos ? 0 : std::stoul(desc->text.substr(at + heading.size()));
}

// Where a point stands on factor k of a map of `kind`, by the definitions;
// NaN for a point the map leaves out.
double placeOn(const Results& r, const Point& p, bool attribute, int k, companion::MapKind kind) {
  using companion::MapKind;
  // k counts factors from 1. The coordinate is the principal one, and stays as it is for the kind
  // of point that the map draws in principal coordinates.
  const double c = p.coordinates.at(k - 1);
  const bool standard = (kind == MapKind::row_principal && attribute) ||
                        (kind == MapKind::column_principal && !attribute) ||
                        (kind == MapKind::row_green && !attribute) ||
                        (kind == MapKind::column_green && attribute);
  if (!standard) return c;
  // Dividing by the root of the eigenvalue turns a principal into a standard coordinate: 0.6 on a
  // factor with eigenvalue 0.36 becomes 1.
  const double a = c / std::sqrt(static_cast<double>(r.eigenvalues.at(k - 1).value));
  const bool green = kind == MapKind::row_green || kind == MapKind::column_green;
  if (!green) return a;
  // The green maps also shrink a standard coordinate by the root of the point's mass: 1 with a
  // mass of 0.25 is drawn at 0.5. A missing mass concerns the point and not the factor, so callers
  // test for NaN on one factor alone.
  return p.mass ? a * std::sqrt(*p.mass) : std::nan("");
}

// The numbers of a path's data made of "Mc rhwv1h-wz" runs, the squares
// of a density shade in its grid's units: calls f(column, row, width).
template <typename F>
void eachRun(const std::string& d, F&& f) {
  // The two lambdas below share this position and move it on, so their calls must follow the order
  // of the text.
  std::size_t at = 0;
  auto number = [&] {
    std::size_t used = 0;
    const int n = std::stoi(d.substr(at), &used);
    at += used;
    return n;
  };
  // A mismatch is recorded but the position still moves on, so one wrong piece does not hold the
  // loop in place.
  auto expect = [&](const std::string& what) {
    EXPECT_EQ(d.compare(at, what.size(), what), 0) << "at " << at << " of " << d.substr(at, 20);
    at += what.size();
  };
  while (at < d.size()) {
    expect("M");
    const int c = number();
    expect(" ");
    const int r = number();
    expect("h");
    const int w = number();
    // The way back must be as long as the way out, which makes the run a closed rectangle one row
    // high: M3 5h4v1h-4z calls f(3, 5, 4), the columns 3 to 6 of row 5.
    expect("v1h-" + std::to_string(w) + "z");
    f(c, r, w);
  }
}

// A kind drawn as a density: its shade counts every point of the kind, its
// squares lie within a bin of one another and span the points' extent
// (within 2 % of it, and a bin), and the legend says how many points it
// holds and how many are drawn as marks.
void checkDensity(const XmlElement& svg, const Results& r, int h, int v, const DrawnAxis& across,
                  const DrawnAxis& up, companion::MapKind mapKind) {
  // No group, shade or path is empty: a map without a shade has no density
  // group at all.
  std::size_t shades = 0;
  for (const XmlElement* e : all(svg))
    if (e->hasClass("density") && !e->hasClass("legend-mark")) {
      EXPECT_TRUE(e->name == "g" ? !e->children.empty() : !e->attr("d").empty())
          << "an empty " << e->name << " of the density";
      if (e->name == "path") {
        EXPECT_GT(std::stoul(e->attr("data-points")), 0u);
      }
      // Counts the groups of one kind of point. The group around them carries neither kind's
      // class, and the next loop counts it by that.
      shades += e->name == "g" && (e->hasClass("individual") || e->hasClass("attribute"));
    }
  std::size_t groups = 0;
  for (const XmlElement* e : select(svg, "g", "density"))
    groups += !e->hasClass("individual") && !e->hasClass("attribute");
  EXPECT_EQ(groups, shades > 0 ? 1u : 0u) << "a density group without a shade in it";
  // Adds up over both kinds the points that have no mark, for the comparison with the desc line at
  // the end.
  std::size_t shaded = 0;
  for (bool attribute : {false, true}) {
    const std::vector<Point>& points = attribute ? r.attribute_points : r.individual_points;
    const std::string kind = attribute ? "attribute" : "individual";  // the marks' class
    const std::string words = attribute ? "columns" : "rows";          // the legend's
    const XmlElement* shade = nullptr;
    for (const XmlElement* e : select(svg, "g", "density"))
      if (e->hasClass(kind)) shade = e;
    // A kind without a shade is normal: its points are drawn as marks and add nothing to the sum.
    if (!shade) continue;
    SCOPED_TRACE("the density of the " + words);
    std::size_t placed = 0;
    for (const Point& p : points) placed += !std::isnan(placeOn(r, p, attribute, h, mapKind));
    EXPECT_EQ(std::stoul(shade->attr("data-points")), placed);
    double left, top, width, height;
    // The four numbers map grid units to pixels. Fewer than four would leave some of them unset,
    // so the function returns here.
    ASSERT_EQ(std::sscanf(shade->attr("transform").c_str(), "translate(%lf %lf) scale(%lf %lf)",
                          &left, &top, &width, &height),
              4);
    // The extremes start the wrong way round, so the first square sets both ends.
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    std::size_t counted = 0;
    for (const auto& path : shade->children) {
      counted += std::stoul(path->attr("data-points"));
      // With left = 50 and a bin width of 2, a run of 4 from column 3 covers 56 to 64 px. The
      // right and lower edges are those of the last bin, hence the + w and the + 1.
      eachRun(path->attr("d"), [&](int c, int row, int w) {
        x0 = std::min(x0, left + c * width);
        x1 = std::max(x1, left + (c + w) * width);
        y0 = std::min(y0, top + row * height);
        y1 = std::max(y1, top + (row + 1) * height);
      });
    }
    EXPECT_EQ(counted, placed) << "the shade does not count every point";
    // The same extent computed from the Results through the axes, independently of the grid that
    // the shade is drawn on.
    double px0 = 1e300, px1 = -1e300, py0 = 1e300, py1 = -1e300;
    for (const Point& p : points) {
      if (std::isnan(placeOn(r, p, attribute, h, mapKind))) continue;
      const double x = across.origin + placeOn(r, p, attribute, h, mapKind) * across.scale;
      const double y = up.origin + placeOn(r, p, attribute, v, mapKind) * up.scale;
      px0 = std::min(px0, x);
      px1 = std::max(px1, x);
      py0 = std::min(py0, y);
      py1 = std::max(py1, y);
    }
    // Points spread over 400 px allow 8.01 px at each edge; below 2.5 px the 2 % falls under
    // kPixel, which then takes over. The last 0.01 makes room for rounding.
    const double slackX = std::max(0.02 * (px1 - px0), kPixel) + 0.01;
    const double slackY = std::max(0.02 * (py1 - py0), kPixel) + 0.01;
    // An extent under a pixel is not compared, because the size of the bins would then decide the
    // edges rather than the points.
    if (px1 - px0 >= 1) {
      EXPECT_NEAR(x0, px0, slackX) << "the shade's left edge is not the points'";
      EXPECT_NEAR(x1, px1, slackX) << "the shade's right edge is not the points'";
    }
    if (py1 - py0 >= 1) {
      EXPECT_NEAR(y0, py0, slackY) << "the shade's top is not the points'";
      EXPECT_NEAR(y1, py1, slackY) << "the shade's bottom is not the points'";
    }
    std::size_t drawn = 0;
    for (const XmlElement* e : all(*group(svg, "marks"))) drawn += e->hasClass(kind) ? 1 : 0;
    // The shade counts the points with marks too, so only the rest is shaded: 1000 placed and 40
    // drawn as marks add 960.
    shaded += placed - drawn;
    bool said = false;
    for (const XmlElement* t : select(*group(svg, "legend"), "text", "legend-text"))
      said = said || t->text == "density of " + companion::groupedCount(placed) + " " +
                                    words + "; " + companion::groupedCount(drawn) +
                                    " drawn as marks";
    EXPECT_TRUE(said) << "the legend does not say what the shade holds";
  }
  EXPECT_EQ(descCount(svg, "Points drawn as a shade of density, without a mark: "), shaded);
}

void checkNoExternalReference(const XmlElement& svg) {
  std::vector<const XmlElement*> elements = all(svg);
  // The root is added so that its own attributes are checked like those of its descendants.
  elements.push_back(&svg);
  for (const XmlElement* e : elements) {
    EXPECT_NE(e->name, "image");
    EXPECT_NE(e->name, "style");
    for (const auto& [key, value] : e->attributes) {
      // Looking for href anywhere in the name also catches the prefixed xlink:href. The url( test
      // below refuses references within the document as well, such as a fill by a gradient.
      EXPECT_EQ(key.find("href"), std::string::npos) << e->name << " " << key;
      EXPECT_EQ(value.find("url("), std::string::npos) << e->name << " " << key;
    }
  }
}

}  // namespace

// h and v are the numbers, from 1, of the factors drawn across and up. An EXPECT lets the check go
// on to report more, while an ASSERT returns where later steps would read something absent.
void checkMap(const Results& r, int h, int v, const std::string& svgText,
              companion::MapKind kind) {
  SCOPED_TRACE("map " + std::to_string(h) + "-" + std::to_string(v));
  std::unique_ptr<XmlElement> root;
  // A document that cannot be parsed becomes a failure of this map, so the caller can go on with
  // other maps.
  try {
    root = readXml(svgText);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
    return;
  }
  const XmlElement& svg = *root;
  ASSERT_EQ(svg.name, "svg");
  EXPECT_EQ(svg.attr("xmlns"), "http://www.w3.org/2000/svg");
  EXPECT_EQ(svg.attr("version"), "1.1");
  EXPECT_FALSE(svg.attr("font-family").empty());
  ASSERT_NE(svg.child("title"), nullptr);
  checkNoExternalReference(svg);

  // One scale on both axes, and the axes through the origin.
  DrawnAxis across = axisFromTicks(svg, "tick-x", true), up = axisFromTicks(svg, "tick-y", false);
  ASSERT_TRUE(across.ok && up.ok);
  EXPECT_GT(across.scale, 0);
  EXPECT_LT(up.scale, 0) << "larger values must be higher";
  // Each scale comes from rounded pixels, so the two may differ by the sum of what both can lose.
  // The minus is there because the vertical scale is negative.
  EXPECT_NEAR(across.scale, -up.scale, across.scaleError + up.scaleError)
      << "the axes' scales differ";
  std::vector<const XmlElement*> axisX = select(svg, "line", "axis-x"),
                                 axisY = select(svg, "line", "axis-y");
  ASSERT_EQ(axisX.size(), 1u);
  ASSERT_EQ(axisY.size(), 1u);
  for (const XmlElement* axis : {axisX[0], axisY[0]}) {
    EXPECT_GE(axis->number("stroke-width"), 0.5) << "an axis drawn too thin to see";
    EXPECT_NE(axis->attr("stroke"), "none");
  }
  EXPECT_NEAR(axisX[0]->number("y1"), up.origin, kPixel);
  EXPECT_NEAR(axisX[0]->number("y2"), up.origin, kPixel);
  EXPECT_NEAR(axisY[0]->number("x1"), across.origin, kPixel);
  EXPECT_NEAR(axisY[0]->number("x2"), across.origin, kPixel);

  std::vector<const XmlElement*> titleX = select(svg, "text", "title-x"),
                                 titleY = select(svg, "text", "title-y");
  ASSERT_EQ(titleX.size(), 1u);
  ASSERT_EQ(titleY.size(), 1u);
  EXPECT_EQ(titleX[0]->text, expectedTitle(r, h));
  EXPECT_EQ(titleY[0]->text, expectedTitle(r, v));

  std::vector<const XmlElement*> frames = select(svg, "rect", "frame");
  ASSERT_EQ(frames.size(), 1u);
  const XmlElement& fr = *frames[0];
  const Rect frame{fr.number("x"), fr.number("y"), fr.number("x") + fr.number("width"),
                   fr.number("y") + fr.number("height")};

  // Every drawn point once, in the Results' order, where its coordinates
  // say; the others counted as shaded.
  std::vector<std::pair<const Point*, bool>> points;
  // Maps a data-p to an index into points, where the rows come first: with 5 rows, i3 is 3 and a0
  // is 5.
  std::map<std::string, std::size_t> byId;  // "i3", "a0"
  for (std::size_t i = 0; i < r.individual_points.size(); ++i) {
    byId["i" + std::to_string(i)] = points.size();
    points.push_back({&r.individual_points[i], false});
  }
  for (std::size_t i = 0; i < r.attribute_points.size(); ++i) {
    byId["a" + std::to_string(i)] = points.size();
    points.push_back({&r.attribute_points[i], true});
  }
  const XmlElement* marksGroup = group(svg, "marks");
  const XmlElement* labelsGroup = group(svg, "labels");
  const XmlElement* leadersGroup = group(svg, "leaders");
  ASSERT_TRUE(marksGroup && labelsGroup && leadersGroup);
  const std::size_t shaded = descCount(svg, "Points drawn as a shade of density, without a mark: ");
  std::size_t leftOut = 0;
  for (const auto& [p, attribute] : points) leftOut += std::isnan(placeOn(r, *p, attribute, h, kind));
  EXPECT_EQ(descCount(svg, "Points left out, without a mass to scale their standard coordinates by: "),
            leftOut);
  // Each point is drawn, shaded or left out, and the three must add up: of 100 points, 30 marks
  // and 2 left out leave 68 shaded.
  ASSERT_EQ(marksGroup->children.size() + shaded + leftOut, points.size());

  std::vector<DrawnMark> marks;
  // The initial value points.size() stands for no mark. It is never below the number of marks, so
  // the ASSERT_LT on a label's mark catches it.
  std::vector<std::size_t> markOf(points.size(), points.size());  // point -> drawn mark
  std::vector<std::string> expectedUnlabelled, expectedLeftOut;
  const XmlElement* desc = svg.child("desc");
  ASSERT_NE(desc, nullptr);
  const bool plain = desc->text.find("No labels are drawn: plain marks.") != std::string::npos;
  // Indexed by the attribute flag: 0 for rows, 1 for columns.
  std::set<std::string> fills[2];
  std::string stroke[2];
  std::size_t last = 0;
  for (const auto& e : marksGroup->children) {
    const XmlElement& m = *e;
    // Tested before the lookup with [], which would quietly add an unknown name with the index 0,
    // the first point.
    ASSERT_EQ(byId.count(m.attr("data-p")), 1u) << m.attr("data-p");
    const std::size_t i = byId[m.attr("data-p")];
    // Strictly rising indices show the order and also that no point is drawn twice.
    EXPECT_TRUE(marks.empty() || i > last) << "marks out of the points' order";
    last = i;
    const auto [p, attribute] = points[i];
    const std::string label = companion::cleanText(p->label);
    SCOPED_TRACE((attribute ? "attribute " : "individual ") + label);
    EXPECT_EQ(m.name, attribute ? "polygon" : "circle");
    EXPECT_TRUE(m.hasClass(attribute ? "attribute" : "individual"));
    EXPECT_EQ(m.hasClass("supplementary"), p->supplementary);
    if (p->supplementary) {
      EXPECT_EQ(m.attr("fill"), "#FFFFFF") << "supplementary points are hollow";
    } else {
      EXPECT_NE(m.attr("fill"), "#FFFFFF");
      // Hollow marks are kept out of the set, as white would otherwise count as a second colour of
      // the kind.
      fills[attribute].insert(m.attr("fill"));
    }
    stroke[attribute] = m.attr("stroke");
    const XmlElement* title = m.child("title");
    ASSERT_NE(title, nullptr) << "a mark without a <title>";
    // rfind from position 0 can only match there, so this tests that the tooltip starts with the
    // label.
    EXPECT_EQ(title->text.rfind(label + " (", 0), 0u) << title->text;
    // The tooltip's contributions and cos2 are those of the map's two
    // factors, the last reported one too; a supplementary point has none.
    auto fixed = [](double x, int decimals) {
      char text[64];
      std::snprintf(text, sizeof text, "%.*f", decimals, x);
      return std::string(text);
    };
    // The closing semicolon belongs to the wanted text, so that the second number is compared to
    // its end.
    const std::string ctr =
        p->contributions ? "; ctr " + fixed((*p->contributions).at(h - 1), 1) + " %, " +
                               fixed((*p->contributions).at(v - 1), 1) + " %;"
                         : "";
    if (p->contributions) {
      EXPECT_NE(title->text.find(ctr), std::string::npos) << title->text << " wants " << ctr;
    } else {
      EXPECT_EQ(title->text.find("ctr"), std::string::npos) << title->text;
    }
    const std::string cos2 =
        "; cos2 " + fixed(p->cos2.at(h - 1), 3) + ", " + fixed(p->cos2.at(v - 1), 3) + ";";
    EXPECT_NE(title->text.find(cos2), std::string::npos) << title->text << " wants " << cos2;
    if (m.hasClass("unlabelled")) {
      expectedUnlabelled.push_back((attribute ? "column: " : "row: ") + label);
      EXPECT_LT(m.number("opacity"), 1) << "an unlabelled mark drawn as dark as the others";
      EXPECT_FALSE(plain) << "a mark drawn lighter on a map of plain marks";
    }
    if (plain) {
      EXPECT_TRUE(m.attr("opacity").empty()) << "a plain mark drawn lighter";
    }
    // Here the mark is drawn and its label found no place. This differs from leftOut above, which
    // counts points without a mark.
    if (m.hasClass("left-out")) {
      expectedLeftOut.push_back((attribute ? "column: " : "row: ") + label);
      EXPECT_FALSE(m.hasClass("unlabelled"));
    }

    DrawnMark dm = drawnMark(m);
    EXPECT_NEAR(dm.x, across.origin + placeOn(r, *p, attribute, h, kind) * across.scale, kPixel);
    EXPECT_NEAR(dm.y, up.origin + placeOn(r, *p, attribute, v, kind) * up.scale, kPixel);
    EXPECT_TRUE(within(dm.box, frame)) << "a mark outside the frame";
    // Taken before the push_back, so the size is the index that this mark is about to get.
    markOf[i] = marks.size();
    marks.push_back(dm);
  }
  auto onScale = [](const std::set<std::string>& f) {
    return std::any_of(f.begin(), f.end(), [](const std::string& c) {
      return std::find(std::begin(companion::style::kScale), std::end(companion::style::kScale),
                       c) != std::end(companion::style::kScale);
    });
  };
  // Colours from kScale are exempt, since both kinds may take theirs from that scale. Several
  // fills in one kind also skip the comparison.
  if (fills[0].size() == 1 && fills[1].size() == 1 && !onScale(fills[0]) && !onScale(fills[1])) {
    EXPECT_NE(*fills[0].begin(), *fills[1].begin());
  }
  if (!stroke[0].empty() && !stroke[1].empty()) {
    EXPECT_NE(stroke[0], stroke[1]);
  }
  // Compared without sorting, so the list in desc must follow the order of the marks.
  EXPECT_EQ(descList(svg, "Points drawn without a label "), expectedUnlabelled);

  // Every labelled mark has its label, beside its mark or tied to it by a
  // leader line from the mark's edge to the label's.
  std::map<std::string, const XmlElement*> leaders;
  for (const auto& e : leadersGroup->children) {
    EXPECT_EQ(e->name, "line");
    // emplace does not replace an entry, so its second value is false when a label has a leader
    // already.
    EXPECT_TRUE(leaders.emplace(e->attr("data-p"), e.get()).second) << "two leaders of one label";
  }
  std::vector<Rect> labels;
  std::vector<std::size_t> labelMark;
  // These run parallel to labels: each pass of the loop below adds one entry, with ambiguous
  // filled in one or the other branch of the leader test.
  std::vector<bool> unplaced, led, ambiguous;
  std::vector<std::string> expectedUnplaced;
  EXPECT_EQ(descList(svg, "Labels left out, with no free place near their marks "),
            expectedLeftOut);
  if (plain) {
    EXPECT_TRUE(labelsGroup->children.empty()) << "labels on a map of plain marks";
    EXPECT_TRUE(expectedUnlabelled.empty() && expectedLeftOut.empty());
  }
  // Of 10 marks, 2 drawn unlabelled and 1 whose label was left out leave 7 labels.
  EXPECT_EQ(labelsGroup->children.size(),
            plain ? 0 : marks.size() - expectedUnlabelled.size() - expectedLeftOut.size());
  // A leader is at most an eighth of the frame's longer side long.
  const double reach = std::max(frame.right - frame.left, frame.bottom - frame.top) / 8;
  for (const auto& e : labelsGroup->children) {
    const XmlElement& t = *e;
    ASSERT_EQ(byId.count(t.attr("data-p")), 1u) << t.attr("data-p");
    const std::size_t i = byId[t.attr("data-p")];
    const auto [p, attribute] = points[i];
    const std::string label = companion::cleanText(p->label);
    SCOPED_TRACE("label of " + label);
    ASSERT_LT(markOf[i], marks.size()) << "a label without a mark";
    const DrawnMark& dm = marks[markOf[i]];
    EXPECT_EQ(t.name, "text");
    EXPECT_EQ(t.text, label);
    const Rect box = labelBox(t);
    const bool leader = t.hasClass("leader");
    if (leader) ambiguous.push_back(false);
    EXPECT_EQ(leaders.count(t.attr("data-p")), leader ? 1u : 0u);
    if (leader) {
      const XmlElement& l = *leaders.at(t.attr("data-p"));
      // From the mark's rim (a pixel out from its extent's half size).
      const double half = std::max(dm.box.right - dm.box.left, dm.box.bottom - dm.box.top) / 2;
      // Measured from the middle of the mark's box, which for a triangle is not its centroid. A
      // circle of radius 4 with a stroke of 1 has a half size of 4.5, so its leader starts at 5.5.
      const double start = std::hypot(l.number("x1") - (dm.box.left + dm.box.right) / 2,
                                      l.number("y1") - (dm.box.top + dm.box.bottom) / 2);
      EXPECT_NEAR(start, half + 1, 3 * kPixel) << "a leader that does not start at its mark";
      EXPECT_LE(distanceTo(box, l.number("x2"), l.number("y2")), kPixel)
          << "a leader that does not end at its label";
      EXPECT_LE(std::hypot(l.number("x2") - l.number("x1"), l.number("y2") - l.number("y1")),
                reach + kPixel)
          << "a leader longer than an eighth of the frame";
    } else {
      // Beside its own mark: the label's box is within a gap of the mark's,
      // and no other mark's centre is nearer it than its own mark's.
      const double dx = std::max({box.left - dm.box.right, dm.box.left - box.right, 0.0});
      // dx and dy are the gaps in each direction, 0 where the boxes overlap. Comparing the larger
      // lets a label at a corner stand a full gap away both ways.
      const double dy = std::max({box.top - dm.box.bottom, dm.box.top - box.bottom, 0.0});
      EXPECT_LE(std::max(dx, dy), companion::style::kLabelGap + kPixel)
          << "a label away from its point";
      const double own = distanceTo(box, (dm.box.left + dm.box.right) / 2,
                                    (dm.box.top + dm.box.bottom) / 2);
      // Another mark must be nearer by more than kPixel, so a tie, such as two marks on one spot,
      // does not count. A label classed unplaced may stand nearer another mark, and ambiguous
      // remembers that as its reason.
      bool nearer = false;
      for (const DrawnMark& other : marks)
        nearer = nearer || (&other != &dm &&
                            distanceTo(box, (other.box.left + other.box.right) / 2,
                                       (other.box.top + other.box.bottom) / 2) < own - kPixel);
      EXPECT_TRUE(!nearer || t.hasClass("unplaced"))
          << "the label stands nearer another mark than its own";
      ambiguous.push_back(nearer);
    }
    labels.push_back(box);
    labelMark.push_back(markOf[i]);
    unplaced.push_back(t.hasClass("unplaced"));
    led.push_back(leader);
    if (unplaced.back())
      expectedUnplaced.push_back((attribute ? "column: " : "row: ") + label);
  }

  // Free labels cover nothing; the others are listed and do cover something.
  // The slack allows for the rounding of the written pixels either way.
  auto covers = [&](std::size_t i, double slack) {
    // Other unplaced labels are passed over, so overlapping one of them is no reason to be
    // unplaced and does not make a free label fail. The label's own mark counts like the others.
    bool c = !within(labels[i], frame, slack);
    for (std::size_t j = 0; j < marks.size(); ++j) c = c || meet(labels[i], marks[j].box, slack);
    for (std::size_t j = 0; j < labels.size(); ++j)
      if (j != i && !unplaced[j]) c = c || meet(labels[i], labels[j], slack);
    return c;
  };
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // The slack favours the drawing both ways: an unplaced label is justified by a near touch, a
    // free one fails only for an overlap above kPixel.
    if (unplaced[i]) {
      EXPECT_TRUE(covers(i, -kPixel) || ambiguous[i])
          << "label " << i << " is marked unplaced but is free";
    } else {
      EXPECT_FALSE(covers(i, kPixel))
          << "free label " << i << " (" << labelsGroup->children[i]->text
          << ") covers a mark or a free label, or leaves the frame";
    }
  }
  // Both lists are sorted, so the order in desc does not matter here, unlike the lists of
  // unlabelled and left-out labels.
  std::sort(expectedUnplaced.begin(), expectedUnplaced.end());
  std::vector<std::string> listed = descList(svg, "Labels not placed free ");
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, expectedUnplaced);
  const std::size_t ledCount = std::count(led.begin(), led.end(), true);
  EXPECT_EQ(descCount(svg, "Labels tied to their marks by a leader line: "), ledCount);
  // The bound holds only for maps whose desc states it. With 9 labels, 4 on leaders against 5
  // beside passes, 5 against 4 does not.
  if (desc->text.find("no more labels on leaders than beside their marks") != std::string::npos) {
    EXPECT_LE(ledCount, labels.size() - ledCount) << "more labels on leaders than beside marks";
  }

  checkDensity(svg, r, h, v, across, up, kind);

  // The legend lies inside the picture.
  const XmlElement* legend = group(svg, "legend");
  ASSERT_NE(legend, nullptr);
  const Rect picture{0, 0, svg.number("width"), svg.number("height")};
  for (const auto& e : legend->children) {
    // A text is taken to start at its x, and its width is the layout's estimate. What is neither
    // text nor rect is measured like a mark, with its stroke.
    Rect box{};
    if (e->name == "text") {
      const double x = e->number("x"), y = e->number("y"), font = e->number("font-size");
      box = {x, y - 0.8 * font, x + companion::textWidth(e->text, font), y + 0.24 * font};
    } else {
      box = e->name == "rect" ? Rect{e->number("x"), e->number("y"),
                                     e->number("x") + e->number("width"),
                                     e->number("y") + e->number("height")}
                              : drawnMark(*e).box;
    }
    EXPECT_TRUE(within(box, picture)) << "a legend item outside the picture: " << e->name << " "
                                      << e->text;
  }
}

// The average is 100 % shared evenly among the active points: 8 of them give 12.50 %. active must
// not be 0, as it is the divisor.
std::string averageNote(std::size_t active) {
  char note[96];
  std::snprintf(note, sizeof note, "Contributions above the average of %.2f %% (100 %% over %zu)",
                100.0 / static_cast<double>(active), active);
  return note;
}

// False means that xmllint cannot be run here, not that it refused the document; a refusal is a
// test failure and still returns true. A caller can therefore use the result to tell whether the
// check took place.
bool xmllintAccepts(const std::string& document) {
  if (std::system("xmllint --version >/dev/null 2>&1") != 0) return false;
  TempDir dir;
  writeFile(dir / "doc.svg", document);
  // The quotes keep a blank in the directory's path from splitting it into two arguments of the
  // shell.
  std::string command = "xmllint --noout '" + (dir / "doc.svg").string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << "xmllint refuses the document";
  return true;
}

}  // namespace quelmaro::testing

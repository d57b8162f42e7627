/*
 * Draws two factors of the results as an SVG map. The layout comes first: points become marks, the
 * range of the marks gives the frame, the frame's tick texts give the left margin, and only then
 * do marks and labels get their places. The text is then appended from back to front, since SVG
 * paints later elements over earlier ones. Marks, label requests and label places are lists joined
 * by index, so none of them may be reordered or filtered alone.
 */
#include "export/svg_map.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "export/label_placement.h"
#include "export/map_frame.h"
#include "export/number_text.h"
#include "export/style.h"
#include "export/xml_text.h"

namespace quelmaro::companion {
namespace {

// The sine of 60 degrees: a triangle with equal sides whose corners lie r from its centre has half
// a base of r times this.
constexpr double kHalfSqrt3 = 0.8660254037844386;

std::string px(double v) { return fixedText(v, 2); }

// An estimate from the number of characters, not from the font's own widths. Margins, legend and
// label boxes all rest on it, so a change of font needs a matching kCharWidth.
double textWidth(std::string_view text, double font) {
  return codePoints(text) * style::kCharWidth * font;
}

// One point of the map as it is drawn.
struct Mark {
  // Points into the Results given to svgMap, so a mark must not outlive them.
  const Point* point;
  bool attribute;
  std::string label;  // cleaned
  double x, y;        // coordinates on factors h and v
  // The centre on the page, known only once the final frame exists.
  double cx = 0, cy = 0;
};

std::string kindName(const Mark& m) {
  std::string kind = m.attribute ? "attribute" : "individual";
  return m.point->supplementary ? "supplementary " + kind : kind;
}

// Individuals come first and attributes after them, which is also the order of drawing. Factors
// are numbered from 1, hence the h - 1 and v - 1; the size check on each point keeps both
// subscripts in range, as svgMap has already checked h and v against r.factors.
std::vector<Mark> marksOf(const Results& r, int h, int v) {
  std::vector<Mark> marks;
  auto add = [&](const std::vector<Point>& points, bool attribute) {
    for (const Point& p : points) {
      if (static_cast<int>(p.coordinates.size()) < r.factors)
        throw std::invalid_argument("point \"" + p.label + "\" has fewer coordinates than factors");
      double x = p.coordinates[h - 1], y = p.coordinates[v - 1];
      // An infinite coordinate would stretch the frame without limit, and a NaN has no place on an
      // axis.
      if (!std::isfinite(x) || !std::isfinite(y))
        throw std::invalid_argument("point \"" + p.label + "\" has a coordinate that is not finite");
      marks.push_back({&p, attribute, cleanText(p.label), x, y});
    }
  };
  add(r.individual_points, false);
  add(r.attribute_points, true);
  return marks;
}

// An eigenvalue of 0.12346 with 45.67 percent gives "Factor 1 - 0.1235 (45.7 %)". A factor beyond
// the eigenvalue list keeps the bare "Factor n".
std::string axisTitle(const Results& r, int factor) {
  std::string title = "Factor " + std::to_string(factor);
  if (factor <= static_cast<int>(r.eigenvalues.size())) {
    const Eigenvalue& e = r.eigenvalues[factor - 1];
    title += " - " + fixedText(e.value, 4) + " (" + fixedText(e.percent, 1) + " %)";
  }
  return title;
}

// The shape of a mark centred at (x, y): a circle for individuals, a
// triangle pointing up for attributes; hollow when supplementary.
std::string shape(bool attribute, bool supplementary, double x, double y, const std::string& cls,
                  const std::string& inner) {
  // Hollow wins over the kind's own fill; the stroke still tells attributes from individuals.
  std::string_view fill = supplementary ? style::kHollowFill
                          : attribute   ? style::kAttributeFill
                                        : style::kIndividualFill;
  std::string_view stroke = attribute ? style::kAttributeStroke : style::kIndividualStroke;
  std::string paint = " fill=\"" + std::string(fill) + "\" stroke=\"" + std::string(stroke) +
                      "\" stroke-width=\"" + px(style::kMarkStrokeWidth) + "\"";
  std::string s;
  if (attribute) {
    const double r = style::kTriangleRadius, half = r * kHalfSqrt3;
    // y grows downwards on the page, so the tip is at y - r and the base at y + r / 2, which puts
    // the triangle's centre of gravity on the point itself.
    s = "<polygon class=\"" + cls + "\" points=\"" + px(x) + "," + px(y - r) + " " + px(x + half) +
        "," + px(y + r / 2) + " " + px(x - half) + "," + px(y + r / 2) + "\"" + paint;
  } else {
    s = "<circle class=\"" + cls + "\" cx=\"" + px(x) + "\" cy=\"" + px(y) + "\" r=\"" +
        px(style::kCircleRadius) + "\"" + paint;
  }
  // inner goes in as markup, so its text must be escaped by the caller. With no inner the element
  // closes itself.
  return inner.empty() ? s + "/>" : s + ">" + inner + (attribute ? "</polygon>" : "</circle>");
}

// The extent of a mark centred at (x, y), its stroke included.
Box markBox(bool attribute, double x, double y) {
  // A stroke is centred on the outline, so half of its width lies outside the shape.
  const double stroke = style::kMarkStrokeWidth / 2;
  if (!attribute) {
    const double r = style::kCircleRadius + stroke;
    return {x - r, y - r, x + r, y + r};
  }
  // The box reaches r above the centre but only r / 2 below it, as the triangle does.
  const double r = style::kTriangleRadius, half = r * kHalfSqrt3;
  return {x - half - stroke, y - r - stroke, x + half + stroke, y + r / 2 + stroke};
}

// body is escaped here, so callers pass plain text; escaping it beforehand would show the
// entities. cls and extra are written as they are, and extra must begin with a blank to stand
// apart from the fill.
std::string text(double x, double y, double font, std::string_view anchor, std::string_view fill,
                 const std::string& cls, const std::string& body, const std::string& extra = "") {
  std::string s = "<text";
  if (!cls.empty()) s += " class=\"" + cls + "\"";
  s += " x=\"" + px(x) + "\" y=\"" + px(y) + "\" font-size=\"" + px(font) + "\"";
  if (anchor != "start") s += " text-anchor=\"" + std::string(anchor) + "\"";
  s += " fill=\"" + std::string(fill) + "\"" + extra + ">" + escapedText(body) + "</text>\n";
  return s;
}

std::string line(const std::string& cls, double x1, double y1, double x2, double y2,
                 std::string_view colour, double width) {
  return "<line class=\"" + cls + "\" x1=\"" + px(x1) + "\" y1=\"" + px(y1) + "\" x2=\"" + px(x2) +
         "\" y2=\"" + px(y2) + "\" stroke=\"" + std::string(colour) + "\" stroke-width=\"" +
         px(width) + "\"/>\n";
}

struct LegendItem {
  bool attribute, supplementary;
  std::string text;
};

}  // namespace

// Needs 1 <= h < v <= r.factors, so each pair of factors has one map, with the lower factor
// across. A bad pair or an unusable point throws before any text is written.
SvgMap svgMap(const Results& r, int h, int v) {
  if (h < 1 || v <= h || v > r.factors)
    throw std::invalid_argument("no map of factors " + std::to_string(h) + " and " +
                                std::to_string(v) + " among " + std::to_string(r.factors));
  std::vector<Mark> marks = marksOf(r, h, v);

  // Starting from 0 instead of the first mark keeps the origin inside the range, so both axes can
  // be drawn even when all points lie on one side.
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  for (const Mark& m : marks) {
    xmin = std::min(xmin, m.x);
    xmax = std::max(xmax, m.x);
    ymin = std::min(ymin, m.y);
    ymax = std::max(ymax, m.y);
  }
  auto frameAt = [&](double left) {
    return mapFrame(xmin, xmax, ymin, ymax, left, style::kMargin, style::kMaxDataSize,
                    style::kFramePad, style::kTickSpacing);
  };
  // The left margin holds the y tick labels and the rotated y title.
  MapFrame f = frameAt(0);
  // The frame at left 0 serves only to learn the y tick texts. The widest of them fixes the margin
  // of the second frame, which is built from the same ranges and sizes.
  double tickWidth = 0;
  for (const Tick& t : f.y_ticks)
    tickWidth = std::max(tickWidth, textWidth(fixedText(t.value, t.decimals), style::kTickFont));
  const double tickGap = style::kTickLength + 3;
  // The y title is turned by 90 degrees to the left, so its baseline is a vertical line and its
  // ascent reaches left from it; this x leaves half a margin free at the edge.
  const double titleBase = style::kMargin / 2 + style::kAscent * style::kTitleFont;
  f = frameAt(titleBase + 6 + tickWidth + tickGap);

  const std::string xTitle = axisTitle(r, h), yTitle = axisTitle(r, v);
  const double xTitleWidth = textWidth(xTitle, style::kTitleFont);
  // Centred under the frame unless that would cut the title's start. With the frame's centre at 50
  // and a title 120 wide, the centre moves to 4 + 60 = 64 and the text runs from 4 to 124.
  const double xTitleX = std::max(f.left + f.width / 2, 4 + xTitleWidth / 2);
  // The rows below the frame stack downwards, each placed from the one above it: tick texts, x
  // title, legend. A change to one moves those after it.
  const double tickBase = f.bottom() + style::kTickLength + style::kAscent * style::kTickFont + 2;
  const double xTitleBase = tickBase + 8 + style::kAscent * style::kTitleFont;
  const double legendY = xTitleBase + 10 + style::kLegendMark;

  // The legend names the kinds of point the map holds.
  std::vector<LegendItem> legend;
  for (bool attribute : {false, true})
    for (bool supplementary : {false, true}) {
      // A kind with no point gets no legend entry and takes no room in the legend's width.
      bool present = std::any_of(marks.begin(), marks.end(), [&](const Mark& m) {
        return m.attribute == attribute && m.point->supplementary == supplementary;
      });
      static constexpr const char* kNames[2][2] = {
          {"Individuals", "Supplementary individuals"},
          {"Attributes", "Supplementary attributes"}};
      if (present) legend.push_back({attribute, supplementary, kNames[attribute][supplementary]});
    }
  // Adds up the same steps by which lx advances when the legend is drawn; if the two differ, the
  // legend can run past the page.
  double legendWidth = 0;
  for (const LegendItem& item : legend)
    legendWidth += style::kLegendMark + 4 + textWidth(item.text, style::kLegendFont) +
                   style::kLegendSpacing;

  // The page is as wide as the widest of the frame, the legend and the x title, because a narrow
  // map can be shorter than either text.
  const double width = std::max({f.right() + style::kMargin, f.left + legendWidth,
                                 xTitleX + xTitleWidth / 2 + style::kMargin});
  const double height = legendY + style::kLegendMark / 2 + style::kMargin;

  // Marks and their labels.
  std::vector<LabelRequest> requests;
  const double labelHeight = (style::kAscent + style::kDescent) * style::kLabelFont;
  // Uses the second frame; centres from the first would miss the left margin. One request is added
  // for each mark, so places[i] belongs to marks[i].
  for (Mark& m : marks) {
    m.cx = f.px(m.x);
    m.cy = f.py(m.y);
    requests.push_back(
        {markBox(m.attribute, m.cx, m.cy), textWidth(m.label, style::kLabelFont), labelHeight});
  }
  const Box bounds{f.left, f.top, f.right(), f.bottom()};
  std::vector<LabelPlace> places = placeLabels(requests, bounds, style::kLabelGap);

  SvgMap map;
  // A label without a free place is still drawn further down, with the class "unplaced"; here it
  // is only collected for the description and the caller.
  for (std::size_t i = 0; i < marks.size(); ++i)
    if (!places[i].free)
      map.unplaced.push_back((marks[i].attribute ? "attribute: " : "individual: ") + marks[i].label);

  std::string& s = map.svg;
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + px(width) +
       "\" height=\"" + px(height) + "\" viewBox=\"0 0 " + px(width) + " " + px(height) +
       "\" font-family=\"" + std::string(style::kFontFamily) + "\">\n";
  s += "<title>" + escapedText(cleanText(r.input)) + ": factor " + std::to_string(h) +
       " across, factor " + std::to_string(v) + " up</title>\n";
  s += "<desc>Symmetric map of " + escapedText(cleanText(r.input)) + ", factors " +
       std::to_string(h) + " and " + std::to_string(v) + ": " +
       std::to_string(r.individual_points.size()) + " individuals, " +
       std::to_string(r.attribute_points.size()) + " attributes.\n";
  if (map.unplaced.empty()) {
    s += "Every label is placed free.";
  } else {
    s += "Labels not placed free (" + std::to_string(map.unplaced.size()) + "):";
    for (const std::string& u : map.unplaced) {
      s += '\n';
      s += escapedText(u);
    }
  }
  s += "</desc>\n";

  s += "<rect class=\"background\" x=\"0\" y=\"0\" width=\"" + px(width) + "\" height=\"" +
       px(height) + "\" fill=\"" + std::string(style::kBackground) + "\"/>\n";
  s += "<rect class=\"frame\" x=\"" + px(f.left) + "\" y=\"" + px(f.top) + "\" width=\"" +
       px(f.width) + "\" height=\"" + px(f.height) + "\" fill=\"none\" stroke=\"" +
       std::string(style::kFrameColour) + "\" stroke-width=\"1.00\"/>\n";
  s += line("axis-x", f.left, f.origin_y, f.right(), f.origin_y, style::kAxisColour,
            style::kAxisWidth);
  s += line("axis-y", f.origin_x, f.top, f.origin_x, f.bottom(), style::kAxisColour,
            style::kAxisWidth);

  s += "<g class=\"ticks\">\n";
  for (const Tick& t : f.x_ticks) {
    double x = f.px(t.value);
    s += line("tick-x", x, f.bottom(), x, f.bottom() + style::kTickLength, style::kFrameColour, 1);
    s += text(x, tickBase, style::kTickFont, "middle", style::kTextColour, "tick-x",
              fixedText(t.value, t.decimals));
  }
  for (const Tick& t : f.y_ticks) {
    double y = f.py(t.value);
    s += line("tick-y", f.left - style::kTickLength, y, f.left, y, style::kFrameColour, 1);
    // Text is placed by its baseline, so it is lowered by 0.35 of the font size to centre the
    // digits on the tick.
    s += text(f.left - tickGap, y + style::kTickFont * 0.35, style::kTickFont, "end",
              style::kTextColour, "tick-y", fixedText(t.value, t.decimals));
  }
  s += "</g>\n";

  s += text(xTitleX, xTitleBase, style::kTitleFont, "middle", style::kTextColour, "title-x",
            xTitle);
  const double yTitleY = f.top + f.height / 2;
  // Turned about its own anchor, so the title stays centred on the frame's height and reads from
  // bottom to top.
  s += text(titleBase, yTitleY, style::kTitleFont, "middle", style::kTextColour, "title-y",
            yTitle, " transform=\"rotate(-90 " + px(titleBase) + " " + px(yTitleY) + ")\"");

  s += "<g class=\"legend\">\n";
  double lx = f.left;
  for (const LegendItem& item : legend) {
    s += shape(item.attribute, item.supplementary, lx + style::kLegendMark / 2, legendY,
               "legend-mark", "") +
         "\n";
    s += text(lx + style::kLegendMark + 4, legendY + style::kLegendFont * 0.35, style::kLegendFont,
              "start", style::kTextColour, "", item.text);
    lx += style::kLegendMark + 4 + textWidth(item.text, style::kLegendFont) + style::kLegendSpacing;
  }
  s += "</g>\n";

  s += "<g class=\"marks\">\n";
  for (const Mark& m : marks) {
    std::string cls = m.attribute ? "attribute" : "individual";
    if (m.point->supplementary) cls += " supplementary";
    // Viewers show a title inside a shape as its tooltip. The cast to float gives short digits: a
    // coordinate held as 0.10000000149011612 is shown as 0.1.
    std::string title = "<title>" + escapedText(m.label) + " (" + kindName(m) +
                        "): " + shortestText(static_cast<float>(m.x)) + ", " +
                        shortestText(static_cast<float>(m.y)) + "</title>";
    s += shape(m.attribute, m.point->supplementary, m.cx, m.cy, cls, title) + "\n";
  }
  // Labels form a group after all the marks, so that no mark covers a label.
  s += "</g>\n<g class=\"labels\">\n";
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const Mark& m = marks[i];
    std::string cls = m.attribute ? "label attribute" : "label individual";
    if (m.point->supplementary) cls += " supplementary";
    if (!places[i].free) cls += " unplaced";
    std::string extra = m.point->supplementary ? " font-style=\"italic\"" : "";
    // The box gives the label's top edge, while SVG wants the baseline, which lies one ascent
    // lower.
    s += text(places[i].box.left, places[i].box.top + style::kAscent * style::kLabelFont,
              style::kLabelFont, "start", m.attribute ? style::kAttributeText : style::kIndividualText,
              cls, m.label, extra);
  }
  s += "</g>\n</svg>\n";
  return map;
}

// map.svg begins at the svg element itself. The XML declaration is added only for a file of its
// own, as it may not stand in the middle of another document.
std::string svgFile(const SvgMap& map) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + map.svg;
}

// Factors 1 and 2 give "map-1-2.svg"; the dash between them keeps 1 and 12 apart from 11 and 2.
std::string svgMapFileName(int h, int v) {
  return "map-" + std::to_string(h) + "-" + std::to_string(v) + ".svg";
}

}  // namespace quelmaro::companion

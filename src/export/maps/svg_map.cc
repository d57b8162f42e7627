#include "export/maps/svg_map.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include "export/maps/label_placement.h"
#include "export/maps/map_frame.h"
#include "export/outputs/number.h"
#include "export/maps/style.h"
#include "export/maps/text_width.h"
#include "export/maps/xml_text.h"

namespace quelmaro::companion {
namespace {

constexpr double kHalfSqrt3 = 0.8660254037844386;

std::string px(double v) { return fixedText(v, 2); }

// One point of the map as it is drawn.
struct Mark {
  const Point* point;
  bool attribute;
  std::string whole;      // the label cleaned, for its <title>
  std::string label;      // as drawn: at most kShownLabelChars characters
  double x, y;            // coordinates on factors h and v
  double cx = 0, cy = 0;  // its centre in the picture
};

std::string kindName(const Mark& m) {
  std::string kind = m.attribute ? "attribute" : "individual";
  return m.point->supplementary ? "supplementary " + kind : kind;
}

std::vector<Mark> marksOf(const Results& r, int h, int v) {
  std::vector<Mark> marks;
  auto add = [&](const std::vector<Point>& points, bool attribute) {
    for (const Point& p : points) {
      if (static_cast<int>(p.coordinates.size()) < r.factors)
        throw std::invalid_argument("point \"" + p.label + "\" has fewer coordinates than factors");
      double x = p.coordinates[h - 1], y = p.coordinates[v - 1];
      if (!std::isfinite(x) || !std::isfinite(y))
        throw std::invalid_argument("point \"" + p.label +
                                    "\" has a coordinate that is not finite");
      std::string whole = cleanText(p.label);
      std::string shown = shownLabel(whole);
      marks.push_back({&p, attribute, std::move(whole), std::move(shown), x, y});
    }
  };
  add(r.individual_points, false);
  add(r.attribute_points, true);
  return marks;
}

std::string axisTitle(const Results& r, int factor) {
  std::string title = "Factor " + std::to_string(factor);
  if (factor <= static_cast<int>(r.eigenvalues.size())) {
    const Eigenvalue& e = r.eigenvalues[factor - 1];
    title += " - " + fixedText(e.value, 4) + " (" + fixedText(e.percent, 1) + " %)";
  }
  return title;
}

// Appends each part to `s`: the writers build the picture in place.
void put(std::string& s, std::initializer_list<std::string_view> parts) {
  for (std::string_view p : parts) s += p;
}

// The shape of a mark centred at (x, y): a circle for individuals, a
// triangle pointing up for attributes; hollow when supplementary. A
// non-empty `title` (XML text) goes inside as its <title>.
void shape(std::string& s, bool attribute, bool supplementary, double x, double y,
           std::string_view cls, std::string_view title) {
  std::string_view fill = supplementary ? style::kHollowFill
                          : attribute   ? style::kAttributeFill
                                        : style::kIndividualFill;
  std::string_view stroke = attribute ? style::kAttributeStroke : style::kIndividualStroke;
  if (attribute) {
    const double r = style::kTriangleRadius, half = r * kHalfSqrt3;
    put(s, {"<polygon class=\"", cls, "\" points=\"", px(x), ",", px(y - r), " ", px(x + half), ",",
            px(y + r / 2), " ", px(x - half), ",", px(y + r / 2), "\""});
  } else {
    put(s, {"<circle class=\"", cls, "\" cx=\"", px(x), "\" cy=\"", px(y), "\" r=\"",
            px(style::kCircleRadius), "\""});
  }
  put(s, {" fill=\"", fill, "\" stroke=\"", stroke, "\" stroke-width=\"",
          px(style::kMarkStrokeWidth), "\""});
  if (title.empty()) {
    s += "/>\n";
  } else {
    put(s, {"><title>", title, "</title>", attribute ? "</polygon>\n" : "</circle>\n"});
  }
}

// The extent of a mark centred at (x, y), its stroke included.
Box markBox(bool attribute, double x, double y) {
  const double stroke = style::kMarkStrokeWidth / 2;
  if (!attribute) {
    const double r = style::kCircleRadius + stroke;
    return {x - r, y - r, x + r, y + r};
  }
  const double r = style::kTriangleRadius, half = r * kHalfSqrt3;
  return {x - half - stroke, y - r - stroke, x + half + stroke, y + r / 2 + stroke};
}

// A line of text; `body` is plain text, escaped here, `extra` more
// attributes as written.
void text(std::string& s, double x, double y, double font, std::string_view anchor,
          std::string_view fill, std::string_view cls, std::string_view body,
          std::string_view extra = "") {
  s += "<text";
  if (!cls.empty()) put(s, {" class=\"", cls, "\""});
  put(s, {" x=\"", px(x), "\" y=\"", px(y), "\" font-size=\"", px(font), "\""});
  if (anchor != "start") put(s, {" text-anchor=\"", anchor, "\""});
  put(s, {" fill=\"", fill, "\"", extra, ">", escapedText(body), "</text>\n"});
}

void line(std::string& s, std::string_view cls, double x1, double y1, double x2, double y2,
          std::string_view colour, double width) {
  put(s, {"<line class=\"", cls, "\" x1=\"", px(x1), "\" y1=\"", px(y1), "\" x2=\"", px(x2),
          "\" y2=\"", px(y2), "\" stroke=\"", colour, "\" stroke-width=\"", px(width), "\"/>\n"});
}

struct LegendItem {
  bool attribute, supplementary;
  std::string text;
};

// Where everything of a map goes, in picture pixels.
struct Layout {
  MapFrame frame;
  double width = 0, height = 0;  // the picture
  double tick_gap = 0;           // from the frame to a y tick label's end
  double x_tick_base = 0;        // baseline of the x tick labels
  double x_title_x = 0, x_title_base = 0;
  double y_title_base = 0;  // the rotated y title's baseline, across
  double legend_y = 0;      // centre line of the legend
  std::string x_title, y_title;
  std::vector<LegendItem> legend;
};

// The kinds of point the map holds, for its legend.
std::vector<LegendItem> legendOf(const std::vector<Mark>& marks) {
  static constexpr const char* kNames[2][2] = {{"Individuals", "Supplementary individuals"},
                                               {"Attributes", "Supplementary attributes"}};
  std::vector<LegendItem> legend;
  for (bool attribute : {false, true})
    for (bool supplementary : {false, true})
      if (std::any_of(marks.begin(), marks.end(), [&](const Mark& m) {
            return m.attribute == attribute && m.point->supplementary == supplementary;
          }))
        legend.push_back({attribute, supplementary, kNames[attribute][supplementary]});
  return legend;
}

double legendItemWidth(const LegendItem& item) {
  return style::kLegendMark + 4 + textWidth(item.text, style::kLegendFont) + style::kLegendSpacing;
}

// The frame from the data's extents (the origin included); to its left the
// y tick labels and the rotated y title, below it the x tick labels, the x
// title and the legend.
Layout layoutOf(const Results& r, int h, int v, const std::vector<Mark>& marks) {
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
  Layout l;
  l.frame = frameAt(0);  // the ticks do not depend on where the frame stands
  double tickWidth = 0;
  for (const Tick& t : l.frame.y_ticks)
    tickWidth = std::max(tickWidth, textWidth(fixedText(t.value, t.decimals), style::kTickFont));
  l.tick_gap = style::kTickLength + 3;
  l.y_title_base = style::kMargin / 2 + style::kAscent * style::kTitleFont;
  l.frame = frameAt(l.y_title_base + 6 + tickWidth + l.tick_gap);
  const MapFrame& f = l.frame;

  l.x_title = axisTitle(r, h);
  l.y_title = axisTitle(r, v);
  const double xTitleWidth = textWidth(l.x_title, style::kTitleFont);
  l.x_title_x = std::max(f.left + f.width / 2, 4 + xTitleWidth / 2);
  l.x_tick_base = f.bottom() + style::kTickLength + style::kAscent * style::kTickFont + 2;
  l.x_title_base = l.x_tick_base + 8 + style::kAscent * style::kTitleFont;
  l.legend_y = l.x_title_base + 10 + style::kLegendMark;
  l.legend = legendOf(marks);
  double legendWidth = 0;
  for (const LegendItem& item : l.legend) legendWidth += legendItemWidth(item);

  l.width = std::max({f.right() + style::kMargin, f.left + legendWidth,
                      l.x_title_x + xTitleWidth / 2 + style::kMargin});
  l.height = l.legend_y + style::kLegendMark / 2 + style::kMargin;
  return l;
}

void writeDescription(const Results& r, int h, int v, const std::vector<std::string>& unplaced,
                      std::string& s) {
  const std::string input = escapedText(cleanText(r.input));
  s += "<title>" + input + ": factor " + std::to_string(h) + " across, factor " +
       std::to_string(v) + " up</title>\n";
  s += "<desc>Symmetric map of " + input + ", factors " + std::to_string(h) + " and " +
       std::to_string(v) + ": " + std::to_string(r.individual_points.size()) + " individuals, " +
       std::to_string(r.attribute_points.size()) + " attributes.\n";
  if (unplaced.empty()) {
    s += "Every label is placed free.";
  } else {
    s += "Labels not placed free (" + std::to_string(unplaced.size()) + "):";
    for (const std::string& u : unplaced) {
      s += '\n';
      s += escapedText(u);
    }
  }
  s += "</desc>\n";
}

void writeFrameAndAxes(const Layout& l, std::string& s) {
  const MapFrame& f = l.frame;
  s += "<rect class=\"background\" x=\"0\" y=\"0\" width=\"" + px(l.width) + "\" height=\"" +
       px(l.height) + "\" fill=\"" + std::string(style::kBackground) + "\"/>\n";
  s += "<rect class=\"frame\" x=\"" + px(f.left) + "\" y=\"" + px(f.top) + "\" width=\"" +
       px(f.width) + "\" height=\"" + px(f.height) + "\" fill=\"none\" stroke=\"" +
       std::string(style::kFrameColour) + "\" stroke-width=\"1.00\"/>\n";
  line(s, "axis-x", f.left, f.origin_y, f.right(), f.origin_y, style::kAxisColour,
       style::kAxisWidth);
  line(s, "axis-y", f.origin_x, f.top, f.origin_x, f.bottom(), style::kAxisColour,
       style::kAxisWidth);
}

void writeTicksAndTitles(const Layout& l, std::string& s) {
  const MapFrame& f = l.frame;
  s += "<g class=\"ticks\">\n";
  for (const Tick& t : f.x_ticks) {
    const double x = f.px(t.value);
    line(s, "tick-x", x, f.bottom(), x, f.bottom() + style::kTickLength, style::kFrameColour, 1);
    text(s, x, l.x_tick_base, style::kTickFont, "middle", style::kTextColour, "tick-x",
         fixedText(t.value, t.decimals));
  }
  for (const Tick& t : f.y_ticks) {
    const double y = f.py(t.value);
    line(s, "tick-y", f.left - style::kTickLength, y, f.left, y, style::kFrameColour, 1);
    text(s, f.left - l.tick_gap, y + style::kTickFont * 0.35, style::kTickFont, "end",
         style::kTextColour, "tick-y", fixedText(t.value, t.decimals));
  }
  s += "</g>\n";
  text(s, l.x_title_x, l.x_title_base, style::kTitleFont, "middle", style::kTextColour, "title-x",
       l.x_title);
  const double y = f.top + f.height / 2;
  text(s, l.y_title_base, y, style::kTitleFont, "middle", style::kTextColour, "title-y", l.y_title,
       " transform=\"rotate(-90 " + px(l.y_title_base) + " " + px(y) + ")\"");
}

void writeLegend(const Layout& l, std::string& s) {
  s += "<g class=\"legend\">\n";
  double x = l.frame.left;
  for (const LegendItem& item : l.legend) {
    shape(s, item.attribute, item.supplementary, x + style::kLegendMark / 2, l.legend_y,
          "legend-mark", "");
    text(s, x + style::kLegendMark + 4, l.legend_y + style::kLegendFont * 0.35, style::kLegendFont,
         "start", style::kTextColour, "", item.text);
    x += legendItemWidth(item);
  }
  s += "</g>\n";
}

// The marks, each with a <title> for a browser to show, then the labels on
// top of every mark, in the same order.
void writePoints(const std::vector<Mark>& marks, const std::vector<LabelPlace>& places,
                 std::string& s) {
  s += "<g class=\"marks\">\n";
  for (const Mark& m : marks) {
    std::string cls = m.attribute ? "attribute" : "individual";
    if (m.point->supplementary) cls += " supplementary";
    const std::string title = escapedText(m.whole) + " (" + kindName(m) +
                              "): " + shortestText(static_cast<float>(m.x)) + ", " +
                              shortestText(static_cast<float>(m.y));
    shape(s, m.attribute, m.point->supplementary, m.cx, m.cy, cls, title);
  }
  s += "</g>\n<g class=\"labels\">\n";
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const Mark& m = marks[i];
    std::string cls = m.attribute ? "label attribute" : "label individual";
    if (m.point->supplementary) cls += " supplementary";
    if (!places[i].free) cls += " unplaced";
    const std::string extra = m.point->supplementary ? " font-style=\"italic\"" : "";
    text(s, places[i].box.left, places[i].box.top + style::kAscent * style::kLabelFont,
         style::kLabelFont, "start", m.attribute ? style::kAttributeText : style::kIndividualText,
         cls, m.label, extra);
  }
  s += "</g>\n";
}

}  // namespace

SvgMap svgMap(const Results& r, int h, int v) {
  if (h < 1 || v <= h || v > r.factors)
    throw std::invalid_argument("no map of factors " + std::to_string(h) + " and " +
                                std::to_string(v) + " among " + std::to_string(r.factors));
  std::vector<Mark> marks = marksOf(r, h, v);
  const Layout l = layoutOf(r, h, v, marks);

  std::vector<LabelRequest> requests;
  const double labelHeight = (style::kAscent + style::kDescent) * style::kLabelFont;
  for (Mark& m : marks) {
    m.cx = l.frame.px(m.x);
    m.cy = l.frame.py(m.y);
    requests.push_back(
        {markBox(m.attribute, m.cx, m.cy), textWidth(m.label, style::kLabelFont), labelHeight});
  }
  const Box bounds{l.frame.left, l.frame.top, l.frame.right(), l.frame.bottom()};
  const std::vector<LabelPlace> places = placeLabels(requests, bounds, style::kLabelGap);

  SvgMap map;
  map.h = h;
  map.v = v;
  for (std::size_t i = 0; i < marks.size(); ++i)
    if (!places[i].free)
      map.unplaced.push_back((marks[i].attribute ? "attribute: " : "individual: ") +
                             marks[i].label);

  std::string& s = map.svg;
  s.reserve(2000 + 400 * marks.size());
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + px(l.width) +
       "\" height=\"" + px(l.height) + "\" viewBox=\"0 0 " + px(l.width) + " " + px(l.height) +
       "\" font-family=\"" + std::string(style::kFontFamily) + "\">\n";
  writeDescription(r, h, v, map.unplaced, s);
  writeFrameAndAxes(l, s);
  writeTicksAndTitles(l, s);
  writeLegend(l, s);
  writePoints(marks, places, s);
  s += "</svg>\n";
  return map;
}

std::vector<SvgMap> svgMaps(const Results& r) {
  std::vector<SvgMap> maps;
  for (int h = 1; h <= r.factors; ++h)
    for (int v = h + 1; v <= r.factors; ++v) maps.push_back(svgMap(r, h, v));
  return maps;
}

std::string svgFile(const SvgMap& map) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + map.svg;
}

std::string svgMapFileName(int h, int v) {
  return "map-" + std::to_string(h) + "-" + std::to_string(v) + ".svg";
}

}  // namespace quelmaro::companion

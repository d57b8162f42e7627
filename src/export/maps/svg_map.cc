#include "export/maps/svg_map.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <initializer_list>
#include <map>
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

// The text sizes of a map, from the label size.
struct Fonts {
  double label, tick, title, legend;
  explicit Fonts(double size) : label(size), tick(size - 1), title(size + 1), legend(size) {}
};

// One point of the map as it is drawn.
struct Mark {
  const Point* point;
  bool attribute;
  std::size_t index;      // in its kind's list
  std::string whole;      // the label cleaned, for its <title> (drawn marks only)
  std::string label;      // as drawn: at most kShownLabelChars characters
  double x, y;            // coordinates on factors h and v
  double contribution;    // to the two factors, -1 for a supplementary point
  double cos2;            // on the two factors
  bool drawn = true;      // as a mark; else in the density shade
  bool labelled = false;
  double cx = 0, cy = 0;  // its centre in the picture
};

std::string kindName(const Mark& m) {
  std::string kind = m.attribute ? "attribute" : "individual";
  return m.point->supplementary ? "supplementary " + kind : kind;
}

}  // namespace

double planeContribution(const Results& r, const Point& p, int h, int v) {
  if (!p.contributions || static_cast<int>(p.contributions->size()) < v) return -1;
  auto value = [&](int k) {
    return k <= static_cast<int>(r.eigenvalues.size())
               ? static_cast<double>(r.eigenvalues[k - 1].value)
               : 1.0;
  };
  const double wh = value(h), wv = value(v);
  const double ch = (*p.contributions)[h - 1], cv = (*p.contributions)[v - 1];
  return wh + wv > 0 ? (ch * wh + cv * wv) / (wh + wv) : (ch + cv) / 2;
}

void checkMapOptions(const MapOptions& o) {
  if (!(o.width >= 300 && o.width <= 4000))
    throw std::invalid_argument("a map's width must be 300 to 4000 pixels");
  if (!(o.font_size >= 6 && o.font_size <= 48))
    throw std::invalid_argument("a map's font size must be 6 to 48 pixels");
}

namespace {

std::vector<Mark> marksOf(const Results& r, int h, int v) {
  std::vector<Mark> marks;
  auto add = [&](const std::vector<Point>& points, bool attribute) {
    for (std::size_t i = 0; i < points.size(); ++i) {
      const Point& p = points[i];
      if (static_cast<int>(p.coordinates.size()) < r.factors)
        throw std::invalid_argument("point \"" + p.label + "\" has fewer coordinates than factors");
      double x = p.coordinates[h - 1], y = p.coordinates[v - 1];
      if (!std::isfinite(x) || !std::isfinite(y))
        throw std::invalid_argument("point \"" + p.label +
                                    "\" has a coordinate that is not finite");
      auto cos2 = [&](int k) {
        return k <= static_cast<int>(p.cos2.size()) ? p.cos2[k - 1] : 0.0;
      };
      marks.push_back(
          {&p, attribute, i, {}, {}, x, y, planeContribution(r, p, h, v), cos2(h) + cos2(v)});
    }
  };
  add(r.individual_points, false);
  add(r.attribute_points, true);
  return marks;
}

// Ranks each kind by contribution, then cos2, then the table's order; the
// first kMostMarks of a kind are drawn, the first `labels` labelled.
// Returns the order in which the labels are placed: by contribution across
// both kinds.
// A point's place in the order of its kind: by contribution, then cos2,
// then the table's order.
struct RankKey {
  double contribution, cos2;
  std::size_t index;
  bool operator<(const RankKey& o) const {
    if (contribution != o.contribution) return contribution > o.contribution;
    if (cos2 != o.cos2) return cos2 > o.cos2;
    return index < o.index;
  }
};

std::vector<std::size_t> selectMarks(std::vector<Mark>& marks, const MapOptions& o) {
  auto keyOf = [&](std::size_t i) { return RankKey{marks[i].contribution, marks[i].cos2, i}; };
  for (bool attribute : {false, true}) {
    std::vector<RankKey> kind;
    for (std::size_t i = 0; i < marks.size(); ++i)
      if (marks[i].attribute == attribute) kind.push_back(keyOf(i));
    // Only the drawn marks need their order.
    const std::size_t drawn = std::min(kind.size(), kMostMarks);
    const auto drawnEnd = kind.begin() + static_cast<std::ptrdiff_t>(drawn);
    std::nth_element(kind.begin(), drawnEnd, kind.end());
    std::sort(kind.begin(), drawnEnd);
    const std::size_t labels = o.labels ? *o.labels
                               : kind.size() <= kFewPoints ? kind.size()
                                                           : kManyLabels;
    for (std::size_t k = 0; k < kind.size(); ++k) {
      Mark& m = marks[kind[k].index];
      m.drawn = k < drawn;
      m.labelled = m.drawn && k < labels;
    }
  }
  std::vector<RankKey> labelled;
  for (std::size_t i = 0; i < marks.size(); ++i)
    if (marks[i].labelled) labelled.push_back(keyOf(i));
  std::sort(labelled.begin(), labelled.end());
  std::vector<std::size_t> order;
  order.reserve(labelled.size());
  for (const RankKey& k : labelled) order.push_back(k.index);
  return order;
}

// The labels of the drawn marks, cleaned and cut to their shown length.
void nameDrawnMarks(std::vector<Mark>& marks) {
  for (Mark& m : marks)
    if (m.drawn) {
      m.whole = cleanText(m.point->label);
      m.label = shownLabel(m.whole);
    }
}

std::string axisTitle(const Results& r, int factor) {
  std::string title = "Factor " + std::to_string(factor);
  if (factor <= static_cast<int>(r.eigenvalues.size())) {
    const Eigenvalue& e = r.eigenvalues[factor - 1];
    title += ": " + fixedText(e.value, 4) + " (" + fixedText(e.percent, 1) + " %)";
  }
  return title;
}

// The fill of an active mark: its kind's colour, or the class of its
// contribution or cos2 on the scale.
int scaleClass(const Mark& m, ColourBy by, double average) {
  if (by == ColourBy::cos2) return std::clamp(static_cast<int>(m.cos2 * 5), 0, 4);
  const double ratio = average > 0 ? m.contribution / average : 0;
  return ratio < 0.5 ? 0 : ratio < 1 ? 1 : ratio < 2 ? 2 : ratio < 4 ? 3 : 4;
}

// The shape of a mark centred at (x, y): a circle for individuals, a
// triangle pointing up for attributes; hollow when supplementary. `more`
// is written among the attributes as it is, a non-empty `title` (XML text)
// goes inside as its <title>.
void shape(std::string& s, bool attribute, std::string_view fill, double x, double y,
           std::string_view cls, std::string_view more, std::string_view title) {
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
          px(style::kMarkStrokeWidth), "\"", more});
  if (title.empty()) {
    s += "/>\n";
  } else {
    put(s, {"><title>", title, "</title>", attribute ? "</polygon>\n" : "</circle>\n"});
  }
}

std::string_view kindFill(bool attribute, bool supplementary) {
  return supplementary ? style::kHollowFill
         : attribute   ? style::kAttributeFill
                       : style::kIndividualFill;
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

// An item of the legend: a kind's mark, or a class of the colour scale
// (a square of its colour), or the row's heading (text alone).
struct LegendItem {
  enum { kind, swatch, heading } what;
  bool attribute = false, supplementary = false;
  std::string colour;
  std::string text;
};

// Where everything of a map goes, in picture pixels.
struct Layout {
  Fonts fonts{13};
  MapFrame frame;
  double width = 0, height = 0;  // the picture
  double tick_gap = 0;           // from the frame to a y tick label's end
  double x_tick_base = 0;        // baseline of the x tick labels
  double x_title_x = 0, x_title_base = 0;
  double y_title_base = 0;           // the rotated y title's baseline, across
  std::vector<double> legend_rows;   // centre line of each legend row
  std::string x_title, y_title;
  std::vector<std::vector<LegendItem>> legend;  // by row
  bool scale = false;                            // the marks filled by a colour scale
};

// The legend: the kinds of point the map holds, then the colour scale.
std::vector<std::vector<LegendItem>> legendOf(const std::vector<Mark>& marks, int h, int v,
                                              ColourBy by) {
  static constexpr const char* kNames[2][2] = {{"Individuals", "Supplementary individuals"},
                                               {"Attributes", "Supplementary attributes"}};
  std::vector<std::vector<LegendItem>> rows(1);
  for (bool attribute : {false, true})
    for (bool supplementary : {false, true})
      if (std::any_of(marks.begin(), marks.end(), [&](const Mark& m) {
            return m.attribute == attribute && m.point->supplementary == supplementary;
          }))
        rows[0].push_back({LegendItem::kind, attribute, supplementary, "",
                           kNames[attribute][supplementary]});
  if (by == ColourBy::kind) return rows;
  const std::string pair = std::to_string(h) + " and " + std::to_string(v);
  static constexpr const char* kContribution[] = {"< 0.5", "0.5-1", "1-2", "2-4", "4 or more"};
  static constexpr const char* kCos2[] = {"0-0.2", "0.2-0.4", "0.4-0.6", "0.6-0.8", "0.8-1"};
  rows.emplace_back();
  rows[1].push_back({LegendItem::heading, false, false, "",
                     by == ColourBy::contribution
                         ? "Contribution to factors " + pair + ", times the average:"
                         : "cos2 on factors " + pair + ":"});
  for (int k = 0; k < 5; ++k)
    rows[1].push_back({LegendItem::swatch, false, false, std::string(style::kScale[k]),
                       by == ColourBy::contribution ? kContribution[k] : kCos2[k]});
  return rows;
}

double legendItemWidth(const LegendItem& item, const Fonts& fonts) {
  const double mark = item.what == LegendItem::heading ? 0 : style::kLegendMark + 4;
  return mark + textWidth(item.text, fonts.legend) + style::kLegendSpacing;
}

// The frame from the data's extents (the origin included); to its left the
// y tick labels and the rotated y title, below it the x tick labels, the x
// title and the legend. The data take the width the options ask for, less
// the room of the ticks, titles and margins, on their longer side.
Layout layoutOf(const Results& r, int h, int v, const std::vector<Mark>& marks,
                const MapOptions& o) {
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  for (const Mark& m : marks) {
    xmin = std::min(xmin, m.x);
    xmax = std::max(xmax, m.x);
    ymin = std::min(ymin, m.y);
    ymax = std::max(ymax, m.y);
  }
  Layout l;
  l.fonts = Fonts(o.font_size);
  const Fonts& fonts = l.fonts;
  const double pad = std::max(style::kFramePad, 3.6 * fonts.label);
  auto frameAt = [&](double left, double data) {
    return mapFrame(xmin, xmax, ymin, ymax, left, style::kMargin, data, pad,
                    style::kTickSpacing);
  };
  l.tick_gap = style::kTickLength + 3;
  l.y_title_base = style::kMargin / 2 + style::kAscent * fonts.title;
  // The room left of the frame depends on the ticks, which depend on the
  // scale: measured once at a first guess of the scale, then at the scale.
  auto leftOf = [&](const MapFrame& f) {
    double tickWidth = 0;
    for (const Tick& t : f.y_ticks)
      tickWidth = std::max(tickWidth, textWidth(fixedText(t.value, t.decimals), fonts.tick));
    return l.y_title_base + 6 + tickWidth + l.tick_gap;
  };
  double data = std::max(100.0, o.width - 160), left = 0;
  for (int pass = 0; pass < 3; ++pass) {
    left = leftOf(frameAt(0, data));  // the ticks do not depend on where the frame stands
    data = std::max(100.0, o.width - left - 2 * pad - style::kMargin);
  }
  l.frame = frameAt(left, data);
  const MapFrame& f = l.frame;

  l.x_title = axisTitle(r, h);
  l.y_title = axisTitle(r, v);
  const double xTitleWidth = textWidth(l.x_title, fonts.title);
  l.x_title_x = std::max(f.left + f.width / 2, 4 + xTitleWidth / 2);
  l.x_tick_base = f.bottom() + style::kTickLength + style::kAscent * fonts.tick + 2;
  l.x_title_base = l.x_tick_base + 8 + style::kAscent * fonts.title;
  // Rows wider than the picture are broken before the item that does not fit.
  std::vector<std::vector<LegendItem>> rows;
  for (const auto& row : legendOf(marks, h, v, o.colour_by)) {
    double width = 0;
    rows.emplace_back();
    for (const LegendItem& item : row) {
      const double w = legendItemWidth(item, fonts);
      if (!rows.back().empty() && f.left + width + w > o.width) {
        rows.emplace_back();
        width = 0;
      }
      rows.back().push_back(item);
      width += w;
    }
  }
  l.legend = std::move(rows);
  l.scale = o.colour_by != ColourBy::kind;
  const double rowHeight = std::max(style::kLegendMark, fonts.legend) + 8;
  double widest = 0, y = l.x_title_base + 10 + rowHeight / 2;
  for (const auto& row : l.legend) {
    double width = 0;
    for (const LegendItem& item : row) width += legendItemWidth(item, fonts);
    widest = std::max(widest, width - style::kLegendSpacing + style::kMargin);
    l.legend_rows.push_back(y);
    y += rowHeight;
  }
  l.width = std::max({f.right() + style::kMargin, f.left + widest,
                      l.x_title_x + xTitleWidth / 2 + style::kMargin});
  l.height = l.legend_rows.back() + rowHeight / 2 + style::kMargin;
  return l;
}

// The marks of points that are drawn without a label, and the points that
// are shaded: counted and listed in the map's <desc>.
struct Description {
  std::vector<std::string> unlabelled;
  std::size_t shaded = 0;
  std::size_t labelled = 0;
  std::size_t leaders = 0;
};

std::string pointName(const Mark& m) {
  return (m.attribute ? "attribute: " : "individual: ") + m.label;
}

void writeDescription(const Results& r, int h, int v, const SvgMap& map, const Description& d,
                      std::string& s) {
  const std::string input = escapedText(cleanText(r.input));
  s += "<title>" + input + ": factor " + std::to_string(h) + " across, factor " +
       std::to_string(v) + " up</title>\n";
  s += "<desc>Symmetric map of " + input + ", factors " + std::to_string(h) + " and " +
       std::to_string(v) + ": " + std::to_string(r.individual_points.size()) + " individuals, " +
       std::to_string(r.attribute_points.size()) + " attributes.\n";
  s += std::to_string(d.labelled) + " labels, placed in the order of the points' contribution "
       "to the two factors.\n";
  if (map.unplaced.empty()) {
    s += "Every label is placed free.";
  } else {
    s += "Labels not placed free (" + std::to_string(map.unplaced.size()) + "):";
    for (const std::string& u : map.unplaced) s += '\n' + escapedText(u);
  }
  if (d.leaders) {
    s += "\nLabels tied to their marks by a leader line: " + std::to_string(d.leaders) + ".";
  }
  if (!d.unlabelled.empty()) {
    s += "\nPoints drawn without a label (" + std::to_string(d.unlabelled.size()) + "):";
    for (const std::string& u : d.unlabelled) s += '\n' + escapedText(u);
  }
  if (d.shaded) {
    s += "\nPoints drawn as a shade of density, without a mark: " + std::to_string(d.shaded) +
         " (beyond the " + std::to_string(kMostMarks) + " contributing most of each kind).";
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
  const Fonts& fonts = l.fonts;
  s += "<g class=\"ticks\">\n";
  for (const Tick& t : f.x_ticks) {
    const double x = f.px(t.value);
    line(s, "tick-x", x, f.bottom(), x, f.bottom() + style::kTickLength, style::kFrameColour, 1);
    text(s, x, l.x_tick_base, fonts.tick, "middle", style::kTextColour, "tick-x",
         fixedText(t.value, t.decimals));
  }
  for (const Tick& t : f.y_ticks) {
    const double y = f.py(t.value);
    line(s, "tick-y", f.left - style::kTickLength, y, f.left, y, style::kFrameColour, 1);
    text(s, f.left - l.tick_gap, y + fonts.tick * 0.35, fonts.tick, "end", style::kTextColour,
         "tick-y", fixedText(t.value, t.decimals));
  }
  s += "</g>\n";
  text(s, l.x_title_x, l.x_title_base, fonts.title, "middle", style::kTextColour, "title-x",
       l.x_title);
  const double y = f.top + f.height / 2;
  text(s, l.y_title_base, y, fonts.title, "middle", style::kTextColour, "title-y", l.y_title,
       " transform=\"rotate(-90 " + px(l.y_title_base) + " " + px(y) + ")\"");
}

void writeLegend(const Layout& l, std::string& s) {
  s += "<g class=\"legend\">\n";
  for (std::size_t row = 0; row < l.legend.size(); ++row) {
    const double y = l.legend_rows[row];
    double x = l.frame.left;
    for (const LegendItem& item : l.legend[row]) {
      double textX = x;
      if (item.what == LegendItem::kind) {
        // Under a colour scale the kinds' marks show their shapes alone.
        const std::string_view fill = l.scale && !item.supplementary
                                          ? style::kNeutralFill
                                          : kindFill(item.attribute, item.supplementary);
        shape(s, item.attribute, fill, x + style::kLegendMark / 2, y, "legend-mark", "", "");
        textX += style::kLegendMark + 4;
      } else if (item.what == LegendItem::swatch) {
        const double half = style::kLegendMark / 2;
        put(s, {"<rect class=\"legend-mark\" x=\"", px(x), "\" y=\"", px(y - half),
                "\" width=\"", px(2 * half), "\" height=\"", px(2 * half), "\" fill=\"",
                item.colour, "\" stroke=\"", style::kAxisColour, "\" stroke-width=\"0.50\"/>\n"});
        textX += style::kLegendMark + 4;
      }
      text(s, textX, y + l.fonts.legend * 0.35, l.fonts.legend, "start", style::kTextColour,
           "legend-text", item.text);
      x += legendItemWidth(item, l.fonts);
    }
  }
  s += "</g>\n";
}

// The points without a mark as squares of their kind's colour, darker
// where more of them fall.
void writeDensity(const std::vector<Mark>& marks, const Layout& l, std::string& s) {
  const MapFrame& f = l.frame;
  std::map<std::pair<long, long>, int> bins[2];
  for (const Mark& m : marks)
    if (!m.drawn)
      ++bins[m.attribute][{static_cast<long>(std::floor((m.cx - f.left) / style::kDensityBin)),
                           static_cast<long>(std::floor((m.cy - f.top) / style::kDensityBin))}];
  if (bins[0].empty() && bins[1].empty()) return;
  s += "<g class=\"density\">\n";
  for (int kind = 0; kind < 2; ++kind) {
    int most = 1;
    for (const auto& [bin, count] : bins[kind]) most = std::max(most, count);
    const std::string fill(kind ? style::kAttributeFill : style::kIndividualFill);
    const std::string cls = kind ? "density attribute" : "density individual";
    for (const auto& [bin, count] : bins[kind]) {
      const double opacity = 0.15 + 0.6 * std::sqrt(static_cast<double>(count) / most);
      const double x = f.left + static_cast<double>(bin.first) * style::kDensityBin;
      const double y = f.top + static_cast<double>(bin.second) * style::kDensityBin;
      put(s, {"<rect class=\"", cls, "\" x=\"", px(x), "\" y=\"", px(y), "\" width=\"",
              px(style::kDensityBin), "\" height=\"", px(style::kDensityBin), "\" fill=\"", fill,
              "\" fill-opacity=\"", fixedText(opacity, 2), "\"><title>",
              std::to_string(count), kind ? " attributes" : " individuals",
              "</title></rect>\n"});
    }
  }
  s += "</g>\n";
}

// What a mark's tooltip tells: its label and kind, its coordinates, its
// contributions and cos2 on the map's two factors, and its quality.
std::string tooltip(const Mark& m, int h, int v) {
  const Point& p = *m.point;
  std::string t = escapedText(m.whole) + " (" + kindName(m) + "): " + fixedText(m.x, 4) + ", " +
                  fixedText(m.y, 4);
  if (p.contributions && static_cast<int>(p.contributions->size()) >= v)
    t += "; ctr " + fixedText((*p.contributions)[h - 1], 1) + " %, " +
         fixedText((*p.contributions)[v - 1], 1) + " %";
  if (static_cast<int>(p.cos2.size()) >= v)
    t += "; cos2 " + fixedText(p.cos2[h - 1], 3) + ", " + fixedText(p.cos2[v - 1], 3);
  return t + "; quality " + fixedText(p.quality, 3);
}

std::string pointId(const Mark& m) {
  std::string id(1, m.attribute ? 'a' : 'i');
  return id += std::to_string(m.index);
}

// The marks, each with a <title> for a browser to show, then the leader
// lines, then the labels on top of everything, in the points' order.
void writePoints(const std::vector<Mark>& marks, const std::vector<LabelPlace>& places,
                 const std::vector<double>& averages, const Layout& l, const MapOptions& o,
                 int h, int v, std::string& s) {
  s += "<g class=\"marks\">\n";
  for (const Mark& m : marks) {
    if (!m.drawn) continue;
    std::string cls = m.attribute ? "attribute" : "individual";
    if (m.point->supplementary) cls += " supplementary";
    std::string more = " data-p=\"" + pointId(m) + "\"";
    if (!m.labelled) {
      cls += " unlabelled";
      more += " opacity=\"" + fixedText(style::kUnlabelledOpacity, 2) + "\"";
    }
    std::string_view fill = kindFill(m.attribute, m.point->supplementary);
    if (o.colour_by != ColourBy::kind && !m.point->supplementary)
      fill = style::kScale[scaleClass(m, o.colour_by, averages[m.attribute])];
    shape(s, m.attribute, fill, m.cx, m.cy, cls, more, tooltip(m, h, v));
  }
  s += "</g>\n<g class=\"leaders\">\n";
  for (std::size_t i = 0; i < marks.size(); ++i)
    if (marks[i].labelled && places[i].leader) {
      const LabelPlace& p = places[i];
      put(s, {"<line class=\"leader ", marks[i].attribute ? "attribute" : "individual",
              marks[i].point->supplementary ? " supplementary" : "", "\" data-p=\"",
              pointId(marks[i]), "\" x1=\"", px(p.leader_x1),
              "\" y1=\"", px(p.leader_y1), "\" x2=\"", px(p.leader_x2), "\" y2=\"",
              px(p.leader_y2), "\" stroke=\"", style::kLeaderColour, "\" stroke-width=\"",
              px(style::kLeaderWidth), "\"/>\n"});
    }
  s += "</g>\n<g class=\"labels\">\n";
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const Mark& m = marks[i];
    if (!m.labelled) continue;
    const LabelPlace& p = places[i];
    std::string cls = m.attribute ? "label attribute" : "label individual";
    if (m.point->supplementary) cls += " supplementary";
    if (!p.free) cls += " unplaced";
    if (p.leader) cls += " leader";
    std::string extra = " data-p=\"" + pointId(m) + "\"";
    if (m.point->supplementary) extra += " font-style=\"italic\"";
    const double x = p.anchor == Anchor::start ? p.box.left
                     : p.anchor == Anchor::end ? p.box.right
                                               : (p.box.left + p.box.right) / 2;
    const std::string_view anchor = p.anchor == Anchor::start ? "start"
                                    : p.anchor == Anchor::end ? "end"
                                                              : "middle";
    text(s, x, p.box.top + style::kAscent * l.fonts.label, l.fonts.label, anchor,
         m.attribute ? style::kAttributeText : style::kIndividualText, cls, m.label, extra);
  }
  s += "</g>\n";
}

// The average contribution of an active point of each kind to a factor:
// 100 % over their number.
std::vector<double> averageContributions(const Results& r) {
  std::vector<double> averages;
  for (const auto* points : {&r.individual_points, &r.attribute_points}) {
    const auto active = std::count_if(points->begin(), points->end(),
                                      [](const Point& p) { return !p.supplementary; });
    averages.push_back(active ? 100.0 / static_cast<double>(active) : 0.0);
  }
  return averages;
}

}  // namespace

SvgMap svgMap(const Results& r, int h, int v, const MapOptions& o) {
  if (h < 1 || v <= h || v > r.factors)
    throw std::invalid_argument("no map of factors " + std::to_string(h) + " and " +
                                std::to_string(v) + " among " + std::to_string(r.factors));
  checkMapOptions(o);
  std::vector<Mark> marks = marksOf(r, h, v);
  const std::vector<std::size_t> order = selectMarks(marks, o);
  nameDrawnMarks(marks);
  const Layout l = layoutOf(r, h, v, marks, o);

  std::vector<MarkShape> shapes;
  std::vector<std::size_t> shapeOf(marks.size(), 0);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    Mark& m = marks[i];
    m.cx = l.frame.px(m.x);
    m.cy = l.frame.py(m.y);
    if (!m.drawn) continue;
    shapeOf[i] = shapes.size();
    const Box box = markBox(m.attribute, m.cx, m.cy);
    shapes.push_back({box, (box.left + box.right) / 2, (box.top + box.bottom) / 2});
  }
  std::vector<LabelRequest> requests;
  requests.reserve(order.size());
  const double labelHeight = (style::kAscent + style::kDescent) * l.fonts.label;
  for (std::size_t i : order)
    requests.push_back({shapeOf[i], textWidth(marks[i].label, l.fonts.label), labelHeight});
  const Box bounds{l.frame.left, l.frame.top, l.frame.right(), l.frame.bottom()};
  const std::vector<LabelPlace> placed = placeLabels(shapes, requests, bounds, style::kLabelGap);
  std::vector<LabelPlace> places(marks.size());
  for (std::size_t k = 0; k < order.size(); ++k) places[order[k]] = placed[k];

  SvgMap map;
  map.h = h;
  map.v = v;
  Description d;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const Mark& m = marks[i];
    if (!m.drawn) {
      ++d.shaded;
    } else if (!m.labelled) {
      d.unlabelled.push_back(pointName(m));
    } else {
      ++d.labelled;
      if (!places[i].free) map.unplaced.push_back(pointName(m));
      if (places[i].leader) ++d.leaders;
    }
  }
  map.leaders = d.leaders;
  map.unlabelled = d.unlabelled.size();
  map.shaded = d.shaded;

  std::string& s = map.svg;
  s.reserve(3000 + 300 * marks.size());
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + px(l.width) +
       "\" height=\"" + px(l.height) + "\" viewBox=\"0 0 " + px(l.width) + " " + px(l.height) +
       "\" font-family=\"" + std::string(style::kFontFamily) + "\">\n";
  writeDescription(r, h, v, map, d, s);
  writeFrameAndAxes(l, s);
  writeTicksAndTitles(l, s);
  writeLegend(l, s);
  writeDensity(marks, l, s);
  writePoints(marks, places, averageContributions(r), l, o, h, v, s);
  s += "</svg>\n";
  return map;
}

std::vector<SvgMap> svgMaps(const Results& r, const MapOptions& o) {
  std::vector<SvgMap> maps;
  for (int h = 1; h <= r.factors; ++h)
    for (int v = h + 1; v <= r.factors; ++v) maps.push_back(svgMap(r, h, v, o));
  return maps;
}

std::string svgFile(const SvgMap& map) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + map.svg;
}

std::string svgMapFileName(int h, int v) {
  return "map-" + std::to_string(h) + "-" + std::to_string(v) + ".svg";
}

}  // namespace quelmaro::companion

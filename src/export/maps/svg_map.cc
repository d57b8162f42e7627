/*
 * Draws the map of two factors as one SVG text and gathers the counts and lists that go with it.
 * svgMap is the centre: it turns the results into marks, selects which are drawn, lays out the
 * frame, chooses and places the labels, tallies the outcome and then lets the writers append to a
 * single string. The order of the writers is the order of painting, so later parts cover earlier
 * ones. Label places are matched to marks by position, so the vector of marks must keep its order
 * and size once the places are made.
 */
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
#include "export/maps/map_layout.h"
#include "export/maps/map_selection.h"
#include "export/outputs/number.h"
#include "export/maps/style.h"
#include "export/maps/text_width.h"
#include "export/maps/xml_text.h"

namespace quelmaro::companion {
namespace {

// Two decimals are enough for positions on the drawing. Values that get multiplied later, such as
// bin sizes and the zoom data, bypass this and keep more digits.
std::string px(double v) { return fixedText(v, 2); }

// The flag `attribute` serves as an index here and throughout: false picks entry 0, the
// individuals, and true picks entry 1, the attributes.
std::string kindName(const Mark& m, const MapOptions& o) {
  const std::string& kind = o.names[m.attribute].one;
  return m.point->supplementary ? "supplementary " + kind : kind;
}

}  // namespace

// Both limits themselves are allowed. Each range is written as a negated "inside" test, so a NaN,
// for which every comparison is false, would be refused too.
void checkMapOptions(const MapOptions& o) {
  if (!(o.width >= 300 && o.width <= 4000))
    throw std::invalid_argument("a map's width must be 300 to 4000 pixels");
  if (!(o.font_size >= 6 && o.font_size <= 48))
    throw std::invalid_argument("a map's font size must be 6 to 48 pixels");
}

namespace {

// The fill of an active mark: its kind's colour, or the class of its
// contribution or cos2 on the scale.
int scaleClass(const Mark& m, ColourBy by, double average) {
  // The product is cut to a whole number: a cos2 of 0.39 gives 1.95 and so class 1. Exactly 1.0
  // would give 5, past the end of the scale, hence the clamp to 4.
  if (by == ColourBy::cos2) return std::clamp(static_cast<int>(m.cos2 * 5), 0, 4);
  // An average of zero would divide by zero; all marks then fall in the lightest class.
  const double ratio = average > 0 ? m.contribution / average : 0;
  // The classes double in width around the average, and a limit belongs to the class above it. A
  // contribution of 3 against an average of 2 is a ratio of 1.5, which is class 2.
  return ratio < 0.5 ? 0 : ratio < 1 ? 1 : ratio < 2 ? 2 : ratio < 4 ? 3 : 4;
}

// The shape of a mark centred at (x, y): a circle for individuals, a
// triangle pointing up for attributes; hollow when supplementary. `more`
// is written among the attributes as it is, a non-empty `title` (XML text)
// goes inside as its <title>.
void shape(std::string& s, bool attribute, std::string_view fill, double x, double y,
           std::string_view cls, std::string_view more, std::string_view title) {
  // The rim keeps its kind's colour whatever the fill, so a hollow or scale-coloured mark still
  // shows which kind it is.
  std::string_view stroke = attribute ? style::kAttributeStroke : style::kIndividualStroke;
  if (attribute) {
    // The centre of the triangle lies at (x, y): the tip is r above it and the base r / 2 below,
    // as y grows downwards. With r = 6 at (100, 50) the corners are (100, 44), (105.20, 53) and
    // (94.80, 53).
    const double r = style::kTriangleRadius, half = style::kTriangleHalfSide;
    put(s, {"<polygon class=\"", cls, "\" points=\"", px(x), ",", px(y - r), " ", px(x + half), ",",
            px(y + r / 2), " ", px(x - half), ",", px(y + r / 2), "\""});
  } else {
    put(s, {"<circle class=\"", cls, "\" cx=\"", px(x), "\" cy=\"", px(y), "\" r=\"",
            px(style::kCircleRadius), "\""});
  }
  put(s, {" fill=\"", fill, "\" stroke=\"", stroke, "\" stroke-width=\"",
          px(style::kMarkStrokeWidth), "\"", more});
  // Without a title the element closes itself; with one it needs an end tag that matches the shape
  // opened above.
  if (title.empty()) {
    s += "/>\n";
  } else {
    put(s, {"><title>", title, "</title>", attribute ? "</polygon>\n" : "</circle>\n"});
  }
}

std::string_view kindFill(bool attribute, bool supplementary) {
  // Supplementary is tested first, so it overrides the kind's colour for both kinds.
  return supplementary ? style::kHollowFill
         : attribute   ? style::kAttributeFill
                       : style::kIndividualFill;
}


// A line of text; `body` is plain text, escaped here, `extra` more
// attributes as written.
void text(std::string& s, double x, double y, double font, std::string_view anchor,
          std::string_view fill, std::string_view cls, std::string_view body,
          std::string_view extra = "") {
  s += "<text";
  if (!cls.empty()) put(s, {" class=\"", cls, "\""});
  put(s, {" x=\"", px(x), "\" y=\"", px(y), "\" font-size=\"", px(font), "\""});
  // "start" is the SVG default for text-anchor, so it is left out to keep the file small.
  if (anchor != "start") put(s, {" text-anchor=\"", anchor, "\""});
  put(s, {" fill=\"", fill, "\"", extra, ">", escapedText(body), "</text>\n"});
}

void line(std::string& s, std::string_view cls, double x1, double y1, double x2, double y2,
          std::string_view colour, double width) {
  put(s, {"<line class=\"", cls, "\" x1=\"", px(x1), "\" y1=\"", px(y1), "\" x2=\"", px(x2),
          "\" y2=\"", px(y2), "\" stroke=\"", colour, "\" stroke-width=\"", px(width), "\"/>\n"});
}


// What the map's <desc> tells beyond the SvgMap's own lists: the marks
// drawn without a label, and how many labels there are.
struct Description {
  // Filled only when the map is not plain; on a plain map the list would name every drawn mark.
  std::vector<std::string> unlabelled;
  // Counts the labels that found a place, not the ones that were only chosen.
  std::size_t labelled = 0;
  double reach = 0;  // the longest leader line
  bool crowding = false;  // no more labels on leaders than beside their marks
};

// Plain text, to be escaped where it is written. Both the unlabelled and the unplaced lists use
// this form.
std::string pointName(const Mark& m, const MapOptions& o) {
  return o.names[m.attribute].one + ": " + m.label;
}

// Has to run after svgMap's tally, since it reads the finished counts and lists from `map` and
// `d`. Each optional sentence starts with its own newline and appears only when its count is not
// zero.
void writeDescription(const Results& r, int h, int v, const SvgMap& map, const Description& d,
                      const MapOptions& o, std::string& s) {
  const std::string input = escapedText(cleanText(r.input));
  // A symmetric map is the plain case and goes unnamed in the title; other kinds are named before
  // the factors.
  s += "<title>" + input + ": " +
       (o.kind == MapKind::symmetric ? "" : escapedText(mapKindName(o.kind)) + " map, ") +
       "factor " + std::to_string(h) + " across, factor " + std::to_string(v) + " up</title>\n";
  s += "<desc>" + escapedText(mapKindPhrase(o.kind, o)) + " of " + input + ", factors " +
       std::to_string(h) + " and " + std::to_string(v) + ": " +
       std::to_string(r.individual_points.size()) + " " + o.names[0].many + ", " +
       std::to_string(r.attribute_points.size()) + " " + o.names[1].many + ".\n";
  if (map.plain) {
    s += "No labels are drawn: plain marks.";
  } else {
    s += std::to_string(d.labelled) + " labels, placed in the order of the points' "
         "contribution to the two factors.\n";
    // The length given is the limit leaderReach derives from the frame, not a measurement of the
    // lines that were drawn.
    s += "Leader lines are at most " + px(d.reach) + " px long, an eighth of the frame's longer "
         "side" + (d.crowding ? "; no more labels on leaders than beside their marks.\n" : ".\n");
    if (map.unplaced.empty()) {
      s += "Every label is placed free.";
    } else {
      s += "Labels left out, with no free place near their marks (" +
           std::to_string(map.unplaced.size()) + "):";
      for (const std::string& u : map.unplaced) s += '\n' + escapedText(u);
    }
  }
  if (map.leaders) {
    s += "\nLabels tied to their marks by a leader line: " + std::to_string(map.leaders) + ".";
  }
  if (!d.unlabelled.empty()) {
    s += "\nPoints drawn without a label (" + std::to_string(d.unlabelled.size()) + "):";
    for (const std::string& u : d.unlabelled) s += '\n' + escapedText(u);
  }
  if (map.shaded) {
    s += "\nPoints drawn as a shade of density, without a mark: " + std::to_string(map.shaded) +
         ".";
  }
  if (map.left_out_points) {
    s += "\nPoints left out, without a mass to scale their standard coordinates by: " +
         std::to_string(map.left_out_points) + ".";
  }
  for (int kind = 0; kind < 2; ++kind)
    if (map.shades[kind].points) {
      s += "\nThe shade of the " + o.names[kind].many + " is the density of all " +
           std::to_string(map.shades[kind].points) + " of them; " +
           std::to_string(map.shades[kind].marks) + " are drawn on it as marks: the " +
           std::to_string(kSelectedMarks) + " contributing most to the two factors and the "
           "farthest out along the axes and the diagonals.";
    }
  s += "</desc>\n";
}

// The background comes first because it covers the whole picture and would hide whatever was
// written before it. The axes cross at the origin's pixel and run from edge to edge of the frame.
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
  if (!l.heading.empty())
    text(s, f.left, l.heading_base, fonts.title, "start", style::kTextColour, "map-title",
         l.heading, " font-weight=\"bold\"");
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
    // The y given to a text is its baseline, so it is lowered by 0.35 of the font size to bring
    // the digits level with the tick: 3.5 px for a font of 10.
    text(s, f.left - l.tick_gap, y + fonts.tick * 0.35, fonts.tick, "end", style::kTextColour,
         "tick-y", fixedText(t.value, t.decimals));
  }
  s += "</g>\n";
  text(s, l.x_title_x, l.x_title_base, fonts.title, "middle", style::kTextColour, "title-x",
       l.x_title);
  const double y = f.top + f.height / 2;
  // The title is rotated about its own anchor point, so it stays centred on the frame's height and
  // reads upwards. After the turn its baseline is vertical, which is why y_title_base is passed as
  // an x.
  text(s, l.y_title_base, y, fonts.title, "middle", style::kTextColour, "title-y", l.y_title,
       " transform=\"rotate(-90 " + px(l.y_title_base) + " " + px(y) + ")\"");
}

// Each row has its centre height in legend_rows at the same index, so both vectors must have the
// same length.
void writeLegend(const Layout& l, std::string& s) {
  s += "<g class=\"legend\">\n";
  for (std::size_t row = 0; row < l.legend.size(); ++row) {
    const double y = l.legend_rows[row];
    double x = l.frame.left;
    for (const LegendItem& item : l.legend[row]) {
      // The text position moves apart from x, which stays at the item's left edge until the whole
      // item is written. An item without a mark starts its text right there.
      double textX = x;
      if (item.what == LegendItem::kind) {
        // Under a colour scale the kinds' marks show their shapes alone.
        const std::string_view fill = l.scale && !item.supplementary
                                          ? style::kNeutralFill
                                          : kindFill(item.attribute, item.supplementary);
        // The mark is centred in its room of kLegendMark pixels; the text then begins 4 px past
        // that room.
        shape(s, item.attribute, fill, x + style::kLegendMark / 2, y, "legend-mark", "", "");
        textX += style::kLegendMark + 4;
      } else if (item.what == LegendItem::swatch || item.what == LegendItem::density) {
        const double half = style::kLegendMark / 2;
        const bool density = item.what == LegendItem::density;
        put(s, {"<rect class=\"legend-mark", density ? " density" : "", "\" x=\"", px(x),
                "\" y=\"", px(y - half), "\" width=\"", px(2 * half), "\" height=\"",
                px(2 * half), "\" fill=\"", item.colour, "\"",
                density ? " fill-opacity=\"0.45\"" : "", " stroke=\"",
                density ? "none" : style::kAxisColour, "\" stroke-width=\"0.50\"/>\n"});
        textX += style::kLegendMark + 4;
      }
      text(s, textX, y + l.fonts.legend * 0.35, l.fonts.legend, "start", style::kTextColour,
           "legend-text", item.text);
      // The step comes from the layout's own measure, which has to agree with the mark room and
      // gap used above, or the items would run into each other.
      x += legendItemWidth(item, l.fonts);
    }
  }
  s += "</g>\n";
}

// A kind's shade: its bins in a grid spanning its points, darker where
// more of them fall, in kDensityLevels steps. Each step is one path of
// unit squares (runs of a row's bins of that step merged) in the grid's
// own units, placed and scaled by the group's transform, with the count of
// points it holds.
constexpr int kDensityLevels = 6;

void writeShade(const DensityShade& d, bool attribute, const KindNames& names, std::string& s) {
  // Starting at 1 keeps the division below defined even if every bin is empty.
  int most = 1;
  for (int count : d.counts) most = std::max(most, count);
  // The square root lifts thin bins so that they stay visible beside a very full one. With a
  // fullest bin of 100, a count of 1 gives 0.6 and so step 1, 25 gives step 3 and 100 gives step
  // 6. Rounding up means a bin with points never falls to step 0, which is not drawn.
  auto levelOf = [&](int count) {
    return count == 0 ? 0
                      : static_cast<int>(std::ceil(kDensityLevels *
                                                   std::sqrt(static_cast<double>(count) / most)));
  };
  const std::string kind = attribute ? "attribute" : "individual";
  // The bin sizes get four decimals because the scale multiplies their rounding error by the
  // column or row number: at column 100, two decimals could be off by half a pixel, four by only
  // 0.005.
  put(s, {"<g class=\"density ", kind, "\" data-points=\"", std::to_string(d.points),
          "\" shape-rendering=\"crispEdges\" transform=\"translate(", px(d.left), " ", px(d.top),
          ") scale(", fixedText(d.bin_width, 4), " ", fixedText(d.bin_height, 4), ")\">\n"});
  for (int level = 1; level <= kDensityLevels; ++level) {
    std::string path;
    std::size_t points = 0;
    for (int r = 0; r < d.rows; ++r)
      for (int c = 0; c < d.columns;) {
        const int count = d.counts[static_cast<std::size_t>(r) * d.columns + c];
        // The column loop has no step of its own. It advances here by one bin, or below by a whole
        // run.
        if (levelOf(count) != level) {
          ++c;
          continue;
        }
        // Neighbouring bins of the same step become one rectangle, which shortens the path.
        // Afterwards c stands just past the run, so the run began at c - run: columns 3 to 5 of
        // row 2 give "M3 2h3v1h-3z".
        int run = 0;
        for (; c < d.columns && levelOf(d.counts[static_cast<std::size_t>(r) * d.columns + c]) ==
                                    level;
             ++c, ++run)
          points += static_cast<std::size_t>(d.counts[static_cast<std::size_t>(r) * d.columns + c]);
        const std::string width = std::to_string(run);
        put(path, {"M", std::to_string(c - run), " ", std::to_string(r), "h", width, "v1h-", width,
                   "z"});
      }
    // A step that no bin reaches leaves no element behind.
    if (path.empty()) continue;
    // Runs evenly from 0.25 at step 1 to 0.75 at step 6, so even the darkest shade lets what lies
    // beneath show through.
    const double opacity = 0.15 + 0.6 * level / kDensityLevels;
    put(s, {"<path class=\"density ", kind, "\" data-points=\"", std::to_string(points),
            "\" fill=\"", attribute ? style::kAttributeFill : style::kIndividualFill,
            "\" fill-opacity=\"", fixedText(opacity, 2), "\" d=\"", path, "\"><title>",
            groupedCount(points), " ", points == 1 ? names.one : names.many,
            " in the bins of this shade",
            "</title></path>\n"});
  }
  s += "</g>\n";
}

// Individuals are written first, so the shade of the attributes lies over theirs where both exist.
// With no shade at all, not even an empty group is written.
void writeDensity(const std::array<DensityShade, 2>& shades, const MapOptions& o,
                  std::string& s) {
  if (!shades[0].points && !shades[1].points) return;
  s += "<g class=\"density\">\n";
  for (bool attribute : {false, true})
    if (shades[attribute].points) writeShade(shades[attribute], attribute, o.names[attribute], s);
  s += "</g>\n";
}

// What a mark's tooltip tells: its label and kind, its coordinates, its
// contributions and cos2 on the map's two factors, and its quality.
std::string tooltip(const Mark& m, int h, int v, const MapOptions& o) {
  // Factors count from 1 and the vectors from 0, hence the h - 1 and v - 1. As v is the larger of
  // the two, testing the length against v covers h as well; values that are not there are left out
  // of the text. The result is XML text, since shape writes it as it is.
  const Point& p = *m.point;
  std::string t = escapedText(m.whole) + " (" + kindName(m, o) + "): " + fixedText(m.x, 4) + ", " +
                  fixedText(m.y, 4);
  if (p.contributions && static_cast<int>(p.contributions->size()) >= v)
    t += "; ctr " + fixedText((*p.contributions)[h - 1], 1) + " %, " +
         fixedText((*p.contributions)[v - 1], 1) + " %";
  if (static_cast<int>(p.cos2.size()) >= v)
    t += "; cos2 " + fixedText(p.cos2[h - 1], 3) + ", " + fixedText(p.cos2[v - 1], 3);
  return t + "; quality " + fixedText(p.quality, 3);
}

// The letter keeps the two kinds apart: index 3 gives "i3" or "a3". Mark, leader and label carry
// the same id so that the page's script can find them together. The id repeats from map to map, so
// the script searches only within one SVG.
std::string pointId(const Mark& m) {
  std::string id(1, m.attribute ? 'a' : 'i');
  return id += std::to_string(m.index);
}

// What a zoomable map's picture tells its page's script: the frame, the
// pixel of the origin and the pixels per unit, the label size, and how
// many labels a kind gets (auto: the default rule; all; or a number).
std::string zoomFrame(const Layout& l, const MapOptions& o) {
  // An unset option, the special value for all and a plain number must stay distinguishable for
  // the script; 0 is a number here and not the same as unset. The geometry goes through
  // shortestText rather than px, which would round it to two decimals.
  const MapFrame& f = l.frame;
  const std::string labels = !o.labels                  ? "auto"
                             : *o.labels == kAllLabels ? "all"
                                                       : std::to_string(*o.labels);
  return " data-frame=\"" + shortestText(f.left) + " " + shortestText(f.top) + " " +
         shortestText(f.width) + " " + shortestText(f.height) + "\" data-origin=\"" +
         shortestText(f.origin_x) + " " + shortestText(f.origin_y) + "\" data-scale=\"" +
         shortestText(f.scale) + "\" data-font=\"" + shortestText(l.fonts.label) +
         "\" data-labels=\"" + labels + "\"";
}

// What a zoomable map's mark tells the script: its coordinates, its
// label's estimated width and text, and its rank among the drawn marks.
std::string zoomMark(const Mark& m, std::size_t rank, const Layout& l) {
  // Starts with a space so that it can be appended to other attributes. The label is escaped
  // because it stands inside a quoted attribute.
  return " data-x=\"" + shortestText(m.x) + "\" data-y=\"" + shortestText(m.y) + "\" data-r=\"" +
         std::to_string(rank) + "\" data-w=\"" + shortestText(labelWidth(m, l.fonts.label)) +
         "\" data-label=\"" + escapedText(m.label) + "\"";
}

// The marks, each with a <title> for a browser to show, then the leader
// lines, then the labels on top of everything, in the points' order.
void writePoints(const std::vector<Mark>& marks, const std::vector<LabelPlace>& places,
                 const std::vector<double>& averages, const Layout& l, const MapOptions& o,
                 int h, int v, std::string& s) {
  // Ranks are worked out only for a zoomable map; otherwise the vector is empty and must not be
  // indexed.
  const std::vector<std::size_t> ranks = o.zoomable ? drawnRanks(marks) : std::vector<std::size_t>{};
  s += "<g class=\"marks\">\n";
  for (const Mark& m : marks) {
    // An undrawn mark belongs to the shade and gets no element of its own.
    if (!m.drawn) continue;
    std::string cls = m.attribute ? "attribute" : "individual";
    if (m.point->supplementary) cls += " supplementary";
    std::string more = " data-p=\"" + pointId(m) + "\"";
    // The index is recovered from the mark's address, so the loop must take the marks by
    // reference; a copy would lie outside the vector.
    if (o.zoomable) more += zoomMark(m, ranks[&m - marks.data()], l);
    // A mark whose label found no place keeps its full opacity and is only tagged, unlike one that
    // was never given a label.
    if (m.labelled && places[&m - marks.data()].left_out) cls += " left-out";
    // Under --labels 0 every mark is a plain one, drawn whole.
    if (!m.labelled && o.labels != std::size_t{0}) {
      // An unset label option compares unequal to 0, so under the default rule unlabelled marks
      // are dimmed as well.
      cls += " unlabelled";
      more += " opacity=\"" + fixedText(style::kUnlabelledOpacity, 2) + "\"";
    }
    std::string_view fill = kindFill(m.attribute, m.point->supplementary);
    // Only active marks take a colour from the scale; supplementary ones stay hollow so that they
    // remain recognisable.
    if (o.colour_by != ColourBy::kind && !m.point->supplementary)
      fill = style::kScale[scaleClass(m, o.colour_by, averages[m.attribute])];
    shape(s, m.attribute, fill, m.cx, m.cy, cls, more, tooltip(m, h, v, o));
  }
  s += "</g>\n<g class=\"leaders\">\n";
  for (std::size_t i = 0; i < marks.size(); ++i)
    if (marks[i].labelled && places[i].leader) {
      // Leaders form their own group after the marks, so a line passes over the marks but under
      // the labels.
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
    // The same test as in svgMap's tally; change both together, or the description would count
    // labels that are not there.
    if (!m.labelled || places[i].left_out) continue;
    const LabelPlace& p = places[i];
    std::string cls = m.attribute ? "label attribute" : "label individual";
    if (m.point->supplementary) cls += " supplementary";
    if (!p.free) cls += " unplaced";
    if (p.leader) cls += " leader";
    std::string extra = " data-p=\"" + pointId(m) + "\"";
    if (m.point->supplementary) extra += " font-style=\"italic\"";
    // An italic label's slant reaches past its advance into the box's end.
    const double slant = italicOverhang(m, l.fonts.label);
    // The slant is taken off the right end before anchoring. For a box from 100 to 160 with a
    // slant of 1.2, the text starts at 100, ends at 158.8 or is centred on 129.4.
    const double x = p.anchor == Anchor::start ? p.box.left
                     : p.anchor == Anchor::end ? p.box.right - slant
                                               : (p.box.left + p.box.right - slant) / 2;
    const std::string_view anchor = p.anchor == Anchor::start ? "start"
                                    : p.anchor == Anchor::end ? "end"
                                                              : "middle";
    // The box is known by its top, while SVG wants the baseline: a top of 50 with a font of 10
    // gives 58.
    text(s, x, p.box.top + style::kAscent * l.fonts.label, l.fonts.label, anchor,
         m.attribute ? style::kAttributeText : style::kIndividualText, cls, m.label, extra);
  }
  s += "</g>\n";
}


}  // namespace

SvgMap svgMap(const Results& r, int h, int v, const MapOptions& o) {
  // Demanding h below v leaves one map per pair and rules out a factor set against itself. The
  // check comes first because h and v later index the points' vectors.
  if (h < 1 || v <= h || v > r.factors)
    throw std::invalid_argument("no map of factors " + std::to_string(h) + " and " +
                                std::to_string(v) + " among " + std::to_string(r.factors));
  checkMapOptions(o);
  std::size_t leftOutPoints = 0;
  std::vector<Mark> marks = marksOf(r, h, v, o.kind, leftOutPoints);
  const Selection selection = selectMarks(marks);
  const Layout l = layoutOf(r, h, v, marks, selection, o);
  const std::vector<std::size_t> order = chooseLabels(marks, o, l.frame);
  // True only when the number of labels was left to the default rule. It steers the placement and
  // also adds the matching sentence to the description.
  const bool crowding = !o.labels.has_value();
  const std::vector<LabelPlace> places =
      placeMapLabels(marks, order, l.frame, l.fonts.label, crowding);
  const std::array<DensityShade, 2> shades = densityOf(marks, selection);

  SvgMap map;
  map.h = h;
  map.v = v;
  // Only an explicit 0 makes a plain map, as an unset option is not equal to 0.
  map.plain = o.labels == std::size_t{0};
  map.kind = o.kind;
  map.kind_phrase = mapKindPhrase(o.kind, o);
  map.left_out_points = leftOutPoints;
  Description d;
  d.reach = leaderReach(l.frame);
  d.crowding = crowding;
  // Each mark ends in exactly one of four cases: shaded, drawn without a label, label left out, or
  // label placed. Together they add up to the number of marks. The order of the tests matters,
  // since a place is looked at only for a labelled mark.
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const Mark& m = marks[i];
    if (!m.drawn) {
      ++map.shaded;
    } else if (!m.labelled) {
      ++map.unlabelled;
      if (!map.plain) d.unlabelled.push_back(pointName(m, o));
    } else if (places[i].left_out) {
      map.unplaced.push_back(pointName(m, o));
    } else {
      ++d.labelled;
      if (places[i].leader) ++map.leaders;
    }
  }
  // Kinds without a shade are passed over here, and writeDescription skips a kind whose count of
  // points is 0.
  for (int kind = 0; kind < 2; ++kind)
    if (selection.shaded[kind])
      map.shades[kind] = {selection.points[kind], selection.marks[kind], o.names[kind].many};

  // A reference into the result, so the writers append straight to map.svg and nothing is copied
  // at the end.
  std::string& s = map.svg;
  // A rough estimate to spare reallocations, 33000 characters for 100 marks; a longer text still
  // fits, as the string grows.
  s.reserve(3000 + 300 * marks.size());
  // The viewBox repeats the width and height, so one unit of the drawing is one pixel at its
  // natural size.
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + px(l.width) +
       "\" height=\"" + px(l.height) + "\" viewBox=\"0 0 " + px(l.width) + " " + px(l.height) +
       "\" font-family=\"" + std::string(style::kFontFamily) + "\"" +
       (o.zoomable ? zoomFrame(l, o) : std::string()) + ">\n";
  writeDescription(r, h, v, map, d, o, s);
  writeFrameAndAxes(l, s);
  writeTicksAndTitles(l, s);
  writeLegend(l, s);
  writeDensity(shades, o, s);
  writePoints(marks, places, averageContributions(r), l, o, h, v, s);
  s += "</svg>\n";
  return map;
}

// Every pair appears once, the lower factor across: four factors give six maps, from 1 and 2 to 3
// and 4. With fewer than two factors the result is empty.
std::vector<SvgMap> svgMaps(const Results& r, const MapOptions& o) {
  std::vector<SvgMap> maps;
  for (int h = 1; h <= r.factors; ++h)
    for (int v = h + 1; v <= r.factors; ++v) maps.push_back(svgMap(r, h, v, o));
  return maps;
}

// The XML declaration is added only for a file of its own; map.svg leaves it out because a
// declaration may stand only at the very start of a document, not within a page.
std::string svgFile(const SvgMap& map) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + map.svg;
}

// Factors 1 and 3 give "map-1-3.svg", the same stem as the entries of the page's map list.
std::string svgMapFileName(int h, int v) {
  return "map-" + std::to_string(h) + "-" + std::to_string(v) + ".svg";
}

}  // namespace quelmaro::companion

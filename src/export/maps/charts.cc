#include "export/maps/charts.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "export/maps/style.h"
#include "export/maps/text_width.h"
#include "export/maps/text_width.h"
#include "export/maps/xml_text.h"
#include "export/outputs/number.h"

namespace quelmaro::companion {
namespace {

std::string px(double v) { return fixedText(v, 2); }

// The geometry of every chart, in pixels.
constexpr double kWidth = 720, kLeft = 64, kRight = 16, kTop = 44, kPlotHeight = 240;
constexpr double kLabelRoom = 110;  // below the plot, for the bars' slanted labels, at least
constexpr double kFont = 12;
// The bars' labels slant up to the right, 40 degrees, each ending under its bar.
constexpr double kSlantCos = 0.766044443118978, kSlantSin = 0.6427876096865393;
constexpr double kLabelDrop = 14;  // from the axis to a label's end

struct Bar {
  std::string label;  // under the bar
  double value = 0;
  std::string note;   // above the bar; may be empty
  std::string above;  // a line above the note; may be empty
};

// A horizontal line across the plot at `value`, with its text.
struct Level {
  double value = 0;
  std::string text;
};

// The tick step of an axis from 0 to `top`: 1, 2 or 5 times a power of ten,
// the least that gives at most five steps; powers of ten by repeated
// multiplication, so that every platform finds the same.
double tickStep(double top) {
  const double raw = top / 5;
  double power = 1;
  while (power * 10 <= raw) power *= 10;
  while (power > raw) power /= 10;
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= raw) return m * power;
  return 10 * power;
}

int decimalsOf(double step) {
  int d = 0;
  for (double s = step; s < 1 - 1e-9 && d < 12; s *= 10) ++d;
  return d;
}

std::string text(double x, double y, std::string_view anchor, std::string_view cls,
                 std::string_view body, std::string_view extra = "") {
  std::string s = "<text class=\"";
  put(s, {cls, "\" x=\"", px(x), "\" y=\"", px(y), "\" font-size=\"", px(kFont), "\""});
  if (anchor != "start") put(s, {" text-anchor=\"", anchor, "\""});
  put(s, {" fill=\"", style::kTextColour, "\"", extra, ">", escapedText(body), "</text>\n"});
  return s;
}

// Where the plot of `bars` goes: its left edge and the room below it, as
// far as the bars' slanted labels (as drawn) reach, the first ones left of
// the plot, the longest down below it, both kept inside the picture; and
// each bar's slot, bar i centred at left + (i + 0.5) slot.
struct PlotRoom {
  std::vector<std::string> labels;
  double left = kLeft, below = kLabelRoom, slot = 0;
};

PlotRoom plotRoom(const std::vector<Bar>& bars) {
  PlotRoom room;
  const double n = static_cast<double>(bars.size()), across = kWidth - kRight;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    room.labels.push_back(shownLabel(cleanText(bars[i].label)));
    const double width = textWidth(room.labels.back(), kFont);
    const double reach = width * kSlantCos + style::kAscent * kFont * kSlantSin + 4;
    const double f = (static_cast<double>(i) + 0.5) / n;
    room.left = std::max(room.left, (reach - across * f) / (1 - f));
    room.below = std::max(room.below, kLabelDrop + width * kSlantSin +
                                          style::kDescent * kFont * kSlantCos + 6);
  }
  room.slot = (across - room.left) / std::max(n, 1.0);
  return room;
}

// Whether every bar's notes fit side by side within its slot.
bool notesFit(const std::vector<Bar>& bars) {
  const double slot = plotRoom(bars).slot;
  return std::all_of(bars.begin(), bars.end(), [&](const Bar& b) {
    return std::max(textWidth(b.note, kFont), textWidth(b.above, kFont)) <= slot - 2;
  });
}

// A bar chart: the bars left to right from 0 up, a y axis of round ticks,
// the title above, and the level lines over the bars.
std::string barChart(std::string_view cls, const std::string& title, const std::string& desc,
                     const std::vector<Bar>& bars, const std::optional<Level>& level) {
  double top = level ? level->value : 0;
  for (const Bar& b : bars) top = std::max(top, b.value);
  if (!(top > 0)) top = 1;
  const double step = tickStep(top * 1.12);
  const double axisTop = std::ceil(top * 1.12 / step) * step;
  const PlotRoom room = plotRoom(bars);
  const double left = room.left, plotWidth = kWidth - left - kRight;
  const double height = kTop + kPlotHeight + room.below;
  const double bottom = kTop + kPlotHeight;
  auto y = [&](double v) { return bottom - v / axisTop * kPlotHeight; };

  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" class=\"chart ";
  put(s, {cls, "\" width=\"", px(kWidth), "\" height=\"", px(height), "\" viewBox=\"0 0 ",
          px(kWidth), " ", px(height), "\" font-family=\"", style::kFontFamily, "\">\n<title>",
          escapedText(title), "</title>\n<desc>", escapedText(desc), "</desc>\n"});
  put(s, {"<rect class=\"background\" x=\"0\" y=\"0\" width=\"", px(kWidth), "\" height=\"",
          px(height), "\" fill=\"", style::kBackground, "\"/>\n"});
  s += text(left, kTop - 20, "start", "chart-title", title, " font-weight=\"bold\"");
  s += "<g class=\"ticks\">\n";
  const int decimals = decimalsOf(step);
  for (int k = 0; k * step <= axisTop * (1 + 1e-9); ++k) {
    const double v = k * step, at = y(v);
    put(s, {"<line class=\"tick-y\" x1=\"", px(left - 5), "\" y1=\"", px(at), "\" x2=\"",
            px(left + plotWidth), "\" y2=\"", px(at), "\" stroke=\"", style::kRuleColour,
            "\" stroke-width=\"1.00\"/>\n"});
    s += text(left - 8, at + kFont * 0.35, "end", "tick-y", fixedText(v, decimals));
  }
  s += "</g>\n";
  put(s, {"<line class=\"axis-x\" x1=\"", px(left), "\" y1=\"", px(bottom), "\" x2=\"",
          px(left + plotWidth), "\" y2=\"", px(bottom), "\" stroke=\"", style::kAxisColour,
          "\" stroke-width=\"1.00\"/>\n<g class=\"bars\">\n"});
  const double slot = room.slot;
  const double barWidth = std::min(slot * 0.72, 48.0);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const Bar& b = bars[i];
    const double centre = left + slot * (static_cast<double>(i) + 0.5);
    const double up = y(std::max(b.value, 0.0));
    put(s, {"<rect class=\"bar\" x=\"", px(centre - barWidth / 2), "\" y=\"", px(up),
            "\" width=\"", px(barWidth), "\" height=\"", px(bottom - up), "\" fill=\"",
            style::kBarFill, "\"><title>", escapedText(b.label), ": ", generalText(b.value, 4),
            "</title></rect>\n"});
    if (!b.note.empty()) s += text(centre, up - 4, "middle", "bar-note", b.note);
    if (!b.above.empty()) s += text(centre, up - 6 - kFont, "middle", "bar-note", b.above);
    const double labelY = bottom + kLabelDrop;
    s += text(centre, labelY, "end", "bar-label", room.labels[i],
              " transform=\"rotate(-40 " + px(centre) + " " + px(labelY) + ")\"");
  }
  s += "</g>\n";
  if (level) {
    const double at = y(level->value);
    put(s, {"<line class=\"average\" x1=\"", px(left), "\" y1=\"", px(at), "\" x2=\"",
            px(left + plotWidth), "\" y2=\"", px(at),
            "\" stroke=\"#D55E00\" stroke-width=\"1.50\" stroke-dasharray=\"6 4\"/>\n"});
    s += text(left + plotWidth, at - 5, "end", "average-text", level->text,
              " fill-opacity=\"1\"");
  }
  return s + "</svg>\n";
}

// The active points of a kind, the largest `value` first, then the
// table's order; at most kMostBars.
template <typename F>
std::vector<Bar> largest(const std::vector<Point>& points, F value) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (!points[i].supplementary) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return value(points[a]) > value(points[b]);
  });
  if (order.size() > kMostBars) order.resize(kMostBars);
  std::vector<Bar> bars;
  bars.reserve(order.size());
  for (std::size_t i : order) bars.push_back({points[i].label, value(points[i]), "", ""});
  return bars;
}

}  // namespace

Chart screeChart(const Results& r, const ScreeExtras& extras) {
  std::vector<Bar> bars;
  for (const Eigenvalue& e : r.eigenvalues) {
    if (bars.size() == kMostBars) break;
    std::string above;
    if (bars.size() < extras.adjusted_percents.size())
      put(above, {"(", fixedText(extras.adjusted_percents[bars.size()], 1), " %)"});
    bars.push_back({std::to_string(e.factor), e.value, fixedText(e.percent, 1) + " %", above});
  }
  // The average of the non-trivial eigenvalues: the total inertia over
  // their number (all of them, computed or not).
  const std::size_t count =
      r.eigenvalues_complete ? r.eigenvalues.size()
                             : static_cast<std::size_t>(std::min(r.individuals, r.attributes) - 1);
  std::optional<Level> average;
  if (extras.average || count > 0) {
    const double mean =
        extras.average ? *extras.average : r.total_inertia / static_cast<double>(count);
    average = Level{mean, "average eigenvalue " + generalText(mean, 4)};
  }
  // Too many bars to write their percents on: the bars alone, the
  // percents left to the tables.
  const bool notes = notesFit(bars);
  if (!notes)
    for (Bar& b : bars) {
      b.note.clear();
      b.above.clear();
    }
  const std::string title =
      !notes ? "Eigenvalues by factor"
      : extras.adjusted_percents.empty()
          ? "Eigenvalues by factor, with their percents of the total inertia"
          : "Eigenvalues by factor, with their percents (" + extras.adjusted_name +
                "'s adjusted percents in brackets)";
  return {"scree.svg",
          barChart("scree", title,
                   "Scree plot of " + cleanText(r.input) + ": " + std::to_string(bars.size()) +
                       " eigenvalues; the line is their average.",
                   bars, average)};
}

Chart pointChart(const Results& r, bool attributes, int k, bool cos2, const KindNames& names) {
  if (k < 1 || k > r.factors)
    throw std::invalid_argument("no chart of factor " + std::to_string(k) + " among " +
                                std::to_string(r.factors));
  const std::vector<Point>& points = attributes ? r.attribute_points : r.individual_points;
  const std::string factor = std::to_string(k);
  std::vector<Bar> bars;
  std::optional<Level> average;
  std::string title, desc;
  if (cos2) {
    bars = largest(points, [&](const Point& p) {
      return k <= static_cast<int>(p.cos2.size()) ? p.cos2[k - 1] : 0.0;
    });
    title = "cos2 of the " + names.many + " on factor " + factor;
    desc = "The " + std::to_string(bars.size()) + " active " + names.many +
           " best shown by factor " + factor + ", by their cos2.";
  } else {
    bars = largest(points, [&](const Point& p) {
      return p.contributions && k <= static_cast<int>(p.contributions->size())
                 ? (*p.contributions)[k - 1]
                 : 0.0;
    });
    if (const double mean = averageContribution(points); mean > 0)
      average = Level{mean, "average " + fixedText(mean, 2) + " %"};
    title = "Contributions of the " + names.many + " to factor " + factor + " (%)";
    desc = "The " + std::to_string(bars.size()) + " active " + names.many +
           " contributing most to factor " + factor + "; the line is the average contribution.";
  }
  return {std::string(cos2 ? "cos2-" : "contributions-") + names.many + "-" + factor + ".svg",
          barChart(cos2 ? "cos2" : "contributions", title, desc, bars, average)};
}

std::vector<Chart> charts(const Results& r, const MapOptions& o) {
  std::vector<Chart> all{screeChart(r)};
  const int last = std::min(r.factors, kChartedFactors);
  for (bool cos2 : {false, true})
    for (int k = 1; k <= last; ++k)
      for (bool attributes : {false, true})
        if (!(attributes ? r.attribute_points : r.individual_points).empty())
          all.push_back(pointChart(r, attributes, k, cos2, o.names[attributes]));
  return all;
}

}  // namespace quelmaro::companion

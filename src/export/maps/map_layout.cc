/*
 * Turns the selected marks of one factor pair into the measurements of the whole picture. layoutOf
 * works outwards from the data: the marks' ranges and the tick labels' width fix the frame, the
 * axis titles hang below and beside the frame, the legend's rows stack under the titles, and the
 * picture's size is read off last. Each step uses the positions found before it, so their order
 * matters. The text comes from the helpers above it, and the widths from textWidth at the sizes in
 * Fonts.
 */
#include "export/maps/map_layout.h"

#include <algorithm>

#include "export/maps/style.h"
#include "export/maps/text_width.h"
#include "export/maps/xml_text.h"
#include "export/outputs/number.h"

namespace quelmaro::companion {
namespace {

std::string axisTitle(const Results& r, int factor) {
  std::string title = "Factor " + std::to_string(factor);
  // Factors count from 1 and the vector from 0; a factor past the last eigenvalue gets the bare
  // "Factor n".
  if (factor <= static_cast<int>(r.eigenvalues.size())) {
    const Eigenvalue& e = r.eigenvalues[factor - 1];
    title += ": " + fixedText(e.value, 4) + " (" + fixedText(e.percent, 1) + " %)";
  }
  return title;
}

// The legend: the kinds of point the map holds, then the colour scale.
std::vector<std::vector<LegendItem>> legendOf(const std::vector<Mark>& marks,
                                              const Selection& selection, int h, int v,
                                              const MapOptions& o) {
  const ColourBy by = o.colour_by;
  // The first row exists even when nothing is put in it: layoutOf takes the last legend row's
  // position for the height, which needs at least one.
  std::vector<std::vector<LegendItem>> rows(1);
  // A kind with no mark gets no entry. Individuals come before attributes, and active points
  // before supplementary ones.
  for (bool attribute : {false, true})
    for (bool supplementary : {false, true})
      if (std::any_of(marks.begin(), marks.end(), [&](const Mark& m) {
            return m.attribute == attribute && m.point->supplementary == supplementary;
          }))
        rows[0].push_back({LegendItem::kind, attribute, supplementary, "",
                           supplementary ? "Supplementary " + o.names[attribute].many
                                         : capitalised(o.names[attribute].many)});
  for (bool attribute : {false, true})
    if (selection.shaded[attribute])
      rows[0].push_back({LegendItem::density, attribute, false,
                         std::string(attribute ? style::kAttributeFill : style::kIndividualFill),
                         "density of " + groupedCount(selection.points[attribute]) + " " +
                             o.names[attribute].many + "; " +
                             groupedCount(selection.marks[attribute]) +
                             " drawn as marks"});
  if (by == ColourBy::kind) return rows;
  const std::string pair = std::to_string(h) + " and " + std::to_string(v);
  static constexpr const char* kContribution[] = {"< 0.5", "0.5-1", "1-2", "2-4", "4 or more"};
  static constexpr const char* kCos2[] = {"0-0.2", "0.2-0.4", "0.4-0.6", "0.6-0.8", "0.8-1"};
  rows.emplace_back();
  rows[1].push_back({LegendItem::heading, false, false, "",
                     by == ColourBy::contribution
                         ? "Contribution to factors " + pair + ", times the average:"
                         : "cos2 on factors " + pair + ":"});
  // The five texts and the five colours go by the same index, so a change in the number of classes
  // touches both lists, kScale and this bound.
  for (int k = 0; k < 5; ++k)
    rows[1].push_back({LegendItem::swatch, false, false, std::string(style::kScale[k]),
                       by == ColourBy::contribution ? kContribution[k] : kCos2[k]});
  return rows;
}

}  // namespace

// Includes the spacing after the item, so that widths simply add up along a row; layoutOf takes
// the last spacing off again.
double legendItemWidth(const LegendItem& item, const Fonts& fonts) {
  const double mark = item.what == LegendItem::heading ? 0 : style::kLegendMark + 4;
  return mark + textWidth(item.text, fonts.legend) + style::kLegendSpacing;
}

Layout layoutOf(const Results& r, int h, int v, const std::vector<Mark>& marks,
                const Selection& selection, const MapOptions& o) {
  // Starting from 0 keeps the origin within the ranges, and leaves them defined when there are no
  // marks.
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
  // The padding grows with the labels: at a label size of 10 it is at least 36 pixels.
  const double pad = std::max(style::kFramePad, 3.6 * fonts.label);
  if (o.kind != MapKind::symmetric) {
    l.heading = mapKindHeading(o.kind, o);
    l.heading_base = style::kMargin + style::kAscent * fonts.title;
  }
  const double top = l.heading.empty() ? style::kMargin : l.heading_base + 10;
  auto frameAt = [&](double left, double data) {
    return mapFrame(xmin, xmax, ymin, ymax, left, top, data, pad, style::kTickSpacing);
  };
  l.tick_gap = style::kTickLength + 3;
  l.y_title_base = style::kMargin / 2 + style::kAscent * fonts.title;
  // The room left of the frame depends on the ticks, which depend on the
  // scale: measured once at a first guess of the scale, then at the scale.
  auto leftOf = [&](const MapFrame& f) {
    double tickWidth = 0;
    for (const Tick& t : f.y_ticks)
      tickWidth = std::max(tickWidth, textWidth(fixedText(t.value, t.decimals), fonts.tick));
    return l.y_title_base + style::kTitleRoom + tickWidth + l.tick_gap;
  };
  // 160 is a first guess at all that is not data, so a width of 800 starts from 640. The floor of
  // 100 keeps the scale usable on a narrow picture, which may then come out wider than asked.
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
  // A title wider than its frame would start off the picture: one 300 pixels wide is centred at
  // 154 or more, so it starts no further left than 4.
  l.x_title_x = std::max(f.left + f.width / 2, 4 + xTitleWidth / 2);
  l.x_tick_base = f.bottom() + style::kTickLength + style::kAscent * fonts.tick + 2;
  l.x_title_base = l.x_tick_base + 8 + style::kAscent * fonts.title;
  // Rows wider than the picture are broken before the item that does not fit.
  std::vector<std::vector<LegendItem>> rows;
  for (const auto& row : legendOf(marks, selection, h, v, o)) {
    double width = 0;
    rows.emplace_back();
    for (const LegendItem& item : row) {
      const double w = legendItemWidth(item, fonts);
      // An item too wide for any row still gets one to itself; without the empty test it would
      // leave a blank row before it. With the frame at 60 and a width of 500, two items of 200
      // reach 460 and a third starts a new row.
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
  // y is the middle of a row, not its top: with rows 20 high, the first lies 20 below the title's
  // baseline and the second 40.
  double widest = 0, y = l.x_title_base + 10 + rowHeight / 2;
  for (const auto& row : l.legend) {
    double width = 0;
    for (const LegendItem& item : row) width += legendItemWidth(item, fonts);
    widest = std::max(widest, width - style::kLegendSpacing + style::kMargin);
    l.legend_rows.push_back(y);
    y += rowHeight;
  }
  // The contents decide the width, not o.width: a long heading or legend item widens the picture,
  // and data taller than wide can narrow it.
  l.width = std::max({f.right() + style::kMargin, f.left + widest,
                      l.x_title_x + xTitleWidth / 2 + style::kMargin,
                      f.left + textWidth(l.heading, fonts.title) + style::kMargin});
  l.height = l.legend_rows.back() + rowHeight / 2 + style::kMargin;
  return l;
}

}  // namespace quelmaro::companion

// Where everything of a factor map goes, in picture pixels: the frame and
// its ticks from the data's extents, the axis titles, and the legend's rows
// broken to the picture's width. Any thread may call layoutOf on its own
// data.
#pragma once

#include <string>
#include <vector>

#include "export/maps/map_frame.h"
#include "export/maps/map_selection.h"
#include "export/results/results.h"

namespace quelmaro::companion {

// The text sizes of a map, from the label size.
struct Fonts {
  double label, tick, title, legend;
  explicit Fonts(double size) : label(size), tick(size - 1), title(size + 1), legend(size) {}
};

// An item of the legend: a kind's mark, or a class of the colour scale
// (a square of its colour), or the row's heading (text alone).
struct LegendItem {
  enum { kind, swatch, heading, density } what;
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
  // A map other than symmetric names its kind above the frame; the
  // heading's baseline (none: empty).
  std::string heading;
  double heading_base = 0;
  std::vector<double> legend_rows;   // centre line of each legend row
  std::string x_title, y_title;
  std::vector<std::vector<LegendItem>> legend;  // by row
  bool scale = false;                            // the marks filled by a colour scale
};

// The frame from the data's extents (the origin included); to its left the
// y tick labels and the rotated y title, below it the x tick labels, the x
// title and the legend. The data take the width the options ask for, less
// the room of the ticks, titles and margins, on their longer side.
// A kind drawn as a density has a legend item that says so.
Layout layoutOf(const Results& results, int h, int v, const std::vector<Mark>& marks,
                const Selection& selection, const MapOptions& options);

// The room of a legend item along its row, the spacing after it included.
double legendItemWidth(const LegendItem& item, const Fonts& fonts);

}  // namespace quelmaro::companion

// The whole analysis on one self-contained HTML5 page: a table of contents,
// the table's sizes, total inertia and chi-square, the eigenvalues with a
// bar chart, every factor map inline (1-2, 1-3 and 2-3 first, the others
// folded), the tables of individuals and attributes, and a note on reading
// a symmetric map. No external resource, and no script unless asked for;
// printed on A4, each map takes a page of its own; dark where the reader's
// system is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "export/results/results.h"
#include "export/maps/charts.h"
#include "export/maps/svg_map.h"

namespace quelmaro::companion {

// The most bytes of maps a page holds: the maps past it are left to --svg,
// so that the page stays under 5 MB.
inline constexpr std::size_t kPageMapBytes = std::size_t{4} << 20;

struct PageOptions {
  // One inline script: marks and labels highlighted together, kinds of
  // point shown or hidden, zoom and pan, the factor pair chosen from a
  // list, tables sorted by any column.
  bool interactive = false;
};

// The page of `results`, with the maps of every pair of factors H < V.
// Throws std::invalid_argument where svgMap would.
std::string htmlPage(const Results& results, const PageOptions& options = {});

// The same page with the maps already drawn: svgMaps(results).
std::string htmlPage(const Results& results, const std::vector<SvgMap>& maps,
                     const PageOptions& options = {});

// The page's style sheet: light and dark, screen and A4 print.
std::string pageStyleSheet();

// A page's beginning: the document's head with its <title>, the style sheet
// (then `extra_style`, then the script's style when `interactive`), the
// <body> and the <h1>; `title` is HTML text, escaped.
std::string pageOpening(const std::string& title, std::string_view extra_style, bool interactive);

// A page's end: the inline script when `interactive`, then </body></html>.
std::string pageClosing(bool interactive);

// The sections of the maps: those of the first three factors, then the
// others folded in a <details>, as many as kPageMapBytes holds, and a note
// naming the maps left out; a sentence when there is no map.
std::string mapSections(const std::vector<SvgMap>& maps);

// The contents' item linking to the maps mapSections puts on the page; none
// without a map.
std::string mapLinks(const std::vector<SvgMap>& maps);

// The section of the charts: the first (the scree plot) shown, the others
// folded, for a page of `factors` factors; none without a chart.
std::string chartSection(const std::vector<Chart>& charts, int factors);

// The most labels left out that a map's caption names; it counts the
// others (the map's <desc> names them all).
inline constexpr std::size_t kCaptionNames = 10;

// The caption of a map on the page: what its <desc> says of its labels,
// in a sentence or two.
std::string mapCaption(const SvgMap& map);

// The rows a point table of the page shows: every point of a kind of up to
// kFewPoints, else the kManyLabels contributing most to each factor, in the
// table's order.
std::vector<std::size_t> tableRows(const std::vector<Point>& points, int factors);

}  // namespace quelmaro::companion

// The maps and the page of a multiple correspondence analysis: the
// categories drawn by the companion's map writer (supplementary ones
// hollow), and one self-contained HTML page with the summary, the raw and
// adjusted eigenvalues, the questions' eta^2, the maps and the categories.
#pragma once

#include <string>
#include <vector>

#include "export/maps/svg_map.h"
#include "export/mca/mca_results.h"
#include "export/results/results.h"

namespace quelmaro::companion {

// The most respondents drawn on a map (beyond kMostMarks the map writer
// draws them as the density of all, with the most contributing as marks);
// beyond this many the maps hold the categories alone, so that a map's
// model stays small.
inline constexpr std::size_t kMostRespondentsDrawn = 100000;

// The model the map writer draws: the categories as its attribute points,
// the eigenvalues for the axis titles, and the respondents (when reported
// and at most kMostRespondentsDrawn) as its individual points.
Results mapModelOf(const McaResults& r);

// The maps of every pair of reported factors, as svgMaps draws them.
std::vector<SvgMap> mcaMaps(const McaResults& r, const MapOptions& options = {});

std::string mcaPage(const McaResults& r, const std::vector<SvgMap>& maps);

}  // namespace quelmaro::companion

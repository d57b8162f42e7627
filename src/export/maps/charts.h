// The charts beside the maps, as SVG 1.1 pictures: the scree plot (the
// eigenvalues as bars with their percents, the average eigenvalue as a
// line) and, for a factor, the contributions of a kind of point as sorted
// bars with the average contribution as a line, or their cos2 as sorted
// bars. Each bar is drawn from the Results alone; the same Results give
// the same bytes on every platform. Any thread may call these functions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "export/maps/map_selection.h"
#include "export/results/results.h"

namespace quelmaro::companion {

// The most bars of a contribution or cos2 chart: the points with the
// largest values, the others left to the tables.
inline constexpr std::size_t kMostBars = 30;
// The charts of factors 1 to kChartedFactors (at most the reported ones).
inline constexpr int kChartedFactors = 3;

struct Chart {
  std::string name;  // its file name: "scree.svg", "contributions-rows-1.svg", ...
  std::string svg;   // the <svg> element
};

// What a scree plot may show beyond the eigenvalues: the average
// eigenvalue when the Results cannot tell it (an MCA's is 1/Q), and each
// factor's adjusted percent, written beside its percent.
struct ScreeExtras {
  std::optional<double> average;
  std::vector<double> adjusted_percents;
  std::string adjusted_name;  // "Benzécri"
};

// The scree plot of every listed eigenvalue (at most kMostBars).
Chart screeChart(const Results& results, const ScreeExtras& extras = {});

// The contributions (`cos2` false) or the cos2 of the active points of a
// kind (`attributes` false: the individuals) to factor k, 1 <= k <=
// results.factors, largest first; `names` give the kind's words, the plural
// one in the file's name ("cos2-columns-2.svg"). Throws
// std::invalid_argument for another factor.
Chart pointChart(const Results& results, bool attributes, int k, bool cos2,
                 const KindNames& names);

// The scree plot, then for each of the first kChartedFactors factors the
// contributions of the individuals and of the attributes, then their cos2.
std::vector<Chart> charts(const Results& results, const MapOptions& options = {});

}  // namespace quelmaro::companion

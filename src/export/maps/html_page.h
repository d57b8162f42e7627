// The whole analysis on one self-contained HTML5 page: the table's sizes,
// total inertia and chi-square, the eigenvalues with a bar chart, every
// factor map inline, the tables of individuals and attributes, and a note on
// reading a symmetric map. No script and no external resource; printed on
// A4, each map takes a page of its own.
#pragma once

#include <string>
#include <vector>

#include "export/results/results.h"
#include "export/maps/svg_map.h"

namespace quelmaro::companion {

// The page of `results`, with the maps of every pair of factors H < V.
// Throws std::invalid_argument where svgMap would.
std::string htmlPage(const Results& results);

// The same page with the maps already drawn: svgMaps(results).
std::string htmlPage(const Results& results, const std::vector<SvgMap>& maps);

}  // namespace quelmaro::companion

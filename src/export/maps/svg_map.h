// The symmetric factor map as an SVG 1.1 picture: individuals and attributes
// at their principal coordinates, one scale on both axes, axes through the
// origin, round ticks, titled axes, a legend, and every label drawn beside
// its point. The same Results give the same bytes on every platform.
#pragma once

#include <string>
#include <vector>

#include "export/results/results.h"

namespace quelmaro::companion {

struct SvgMap {
  int h = 0, v = 0;  // the factors across and up
  std::string svg;  // the <svg> element, for a file of its own or inline in a page
  // The labels that could find no free place ("individual: AB",
  // "attribute: X1"), in the points' order; the map's <desc> lists them too.
  std::vector<std::string> unplaced;
};

// The map of factor h across and factor v up, 1 <= h < v <= results.factors.
// Throws std::invalid_argument for other factors, or for a point with fewer
// coordinates than factors or a coordinate that is not finite.
SvgMap svgMap(const Results& results, int h, int v);

// The maps of every pair of reported factors H < V, in the order 1-2, 1-3,
// ..., 2-3, ...: none when fewer than two factors are reported. Throws as
// svgMap does.
std::vector<SvgMap> svgMaps(const Results& results);

// A standalone SVG file of `map`: the XML declaration, then the element.
std::string svgFile(const SvgMap& map);

// The file name of the map of factors h and v: "map-H-V.svg".
std::string svgMapFileName(int h, int v);

}  // namespace quelmaro::companion

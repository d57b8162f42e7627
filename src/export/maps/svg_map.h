// The symmetric factor map as an SVG 1.1 picture: individuals and attributes
// at their principal coordinates, one scale on both axes, axes through the
// origin, round ticks, titled axes, a legend, and the labels of the points
// that contribute most to the map's two factors drawn beside their marks.
// The same Results and options give the same bytes on every platform.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "export/maps/map_selection.h"
#include "export/results/results.h"

namespace quelmaro::companion {

struct SvgMap {
  int h = 0, v = 0;  // the factors across and up
  std::string svg;  // the <svg> element, for a file of its own or inline in a page
  // The labels left out, with no free place beside their marks or within a
  // leader's reach ("individual: AB", "attribute: X1"), in the points'
  // order; the map's <desc> lists them too.
  std::vector<std::string> unplaced;
  std::size_t leaders = 0;      // labels placed away from their marks, with a leader line
  std::size_t unlabelled = 0;   // marks drawn without a label
  std::size_t shaded = 0;       // points drawn as density, without a mark
  bool plain = false;           // no labels asked for (--labels 0)
  MapKind kind = MapKind::symmetric;
  std::string kind_phrase;      // "Symmetric map", "Row-principal map (...)"
  std::size_t left_out_points = 0;  // supplementary points a contribution biplot cannot scale
  // A kind drawn as the density of all its points: their number and the
  // marks drawn on it; none where the kind is drawn a mark a point.
  struct Shade {
    std::size_t points = 0, marks = 0;
    std::string name;  // of the kind's points, as the legend says it: "rows"
  } shades[2];                  // individuals, attributes
};

// The map of factor h across and factor v up, 1 <= h < v <= results.factors.
// Throws std::invalid_argument for other factors, for a point with fewer
// coordinates than factors or a coordinate that is not finite, or for a
// width or font size out of range (checkMapOptions).
SvgMap svgMap(const Results& results, int h, int v, const MapOptions& options = {});

// The maps of every pair of reported factors H < V, in the order 1-2, 1-3,
// ..., 2-3, ...: none when fewer than two factors are reported. Throws as
// svgMap does.
std::vector<SvgMap> svgMaps(const Results& results, const MapOptions& options = {});

// `options` for the maps of a page whose script zooms them
// (MapOptions::zoomable).
inline MapOptions zoomableOptions(MapOptions options) {
  options.zoomable = true;
  return options;
}

// Throws std::invalid_argument unless the width is 300 to 4000 pixels and
// the font size 6 to 48.
void checkMapOptions(const MapOptions& options);

// A standalone SVG file of `map`: the XML declaration, then the element.
std::string svgFile(const SvgMap& map);

// The file name of the map of factors h and v: "map-H-V.svg".
std::string svgMapFileName(int h, int v);

}  // namespace quelmaro::companion

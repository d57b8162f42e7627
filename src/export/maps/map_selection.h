// What a factor map shows, decided before anything is drawn: which points
// are marks and which of them are labelled (the most contributing to the
// map's two factors first), the order the labels are placed in, where each
// label goes, and the points left to the density shade. Pure data from a
// Results; the SVG writer (svg_map.*) only writes what this decides.
// Any thread may call these functions on its own data.
#pragma once

#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "export/maps/label_placement.h"
#include "export/maps/map_frame.h"
#include "export/results/results.h"

namespace quelmaro::companion {

// What the marks' fill shows: the kind of point only, or besides the shape
// the point's contribution to the map's two factors or its cos2 on them.
enum class ColourBy { kind, contribution, cos2 };

struct MapOptions {
  // The points labelled in each kind, those contributing most to the map's
  // two factors first; none: all of a kind of up to kFewPoints points, else
  // kManyLabels. kAllLabels labels every drawn point.
  std::optional<std::size_t> labels;
  ColourBy colour_by = ColourBy::kind;
  double width = 800;      // the picture's width when its data are wider than tall
  double font_size = 13;   // of the labels; ticks one pixel smaller, titles one larger
};

inline constexpr std::size_t kAllLabels = std::numeric_limits<std::size_t>::max();
inline constexpr std::size_t kFewPoints = 200;
inline constexpr std::size_t kManyLabels = 50;
// The marks drawn of each kind; the points beyond them, the least
// contributing, are drawn as a shade of their density.
inline constexpr std::size_t kMostMarks = 5000;

// One point of the map as it is drawn.
struct Mark {
  const Point* point;
  bool attribute;
  std::size_t index;      // in its kind's list
  std::string whole;      // the label cleaned, for its <title> (drawn marks only)
  std::string label;      // as drawn: at most kShownLabelChars characters
  double x, y;            // coordinates on factors h and v
  double contribution;    // to the two factors, -1 for a supplementary point
  double cos2;            // on the two factors
  bool drawn = true;      // as a mark; else in the density shade
  bool labelled = false;
  double cx = 0, cy = 0;  // its centre in the picture
};

// Every point of `results` on factors h and v, individuals then attributes,
// in the table's order, none drawn or labelled yet. Throws
// std::invalid_argument for a point with fewer coordinates than factors or a
// coordinate that is not finite.
std::vector<Mark> marksOf(const Results& results, int h, int v);

// Marks the points drawn and labelled in each kind, ranked by contribution,
// then cos2, then the table's order: the first kMostMarks of a kind are
// drawn, the first `options.labels` labelled; the drawn marks are given
// their cleaned and shown labels. Returns the order in which the labels are
// placed: by contribution across both kinds.
std::vector<std::size_t> selectMarks(std::vector<Mark>& marks, const MapOptions& options);

// The extent of a mark centred at (x, y), its stroke included: a circle for
// individuals, a triangle for attributes.
Box markBox(bool attribute, double x, double y);

// Puts every mark at its pixel in `frame`, then places the labels of the
// marks in `order` inside the frame (label_placement.h). Returns one place
// per mark; those of unlabelled marks are empty.
std::vector<LabelPlace> placeMapLabels(std::vector<Mark>& marks,
                                       const std::vector<std::size_t>& order,
                                       const MapFrame& frame, double font_size);

// The points drawn as a shade, by kind (0 individuals, 1 attributes): the
// count in each square bin of style::kDensityBin pixels, keyed by the bin's
// column and row from the frame's top left corner.
struct Density {
  std::map<std::pair<long, long>, int> bins[2];
};
Density densityOf(const std::vector<Mark>& marks, const MapFrame& frame);

// A point's contribution to factors h and v together, in percent of their
// inertia (the contributions weighted by the eigenvalues); -1 for a
// supplementary point, which contributes nothing.
double planeContribution(const Results& results, const Point& p, int h, int v);

// The average contribution of an active point of each kind (0 individuals,
// 1 attributes) to a factor: 100 % over their number.
std::vector<double> averageContributions(const Results& results);

}  // namespace quelmaro::companion

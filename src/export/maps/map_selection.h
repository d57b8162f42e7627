// What a factor map shows, decided before anything is drawn: which points
// are marks and which of them are labelled (the most contributing to the
// map's two factors first), the order the labels are placed in, where each
// label goes, and the points left to the density shade. Pure data from a
// Results; the SVG writer (svg_map.*) only writes what this decides.
// Any thread may call these functions on its own data.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "export/maps/label_placement.h"
#include "export/maps/map_frame.h"
#include "export/results/results.h"

namespace quelmaro::companion {

// What the marks' fill shows: the kind of point only, or besides the shape
// the point's contribution to the map's two factors or its cos2 on them.
enum class ColourBy { kind, contribution, cos2 };

// The words a map uses for a kind of point, as the analysis names it.
struct KindNames {
  std::string one, many;  // "row", "rows"
};

// "Rows" of "rows": the first letter upper-case (ASCII).
std::string capitalised(std::string words);

// What the map shows of each kind: both kinds at their principal
// coordinates (symmetric); one kind principal and the other at its
// standard coordinates (the principal ones over the square root of the
// factor's eigenvalue: row-principal puts the attributes there,
// column-principal the individuals); or the contribution biplot, one kind
// principal and the other at its standard coordinates times the square
// root of its mass (rowgreen: the individuals so scaled, colgreen: the
// attributes), after Greenacre, "Contribution Biplots", Journal of
// Computational and Graphical Statistics 22 (2013).
enum class MapKind { symmetric, row_principal, column_principal, row_green, column_green };

// The map kind's name as --map takes it ("symmetric", "rowprincipal", ...),
// and the phrase that names it in a map's title and description.
std::string mapKindName(MapKind kind);
std::string mapKindPhrase(MapKind kind, const struct MapOptions& options);
// The short name above a map of the kind: "Row-principal map",
// "Contribution biplot of the columns".
std::string mapKindHeading(MapKind kind, const struct MapOptions& options);

struct MapOptions {
  // The points labelled in each kind, those contributing most to the map's
  // two factors first, each beside its mark or on a leader line no longer
  // than kLeaderReach of the frame; none: all of a kind of up to kFewPoints
  // marks, else kManyLabels, at most one label for kLabelRoom squared font
  // sizes of the frame, and no more labels on leaders than beside their
  // marks. kAllLabels labels every drawn point; 0 draws plain marks.
  std::optional<std::size_t> labels;
  ColourBy colour_by = ColourBy::kind;
  MapKind kind = MapKind::symmetric;
  double width = 800;      // the picture's width when its data are wider than tall
  double font_size = 13;   // of the labels; ticks one pixel smaller, titles one larger
  // The words of the legend, the captions and the descriptions for the
  // individual points and the attribute points.
  std::array<KindNames, 2> names{{{"row", "rows"}, {"column", "columns"}}};
  // The map is for a page whose script zooms it (page_script.h): the
  // picture and each drawn mark carry what the script needs to draw the
  // data at any zoom and to place their labels again by these rules.
  bool zoomable = false;
};

inline constexpr std::size_t kAllLabels = std::numeric_limits<std::size_t>::max();
inline constexpr std::size_t kFewPoints = 200;
inline constexpr std::size_t kManyLabels = 50;
inline constexpr double kLabelRoom = 12;
// The longest leader line, as a fraction of the frame's longer side.
inline constexpr double kLeaderReach = 0.125;
// A kind of up to kMostMarks points is drawn whole, a mark a point. A
// larger one is drawn as the density of all its points, with kSelectedMarks
// of them on top as marks: those contributing most to the map's two
// factors, and besides them the farthest out in each of eight directions
// (along the axes and the diagonals), so that the cloud's outline is its own.
inline constexpr std::size_t kMostMarks = 2000;
inline constexpr std::size_t kSelectedMarks = 200;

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
// in the table's order, none drawn or labelled yet, at the coordinates the
// map kind gives them; a point the contribution biplot cannot scale (a
// supplementary one, without a mass) is left out and counted in
// `left_out`. Throws std::invalid_argument for a point with fewer
// coordinates than factors or a coordinate that is not finite, or, for a
// kind other than symmetric, an eigenvalue of the two factors that is not
// positive.
std::vector<Mark> marksOf(const Results& results, int h, int v, MapKind kind,
                          std::size_t& left_out);

// What selectMarks chose, by kind (0 individuals, 1 attributes).
struct Selection {
  std::size_t points[2] = {0, 0};   // of the kind
  std::size_t marks[2] = {0, 0};    // drawn as marks
  bool shaded[2] = {false, false};  // the kind drawn as the density of all its points
};

// Marks the points drawn in each kind (see kMostMarks), ranked by
// contribution, then cos2, then the table's order, and gives the drawn
// marks their cleaned and shown labels.
Selection selectMarks(std::vector<Mark>& marks);

// Each mark's rank among the drawn marks, by contribution, then cos2, then
// the table's order (the order chooseLabels labels them in); marks not
// drawn get the number of drawn marks.
std::vector<std::size_t> drawnRanks(const std::vector<Mark>& marks);

// The labels of each kind a map of frame `width` x `height` gets when
// `options.labels` is not set (see MapOptions::labels), for `drawn` marks
// of each kind.
std::size_t defaultLabels(std::size_t drawn, std::size_t drawn_other, double width,
                          double height, double font_size);

// Marks the drawn points labelled in each kind, in their rank: the first
// `options.labels` or the default number. Returns the order in which the
// labels are placed: by contribution across both kinds.
std::vector<std::size_t> chooseLabels(std::vector<Mark>& marks, const MapOptions& options,
                                      const MapFrame& frame);

// How far a mark's label reaches past its text's advance: for a
// supplementary point's label, drawn in italics, its slant's reach
// (style::kItalicOverhang); 0 for another.
double italicOverhang(const Mark& mark, double font_size);

// The width a drawn mark's label is placed with: its text's estimate
// (text_width.h) and its italicOverhang.
double labelWidth(const Mark& mark, double font_size);

// The extent of a mark centred at (x, y), its stroke included: a circle for
// individuals, a triangle for attributes.
Box markBox(bool attribute, double x, double y);

// The longest leader line a map of `frame` draws.
double leaderReach(const MapFrame& frame);

// Puts every mark at its pixel in `frame`, then places the labels of the
// marks in `order` inside the frame (label_placement.h): beside their marks
// or on leaders of at most leaderReach(frame), and, when `crowding`, no more
// on leaders than beside; the others left out. Returns one place per mark;
// those of unlabelled marks are empty.
std::vector<LabelPlace> placeMapLabels(std::vector<Mark>& marks,
                                       const std::vector<std::size_t>& order,
                                       const MapFrame& frame, double font_size, bool crowding);

// The shade of a kind's points: their counts in a grid of bins that spans
// exactly the points' extent in the picture (bins of about
// style::kDensityBin pixels; one bin wide where the points are in a line).
struct DensityShade {
  std::size_t points = 0;  // every point of the kind; 0: no shade
  double left = 0, top = 0, bin_width = 0, bin_height = 0;
  int columns = 0, rows = 0;
  std::vector<int> counts;  // row by row, rows x columns
};

// The shades of the kinds drawn as a density (Selection::shaded), of every
// point of such a kind; the marks must stand at their pixels
// (placeMapLabels).
std::array<DensityShade, 2> densityOf(const std::vector<Mark>& marks, const Selection& selection);

// A point's contribution to factors h and v together, in percent of their
// inertia (the contributions weighted by the eigenvalues); -1 for a
// supplementary point, which contributes nothing.
double planeContribution(const Results& results, const Point& p, int h, int v);

// The average contribution of an active point among `points` to a factor:
// 100 % over their number; 0 when none is active.
double averageContribution(const std::vector<Point>& points);

// averageContribution of each kind (0 individuals, 1 attributes).
std::vector<double> averageContributions(const Results& results);

}  // namespace quelmaro::companion

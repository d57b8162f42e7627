/*
 * Turns the points of a Results into marks and settles, step by step, which are drawn, which are
 * labelled and where the labels go. The steps share one vector of Mark that they fill in place, so
 * their order matters: marksOf builds it, selectMarks sets the drawn flags and label texts,
 * chooseLabels sets the labelled flags and returns the placing order, placeMapLabels sets the
 * pixel centres, and densityOf bins those centres. Ranking goes through RankKey, so selection,
 * labelling and drawnRanks agree on which point comes first. A Mark points at its Point, so the
 * Results must outlive the marks.
 */
#include "export/maps/map_selection.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "export/maps/style.h"
#include "export/maps/text_width.h"
#include "export/maps/xml_text.h"

namespace quelmaro::companion {
namespace {

// A point's place in the order of its kind: by contribution, then cos2,
// then the table's order.
struct RankKey {
  double contribution, cos2;
  // Position in the vector of marks, both kinds together; Mark::index counts within one kind
  // instead.
  std::size_t index;
  bool operator<(const RankKey& o) const {
    // Larger values sort first, hence the reversed comparisons. No two marks share an index, so
    // ties are always broken and std::sort, which is not stable, still gives one fixed order.
    if (contribution != o.contribution) return contribution > o.contribution;
    if (cos2 != o.cos2) return cos2 > o.cos2;
    return index < o.index;
  }
};


// The labels of the drawn marks, cleaned and cut to their shown length.
void nameDrawnMarks(std::vector<Mark>& marks) {
  // Needs the drawn flags settled; marks left to the shade keep empty texts.
  for (Mark& m : marks)
    if (m.drawn) {
      m.whole = cleanText(m.point->label);
      m.label = shownLabel(m.whole);
    }
}

}  // namespace

double planeContribution(const Results& r, const Point& p, int h, int v) {
  if (!p.contributions || static_cast<int>(p.contributions->size()) < v) return -1;
  // Factors count from 1. A factor without an eigenvalue weighs 1, so when both lack one the
  // result is the plain mean of the two contributions.
  auto value = [&](int k) {
    return k <= static_cast<int>(r.eigenvalues.size())
               ? static_cast<double>(r.eigenvalues[k - 1].value)
               : 1.0;
  };
  const double wh = value(h), wv = value(v);
  const double ch = (*p.contributions)[h - 1], cv = (*p.contributions)[v - 1];
  // With eigenvalues 0.6 and 0.2 and contributions 10 and 2 this gives (6 + 0.4) / 0.8 = 8.
  // Weights that do not sum to a positive number fall back to the plain mean, which avoids
  // dividing by zero.
  return wh + wv > 0 ? (ch * wh + cv * wv) / (wh + wv) : (ch + cv) / 2;
}

std::string mapKindName(MapKind kind) {
  // Indexed by the enumerator's value, so the names must stay in the order of MapKind.
  static constexpr const char* kNames[] = {"symmetric", "rowprincipal", "colprincipal",
                                           "rowgreen", "colgreen"};
  return kNames[static_cast<int>(kind)];
}

std::string mapKindPhrase(MapKind kind, const MapOptions& o) {
  if (kind == MapKind::symmetric) return "Symmetric map";
  // True when the individuals are the kind not at principal coordinates. For row_green the phrase
  // thus names the columns as principal and the rows as standard times the square root of their
  // masses.
  const bool rowsScaled = kind == MapKind::column_principal || kind == MapKind::row_green;
  const bool green = kind == MapKind::row_green || kind == MapKind::column_green;
  const std::string name = green        ? "Contribution biplot"
                           : rowsScaled ? "Column-principal map"
                                        : "Row-principal map";
  return name + " (" + o.names[rowsScaled ? 1 : 0].many + " at their principal coordinates, " +
         o.names[rowsScaled ? 0 : 1].many + " at their standard coordinates" +
         (green ? " times the square root of their masses)" : ")");
}

std::string mapKindHeading(MapKind kind, const MapOptions& o) {
  switch (kind) {
    case MapKind::symmetric:
      return "Symmetric map";
    case MapKind::row_principal:
      return "Row-principal map";
    case MapKind::column_principal:
      return "Column-principal map";
    case MapKind::row_green:
    case MapKind::column_green:
      // The comparison serves as the index: false takes the individuals' words, true the
      // attributes'.
      return "Contribution biplot of the " + o.names[kind == MapKind::column_green].many;
  }
  return "";
}

namespace {

// How a kind of point is placed on a map: principal coordinates, standard
// ones, or standard ones times the square root of the point's mass.
enum class Scaling { principal, standard, contribution };

Scaling scalingOf(MapKind kind, bool attribute) {
  switch (kind) {
    case MapKind::symmetric:
      return Scaling::principal;
    case MapKind::row_principal:
      return attribute ? Scaling::standard : Scaling::principal;
    case MapKind::column_principal:
      return attribute ? Scaling::principal : Scaling::standard;
    case MapKind::row_green:
      return attribute ? Scaling::principal : Scaling::contribution;
    case MapKind::column_green:
      return attribute ? Scaling::contribution : Scaling::principal;
  }
  return Scaling::principal;
}

// The square root of factor k's eigenvalue, which standard coordinates
// divide the principal ones by.
double singularValue(const Results& r, int k) {
  const double value = k <= static_cast<int>(r.eigenvalues.size())
                           ? static_cast<double>(r.eigenvalues[k - 1].value)
                           : 0.0;
  // Written as a negation so that a NaN is refused along with zero, negative and absent
  // eigenvalues.
  if (!(value > 0))
    throw std::invalid_argument("factor " + std::to_string(k) +
                                " has no positive eigenvalue to give standard coordinates");
  return std::sqrt(value);
}

}  // namespace

std::vector<Mark> marksOf(const Results& r, int h, int v, MapKind kind, std::size_t& left_out) {
  std::vector<Mark> marks;
  left_out = 0;
  // Looked up before any point is read, so an unusable eigenvalue throws even for empty tables. A
  // symmetric map never divides by these, so it works without eigenvalues.
  const double sh = kind == MapKind::symmetric ? 1 : singularValue(r, h);
  const double sv = kind == MapKind::symmetric ? 1 : singularValue(r, v);
  auto add = [&](const std::vector<Point>& points, bool attribute) {
    const Scaling scaling = scalingOf(kind, attribute);
    for (std::size_t i = 0; i < points.size(); ++i) {
      const Point& p = points[i];
      // Keeps the two reads below in bounds, provided h and v lie between 1 and r.factors.
      if (static_cast<int>(p.coordinates.size()) < r.factors)
        throw std::invalid_argument("point \"" + p.label + "\" has fewer coordinates than factors");
      double x = p.coordinates[h - 1], y = p.coordinates[v - 1];
      if (scaling != Scaling::principal) {
        x /= sh;
        y /= sv;
      }
      if (scaling == Scaling::contribution) {
        // Only the kind scaled by mass can lose points here; a point of the other kind stays
        // without one. A mass of 0.25 halves both coordinates.
        if (!p.mass) {
          ++left_out;
          continue;
        }
        x *= std::sqrt(*p.mass);
        y *= std::sqrt(*p.mass);
      }
      // Tested after the scaling, so an overflow in the divisions is caught too. farthestAlong
      // relies on finite coordinates.
      if (!std::isfinite(x) || !std::isfinite(y))
        throw std::invalid_argument("point \"" + p.label +
                                    "\" has a coordinate that is not finite");
      auto cos2 = [&](int k) {
        return k <= static_cast<int>(p.cos2.size()) ? p.cos2[k - 1] : 0.0;
      };
      // Values follow the order of Mark's fields, the two empty ones being the texts
      // nameDrawnMarks fills later. Since i is the position in the table, it does not shift when
      // an earlier point is left out.
      marks.push_back(
          {&p, attribute, i, {}, {}, x, y, planeContribution(r, p, h, v), cos2(h) + cos2(v)});
    }
  };
  add(r.individual_points, false);
  add(r.attribute_points, true);
  return marks;
}

namespace {

// The ranks of the marks `keep` chooses, best first.
template <typename Keep>
std::vector<RankKey> ranked(const std::vector<Mark>& marks, Keep keep) {
  std::vector<RankKey> kept;
  for (std::size_t i = 0; i < marks.size(); ++i)
    if (keep(marks[i])) kept.push_back({marks[i].contribution, marks[i].cos2, i});
  std::sort(kept.begin(), kept.end());
  return kept;
}

// The ranks of one kind's points, best first.
std::vector<RankKey> rankedKind(const std::vector<Mark>& marks, bool attribute) {
  return ranked(marks, [attribute](const Mark& m) { return m.attribute == attribute; });
}

// The point of `kind` farthest out along (dx, dy), the first in rank among
// equals: exact in any arithmetic, since dx and dy are -1, 0 or 1.
std::size_t farthestAlong(const std::vector<Mark>& marks, const std::vector<RankKey>& kind,
                          int dx, int dy) {
  // The list must not be empty; selectMarks calls this only for a shaded kind, which has more than
  // kMostMarks points.
  std::size_t best = kind.front().index;
  double most = -std::numeric_limits<double>::infinity();
  for (const RankKey& k : kind) {
    const double along = dx * marks[k.index].x + dy * marks[k.index].y;
    // Strictly greater, so among equals the one met first, the best ranked, is kept.
    if (along > most) {
      most = along;
      best = k.index;
    }
  }
  return best;
}

}  // namespace

Selection selectMarks(std::vector<Mark>& marks) {
  Selection s;
  for (bool attribute : {false, true}) {
    const std::vector<RankKey> kind = rankedKind(marks, attribute);
    s.points[attribute] = kind.size();
    s.shaded[attribute] = kind.size() > kMostMarks;
    // A kind of 2000 points is drawn whole; one of 2001 starts with its 200 best ranked.
    for (std::size_t k = 0; k < kind.size(); ++k)
      marks[kind[k].index].drawn = !s.shaded[attribute] || k < kSelectedMarks;
    if (s.shaded[attribute]) {
      static constexpr int kDirections[8][2] = {{1, 0}, {1, 1},   {0, 1},  {-1, 1},
                                                {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
      for (const auto& d : kDirections) marks[farthestAlong(marks, kind, d[0], d[1])].drawn = true;
    }
    // Counted from the flags, because a farthest point may already be among the best ranked or win
    // several directions. A shaded kind ends with 200 to 208 marks.
    for (const RankKey& k : kind) s.marks[attribute] += marks[k.index].drawn;
  }
  nameDrawnMarks(marks);
  return s;
}

std::vector<std::size_t> drawnRanks(const std::vector<Mark>& marks) {
  const std::vector<RankKey> drawn = ranked(marks, [](const Mark& m) { return m.drawn; });
  // Starting from the number of drawn marks puts the undrawn ones behind the last rank, which is
  // one less.
  std::vector<std::size_t> ranks(marks.size(), drawn.size());
  for (std::size_t k = 0; k < drawn.size(); ++k) ranks[drawn[k].index] = k;
  return ranks;
}

std::size_t defaultLabels(std::size_t drawn, std::size_t other, double width, double height,
                          double font) {
  auto wanted = [](std::size_t n) { return n <= kFewPoints ? n : kManyLabels; };
  // A frame of 800 by 600 with font size 13 has room for floor(480000 / 2028) = 236 labels, shared
  // by both kinds.
  const double room = std::floor(width * height / (kLabelRoom * font * font));
  const double all = static_cast<double>(wanted(drawn) + wanted(other));
  if (all <= room) return wanted(drawn);
  // Shares the room in proportion to what each kind wants. With room 236, 300 marks want 50 and
  // 200 marks want 200, so they get 47 and 188. Rounding down keeps the sum within the room, and
  // the total is above zero here because it exceeded the room.
  return static_cast<std::size_t>(std::floor(room * static_cast<double>(wanted(drawn)) / all));
}

std::vector<std::size_t> chooseLabels(std::vector<Mark>& marks, const MapOptions& o,
                                      const MapFrame& frame) {
  std::vector<RankKey> kinds[2];
  for (bool attribute : {false, true})
    kinds[attribute] =
        ranked(marks, [attribute](const Mark& m) { return m.drawn && m.attribute == attribute; });
  for (bool attribute : {false, true}) {
    const std::size_t labels =
        o.labels ? *o.labels
                 : defaultLabels(kinds[attribute].size(), kinds[!attribute].size(), frame.width,
                                 frame.height, o.font_size);
    // Writes the flag of each drawn mark, true or false, so a repeated call replaces the earlier
    // choice. Undrawn marks are not touched.
    for (std::size_t k = 0; k < kinds[attribute].size(); ++k)
      marks[kinds[attribute][k].index].labelled = k < labels;
  }
  const std::vector<RankKey> labelled = ranked(marks, [](const Mark& m) { return m.labelled; });
  std::vector<std::size_t> order;
  order.reserve(labelled.size());
  for (const RankKey& k : labelled) order.push_back(k.index);
  return order;
}

std::string capitalised(std::string words) {
  // An empty string, or one starting with anything but a to z, comes back unchanged.
  if (!words.empty() && words[0] >= 'a' && words[0] <= 'z')
    words[0] = static_cast<char>(words[0] - 'a' + 'A');
  return words;
}

double leaderReach(const MapFrame& frame) {
  return kLeaderReach * std::max(frame.width, frame.height);
}

double italicOverhang(const Mark& m, double font_size) {
  return m.point->supplementary ? style::kItalicOverhang * font_size : 0.0;
}

double labelWidth(const Mark& m, double font_size) {
  return textWidth(m.label, font_size) + italicOverhang(m, font_size);
}

Box markBox(bool attribute, double x, double y) {
  const double stroke = style::kMarkStrokeWidth / 2;
  if (!attribute) {
    const double r = style::kCircleRadius + stroke;
    return {x - r, y - r, x + r, y + r};
  }
  const double r = style::kTriangleRadius, half = style::kTriangleHalfSide;
  // The centre is the triangle's centroid: the apex lies a full radius above it and the base half
  // a radius below, so the box is not symmetric about y.
  return {x - half - stroke, y - r - stroke, x + half + stroke, y + r / 2 + stroke};
}

std::vector<LabelPlace> placeMapLabels(std::vector<Mark>& marks,
                                       const std::vector<std::size_t>& order,
                                       const MapFrame& frame, double font_size, bool crowding) {
  std::vector<MarkShape> shapes;
  std::vector<std::size_t> shapeOf(marks.size(), 0);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    Mark& m = marks[i];
    // Set before undrawn marks are skipped, since densityOf needs the pixels of those as well.
    m.cx = frame.px(m.x);
    m.cy = frame.py(m.y);
    if (!m.drawn) continue;
    // Shapes hold drawn marks only, so their numbering differs from that of the marks. The order
    // passed in must name drawn marks, as chooseLabels ensures; another would be tied to shape 0.
    shapeOf[i] = shapes.size();
    const Box box = markBox(m.attribute, m.cx, m.cy);
    // The shape's centre is the middle of its box, which for a triangle lies a quarter radius
    // above the mark's own centre.
    shapes.push_back({box, (box.left + box.right) / 2, (box.top + box.bottom) / 2});
  }
  std::vector<LabelRequest> requests;
  requests.reserve(order.size());
  const double labelHeight = (style::kAscent + style::kDescent) * font_size;
  for (std::size_t i : order)
    requests.push_back({shapeOf[i], labelWidth(marks[i], font_size), labelHeight});
  const Box bounds{frame.left, frame.top, frame.right(), frame.bottom()};
  PlacementRules rules;
  rules.max_leader = leaderReach(frame);
  rules.leaders_within_beside = crowding;
  rules.leave_out = true;
  const std::vector<LabelPlace> placed =
      placeLabels(shapes, requests, bounds, style::kLabelGap, rules);
  std::vector<LabelPlace> places(marks.size());
  // Results come back by request number and are moved to the mark's index, leaving the other
  // places empty.
  for (std::size_t k = 0; k < order.size(); ++k) places[order[k]] = placed[k];
  return places;
}

namespace {

// The bins along one side of a shade: from `low` to `high` pixels in bins
// of about kDensityBin, or one bin of kDensityBin centred on them when they
// are nearly one place.
void binsAlong(double low, double high, double& start, double& size, int& count) {
  // Points in a line would otherwise give a bin size of zero, which binOf divides by.
  if (high - low < 1) {
    size = style::kDensityBin;
    start = (low + high) / 2 - size / 2;
    count = 1;
    return;
  }
  // Rounding the count up and stretching the bins to fit keeps them no larger than kDensityBin: a
  // span of 2.5 bins becomes 3 bins of five sixths the size.
  count = static_cast<int>(std::ceil((high - low) / style::kDensityBin));
  start = low;
  size = (high - low) / count;
}

int binOf(double at, double start, double size, int count) {
  // The point at the far edge works out to bin number count, one past the end, and the clamp
  // brings it into the last bin.
  return std::clamp(static_cast<int>(std::floor((at - start) / size)), 0, count - 1);
}

}  // namespace

std::array<DensityShade, 2> densityOf(const std::vector<Mark>& marks, const Selection& s) {
  std::array<DensityShade, 2> shades;
  for (bool attribute : {false, true}) {
    if (!s.shaded[attribute]) continue;
    DensityShade& d = shades[attribute];
    // The extents start inverted so that the first mark replaces them; a shaded kind has marks, so
    // none stays infinite.
    double left = std::numeric_limits<double>::infinity(), right = -left, top = left,
           bottom = -left;
    for (const Mark& m : marks)
      if (m.attribute == attribute) {
        left = std::min(left, m.cx);
        right = std::max(right, m.cx);
        top = std::min(top, m.cy);
        bottom = std::max(bottom, m.cy);
      }
    binsAlong(left, right, d.left, d.bin_width, d.columns);
    binsAlong(top, bottom, d.top, d.bin_height, d.rows);
    d.counts.assign(static_cast<std::size_t>(d.columns) * d.rows, 0);
    // Takes drawn marks too, so the counts add up to the whole kind.
    for (const Mark& m : marks)
      if (m.attribute == attribute) {
        const int c = binOf(m.cx, d.left, d.bin_width, d.columns);
        const int r = binOf(m.cy, d.top, d.bin_height, d.rows);
        ++d.counts[static_cast<std::size_t>(r) * d.columns + c];
        ++d.points;
      }
  }
  return shades;
}

double averageContribution(const std::vector<Point>& points) {
  const auto active = std::count_if(points.begin(), points.end(),
                                    [](const Point& p) { return !p.supplementary; });
  // Four active points give 25. Supplementary points are not counted, as they would lower the
  // average.
  return active ? 100.0 / static_cast<double>(active) : 0.0;
}

std::vector<double> averageContributions(const Results& r) {
  return {averageContribution(r.individual_points), averageContribution(r.attribute_points)};
}

}  // namespace quelmaro::companion

#include "export/maps/map_selection.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "export/maps/style.h"
#include "export/maps/text_width.h"
#include "export/maps/xml_text.h"

namespace quelmaro::companion {
namespace {

constexpr double kHalfSqrt3 = 0.8660254037844386;

// A point's place in the order of its kind: by contribution, then cos2,
// then the table's order.
struct RankKey {
  double contribution, cos2;
  std::size_t index;
  bool operator<(const RankKey& o) const {
    if (contribution != o.contribution) return contribution > o.contribution;
    if (cos2 != o.cos2) return cos2 > o.cos2;
    return index < o.index;
  }
};


// The labels of the drawn marks, cleaned and cut to their shown length.
void nameDrawnMarks(std::vector<Mark>& marks) {
  for (Mark& m : marks)
    if (m.drawn) {
      m.whole = cleanText(m.point->label);
      m.label = shownLabel(m.whole);
    }
}

}  // namespace

double planeContribution(const Results& r, const Point& p, int h, int v) {
  if (!p.contributions || static_cast<int>(p.contributions->size()) < v) return -1;
  auto value = [&](int k) {
    return k <= static_cast<int>(r.eigenvalues.size())
               ? static_cast<double>(r.eigenvalues[k - 1].value)
               : 1.0;
  };
  const double wh = value(h), wv = value(v);
  const double ch = (*p.contributions)[h - 1], cv = (*p.contributions)[v - 1];
  return wh + wv > 0 ? (ch * wh + cv * wv) / (wh + wv) : (ch + cv) / 2;
}

std::vector<Mark> marksOf(const Results& r, int h, int v) {
  std::vector<Mark> marks;
  auto add = [&](const std::vector<Point>& points, bool attribute) {
    for (std::size_t i = 0; i < points.size(); ++i) {
      const Point& p = points[i];
      if (static_cast<int>(p.coordinates.size()) < r.factors)
        throw std::invalid_argument("point \"" + p.label + "\" has fewer coordinates than factors");
      double x = p.coordinates[h - 1], y = p.coordinates[v - 1];
      if (!std::isfinite(x) || !std::isfinite(y))
        throw std::invalid_argument("point \"" + p.label +
                                    "\" has a coordinate that is not finite");
      auto cos2 = [&](int k) {
        return k <= static_cast<int>(p.cos2.size()) ? p.cos2[k - 1] : 0.0;
      };
      marks.push_back(
          {&p, attribute, i, {}, {}, x, y, planeContribution(r, p, h, v), cos2(h) + cos2(v)});
    }
  };
  add(r.individual_points, false);
  add(r.attribute_points, true);
  return marks;
}

std::vector<std::size_t> selectMarks(std::vector<Mark>& marks, const MapOptions& o) {
  auto keyOf = [&](std::size_t i) { return RankKey{marks[i].contribution, marks[i].cos2, i}; };
  for (bool attribute : {false, true}) {
    std::vector<RankKey> kind;
    for (std::size_t i = 0; i < marks.size(); ++i)
      if (marks[i].attribute == attribute) kind.push_back(keyOf(i));
    // Only the drawn marks need their order.
    const std::size_t drawn = std::min(kind.size(), kMostMarks);
    const auto drawnEnd = kind.begin() + static_cast<std::ptrdiff_t>(drawn);
    std::nth_element(kind.begin(), drawnEnd, kind.end());
    std::sort(kind.begin(), drawnEnd);
    const std::size_t labels = o.labels ? *o.labels
                               : kind.size() <= kFewPoints ? kind.size()
                                                           : kManyLabels;
    for (std::size_t k = 0; k < kind.size(); ++k) {
      Mark& m = marks[kind[k].index];
      m.drawn = k < drawn;
      m.labelled = m.drawn && k < labels;
    }
  }
  std::vector<RankKey> labelled;
  for (std::size_t i = 0; i < marks.size(); ++i)
    if (marks[i].labelled) labelled.push_back(keyOf(i));
  std::sort(labelled.begin(), labelled.end());
  std::vector<std::size_t> order;
  order.reserve(labelled.size());
  for (const RankKey& k : labelled) order.push_back(k.index);
  nameDrawnMarks(marks);
  return order;
}

Box markBox(bool attribute, double x, double y) {
  const double stroke = style::kMarkStrokeWidth / 2;
  if (!attribute) {
    const double r = style::kCircleRadius + stroke;
    return {x - r, y - r, x + r, y + r};
  }
  const double r = style::kTriangleRadius, half = r * kHalfSqrt3;
  return {x - half - stroke, y - r - stroke, x + half + stroke, y + r / 2 + stroke};
}

std::vector<LabelPlace> placeMapLabels(std::vector<Mark>& marks,
                                       const std::vector<std::size_t>& order,
                                       const MapFrame& frame, double font_size) {
  std::vector<MarkShape> shapes;
  std::vector<std::size_t> shapeOf(marks.size(), 0);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    Mark& m = marks[i];
    m.cx = frame.px(m.x);
    m.cy = frame.py(m.y);
    if (!m.drawn) continue;
    shapeOf[i] = shapes.size();
    const Box box = markBox(m.attribute, m.cx, m.cy);
    shapes.push_back({box, (box.left + box.right) / 2, (box.top + box.bottom) / 2});
  }
  std::vector<LabelRequest> requests;
  requests.reserve(order.size());
  const double labelHeight = (style::kAscent + style::kDescent) * font_size;
  for (std::size_t i : order)
    requests.push_back({shapeOf[i], textWidth(marks[i].label, font_size), labelHeight});
  const Box bounds{frame.left, frame.top, frame.right(), frame.bottom()};
  const std::vector<LabelPlace> placed = placeLabels(shapes, requests, bounds, style::kLabelGap);
  std::vector<LabelPlace> places(marks.size());
  for (std::size_t k = 0; k < order.size(); ++k) places[order[k]] = placed[k];
  return places;
}

Density densityOf(const std::vector<Mark>& marks, const MapFrame& f) {
  Density d;
  for (const Mark& m : marks)
    if (!m.drawn)
      ++d.bins[m.attribute][{static_cast<long>(std::floor((m.cx - f.left) / style::kDensityBin)),
                             static_cast<long>(std::floor((m.cy - f.top) / style::kDensityBin))}];
  return d;
}

std::vector<double> averageContributions(const Results& r) {
  std::vector<double> averages;
  for (const auto* points : {&r.individual_points, &r.attribute_points}) {
    const auto active = std::count_if(points->begin(), points->end(),
                                      [](const Point& p) { return !p.supplementary; });
    averages.push_back(active ? 100.0 / static_cast<double>(active) : 0.0);
  }
  return averages;
}

}  // namespace quelmaro::companion

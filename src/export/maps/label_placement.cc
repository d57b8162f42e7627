#include "export/maps/label_placement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace quelmaro::companion {
namespace {

double overlapArea(const Box& a, const Box& b) {
  double w = std::min(a.right, b.right) - std::max(a.left, b.left);
  double h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0.0;
}

bool inside(const Box& b, const Box& bounds) {
  return b.left >= bounds.left && b.right <= bounds.right && b.top >= bounds.top &&
         b.bottom <= bounds.bottom;
}

// Whether the segment from (x1, y1) to (x2, y2) runs through the interior of
// `b` (Liang-Barsky clipping; touching an edge does not count).
bool crosses(double x1, double y1, double x2, double y2, const Box& b) {
  const double dx = x2 - x1, dy = y2 - y1;
  double t0 = 0, t1 = 1;
  const std::array<double, 4> p{-dx, dx, -dy, dy};
  const std::array<double, 4> q{x1 - b.left, b.right - x1, y1 - b.top, b.bottom - y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] <= 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 >= t1) return false;
  }
  return t1 - t0 > 1e-9;
}

// Boxes filed by the square cells of the bounds they meet, so that a
// question about one place looks at the boxes near it only.
class BoxGrid {
 public:
  BoxGrid(const Box& bounds, double cell)
      : left_(bounds.left), top_(bounds.top), cell_(cell),
        columns_(std::max(1, static_cast<int>((bounds.right - bounds.left) / cell) + 1)),
        rows_(std::max(1, static_cast<int>((bounds.bottom - bounds.top) / cell) + 1)),
        cells_(static_cast<std::size_t>(columns_) * rows_) {}

  void add(std::size_t id, const Box& b) {
    forCells(b, [&](std::vector<std::uint32_t>& c) { c.push_back(static_cast<std::uint32_t>(id)); });
  }

  // Calls f(id) once for every box filed in a cell that the segment from
  // (x1, y1) to (x2, y2) passes through, cell by cell along it.
  template <typename F>
  void alongSegment(double x1, double y1, double x2, double y2, F&& f) {
    ++stamp_;
    int c = column(x1), r = row(y1);
    const int lastC = column(x2), lastR = row(y2);
    const int stepC = lastC > c ? 1 : -1, stepR = lastR > r ? 1 : -1;
    const double dx = x2 - x1, dy = y2 - y1;
    // The segment's parameter at its next crossing of a column or a row edge.
    auto nextEdge = [&](double from, double delta, int cell, int step, double origin) {
      if (delta == 0) return 2.0;
      const double edge = origin + (cell + (step > 0 ? 1 : 0)) * cell_;
      return (edge - from) / delta;
    };
    double tC = nextEdge(x1, dx, c, stepC, left_), tR = nextEdge(y1, dy, r, stepR, top_);
    const double dtC = dx != 0 ? cell_ / std::abs(dx) : 2.0;
    const double dtR = dy != 0 ? cell_ / std::abs(dy) : 2.0;
    for (;;) {
      visit(cells_[static_cast<std::size_t>(r) * columns_ + c], f);
      if (c == lastC && r == lastR) break;
      if (r == lastR || (c != lastC && tC < tR)) {
        c += stepC;
        tC += dtC;
      } else {
        r += stepR;
        tR += dtR;
      }
    }
  }

  // Calls f(id) once for every box filed in a cell that `b` meets.
  template <typename F>
  void near(const Box& b, F&& f) {
    ++stamp_;
    forCells(b, [&](std::vector<std::uint32_t>& c) { visit(c, f); });
  }

 private:
  int column(double x) const {
    return std::clamp(static_cast<int>(std::floor((x - left_) / cell_)), 0, columns_ - 1);
  }
  int row(double y) const {
    return std::clamp(static_cast<int>(std::floor((y - top_) / cell_)), 0, rows_ - 1);
  }
  template <typename F>
  void visit(const std::vector<std::uint32_t>& cell, F& f) {
    for (std::uint32_t id : cell) {
      if (seen_.size() <= id) seen_.resize(id + 1, 0);
      if (seen_[id] == stamp_) continue;
      seen_[id] = stamp_;
      f(id);
    }
  }
  template <typename F>
  void forCells(const Box& b, F&& f) {
    for (int r = row(b.top); r <= row(b.bottom); ++r)
      for (int c = column(b.left); c <= column(b.right); ++c)
        f(cells_[static_cast<std::size_t>(r) * columns_ + c]);
  }

  double left_, top_, cell_;
  int columns_, rows_;
  std::vector<std::vector<std::uint32_t>> cells_;
  std::vector<std::uint32_t> seen_;
  std::uint32_t stamp_ = 0;
};

struct Candidate {
  Box box;
  Anchor anchor;
};

// Places beside the mark, `gap` away from it, in the order of preference:
// right, left, above, below, the four corners, then the sides again with
// the label slid half its size along them.
std::array<Candidate, 16> besideMark(const Box& m, double w, double h, double gap) {
  const double cx = (m.left + m.right) / 2, cy = (m.top + m.bottom) / 2;
  const double right = m.right + gap, left = m.left - gap - w;
  const double above = m.top - gap - h, below = m.bottom + gap;
  auto at = [&](double l, double t, Anchor a) { return Candidate{{l, t, l + w, t + h}, a}; };
  using A = Anchor;
  return {
      at(right, cy - h / 2, A::start), at(left, cy - h / 2, A::end),
      at(cx - w / 2, above, A::middle), at(cx - w / 2, below, A::middle),
      at(right, above, A::start),      at(left, above, A::end),
      at(right, below, A::start),      at(left, below, A::end),
      at(right, cy - h, A::start),     at(right, cy, A::start),
      at(left, cy - h, A::end),        at(left, cy, A::end),
      at(cx - w, above, A::end),       at(cx, above, A::start),
      at(cx - w, below, A::end),       at(cx, below, A::start),
  };
}

// A place `radius` from the mark's centre in the direction `angle`
// (clockwise from the right, y growing downwards): the label's near end
// there, left end to the right of the mark, right end to the left, middle
// above and below.
struct Direction {
  double cos, sin;
};

Candidate onRing(const MarkShape& m, double w, double h, double radius, const Direction& d) {
  const double c = d.cos, s = d.sin;
  const double x = m.x + radius * c, y = m.y + radius * s;
  if (c > kRingSideCosine) return {{x, y - h / 2, x + w, y + h / 2}, Anchor::start};
  if (c < -kRingSideCosine) return {{x - w, y - h / 2, x, y + h / 2}, Anchor::end};
  if (s < 0) return {{x - w / 2, y - h, x + w / 2, y}, Anchor::middle};
  return {{x - w / 2, y, x + w / 2, y + h}, Anchor::middle};
}

// Thirty-two directions a sixteenth of a right angle apart, clockwise from
// the right, from square roots alone (correctly rounded everywhere, so the
// places are the same on every platform).
std::vector<Direction> ringDirections() {
  const double r2 = std::sqrt(2.0);
  const double c1 = std::sqrt(2 + std::sqrt(2 + r2)) / 2, s1 = std::sqrt(2 - std::sqrt(2 + r2)) / 2;
  const double c2 = std::sqrt(2 + r2) / 2, s2 = std::sqrt(2 - r2) / 2;
  const double c3 = std::sqrt(2 + std::sqrt(2 - r2)) / 2, s3 = std::sqrt(2 - std::sqrt(2 - r2)) / 2;
  const Direction quarter[8] = {{1, 0},   {c1, s1}, {c2, s2}, {c3, s3},
                                {r2 / 2, r2 / 2}, {s3, c3}, {s2, c2}, {s1, c1}};
  std::vector<Direction> all;
  for (int turn = 0; turn < 4; ++turn)
    for (Direction d : quarter) {
      for (int t = 0; t < turn; ++t) d = {-d.sin, d.cos};
      all.push_back(d);
    }
  return all;
}

class Placer {
 public:
  Placer(const std::vector<MarkShape>& marks, const std::vector<LabelRequest>& requests,
         const Box& bounds, double gap, const PlacementRules& rules)
      : marks_(marks), requests_(requests), bounds_(bounds), gap_(gap), rules_(rules),
        markGrid_(bounds, kPlacementCell), labelGrid_(bounds, kPlacementCell), places_(requests.size()) {
    for (std::size_t i = 0; i < marks.size(); ++i) markGrid_.add(i, marks[i].box);
    directions_ = ringDirections();
  }

  std::vector<LabelPlace> run() {
    std::vector<std::size_t> deferred;
    std::size_t beside = 0, away = 0;
    for (std::size_t i = 0; i < requests_.size(); ++i) {
      if (placeBeside(i)) {
        ++beside;
      } else if ((!rules_.leaders_within_beside || away < beside) && placeOnRings(i)) {
        ++away;
      } else {
        deferred.push_back(i);
      }
    }
    for (std::size_t i : deferred)
      if (rules_.leave_out) {
        places_[i] = LabelPlace{};
        places_[i].left_out = true;
      } else {
        placeLeastCovering(i);
      }
    return std::move(places_);
  }

 private:
  bool coversSomething(const Box& b) {
    if (!inside(b, bounds_)) return true;
    bool hit = false;
    markGrid_.near(b, [&](std::size_t j) { hit = hit || overlaps(b, marks_[j].box); });
    if (!hit) labelGrid_.near(b, [&](std::size_t j) { hit = hit || overlaps(b, places_[j].box); });
    return hit;
  }

  // Whether another mark's centre is nearer `b` than the own mark's.
  bool nearerToAnother(const Box& b, std::size_t own) {
    const double d = distanceTo(b, marks_[own].x, marks_[own].y);
    const Box reach{b.left - d, b.top - d, b.right + d, b.bottom + d};
    bool nearer = false;
    markGrid_.near(reach, [&](std::size_t j) {
      nearer = nearer || (j != own && distanceTo(b, marks_[j].x, marks_[j].y) < d);
    });
    return nearer;
  }

  void take(std::size_t i, const Candidate& c, bool free) {
    places_[i].box = c.box;
    places_[i].anchor = c.anchor;
    places_[i].free = free;
    if (free) labelGrid_.add(i, c.box);
  }

  bool placeBeside(std::size_t i) {
    const LabelRequest& r = requests_[i];
    if (r.width <= 0 || r.height <= 0) {
      const MarkShape& m = marks_[r.mark];
      places_[i] = {{m.box.right, m.y, m.box.right, m.y}, Anchor::start, true};
      return true;
    }
    for (const Candidate& c : besideMark(marks_[r.mark].box, r.width, r.height, gap_))
      if (!coversSomething(c.box) && !nearerToAnother(c.box, r.mark)) {
        take(i, c, true);
        return true;
      }
    return false;
  }

  // A leader from the edge of mark `own` to the point of `b` nearest the
  // mark's centre; false when it would cross another label, unless
  // `overLabels`.
  bool leaderTo(const Box& b, std::size_t own, bool overLabels, LabelPlace& p) {
    const MarkShape& m = marks_[own];
    const double x2 = std::clamp(m.x, b.left, b.right), y2 = std::clamp(m.y, b.top, b.bottom);
    const double dx = x2 - m.x, dy = y2 - m.y, length = std::sqrt(dx * dx + dy * dy);
    const double radius = std::max(m.box.right - m.box.left, m.box.bottom - m.box.top) / 2 + 1;
    if (length <= radius + 2 || length - radius > rules_.max_leader) return false;
    const double x1 = m.x + dx / length * radius, y1 = m.y + dy / length * radius;
    bool hit = false;
    if (!overLabels)
      labelGrid_.alongSegment(x1, y1, x2, y2, [&](std::size_t j) {
        hit = hit || crosses(x1, y1, x2, y2, places_[j].box);
      });
    if (hit) return false;
    p.leader_x1 = x1;
    p.leader_y1 = y1;
    p.leader_x2 = x2;
    p.leader_y2 = y2;
    return true;
  }

  // The first free place on the rings whose leader crosses no label; else
  // the first free place whose leader passes under labels.
  bool placeOnRings(std::size_t i) {
    const LabelRequest& r = requests_[i];
    const MarkShape& m = marks_[r.mark];
    const double near = std::max(m.box.right - m.box.left, m.box.bottom - m.box.top) / 2 + gap_;
    // Rings a little less than a line apart near the mark, a fifth farther
    // out each beyond, as far as the bounds reach.
    // A place whose near end is beyond the longest leader's reach from the
    // rim cannot be tied back within it.
    const double rim = std::max(m.box.right - m.box.left, m.box.bottom - m.box.top) / 2 + 1;
    const double farthest =
        std::min(std::max(bounds_.right - bounds_.left, bounds_.bottom - bounds_.top),
                 rules_.max_leader + rim + std::max(r.width, r.height));
    std::optional<Candidate> under;
    LabelPlace underLeader;
    double radius = near;
    for (int k = 1; radius <= farthest; ++k) {
      radius = k <= kNearRings ? near + k * kNearRingStep * r.height : radius * kFarRingGrowth;
      for (const Direction& d : directions_) {
        const Candidate c = onRing(m, r.width, r.height, radius, d);
        if (coversSomething(c.box)) continue;
        if (leaderTo(c.box, r.mark, false, places_[i])) {
          take(i, c, true);
          places_[i].leader = true;
          return true;
        }
        if (!under && leaderTo(c.box, r.mark, true, underLeader)) under = c;
      }
    }
    if (!under) return false;
    places_[i] = underLeader;
    take(i, *under, true);
    places_[i].leader = true;
    return true;
  }

  // Beside the mark where the label covers least; a label out of the
  // bounds costs the most, since it may not be seen at all.
  void placeLeastCovering(std::size_t i) {
    const LabelRequest& r = requests_[i];
    double best = -1;
    Candidate chosen{};
    for (const Candidate& c : besideMark(marks_[r.mark].box, r.width, r.height, gap_)) {
      double cost = 0;
      markGrid_.near(c.box, [&](std::size_t j) { cost += overlapArea(c.box, marks_[j].box); });
      labelGrid_.near(c.box, [&](std::size_t j) { cost += overlapArea(c.box, places_[j].box); });
      const double area = r.width * r.height;
      cost += 1e6 * (area - overlapArea(c.box, bounds_));
      if (best < 0 || cost < best) {
        best = cost;
        chosen = c;
      }
    }
    take(i, chosen, false);
  }

  const std::vector<MarkShape>& marks_;
  const std::vector<LabelRequest>& requests_;
  Box bounds_;
  double gap_;
  PlacementRules rules_;
  BoxGrid markGrid_, labelGrid_;
  std::vector<Direction> directions_;  // of the places on a ring
  std::vector<LabelPlace> places_;
};

}  // namespace

bool overlaps(const Box& a, const Box& b) { return overlapArea(a, b) > 0; }

double distanceTo(const Box& b, double x, double y) {
  const double dx = std::max({b.left - x, x - b.right, 0.0});
  const double dy = std::max({b.top - y, y - b.bottom, 0.0});
  return std::sqrt(dx * dx + dy * dy);
}

std::vector<LabelPlace> placeLabels(const std::vector<MarkShape>& marks,
                                    const std::vector<LabelRequest>& requests, const Box& bounds,
                                    double gap, const PlacementRules& rules) {
  return Placer(marks, requests, bounds, gap, rules).run();
}

}  // namespace quelmaro::companion

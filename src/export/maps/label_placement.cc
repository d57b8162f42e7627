#include "export/maps/label_placement.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace quelmaro::companion {
namespace {

double overlapArea(const Box& a, const Box& b) {
  double w = std::min(a.right, b.right) - std::max(a.left, b.left);
  double h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0.0;
}

}  // namespace

bool overlaps(const Box& a, const Box& b) { return overlapArea(a, b) > 0; }

namespace {

bool inside(const Box& b, const Box& bounds) {
  return b.left >= bounds.left && b.right <= bounds.right && b.top >= bounds.top &&
         b.bottom <= bounds.bottom;
}

// Places beside the mark, `gap` away from it, in the order of preference:
// right, left, above, below, the four corners, then the sides again with
// the label slid half its size along them.
std::array<Box, 16> candidates(const LabelRequest& r, double gap) {
  const Box& m = r.mark;
  const double w = r.width, h = r.height;
  const double cx = (m.left + m.right) / 2, cy = (m.top + m.bottom) / 2;
  const double right = m.right + gap, left = m.left - gap - w;
  const double above = m.top - gap - h, below = m.bottom + gap;
  auto at = [&](double l, double t) { return Box{l, t, l + w, t + h}; };
  return {
      at(right, cy - h / 2), at(left, cy - h / 2), at(cx - w / 2, above), at(cx - w / 2, below),
      at(right, above),      at(left, above),      at(right, below),      at(left, below),
      at(right, cy - h),     at(right, cy),        at(left, cy - h),      at(left, cy),
      at(cx - w, above),     at(cx, above),        at(cx - w, below),     at(cx, below),
  };
}

}  // namespace

std::vector<LabelPlace> placeLabels(const std::vector<LabelRequest>& requests, const Box& bounds,
                                    double gap) {
  const std::size_t n = requests.size();
  // Every place a label may take lies within its reach; only points whose
  // reaches meet can be in each other's way.
  std::vector<Box> reach(n);
  for (std::size_t i = 0; i < n; ++i) {
    const LabelRequest& r = requests[i];
    reach[i] = {r.mark.left - gap - r.width, r.mark.top - gap - r.height,
                r.mark.right + gap + r.width, r.mark.bottom + gap + r.height};
  }
  std::vector<std::vector<std::size_t>> near(n);  // in ascending order
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (overlaps(reach[i], reach[j])) {
        near[i].push_back(j);
        near[j].push_back(i);
      }

  // The neighbours of a point: the marks within its label's size of its
  // own mark. Each lies in a reach that meets the point's, so in `near`.
  std::vector<int> counts(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const LabelRequest& a = requests[i];
    const Box labelReach{a.mark.left - a.width, a.mark.top - a.height, a.mark.right + a.width,
                         a.mark.bottom + a.height};
    for (std::size_t j : near[i])
      if (overlaps(labelReach, requests[j].mark)) ++counts[i];
  }
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return counts[a] > counts[b]; });

  std::vector<LabelPlace> places(n);
  std::vector<bool> done(n, false);  // labels placed so far
  auto isFree = [&](const Box& b, std::size_t i) {
    if (!inside(b, bounds)) return false;
    for (std::size_t j : near[i])
      if (overlaps(b, requests[j].mark) || (done[j] && overlaps(b, places[j].box))) return false;
    return true;
  };

  std::vector<std::size_t> deferred;
  for (std::size_t i : order) {
    for (const Box& c : candidates(requests[i], gap)) {
      if (isFree(c, i)) {
        places[i] = {c, true};
        done[i] = true;
        break;
      }
    }
    if (!done[i]) deferred.push_back(i);
  }

  // The rest where they cover least; a label out of the bounds costs the
  // most, since it may not be seen at all.
  for (std::size_t i : deferred) {
    double best = -1;
    for (const Box& c : candidates(requests[i], gap)) {
      double cost = 0;
      for (std::size_t j : near[i]) {
        cost += overlapArea(c, requests[j].mark);
        if (done[j]) cost += overlapArea(c, places[j].box);
      }
      const double area = (c.right - c.left) * (c.bottom - c.top);
      cost += 1e6 * (area - overlapArea(c, bounds));
      if (best < 0 || cost < best) {
        best = cost;
        places[i] = {c, false};
      }
    }
    done[i] = true;
  }
  return places;
}

}  // namespace quelmaro::companion

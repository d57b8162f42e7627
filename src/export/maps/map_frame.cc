/*
 * Fits data ranges to a pixel frame with one scale for both axes, then picks tick values from it.
 * The scale comes first, since it turns the wanted tick spacing in pixels into a data length. Both
 * axes start from the same step, and either may refine it alone.
 */
#include "export/maps/map_frame.h"

#include <algorithm>

namespace quelmaro::companion {
namespace {

// Round steps: step k is {1, 2, 5}[k mod 3] times 10 to the power k div 3
// (both rounded towards minus infinity).
struct Step {
  int k = 0;
  // Integer division truncates towards zero, so negative k is rounded down by hand: k = -1 gives
  // power -1 and mantissa 5, hence 0.5.
  int power() const { return k >= 0 ? k / 3 : -((-k + 2) / 3); }
  double value() const {
    static constexpr double kMantissa[] = {1, 2, 5};
    double v = kMantissa[k - 3 * power()];
    for (int p = power(); p > 0; --p) v *= 10;
    for (int p = power(); p < 0; ++p) v /= 10;
    return v;
  }
  int decimals() const { return power() < 0 ? -power() : 0; }
};

// The smallest round step of at least `length`.
Step stepOfAtLeast(double length) {
  // Climbs from 1, then descends while the next smaller step still suffices: for 0.4 it stops at
  // 0.5, as 0.2 is too short. The floor at -300 ends the descent when `length` is zero.
  Step s;
  while (s.value() < length) s.k += 1;
  while (s.k > -300 && Step{s.k - 1}.value() >= length) s.k -= 1;
  return s;
}

// Multiples of `step` within [lo, hi].
std::vector<Tick> ticksWithin(double lo, double hi, Step step) {
  const double v = step.value();
  // The cast truncates towards zero, which already rounds a negative bound up; a positive one may
  // land below `lo` and moves on by one.
  long first = static_cast<long>(lo / v);
  auto at = [v](long k) { return static_cast<double>(k) * v; };
  if (at(first) < lo) ++first;
  std::vector<Tick> ticks;
  for (long k = first; at(k) <= hi; ++k) ticks.push_back({at(k), step.decimals()});
  return ticks;
}

std::vector<Tick> axisTicks(double lo, double hi, Step step) {
  std::vector<Tick> ticks = ticksWithin(lo, hi, step);
  while (ticks.size() < 2 && step.k > -300) {
    step.k -= 1;
    ticks = ticksWithin(lo, hi, step);
  }
  return ticks;
}

}  // namespace

MapFrame mapFrame(double xmin, double xmax, double ymin, double ymax, double left, double top,
                  double max_data, double pad, double tick_spacing) {
  xmin = std::min(xmin, 0.0);
  ymin = std::min(ymin, 0.0);
  xmax = std::max(xmax, 0.0);
  ymax = std::max(ymax, 0.0);
  const double longer = std::max(xmax - xmin, ymax - ymin);

  MapFrame f;
  // The ranges hold the origin by now, so a zero length means every point lies there; this avoids
  // dividing by zero.
  f.scale = longer > 0 ? max_data / longer : max_data;
  f.left = left;
  f.top = top;
  f.width = (xmax - xmin) * f.scale + 2 * pad;
  f.height = (ymax - ymin) * f.scale + 2 * pad;
  f.origin_x = left + pad - xmin * f.scale;
  f.origin_y = top + pad + ymax * f.scale;

  const Step step = stepOfAtLeast(tick_spacing / f.scale);
  const double reach = pad / f.scale;
  f.x_ticks = axisTicks(xmin - reach, xmax + reach, step);
  f.y_ticks = axisTicks(ymin - reach, ymax + reach, step);
  return f;
}

}  // namespace quelmaro::companion

// The drawing frame of a map: one scale for both axes, the picture's size
// following the data's ranges, the origin's place and round tick values.
// Only + - * / are used, so every platform computes the same pixels.
#pragma once

#include <vector>

namespace quelmaro::companion {

struct Tick {
  double value = 0;
  int decimals = 0;  // digits after the point its label needs
};

struct MapFrame {
  double scale = 1;  // pixels per unit on both axes
  // The frame (the plotting area) in picture pixels, y growing downwards.
  double left = 0, top = 0, width = 0, height = 0;
  double origin_x = 0, origin_y = 0;  // the pixel of (0, 0)
  std::vector<Tick> x_ticks, y_ticks;

  double px(double x) const { return origin_x + x * scale; }
  double py(double y) const { return origin_y - y * scale; }
  double right() const { return left + width; }
  double bottom() const { return top + height; }
};

// The frame for data spanning [xmin, xmax] across and [ymin, ymax] up,
// widened to hold the origin, with its top left corner at (left, top). The
// longer data side gets `max_data` pixels, and the frame `pad` pixels more
// on every side. Each axis carries at least two ticks, multiples of 1, 2 or
// 5 times a power of ten, the closest that are `tick_spacing` pixels or
// more apart (closer only where that leaves fewer than two on an axis).
MapFrame mapFrame(double xmin, double xmax, double ymin, double ymax, double left, double top,
                  double max_data, double pad, double tick_spacing);

}  // namespace quelmaro::companion

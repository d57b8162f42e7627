// The zooming of a page's maps (--interactive): the data drawn larger
// under a frame, ticks, titles and legend that stay put, the ticks
// relabelled for the view, and the labels of the marks in view placed
// again by the static map's own rules (label_placement.h, map_selection.h),
// written once more in the page's script. It reads what a zoomable map
// carries (MapOptions::zoomable); the sizes, colours and numbers it uses
// are style.h's, map_selection.h's and label_placement.h's, written into the
// script's text.
#pragma once

#include <string>

namespace quelmaro::companion {

// The most a map zooms in, times its first scale.
inline constexpr double kMostZoom = 20;

// The script's zooming, a statement for the page's one script: on every
// `section.map svg` it sets up zooming by the wheel, a pinch, the keys
// (+, - and 0) and the buttons it puts above the map (in, out, reset),
// and panning by a drag and the arrow keys. The view shown is kept in the
// svg's data-view: the rectangle of the first picture's pixels the frame
// shows, "x y width height". It holds no '<' and no '&'.
std::string zoomScript();

}  // namespace quelmaro::companion

// Where each point's label goes on a map: beside its mark, over no other
// label and no mark, and nearer its own mark than any other; where no such
// place is left beside the mark, farther out with a leader line back to it.
// Geometry only, in picture pixels (y grows downwards); knows nothing of SVG.
// The interactive page's script places labels again by the same steps
// (zoom_script.cc): a change here is made there too, and the browser test
// zoom-in-browser finds any difference at the first zoom.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

namespace quelmaro::companion {

struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// True when the interiors of `a` and `b` meet; boxes that only touch do not.
bool overlaps(const Box& a, const Box& b);

// The distance from (x, y) to the nearest point of `b`, 0 inside it.
double distanceTo(const Box& b, double x, double y);

// A mark on the map: its extent and its centre.
struct MarkShape {
  Box box;
  double x = 0, y = 0;
};

// A label to place: the index of its mark and the label's size.
struct LabelRequest {
  std::size_t mark = 0;
  double width = 0, height = 0;
};

// Which side of the label stays fixed at its place, so that a renderer
// whose face is narrower or wider than the estimate still draws the label
// touching its mark: its left end (`start`), its middle, or its right end.
enum class Anchor { start, middle, end };

struct LabelPlace {
  Box box;
  Anchor anchor = Anchor::start;
  bool free = false;    // over no other free label, no mark, and inside the bounds
  bool leader = false;  // free, but away from its mark, tied to it by a leader line
  bool left_out = false;  // not free, and not drawn (PlacementRules::leave_out)
  double leader_x1 = 0, leader_y1 = 0, leader_x2 = 0, leader_y2 = 0;  // mark edge to label
};

// What placeLabels may do beyond the places beside the marks.
struct PlacementRules {
  // The longest leader line, from the mark's rim to the label; a label that
  // finds no free place within it is not hung farther out.
  double max_leader = std::numeric_limits<double>::infinity();
  // No label goes away on a leader while as many labels are away on leaders
  // as are placed beside their marks.
  bool leaders_within_beside = false;
  // A label with no free place is left out (its place not free, its box
  // empty) instead of being put beside its mark where it covers the least.
  bool leave_out = false;
};

// The numbers of placeLabels' steps, named here once: the page's script
// takes them from these (zoom_script.cc).
// The rings around a mark: the first kNearRings of them kNearRingStep of a
// label's height apart beyond the gap, then each kFarRingGrowth times the
// one before.
inline constexpr int kNearRings = 12;
inline constexpr double kNearRingStep = 0.9;
inline constexpr double kFarRingGrowth = 1.2;
// A place on a ring in a direction whose cosine is beyond kRingSideCosine
// either way holds the label's near end; any other, the label's middle
// above or below.
inline constexpr double kRingSideCosine = 0.38;
// The side, in pixels, of the square cells marks and labels are filed by
// (it changes how fast places are found, never which).
inline constexpr double kPlacementCell = 24;

// One place per request, in the requests' order, each request choosing
// before the ones after it (the caller puts the most important first).
// A label first tries sixteen places beside its mark, `gap` away from it
// (right, left, above, below, the four corners, then the sides with the
// label slid half its size along them), taking only a place where no other
// mark's centre is nearer the label than its own. Failing those it tries
// rings farther out, as far as the bounds and the rules' longest leader
// reach, each place tied back by a leader line that crosses no other label,
// or failing that the first free place there whose leader passes under
// other labels. A label with none of these is left out when the rules say
// so; else it is still given the place beside its mark where it covers the
// least, after all others are placed, and is marked not free. `marks` holds
// every mark on the map, labelled or not.
std::vector<LabelPlace> placeLabels(const std::vector<MarkShape>& marks,
                                    const std::vector<LabelRequest>& requests, const Box& bounds,
                                    double gap, const PlacementRules& rules = {});

}  // namespace quelmaro::companion

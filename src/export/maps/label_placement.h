// Where each point's label goes on a map: beside its mark, over no other
// label and no mark wherever a free place exists. Geometry only, in picture
// pixels (y grows downwards); knows nothing of SVG.
#pragma once

#include <vector>

namespace quelmaro::companion {

struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// True when the interiors of `a` and `b` meet; boxes that only touch do not.
bool overlaps(const Box& a, const Box& b);

// A point: the extent of its mark, and the size of its label.
struct LabelRequest {
  Box mark;
  double width = 0, height = 0;
};

struct LabelPlace {
  Box box;
  bool free = false;  // over no other free label, no mark, and inside the bounds
};

// One place per request, in the requests' order. Each label tries sixteen
// places beside its mark, `gap` away from it (right, left, above, below,
// the four corners, then the sides with the label slid half its size along
// them); the points with the most neighbours (marks within a label's
// reach) choose first.
// A label with no free place is still given the place where it covers the
// least, after all free labels are placed, and is marked not free.
std::vector<LabelPlace> placeLabels(const std::vector<LabelRequest>& requests, const Box& bounds,
                                    double gap);

}  // namespace quelmaro::companion

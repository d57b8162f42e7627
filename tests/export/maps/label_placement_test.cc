#include "export/maps/label_placement.h"

#include <gtest/gtest.h>

namespace quelmaro::companion {
namespace {

LabelRequest at(double x, double y, double width = 20, double height = 10) {
  return {{x - 4, y - 4, x + 4, y + 4}, width, height};
}

const Box kBounds{0, 0, 200, 200};

TEST(LabelPlacement, BoxesThatOnlyTouchDoNotOverlap) {
  EXPECT_FALSE(overlaps({0, 0, 10, 10}, {10, 0, 20, 10}));
  EXPECT_FALSE(overlaps({0, 0, 10, 10}, {0, 10, 10, 20}));
  EXPECT_TRUE(overlaps({0, 0, 10, 10}, {9.9, 9.9, 20, 20}));
  EXPECT_TRUE(overlaps({0, 0, 10, 10}, {2, 2, 3, 3}));
}

TEST(LabelPlacement, ALonePointTakesTheRightAndAPointAtTheEdgeTheLeft) {
  auto places = placeLabels({at(100, 100), at(195, 50)}, kBounds, 2);
  ASSERT_EQ(places.size(), 2u);
  EXPECT_TRUE(places[0].free);
  EXPECT_DOUBLE_EQ(places[0].box.left, 106);
  EXPECT_DOUBLE_EQ(places[0].box.top, 95);
  EXPECT_TRUE(places[1].free);
  EXPECT_DOUBLE_EQ(places[1].box.right, 189);
}

TEST(LabelPlacement, NeighboursGetPlacesThatCoverNothing) {
  std::vector<LabelRequest> row;
  for (int i = 0; i < 6; ++i) row.push_back(at(40 + 12 * i, 100));
  auto places = placeLabels(row, kBounds, 2);
  for (std::size_t i = 0; i < places.size(); ++i) {
    ASSERT_TRUE(places[i].free) << i;
    for (std::size_t j = 0; j < places.size(); ++j) {
      EXPECT_FALSE(overlaps(places[i].box, row[j].mark)) << i << " " << j;
      if (j != i) {
        EXPECT_FALSE(overlaps(places[i].box, places[j].box)) << i << " " << j;
      }
    }
  }
}

// Twelve points on one spot: the labels right, left, above and below are
// free, every corner would cover one of them; the other eight labels are
// still placed, beside the marks, and marked not free.
TEST(LabelPlacement, LabelsWithoutAFreePlaceAreStillPlacedAndMarked) {
  std::vector<LabelRequest> pile(12, at(100, 100));
  auto places = placeLabels(pile, kBounds, 2);
  std::vector<Box> free;
  for (const LabelPlace& p : places)
    if (p.free) free.push_back(p.box);
  ASSERT_EQ(free.size(), 4u);
  for (const LabelPlace& p : places) {
    if (p.free) continue;
    EXPECT_DOUBLE_EQ(p.box.right - p.box.left, 20);
    bool covers = false;
    for (const Box& b : free) covers = covers || overlaps(p.box, b);
    EXPECT_TRUE(covers);
  }
}

TEST(LabelPlacement, ThePointWithMostNeighboursChoosesFirst) {
  // Point 0 stands alone at the left; points 1-3 crowd at the right.
  // Point 1's label to its right would reach over the place to the right of
  // point 2; point 2 has two neighbours, point 1 one, so point 2 chooses
  // first and gets its first choice.
  std::vector<LabelRequest> r = {at(20, 100), at(130, 91, 30, 10), at(150, 100), at(150, 112)};
  auto places = placeLabels(r, kBounds, 2);
  EXPECT_DOUBLE_EQ(places[2].box.left, 156);
  EXPECT_DOUBLE_EQ(places[2].box.top, 95);
}

TEST(LabelPlacement, EmptyLabelsAreAlwaysFree) {
  auto places = placeLabels({at(100, 100, 0, 0), at(100, 100, 0, 0)}, kBounds, 2);
  EXPECT_TRUE(places[0].free);
  EXPECT_TRUE(places[1].free);
}

}  // namespace
}  // namespace quelmaro::companion

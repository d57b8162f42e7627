#include "export/maps/label_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quelmaro::companion {
namespace {

MarkShape markAt(double x, double y) { return {{x - 4, y - 4, x + 4, y + 4}, x, y}; }

// One label of 20 x 10 for each mark.
std::vector<LabelRequest> labelsFor(std::size_t n, double width = 20, double height = 10) {
  std::vector<LabelRequest> r;
  for (std::size_t i = 0; i < n; ++i) r.push_back({i, width, height});
  return r;
}

const Box kBounds{0, 0, 200, 200};

TEST(LabelPlacement, BoxesThatOnlyTouchDoNotOverlap) {
  EXPECT_FALSE(overlaps({0, 0, 10, 10}, {10, 0, 20, 10}));
  EXPECT_FALSE(overlaps({0, 0, 10, 10}, {0, 10, 10, 20}));
  EXPECT_TRUE(overlaps({0, 0, 10, 10}, {9.9, 9.9, 20, 20}));
  EXPECT_TRUE(overlaps({0, 0, 10, 10}, {2, 2, 3, 3}));
  EXPECT_DOUBLE_EQ(distanceTo({0, 0, 10, 10}, 13, 14), 5);
  EXPECT_DOUBLE_EQ(distanceTo({0, 0, 10, 10}, 5, 5), 0);
}

// The anchor is the end of the label that touches the mark, so that a
// narrower or wider face still draws it there.
TEST(LabelPlacement, ALonePointTakesTheRightAndAPointAtTheEdgeTheLeftAnchoredAtItsEnd) {
  auto places = placeLabels({markAt(100, 100), markAt(195, 50)}, labelsFor(2), kBounds, 2);
  ASSERT_EQ(places.size(), 2u);
  EXPECT_TRUE(places[0].free);
  EXPECT_FALSE(places[0].leader);
  EXPECT_EQ(places[0].anchor, Anchor::start);
  EXPECT_DOUBLE_EQ(places[0].box.left, 106);
  EXPECT_DOUBLE_EQ(places[0].box.top, 95);
  EXPECT_TRUE(places[1].free);
  EXPECT_EQ(places[1].anchor, Anchor::end);
  EXPECT_DOUBLE_EQ(places[1].box.right, 189);
  // Against the right and left edges: above the mark, anchored at its middle.
  auto narrow = placeLabels({markAt(15, 100)}, labelsFor(1), {0, 0, 30, 200}, 2);
  EXPECT_TRUE(narrow[0].free);
  EXPECT_EQ(narrow[0].anchor, Anchor::middle);
  EXPECT_DOUBLE_EQ(narrow[0].box.left + narrow[0].box.right, 30);
}

TEST(LabelPlacement, NeighboursGetPlacesThatCoverNothingAndNoneIsNearerAnotherMark) {
  std::vector<MarkShape> row;
  for (int i = 0; i < 6; ++i) row.push_back(markAt(40 + 12 * i, 100));
  auto places = placeLabels(row, labelsFor(row.size()), kBounds, 2);
  for (std::size_t i = 0; i < places.size(); ++i) {
    ASSERT_TRUE(places[i].free) << i;
    const double own = distanceTo(places[i].box, row[i].x, row[i].y);
    for (std::size_t j = 0; j < places.size(); ++j) {
      EXPECT_FALSE(overlaps(places[i].box, row[j].box)) << i << " " << j;
      if (j == i) continue;
      EXPECT_FALSE(overlaps(places[i].box, places[j].box)) << i << " " << j;
      if (!places[i].leader) {
        EXPECT_GE(distanceTo(places[i].box, row[j].x, row[j].y), own);
      }
    }
  }
}

// A tight block of marks with long labels, two rows of four: the labels
// that find no place beside their marks go farther out, tied by leader
// lines from the marks' rim to the labels.
TEST(LabelPlacement, LabelsWithoutAPlaceBesideTheirMarkGoFartherWithALeader) {
  std::vector<MarkShape> block;
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 4; ++column)
      block.push_back(markAt(80 + 10 * column, 90 + 10 * row));
  auto places = placeLabels(block, labelsFor(block.size(), 40, 10), kBounds, 2);
  int leaders = 0;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const LabelPlace& p = places[i];
    ASSERT_TRUE(p.free) << i;
    for (std::size_t j = 0; j < places.size(); ++j) {
      EXPECT_FALSE(overlaps(p.box, block[j].box)) << i << " " << j;
      if (j != i) {
        EXPECT_FALSE(overlaps(p.box, places[j].box)) << i << " " << j;
      }
    }
    if (!p.leader) continue;
    ++leaders;
    EXPECT_NEAR(std::hypot(p.leader_x1 - block[i].x, p.leader_y1 - block[i].y), 5, 1e-9);
    EXPECT_NEAR(distanceTo(p.box, p.leader_x2, p.leader_y2), 0, 1e-9);
    EXPECT_GT(distanceTo(p.box, block[i].x, block[i].y), 8) << "a leader where none is needed";
  }
  EXPECT_EQ(leaders, 2);
}

double overlapArea(const Box& a, const Box& b) {
  const double w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const double h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

// With no free place left the label stays beside its mark where it covers
// least: no more of the other labels and marks than at any of the places
// right, left, above, below or at a corner of the mark.
TEST(LabelPlacement, ALabelWithNoPlaceCoversTheLeast) {
  // A box just big enough for a row of marks and their labels.
  const Box tight{60, 88, 150, 112};
  std::vector<MarkShape> row{markAt(100, 100), markAt(100, 100), markAt(112, 100),
                             markAt(112, 100), markAt(100, 100)};
  auto places = placeLabels(row, labelsFor(row.size()), tight, 2);
  int unplaced = 0;
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (places[i].free) continue;
    ++unplaced;
    auto cost = [&](const Box& b) {
      double c = 0;
      for (std::size_t j = 0; j < row.size(); ++j) {
        c += overlapArea(b, row[j].box);
        if (j != i && places[j].free) c += overlapArea(b, places[j].box);
      }
      const double area = (b.right - b.left) * (b.bottom - b.top);
      return c + 1e6 * (area - overlapArea(b, tight));
    };
    const Box& m = row[i].box;
    const double w = 20, h = 10, cy = (m.top + m.bottom) / 2, cx = (m.left + m.right) / 2;
    const double lefts[] = {m.right + 2, m.left - 2 - w, cx - w / 2};
    const double tops[] = {cy - h / 2, m.top - 2 - h, m.bottom + 2};
    for (double l : lefts)
      for (double t : tops) {
        if (l == cx - w / 2 && t == cy - h / 2) continue;  // over the mark itself
        EXPECT_LE(cost(places[i].box), cost({l, t, l + w, t + h}) + 1e-9)
            << "label " << i << " covers more than at " << l << ", " << t;
      }
    EXPECT_GE(places[i].box.left, tight.left);
    EXPECT_LE(places[i].box.right, tight.right);
  }
  EXPECT_GT(unplaced, 0);
}

// The rules of a map: leaders no longer than the bound, no more labels on
// leaders than beside their marks, and the labels that find no place under
// them left out (not free, no box) rather than laid over others. A pile of
// thirty marks on one spot, so that most labels need a leader.
TEST(LabelPlacement, RulesBoundTheLeadersAndLeaveOutWhatDoesNotFit) {
  struct Case {
    double max_leader;
    bool within_beside;
    std::size_t leftOutAtLeast;
  };
  std::vector<MarkShape> pile(30, markAt(100, 100));
  for (const Case& c : {Case{1e9, false, 0}, Case{25, false, 1}, Case{1e9, true, 4},
                        Case{12, true, 4}}) {
    SCOPED_TRACE(std::to_string(c.max_leader) + (c.within_beside ? " within beside" : ""));
    PlacementRules rules;
    rules.max_leader = c.max_leader;
    rules.leaders_within_beside = c.within_beside;
    rules.leave_out = true;
    const auto places = placeLabels(pile, labelsFor(pile.size()), kBounds, 2, rules);
    std::size_t beside = 0, leaders = 0, leftOut = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
      const LabelPlace& p = places[i];
      EXPECT_EQ(p.left_out, !p.free) << i;
      if (p.left_out) {
        ++leftOut;
        EXPECT_FALSE(p.leader);
        continue;
      }
      for (std::size_t j = 0; j < i; ++j)
        if (!places[j].left_out) {
          EXPECT_FALSE(overlaps(p.box, places[j].box)) << i << " " << j;
        }
      if (!p.leader) {
        ++beside;
        continue;
      }
      ++leaders;
      EXPECT_LE(std::hypot(p.leader_x2 - p.leader_x1, p.leader_y2 - p.leader_y1),
                c.max_leader + 1e-9)
          << "leader " << i;
    }
    EXPECT_EQ(beside + leaders + leftOut, pile.size());
    EXPECT_GE(leftOut, c.leftOutAtLeast) << beside << " beside, " << leaders << " on leaders";
    if (c.within_beside) {
      EXPECT_LE(leaders, beside);
    }
  }
}

// Requests choose in their order: A's first choice (right) is B's second
// (left; its right is out of the bounds), and the first to choose takes it.
TEST(LabelPlacement, EarlierRequestsChooseFirst) {
  std::vector<MarkShape> marks{markAt(100, 100), markAt(132, 100)};
  const Box bounds{0, 0, 150, 200};
  auto aFirst = placeLabels(marks, {{0, 20, 10}, {1, 20, 10}}, bounds, 2);
  EXPECT_DOUBLE_EQ(aFirst[0].box.left, 106);
  EXPECT_EQ(aFirst[1].anchor, Anchor::middle);
  auto bFirst = placeLabels(marks, {{1, 20, 10}, {0, 20, 10}}, bounds, 2);
  EXPECT_DOUBLE_EQ(bFirst[0].box.right, 126);
  EXPECT_DOUBLE_EQ(bFirst[1].box.right, 94);
}

TEST(LabelPlacement, EmptyLabelsAreAlwaysFree) {
  auto places =
      placeLabels({markAt(100, 100), markAt(100, 100)}, {{0, 0, 0}, {1, 0, 0}}, kBounds, 2);
  EXPECT_TRUE(places[0].free);
  EXPECT_TRUE(places[1].free);
}

}  // namespace
}  // namespace quelmaro::companion

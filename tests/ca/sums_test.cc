// The compensated sum keeps what plain and Kahan summation lose: a small
// term beside large ones that cancel.
#include "ca/sums.h"

#include <gtest/gtest.h>

#include <vector>

namespace quelmaro::ca {
namespace {

TEST(CompensatedSum, KeepsTheSmallTermsBesideLargeOnesThatCancel) {
  struct Case {
    std::vector<double> terms;
    double sum;
  };
  const Case cases[] = {
      {{1e16, 1.0, -1e16}, 1.0},               // plain summation gives 0
      {{1.0, 1e100, 1.0, -1e100}, 2.0},        // Kahan's gives 0: the carry needs Neumaier's test
      {{0.1, 0.2, 0.3, -0.6}, 2.7755575615628914e-17},  // the terms' own binary values
      {{-1.0, 0.25, 0.75}, 0.0},
  };
  for (const Case& c : cases) {
    CompensatedSum s;
    for (double x : c.terms) s.add(x);
    EXPECT_EQ(s.value(), c.sum) << c.terms.size() << " terms from " << c.terms[0];
  }
  CompensatedSum fromStart(-1.0);
  fromStart.add(1e-20);
  fromStart.add(1.0);
  EXPECT_EQ(fromStart.value(), 1e-20);
}

}  // namespace
}  // namespace quelmaro::ca

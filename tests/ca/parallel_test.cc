#include "ca/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace quelmaro::ca {
namespace {

// Every block of every round runs once, whether the helpers are still
// watching for work when it comes or have gone to sleep (the pauses longer
// than their watch), and the round's writes are seen when run() returns.
TEST(Workers, RunsEachBlockOnceAcrossWatchingAndSleeping) {
  for (const int threads : {1, 2, 8}) {
    Workers workers(threads);
    for (int round = 0; round < 200; ++round) {
      const std::size_t blocks = static_cast<std::size_t>(round % 7) * 5;  // 0 blocks too
      std::vector<int> ran(blocks, 0);
      std::atomic<int> total{0};
      workers.run(blocks, [&](std::size_t b) {
        ++ran[b];
        ++total;
      });
      EXPECT_EQ(total.load(), static_cast<int>(blocks));
      for (std::size_t b = 0; b < blocks; ++b) ASSERT_EQ(ran[b], 1) << "round " << round;
      if (round % 50 == 49) std::this_thread::sleep_for(Workers::kWatch * 3);
    }
  }
}

}  // namespace
}  // namespace quelmaro::ca

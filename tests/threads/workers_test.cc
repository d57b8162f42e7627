// The block runner: every block once, the worker numbers, a throwing block
// on any number of threads, and threads that cannot be made.
#include "threads/workers.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/build_kind.h"
#include "threads/compensated_sum.h"

namespace quelmaro::threads {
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

// A block's worker number is below threads(), and no two blocks running at
// once have the same one: per-thread scratch indexed by it is never shared.
TEST(Workers, WorkerNumbersAreNeverSharedAtOnce) {
  for (const int threads : {1, 3, 16}) {
    Workers workers(threads);
    ASSERT_EQ(workers.threads(), threads);
    std::vector<std::atomic<bool>> busy(static_cast<std::size_t>(threads));
    std::atomic<int> clashes{0}, outOfRange{0}, ran{0};
    for (int round = 0; round < 50; ++round)
      workers.run(64, [&](std::size_t, int worker) {
        if (worker < 0 || worker >= threads) {
          ++outOfRange;
          return;
        }
        std::atomic<bool>& mine = busy[static_cast<std::size_t>(worker)];
        if (mine.exchange(true)) ++clashes;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        mine.store(false);
        ++ran;
      });
    EXPECT_EQ(outOfRange.load(), 0) << threads << " threads";
    EXPECT_EQ(clashes.load(), 0) << threads << " threads";
    EXPECT_EQ(ran.load(), 50 * 64) << threads << " threads";
  }
}

// A block that throws, on 1, 4 and 16 threads, 100 times each: the caller
// gets its exception; no thread is still in the work when run() returns
// (the other blocks are slow, so that helpers are busy when it throws); on
// one thread no block after it starts; and the runner then runs a whole
// round again.
TEST(Workers, AThrowingBlockReachesTheCallerAfterEveryThreadLeft) {
  constexpr std::size_t kBlocks = 40, kThrower = 5;
  for (const int threads : {1, 4, 16}) {
    Workers workers(threads);
    for (int time = 0; time < 100; ++time) {
      std::atomic<int> inside{0};
      std::vector<std::atomic<int>> started(kBlocks);
      bool caught = false;
      try {
        workers.run(kBlocks, [&](std::size_t b) {
          ++inside;
          ++started[b];
          if (b == kThrower) {
            --inside;
            if (time % 2 == 0) throw std::bad_alloc();
            throw std::runtime_error("block " + std::to_string(b));
          }
          std::this_thread::sleep_for(std::chrono::microseconds(50));
          --inside;
        });
      } catch (const std::bad_alloc&) {
        caught = time % 2 == 0;
      } catch (const std::runtime_error& e) {
        caught = time % 2 == 1 && std::string(e.what()) == "block 5";
      }
      ASSERT_TRUE(caught) << threads << " threads, time " << time;
      ASSERT_EQ(inside.load(), 0) << threads << " threads, time " << time;
      for (std::size_t b = 0; b < kBlocks; ++b) {
        ASSERT_LE(started[b].load(), 1) << "block " << b;
        if (threads == 1) {
          ASSERT_EQ(started[b].load(), b <= kThrower ? 1 : 0) << "block " << b;
        }
      }
      std::vector<int> ran(kBlocks, 0);
      workers.run(kBlocks, [&](std::size_t b) { ++ran[b]; });
      for (std::size_t b = 0; b < kBlocks; ++b) ASSERT_EQ(ran[b], 1) << "block " << b;
    }
  }
}

// Of two blocks that throw, the caller gets the lower one's exception,
// even when the higher one throws first.
TEST(Workers, TheLowestThrowingBlockWins) {
  for (const int threads : {1, 2, 8}) {
    Workers workers(threads);
    for (int time = 0; time < 20; ++time) {
      try {
        workers.run(16, [](std::size_t b) {
          if (b == 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            throw std::runtime_error("3");
          }
          if (b == 4) throw std::runtime_error("4");
        });
        FAIL() << "nothing thrown";
      } catch (const std::runtime_error& e) {
        ASSERT_STREQ(e.what(), "3") << threads << " threads";
      }
    }
  }
}

// Threads that cannot be made (their stacks beyond an address-space limit,
// in a child process) leave a runner of fewer threads that still runs
// every block: no abort.
TEST(Workers, ThreadsThatCannotBeMadeLeaveFewer) {
  if (!testing::kSmallAddressSpaces) GTEST_SKIP() << "no small address space in this build";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Some 64 MiB above what the process holds now: room for a few stacks.
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    const rlim_t held = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    limit.rlim_cur = held + (rlim_t{64} << 20);
    if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
    Workers workers(1000);
    if (workers.threads() < 1 || workers.threads() >= 1000) ::_exit(4);
    std::vector<int> ran(100, 0);
    workers.run(ran.size(), [&](std::size_t b) { ++ran[b]; });
    for (int r : ran)
      if (r != 1) ::_exit(5);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The compensated sum keeps what a plain sum loses: 1e16 + 1 - 1e16 is 1,
// the small term added before or after the large ones.
TEST(CompensatedSum, KeepsTheSmallTermsOfLargeOnes) {
  const struct {
    std::vector<double> terms;
    double start, sum;
  } cases[] = {
      {{1e16, 1.0, -1e16}, 0.0, 1.0},
      {{1.0, 1e16, -1e16}, 0.0, 1.0},
      {{1e100, 1.0, -1e100, 1e-100}, 0.0, 1.0},
      {{0.25, 0.5, 0.25}, -1.0, 0.0},  // a start of -1, as a squared distance has
      {{}, 3.5, 3.5},
  };
  for (const auto& c : cases) {
    CompensatedSum s(c.start);
    for (double x : c.terms) s.add(x);
    EXPECT_EQ(s.value(), c.sum);
  }
}

}  // namespace
}  // namespace quelmaro::threads

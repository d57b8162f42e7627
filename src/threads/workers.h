// Work split into fixed blocks and run on a set of threads kept for as long
// as the caller needs them. The blocks depend on the work alone, never on
// the thread count, and each block writes only its own outputs, so the
// results are the same bytes on one thread or many; whatever is summed
// across blocks is summed by the caller in block order.
//
// The iterations hand the threads a new piece of work every fraction of a
// millisecond, so an idle thread first watches for the next one for a
// while (kWatch) and only then sleeps: waking a sleeping thread costs more
// than many such pieces.
//
// Contract:
// - One thread, the owner, constructs the runner, calls run() and destroys
//   it; run() is not re-entrant (work must not call run() on the same
//   runner) and two threads must not call it at once. Distinct runners are
//   independent.
// - The constructor never fails for want of threads: a thread that cannot
//   be created (std::system_error, std::bad_alloc) leaves the runner with
//   the threads made so far, down to the caller's alone; threads() tells
//   how many there are. Only the room for their handles may throw
//   std::bad_alloc, before any thread exists.
// - run() returns once every block is done and no thread runs the work any
//   more. If blocks throw, no block starts after the first throw (those
//   already running finish), run() waits for every thread to leave the
//   work, and then rethrows, on the caller, the exception of the lowest
//   numbered block that threw. The runner is then ready for the next run().
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quelmaro::threads {

class Workers {
 public:
  static constexpr std::chrono::microseconds kWatch{10000};

  // Up to `threads` threads in all, the caller's among them (1 or fewer:
  // the caller alone).
  explicit Workers(int threads);
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers();

  // The threads that share the blocks, the caller's among them.
  int threads() const { return static_cast<int>(helpers_.size()) + 1; }

  // Runs work(b) for every block b < blocks (below 2^32); returns when all
  // are done.
  void run(std::size_t blocks, const std::function<void(std::size_t)>& work);
  // The same, work(b, worker) also told which thread runs it: worker is
  // below threads(), 0 on the caller's thread, and no two blocks running at
  // once share one, so that it can index scratch space kept per thread.
  // Which blocks a worker gets varies from run to run.
  void run(std::size_t blocks, const std::function<void(std::size_t, int)>& work);

 private:
  void help(int worker);
  // Takes and runs blocks of the round until none is left for it.
  void take(int worker);
  // Runs one block, keeping what it throws.
  void runBlock(std::size_t block, int worker);
  // Waits until the round is no longer `seen` or the threads stop: true
  // for a new round.
  bool awaitRound(std::uint32_t seen);

  // A round is published as two words, each with the round's number in its
  // upper half: `job_` with the number of blocks, then `next_` with the
  // next block to take, which the threads count up. A block is taken only
  // by a thread whose count and job are of the same round, so a thread
  // late from an earlier round takes nothing.
  static constexpr int kRoundShift = 32;
  static constexpr std::uint64_t kIndexMask = (std::uint64_t{1} << kRoundShift) - 1;
  std::atomic<std::uint64_t> job_{0}, next_{0};
  std::atomic<std::size_t> done_{0};  // blocks of the round finished or skipped
  const std::function<void(std::size_t, int)>* work_ = nullptr;
  std::uint32_t round_ = 0;           // the caller's
  std::atomic<bool> stop_{false};
  std::mutex mutex_;                  // for sleeping and waking only
  std::condition_variable wake_;
  int sleeping_ = 0;
  // The round's failure: once set, the blocks left are skipped.
  std::atomic<bool> failed_{false};
  std::mutex failureMutex_;
  std::exception_ptr failure_;        // of the lowest block that threw
  std::size_t failedBlock_ = 0;
  std::vector<std::thread> helpers_;
};

// The processors this process may run on (its CPU affinity, which taskset
// and container limits narrow), at least 1; any thread may call it.
int coresAvailable();

// The threads a run asked for, 0 meaning every available core, lowered to
// the available cores (more would only wait for one another).
int usableThreads(int asked);

}  // namespace quelmaro::threads

// Work split into fixed blocks and run on a set of threads kept for the
// whole analysis. The blocks depend on the work alone, never on the
// thread count, and each block writes only its own outputs, so the results
// are the same bytes on one thread or many; whatever is summed across
// blocks is summed by the caller in block order.
//
// The iterations hand the threads a new piece of work every fraction of a
// millisecond, so an idle thread first watches for the next one for a
// while (kWatch) and only then sleeps: waking a sleeping thread costs more
// than many such pieces.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quelmaro::ca {

class Workers {
 public:
  static constexpr std::chrono::microseconds kWatch{10000};

  // threads in all, the caller's among them.
  explicit Workers(int threads);
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers();

  // Runs work(b) for every block b < blocks; returns when all are done.
  void run(std::size_t blocks, const std::function<void(std::size_t)>& work);

 private:
  void help();
  // Takes and runs blocks of the round until none is left for it.
  void take();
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
  std::atomic<std::size_t> done_{0};  // blocks of the round finished
  const std::function<void(std::size_t)>* work_ = nullptr;
  std::uint32_t round_ = 0;           // the caller's
  std::atomic<bool> stop_{false};
  std::mutex mutex_;                  // for sleeping and waking only
  std::condition_variable wake_;
  int sleeping_ = 0;
  std::vector<std::thread> helpers_;
};

// Splits the rows [0, rows) into blocks of about `perBlock` nonzeros each
// (offsets of row_start, rows + 1 of them); the first row of each block and
// rows at the end.
std::vector<std::size_t> rowBlocks(const std::vector<std::uint64_t>& row_start,
                                   std::uint64_t perBlock);

}  // namespace quelmaro::ca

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
  void take();
  // Waits until the round is no longer `seen` or the threads stop: true
  // for a new round.
  bool awaitRound(std::uint64_t seen);

  std::mutex mutex_;
  std::condition_variable wake_;
  const std::function<void(std::size_t)>* work_ = nullptr;
  std::size_t blocks_ = 0, next_ = 0;
  // Written under the mutex, watched without it.
  std::atomic<std::uint64_t> round_{0};
  std::atomic<int> busy_{0};
  std::atomic<bool> stop_{false};
  int sleeping_ = 0;
  std::vector<std::thread> helpers_;
};

// Splits the rows [0, rows) into blocks of about `perBlock` nonzeros each
// (offsets of row_start, rows + 1 of them); the first row of each block and
// rows at the end.
std::vector<std::size_t> rowBlocks(const std::vector<std::uint64_t>& row_start,
                                   std::uint64_t perBlock);

}  // namespace quelmaro::ca

// Work split into fixed blocks and run on a set of threads kept for the
// whole analysis. The blocks depend on the work alone, never on the
// thread count, and each block writes only its own outputs, so the results
// are the same bytes on one thread or many; whatever is summed across
// blocks is summed by the caller in block order.
#pragma once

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

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(std::size_t)>* work_ = nullptr;
  std::size_t blocks_ = 0, next_ = 0;
  std::uint64_t round_ = 0;
  int busy_ = 0;
  bool stop_ = false;
  std::vector<std::thread> helpers_;
};

// Splits the rows [0, rows) into blocks of about `perBlock` nonzeros each
// (offsets of row_start, rows + 1 of them); the first row of each block and
// rows at the end.
std::vector<std::size_t> rowBlocks(const std::vector<std::uint64_t>& row_start,
                                   std::uint64_t perBlock);

}  // namespace quelmaro::ca

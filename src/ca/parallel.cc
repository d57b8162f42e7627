#include "ca/parallel.h"

namespace quelmaro::ca {

Workers::Workers(int threads) {
  for (int t = 1; t < threads; ++t) helpers_.emplace_back([this] { help(); });
}

Workers::~Workers() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : helpers_) t.join();
}

// Takes blocks until none is left; called with the lock held, returns with
// it held.
void Workers::take() {
  std::unique_lock lock(mutex_, std::adopt_lock);
  while (next_ < blocks_) {
    const std::size_t b = next_++;
    lock.unlock();
    (*work_)(b);
    lock.lock();
  }
  lock.release();
}

void Workers::help() {
  std::unique_lock lock(mutex_);
  std::uint64_t seen = 0;
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || round_ != seen; });
    if (stop_) return;
    seen = round_;
    ++busy_;
    lock.release();
    take();
    lock = std::unique_lock(mutex_, std::adopt_lock);
    if (--busy_ == 0) done_.notify_all();
  }
}

void Workers::run(std::size_t blocks, const std::function<void(std::size_t)>& work) {
  std::unique_lock lock(mutex_);
  work_ = &work;
  blocks_ = blocks;
  next_ = 0;
  ++round_;
  if (!helpers_.empty() && blocks > 1) wake_.notify_all();
  lock.release();
  take();
  lock = std::unique_lock(mutex_, std::adopt_lock);
  // Every block is taken; wait for the helpers still working on theirs.
  done_.wait(lock, [&] { return busy_ == 0; });
  work_ = nullptr;
}

std::vector<std::size_t> rowBlocks(const std::vector<std::uint64_t>& row_start,
                                   std::uint64_t perBlock) {
  const std::size_t rows = row_start.size() - 1;
  std::vector<std::size_t> starts{0};
  // Each block has at least one row and about perBlock nonzeros (counting a
  // row as one more, so that empty rows split too).
  std::uint64_t begin = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    const std::uint64_t load = row_start[r + 1] + r + 1;
    if (load - begin >= perBlock && r + 1 < rows) {
      starts.push_back(r + 1);
      begin = load;
    }
  }
  starts.push_back(rows);
  return starts;
}

}  // namespace quelmaro::ca

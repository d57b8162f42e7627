#include "ca/parallel.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace quelmaro::ca {
namespace {

// A hint to the processor that this thread is waiting in a loop.
void relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

Workers::Workers(int threads) {
  for (int t = 1; t < threads; ++t) helpers_.emplace_back([this] { help(); });
}

Workers::~Workers() {
  {
    const std::lock_guard lock(mutex_);
    stop_.store(true);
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

bool Workers::awaitRound(std::uint64_t seen) {
  const auto changed = [&] { return stop_.load() || round_.load() != seen; };
  const auto until = std::chrono::steady_clock::now() + kWatch;
  for (int spins = 1; !changed(); ++spins) {
    relax();
    if (spins % 256 == 0 && std::chrono::steady_clock::now() > until) {
      std::unique_lock lock(mutex_);
      ++sleeping_;
      wake_.wait(lock, changed);
      --sleeping_;
      break;
    }
  }
  return !stop_.load();
}

void Workers::help() {
  std::uint64_t seen = 0;
  while (awaitRound(seen)) {
    mutex_.lock();
    seen = round_.load();
    ++busy_;
    take();
    --busy_;
    mutex_.unlock();
  }
}

void Workers::run(std::size_t blocks, const std::function<void(std::size_t)>& work) {
  mutex_.lock();
  work_ = &work;
  blocks_ = blocks;
  next_ = 0;
  ++round_;
  if (sleeping_ > 0 && blocks > 1) wake_.notify_all();
  take();
  mutex_.unlock();
  // Every block is taken; wait for the helpers still working on theirs.
  while (busy_.load() != 0) relax();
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

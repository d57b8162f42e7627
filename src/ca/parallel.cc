/*
 * Runs numbered blocks on the caller and its helper threads without a lock while they are busy.
 * run() publishes a round through two atomics, works through it with take() like the helpers do,
 * then spins until done_ reaches the block count. A helper alternates between awaitRound() and
 * take(). There is one current round, so run() must not be called again before it returns.
 */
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
    // Set under the mutex so that a helper cannot test the condition, miss the change and then
    // sleep through the notification.
    const std::lock_guard lock(mutex_);
    stop_.store(true);
  }
  wake_.notify_all();
  for (std::thread& t : helpers_) t.join();
}

void Workers::take() {
  for (;;) {
    // With 8 blocks, tickets 0 to 7 run and later ones return; the overshoot is harmless because
    // the next round overwrites next_.
    const std::uint64_t ticket = next_.fetch_add(1, std::memory_order_acq_rel);
    const std::uint64_t job = job_.load(std::memory_order_acquire);
    const bool sameRound = (ticket >> kRoundShift) == (job >> kRoundShift);
    if (!sameRound || (ticket & kIndexMask) >= (job & kIndexMask)) return;
    (*work_)(ticket & kIndexMask);
    done_.fetch_add(1, std::memory_order_release);
  }
}

bool Workers::awaitRound(std::uint32_t seen) {
  const auto changed = [&] {
    return stop_.load() || (next_.load(std::memory_order_acquire) >> kRoundShift) != seen;
  };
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
  std::uint32_t seen = 0;
  while (awaitRound(seen)) {
    seen = static_cast<std::uint32_t>(next_.load(std::memory_order_acquire) >> kRoundShift);
    take();
  }
}

void Workers::run(std::size_t blocks, const std::function<void(std::size_t)>& work) {
  if (blocks == 0) return;
  work_ = &work;
  done_.store(0, std::memory_order_relaxed);
  const std::uint64_t round = std::uint64_t{++round_} << kRoundShift;
  job_.store(round | blocks, std::memory_order_release);
  // Stored last: a thread that draws a ticket of this round then also sees its job_, work_ and
  // cleared done_.
  next_.store(round, std::memory_order_release);
  if (blocks > 1 && !helpers_.empty()) {
    // Under the lock, a helper has either counted itself in sleeping_ or will still see the new
    // round before it waits.
    const std::lock_guard lock(mutex_);
    if (sleeping_ > 0) wake_.notify_all();
  }
  take();
  // Every block is taken; wait for the helpers still working on theirs.
  while (done_.load(std::memory_order_acquire) != blocks) relax();
}

std::vector<std::size_t> rowBlocks(const std::vector<std::uint64_t>& row_start,
                                   std::uint64_t perBlock) {
  const std::size_t rows = row_start.size() - 1;
  std::vector<std::size_t> starts{0};
  // Each block has at least one row and about perBlock nonzeros (counting a
  // row as one more, so that empty rows split too).
  std::uint64_t begin = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    // With row_start {0, 3, 3, 8} and perBlock 4, the loads are 4, 5 and 11, giving starts {0, 1,
    // 3}.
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

// The block runner: its threads, the rounds they take blocks from, and the
// failure of a round.
#include "threads/workers.h"

#include <sched.h>

#include <algorithm>
#include <new>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace quelmaro::threads {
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

// The calling thread counts as one of `threads` and works as worker 0, so 4 makes helpers 1 to 3,
// and 1 or less makes none.
Workers::Workers(int threads) {
  if (threads <= 1) return;
  helpers_.reserve(static_cast<std::size_t>(threads - 1));
  for (int t = 1; t < threads; ++t) {
    try {
      helpers_.emplace_back([this, t] { help(t); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: run on those made
    } catch (const std::bad_alloc&) {
      break;
    }
  }
}

Workers::~Workers() {
  {
    const std::lock_guard lock(mutex_);
    // Set under the mutex so that a helper between its check and its wait cannot miss the
    // notification; the lock is released before the joins because a waking helper needs it.
    stop_.store(true);
  }
  wake_.notify_all();
  for (std::thread& t : helpers_) t.join();
}

void Workers::runBlock(std::size_t block, int worker) {
  try {
    (*work_)(block, worker);
  } catch (...) {
    const std::lock_guard lock(failureMutex_);
    // Of the exceptions caught in a round, the one from the lowest block is kept, whatever order
    // they arrive in.
    if (!failure_ || block < failedBlock_) {
      failure_ = std::current_exception();
      failedBlock_ = block;
    }
    failed_.store(true, std::memory_order_release);
  }
}

// A ticket holds the round above kRoundShift and a block index below it. With 3 blocks, indexes 0
// to 2 are run and 3 sends its thread away. The round comparison turns away a thread whose ticket
// predates the current job.
void Workers::take(int worker) {
  for (;;) {
    const std::uint64_t ticket = next_.fetch_add(1, std::memory_order_acq_rel);
    const std::uint64_t job = job_.load(std::memory_order_acquire);
    const bool sameRound = (ticket >> kRoundShift) == (job >> kRoundShift);
    if (!sameRound || (ticket & kIndexMask) >= (job & kIndexMask)) return;
    // After a failure the blocks left are counted as done, unrun.
    if (!failed_.load(std::memory_order_acquire)) runBlock(ticket & kIndexMask, worker);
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
      // The condition is checked again under the mutex, which run also takes after publishing, so
      // a round started just now is either seen here or finds sleeping_ raised.
      std::unique_lock lock(mutex_);
      ++sleeping_;
      wake_.wait(lock, changed);
      --sleeping_;
      break;
    }
  }
  return !stop_.load();
}

void Workers::help(int worker) {
  std::uint32_t seen = 0;
  while (awaitRound(seen)) {
    seen = static_cast<std::uint32_t>(next_.load(std::memory_order_acquire) >> kRoundShift);
    take(worker);
  }
}

void Workers::run(std::size_t blocks, const std::function<void(std::size_t)>& work) {
  run(blocks, [&work](std::size_t block, int) { work(block); });
}

void Workers::run(std::size_t blocks, const std::function<void(std::size_t, int)>& work) {
  if (blocks == 0) return;
  // The pointer stays valid because run returns only once every block is counted in done_.
  work_ = &work;
  done_.store(0, std::memory_order_relaxed);
  failed_.store(false, std::memory_order_relaxed);
  const std::uint64_t round = std::uint64_t{++round_} << kRoundShift;
  job_.store(round | blocks, std::memory_order_release);
  // Stored last: a thread that draws a ticket of this round then also sees its job, work and
  // cleared counters.
  next_.store(round, std::memory_order_release);
  // A single block needs no wake-up, since the caller takes blocks too.
  if (blocks > 1 && !helpers_.empty()) {
    const std::lock_guard lock(mutex_);
    if (sleeping_ > 0) wake_.notify_all();
  }
  take(0);
  // Every block is taken; wait for the helpers still working on theirs.
  while (done_.load(std::memory_order_acquire) != blocks) relax();
  if (failed_.load(std::memory_order_acquire)) {
    std::exception_ptr failure;
    {
      const std::lock_guard lock(failureMutex_);
      failure = std::move(failure_);
      failure_ = nullptr;
    }
    std::rethrow_exception(failure);
  }
}

int coresAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Counts the processors this thread may run on, which can be fewer than the machine has; if the
  // call fails, the fallback is at least 1.
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int usableThreads(int asked) {
  const int cores = coresAvailable();
  // With 4 cores, asking for 0 or 9 gives 4, and asking for 3 gives 3.
  return asked <= 0 || asked > cores ? cores : asked;
}

}  // namespace quelmaro::threads

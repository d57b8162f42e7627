#include "ca/parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace quelmaro::ca {

void forEachBlock(std::size_t blocks, int threads, const std::function<void(std::size_t)>& work) {
  const std::size_t helpers =
      std::min<std::size_t>(blocks, static_cast<std::size_t>(std::max(threads, 1))) - (blocks > 0);
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    for (std::size_t b; (b = next.fetch_add(1, std::memory_order_relaxed)) < blocks;) work(b);
  };
  std::vector<std::thread> pool;
  pool.reserve(helpers);
  for (std::size_t t = 0; t < helpers; ++t) pool.emplace_back(run);
  run();
  for (std::thread& t : pool) t.join();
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

// Work split into fixed blocks and run on a number of threads. The blocks
// depend on the work alone, never on the thread count, and each block
// writes only its own outputs, so the results are the same bytes on one
// thread or many; whatever is summed across blocks is summed by the caller
// in block order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace quelmaro::ca {

// Runs work(b) for every block b < blocks on up to `threads` threads (the
// caller's among them); returns when all are done.
void forEachBlock(std::size_t blocks, int threads, const std::function<void(std::size_t)>& work);

// Splits the rows [0, rows) into blocks of about `perBlock` nonzeros each
// (offsets of row_start, rows + 1 of them); the first row of each block and
// rows at the end.
std::vector<std::size_t> rowBlocks(const std::vector<std::uint64_t>& row_start,
                                   std::uint64_t perBlock);

}  // namespace quelmaro::ca

// The fixed blocks of rows the engine's passes share among its threads:
// they depend on the table alone, never on the thread count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quelmaro::ca {

// Splits the rows [0, rows) into blocks of about `perBlock` nonzeros each
// (offsets of row_start, rows + 1 of them); the first row of each block and
// rows at the end.
std::vector<std::size_t> rowBlocks(const std::vector<std::uint64_t>& row_start,
                                   std::uint64_t perBlock);

}  // namespace quelmaro::ca

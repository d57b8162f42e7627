// Rows cut into blocks of about equal nonzeros.
#include "ca/row_blocks.h"

namespace quelmaro::ca {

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

// Items formatted in fixed chunks on threads, handed on in order.
#include "export/outputs/chunks.h"

#include <algorithm>
#include <vector>

#include "threads/workers.h"

namespace quelmaro::companion {

void formatInChunks(std::size_t items, int threads, const ChunkText& format, const Sink& emit) {
  const std::size_t chunks = (items + kChunkItems - 1) / kChunkItems;
  const std::size_t round = std::min(chunks, kRoundChunks);
  // More threads than the chunks of a round would have nothing to do.
  threads::Workers workers(
      static_cast<int>(std::min(static_cast<std::size_t>(std::max(threads, 1)), round)));
  std::vector<std::string> texts(round);
  for (std::size_t first = 0; first < chunks; first += kRoundChunks) {
    const std::size_t count = std::min(kRoundChunks, chunks - first);
    workers.run(count, [&](std::size_t c) {
      const std::size_t begin = (first + c) * kChunkItems;
      texts[c] = format(begin, std::min(items, begin + kChunkItems));
    });
    for (std::size_t c = 0; c < count; ++c) {
      emit(texts[c]);
      texts[c] = std::string();
    }
  }
}

}  // namespace quelmaro::companion

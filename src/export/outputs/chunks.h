// The text of many items (a table's points, a questionnaire's respondents)
// formatted on threads and handed on in the items' order.
//
// The items are cut into fixed chunks of kChunkItems, formatted a round of
// kRoundChunks chunks at a time (some MB of text), so the bytes are the
// same on any number of threads and the text in memory stays bounded.
// Called by one thread; the formatter runs on several at once and must
// only read what they share.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "export/outputs/pieces.h"

namespace quelmaro::companion {

inline constexpr std::size_t kChunkItems = 256;
inline constexpr std::size_t kRoundChunks = 64;

// The text of items begin to end - 1, in order.
using ChunkText = std::function<std::string(std::size_t begin, std::size_t end)>;

// Hands emit the text of items 0 to items - 1 in order, each chunk made by
// format on up to `threads` threads. A chunk that throws ends the work:
// the exception of the first such chunk is rethrown, nothing after it
// handed on.
void formatInChunks(std::size_t items, int threads, const ChunkText& format, const Sink& emit);

}  // namespace quelmaro::companion

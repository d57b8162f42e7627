// The edit distance by one row of the dynamic programme, over characters,
// and the nearest candidate under it.
#include "export/tables/spelling.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace quelmaro::companion {

namespace {

// The characters of UTF-8 text, each its bytes: a lead byte and the
// continuation bytes (10xxxxxx) after it.
std::vector<std::string_view> charactersOf(std::string_view text) {
  std::vector<std::string_view> characters;
  std::size_t start = 0;
  for (std::size_t k = 1; k <= text.size(); ++k)
    if (k == text.size() || (static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) {
      characters.push_back(text.substr(start, k - start));
      start = k;
    }
  return characters;
}

}  // namespace

std::size_t editDistance(std::string_view text1, std::string_view text2) {
  const std::vector<std::string_view> a = charactersOf(text1), b = charactersOf(text2);
  // previous[j]: the distance of a's prefix so far and b's first j characters.
  std::vector<std::size_t> previous(b.size() + 1);
  std::iota(previous.begin(), previous.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = previous[0];
    previous[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = previous[j];
      previous[j] = std::min({above + 1, previous[j - 1] + 1,
                              diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return previous[b.size()];
}

std::optional<std::string> closestSpelling(std::string_view word,
                                           std::span<const std::string> candidates) {
  const std::size_t allowed = std::clamp<std::size_t>((charactersOf(word).size() + 2) / 3, 1, 3);
  std::optional<std::string> best;
  std::size_t bestDistance = allowed + 1;
  for (const std::string& c : candidates) {
    if (c == word) continue;
    const std::size_t d = editDistance(word, c);
    if (d < bestDistance) {
      bestDistance = d;
      best = c;
    }
  }
  return best;
}

}  // namespace quelmaro::companion

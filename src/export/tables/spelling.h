// Closest spellings, for the "did you mean" of options, commands and
// labels: the Levenshtein distance (insertions, deletions and
// substitutions of one character each, as in V. I. Levenshtein, "Binary codes
// capable of correcting deletions, insertions and reversals", 1966).
//
// Pure functions of their arguments; any thread may call them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quelmaro::companion {

// The edit distance of two UTF-8 texts, in characters.
std::size_t editDistance(std::string_view text1, std::string_view text2);

// The candidate nearest to word, if it is near enough to be a misspelling
// (at most a third of the word's characters away, rounded up, and at most
// 3 edits); the first of equally near ones. Never word itself.
std::optional<std::string> closestSpelling(std::string_view word,
                                           std::span<const std::string> candidates);

}  // namespace quelmaro::companion

// Labels as text of an SVG or HTML document. Labels come from the user's
// table: they are UTF-8 and may hold anything, so they are cleaned to text
// an XML parser accepts before they are escaped.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quelmaro::companion {

// `text` as valid UTF-8 XML character data: every ASCII control character
// (tab and line ends included) becomes a blank, and every other byte that is
// not part of a printable UTF-8 character U+FFFD.
std::string cleanText(std::string_view text);

// The most characters of a label a map or the page shows.
constexpr std::size_t kShownLabelChars = 40;

// A cleaned label as a map or the page shows it: whole up to 40
// characters, else its first 39 and an ellipsis (U+2026).
std::string shownLabel(std::string_view cleaned);

// `text` with &, <, >, " and ' written as entities, for element text and
// attribute values alike.
std::string escapedText(std::string_view text);

// A count with its thousands grouped by commas: "8,403".
std::string groupedCount(std::size_t n);

// Appends each part to `s`: the writers build a picture or a page in place.
inline void put(std::string& s, std::initializer_list<std::string_view> parts) {
  for (std::string_view p : parts) s += p;
}

}  // namespace quelmaro::companion

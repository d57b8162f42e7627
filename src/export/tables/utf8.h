// The characters of a label: labels come from the user's table as UTF-8
// bytes, and every output keeps them whole where they are valid, printable
// UTF-8 characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quelmaro::companion {

// Whether bytes[at...] starts a valid UTF-8 character: its length, or 0.
std::size_t utf8CharAt(std::string_view bytes, std::size_t at);

// The code point of the valid UTF-8 character of length n at bytes[at].
char32_t codePointAt(std::string_view bytes, std::size_t at, std::size_t n);

// Whether bytes[at...] starts a valid UTF-8 character that a label may hold:
// its length, or 0. Refused are the control characters (C0, DEL and C1), the
// non-characters U+FFFE and U+FFFF (which XML refuses), the bidirectional
// embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069),
// which make a label show as another, the line and paragraph separators
// U+2028 and U+2029, which break it onto two lines, and U+FEFF.
std::size_t printableCharAt(std::string_view bytes, std::size_t at);

// Whether every character of text is one printableCharAt takes.
bool printableText(std::string_view text);

// "U+202E": a code point as the Unicode standard writes it.
std::string codePointText(char32_t c);

}  // namespace quelmaro::companion

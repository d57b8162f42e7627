// The characters of a label: labels come from the user's table as UTF-8
// bytes, and every output keeps them whole where they are valid, printable
// UTF-8 characters.
#pragma once

#include <cstddef>
#include <string_view>

namespace quelmaro::companion {

// Whether bytes[at...] starts a valid UTF-8 character with no control
// character (C0, DEL or C1) and no non-character U+FFFE or U+FFFF (which
// XML refuses): its length, or 0.
std::size_t printableCharAt(std::string_view bytes, std::size_t at);

}  // namespace quelmaro::companion

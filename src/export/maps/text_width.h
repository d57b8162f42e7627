// The width a line of text is taken to have on a map, for placing labels
// without a font at hand: per code point, the advance width of DejaVu Sans
// (the face Debian gives `sans-serif`, and wider than the other common
// sans-serif faces, so the estimate seldom falls short).
#pragma once

#include <string_view>

namespace quelmaro::companion {

// The width of UTF-8 `text` at `font_size` pixels: printable ASCII by its
// own advance, wide East Asian characters one em, every other code point
// (and every byte that does not start a printable character) 0.7 em.
double textWidth(std::string_view text, double font_size);

}  // namespace quelmaro::companion

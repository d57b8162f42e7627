// The width a line of text is taken to have on a map, for placing labels
// without a font at hand: per code point, the wider advance of DejaVu Sans
// and Liberation Sans (the faces a Debian system and Chromium on it draw
// `sans-serif` with), so that the estimate falls short in neither.
#pragma once

#include <string_view>

namespace quelmaro::companion {

// The width of UTF-8 `text` at `font_size` pixels: printable ASCII by its
// own advance, wide East Asian characters one em, every other code point
// (and every byte that does not start a printable character) 0.7 em.
double textWidth(std::string_view text, double font_size);

}  // namespace quelmaro::companion

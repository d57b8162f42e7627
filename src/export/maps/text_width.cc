#include "export/maps/text_width.h"

#include <cstdint>

#include "export/tables/utf8.h"

namespace quelmaro::companion {
namespace {

// Advance widths for U+0020 to U+007E, in thousandths of an em: of each
// character the wider of DejaVu Sans and Liberation Sans (rounded up), the
// two faces a Debian system draws `sans-serif` with (fontconfig's choice,
// and Chromium's, which asks for Arial's metrics).
// clang-format off
constexpr std::uint16_t kAscii[95] = {
    318, 401, 460, 838, 637, 951, 780, 275, 391, 391, 500, 838, 318, 361, 318, 337,  //  !"#$%&'()*+,-./
    637, 637, 637, 637, 637, 637, 637, 637, 637, 637, 337, 337, 838, 838, 838, 557,  // 0-9 :;<=>?
    1016, 685, 687, 723, 771, 667, 611, 778, 752, 295, 500, 667, 558, 863, 749, 788,  // @A-O
    667, 788, 723, 667, 611, 732, 685, 989, 686, 667, 686, 391, 337, 391, 838, 557,  // P-Z [\]^_
    500, 613, 635, 550, 635, 616, 353, 635, 634, 278, 278, 580, 278, 975, 634, 612,  // `a-o
    635, 635, 412, 521, 393, 634, 592, 818, 592, 592, 525, 637, 337, 637, 838,  // p-z {|}~
};
// clang-format on

// East Asian wide and full-width characters: one em.
bool isWide(std::uint32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
}

}  // namespace

double textWidth(std::string_view text, double font_size) {
  double thousandths = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F) {
      thousandths += kAscii[b - 0x20];
      ++i;
      continue;
    }
    const std::size_t n = printableCharAt(text, i);
    if (n == 0) {
      thousandths += 700;
      ++i;
      continue;
    }
    // The mask keeps the payload bits of the lead byte: 5, 4 or 3 for n = 2, 3 or 4. E4 B8 AD
    // gives 4, then 0x138, then 0x4E2D, a wide character.
    std::uint32_t c = b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (text[i + k] & 0x3F);
    thousandths += isWide(c) ? 1000 : 700;
    i += n;
  }
  return thousandths / 1000 * font_size;
}

}  // namespace quelmaro::companion

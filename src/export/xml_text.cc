/*
 * Prepares text for XML: cleanText makes the bytes well-formed UTF-8 without C0 controls or DEL,
 * and escapedText replaces five markup characters but validates nothing, so arbitrary bytes need
 * both.
 */
#include "export/xml_text.h"

namespace quelmaro::companion {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0.
std::size_t sequenceLength(std::string_view s) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  // Reads s[0] unchecked, so the caller must pass a non-empty view.
  unsigned char b = byte(0);
  if (b < 0x80) return 1;
  // Continuation bytes 80 to BF cannot lead, and C0 and C1 could only start overlong forms, so
  // these give 0.
  std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
  if (n == 0 || b > 0xF4 || s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i)
    if ((byte(i) & 0xC0) != 0x80) return 0;
  unsigned char c = byte(1);
  if (b == 0xE0 && c < 0xA0) return 0;                                // overlong
  if (b == 0xED && c >= 0xA0) return 0;                               // surrogate
  if (b == 0xF0 && c < 0x90) return 0;                                // overlong
  if (b == 0xF4 && c >= 0x90) return 0;                               // beyond U+10FFFF
  if (b == 0xEF && c == 0xBF && n == 3 && byte(2) >= 0xBE) return 0;  // U+FFFE, U+FFFF
  return n;
}

}  // namespace

std::string cleanText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    std::size_t n = sequenceLength(text);
    if (n == 0) {
      // Dropping a single byte lets decoding resume early: E2 82 41 gives two replacement
      // characters, then 'A'.
      out += kReplacement;
      n = 1;
    } else if (n == 1 && (static_cast<unsigned char>(text[0]) < 0x20 || text[0] == 0x7F)) {
      out += ' ';
    } else {
      out.append(text.substr(0, n));
    }
    text.remove_prefix(n);
  }
  return out;
}

std::string escapedText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Bytes of multi-byte UTF-8 characters are 80 or above, so none is mistaken for markup.
  for (char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '\'') {
      out += "&#39;";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace quelmaro::companion

/*
 * Measures UTF-8 characters by length, where 0 means that no acceptable character starts at that
 * byte. Validity is settled first, from byte ranges; only then is the code point assembled,
 * without checks of its own, and tested against the refused ranges. A caller stepping by the
 * length must handle 0 itself or it stays in place.
 */
#include "export/tables/utf8.h"

namespace quelmaro::companion {
namespace {

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

bool refused(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 ||
         c == 0x2029 || c == 0xFEFF;
}

}  // namespace

std::size_t utf8CharAt(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t k) {
    // A byte past the end reads as 0, below every range tested here, so a character cut short is
    // refused.
    return at + k < bytes.size() ? static_cast<unsigned char>(bytes[at + k]) : 0;
  };
  const unsigned char c = byte(0);
  if (at >= bytes.size()) return 0;
  if (c < 0x80) return 1;
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    // E0 80 80 would spell U+0000 overlong; the ED limit keeps out the surrogates from U+D800.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (byte(1) < lo || byte(1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (!continuation(byte(k))) return 0;
  return n;
}

char32_t codePointAt(std::string_view bytes, std::size_t at, std::size_t n) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
  if (n == 1) return byte(0);
  constexpr unsigned char kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
  // E2 80 AE gives 0x2, then 0x80, then 0x202E.
  char32_t c = byte(0) & kLeadMask[n];
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (byte(k) & 0x3F);
  return c;
}

std::size_t printableCharAt(std::string_view bytes, std::size_t at) {
  const std::size_t n = utf8CharAt(bytes, at);
  if (n == 0 || refused(codePointAt(bytes, at, n))) return 0;
  return n;
}

bool printableText(std::string_view text) {
  for (std::size_t k = 0; k < text.size();) {
    const std::size_t n = printableCharAt(text, k);
    if (n == 0) return false;
    k += n;
  }
  return true;
}

std::string codePointText(char32_t c) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  // Lowest digit first, each put in front: 0x41 becomes 0041, while 0x1F600 keeps five digits.
  for (; c != 0 || digits.size() < 4; c >>= 4) digits.insert(digits.begin(), kHex[c & 0xF]);
  return "U+" + digits;
}

}  // namespace quelmaro::companion

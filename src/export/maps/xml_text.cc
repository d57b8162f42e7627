/*
 * Makes labels fit for a picture or page: cleaned, then shortened, then escaped, an order that
 * matters because shortening escaped text could cut an entity in two. It also writes counts with
 * grouped digits.
 */
#include "export/maps/xml_text.h"

#include "export/tables/utf8.h"

namespace quelmaro::companion {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string cleanText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    std::size_t n = printableCharAt(text, 0);
    if (n == 0) {
      const auto c = static_cast<unsigned char>(text[0]);
      out += c < 0x20 || c == 0x7F ? " " : kReplacement;
      n = 1;
    } else {
      out.append(text.substr(0, n));
    }
    text.remove_prefix(n);
  }
  return out;
}

std::string shownLabel(std::string_view cleaned) {
  std::size_t chars = 0, cut = 0;
  for (std::size_t k = 0; k < cleaned.size(); ++chars) {
    if (chars == kShownLabelChars - 1) cut = k;
    // Reached only when a 41st character starts at k; cut then holds the byte offset just after
    // the 39th.
    if (chars == kShownLabelChars) return std::string(cleaned.substr(0, cut)) + "\u2026";
    const std::size_t n = utf8CharAt(cleaned, k);
    // A byte that starts no character counts as one, so the loop moves on.
    k += n > 0 ? n : 1;
  }
  return std::string(cleaned);
}

std::string escapedText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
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

std::string groupedCount(std::size_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // For 8403 the comma goes in at i = 1, where three digits remain.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace quelmaro::companion

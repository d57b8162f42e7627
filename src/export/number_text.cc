/*
 * Formats numbers through std::to_chars into stack buffers; when the text does not fit, each
 * function returns "0".
 */
#include "export/number_text.h"

#include <charconv>
#include <system_error>

namespace quelmaro::companion {

std::string fixedText(double value, int decimals) {
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "0";
  std::string text(buf, end);
  // -0.004 to two decimals comes out as -0.00; no digit but 0 is found, so the sign goes and 0.00
  // is left, while -0.01 keeps its sign.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string generalText(double value, int digits) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

std::string shortestText(float value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

}  // namespace quelmaro::companion

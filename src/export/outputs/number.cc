/*
 * Turns figures into text with std::to_chars, which ignores the locale. For Engine::Exact the
 * double is narrowed to float before its digits are chosen, and both engineText and engineValue
 * rest on that step.
 */
#include "export/outputs/number.h"

#include <array>
#include <cmath>
#include <charconv>
#include <system_error>

namespace quelmaro::companion {
namespace {

template <typename T>
std::string shortest(T v) {
  // The longest shortest form of a double, such as -2.2250738585072014e-308, has 24 characters, so
  // 32 are enough.
  std::array<char, 32> buf;
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return {buf.data(), r.ptr};
}

}  // namespace

std::string shortestText(float v) { return shortest(v); }
std::string shortestText(double v) { return shortest(v); }

std::string fixedText(double value, int decimals) {
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "0";
  std::string text(buf, end);
  // -0.004 at 2 decimals comes out as -0.00, nothing but minus, zeros and point, and loses its
  // sign; -0.01 keeps it.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string generalText(double value, int digits) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

double decimalValue(float v) {
  const std::string text = shortest(v);
  double d = 0.0;
  // 0.1f gives the text 0.1 and so the double 0.1, where a plain cast would give
  // 0.10000000149011612.
  std::from_chars(text.data(), text.data() + text.size(), d);
  return d;
}

std::string engineText(double v, Engine engine) {
  return engine == Engine::Exact ? shortestText(static_cast<float>(v)) : shortestText(v);
}

bool isWholeTotal(double total, Engine engine) {
  // The bound, 2^53 included, also keeps totalText's cast to long long in range.
  return engine == Engine::Double && std::isfinite(total) && std::trunc(total) == total &&
         std::fabs(total) <= 9007199254740992.0;
}

std::string totalText(double total, Engine engine) {
  return isWholeTotal(total, engine) ? std::to_string(static_cast<long long>(total))
                                     : engineText(total, engine);
}

double engineValue(double v, Engine engine) {
  return engine == Engine::Exact ? decimalValue(static_cast<float>(v)) : v;
}

}  // namespace quelmaro::companion

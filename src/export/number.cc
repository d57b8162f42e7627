/*
 * Turns floats and doubles into their shortest round-trip text, and a float into the double that
 * this text names.
 */
#include "export/number.h"

#include <array>
#include <charconv>
#include <cstdlib>

namespace quelmaro::companion {
namespace {

template <typename T>
std::string shortest(T v) {
  std::array<char, 32> buf;
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return {buf.data(), r.ptr};
}

}  // namespace

std::string shortestText(float v) { return shortest(v); }
std::string shortestText(double v) { return shortest(v); }

// 0.1f gives 0.1, not the widened 0.10000000149011612.
double decimalValue(float v) {
  const std::string text = shortest(v);
  double d = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), d);
  return d;
}

}  // namespace quelmaro::companion

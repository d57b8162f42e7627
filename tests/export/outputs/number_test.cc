#include "export/outputs/number.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quelmaro::companion {
namespace {

TEST(Number, ShortestDigitsOfFloatsAndDoubles) {
  EXPECT_EQ(shortestText(1.094374f), "1.094374");
  EXPECT_EQ(shortestText(0.08161545f), "0.08161545");
  EXPECT_EQ(shortestText(81.0f), "81");
  EXPECT_EQ(shortestText(-0.0f), "-0");
  EXPECT_EQ(shortestText(1e-10f), "1e-10");
  EXPECT_EQ(shortestText(static_cast<double>(1.094374f)), "1.0943739414215088");
  EXPECT_EQ(shortestText(0.1), "0.1");
  EXPECT_EQ(shortestText(1.0 / 3.0), "0.3333333333333333");
}

// The float's shortest digits read as a double give back the same digits
// when that double is written shortest, and read as a float the same float.
// Checked here on every 4099th bit pattern and its neighbours; a separate
// run over all 2^32 patterns found no exception.
TEST(Number, AFloatHeldAsItsDecimalDoubleWritesItsOwnDigits) {
  const auto check = [](std::uint32_t bits) {
    const float f = std::bit_cast<float>(bits);
    if (!std::isfinite(f)) return;
    const std::string text = shortestText(f);
    const double d = decimalValue(f);
    ASSERT_EQ(shortestText(d), text) << bits;
    float back = 0.0f;
    std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(std::bit_cast<std::uint32_t>(back), bits) << text;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(d)), bits) << text;
  };
  for (std::uint64_t b = 0; b <= 0xFFFFFFFFu; b += 4099) {
    check(static_cast<std::uint32_t>(b));
    check(static_cast<std::uint32_t>(b + 1));
  }
  for (float f : {std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                  std::numeric_limits<float>::denorm_min(), 16777216.0f, 8589934592.0f})
    check(std::bit_cast<std::uint32_t>(f));
}

TEST(NumberText, FixedRoundsExactlyAndNeverWritesMinusZero) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  for (Case c : {Case{0.07600000500679016, 4, "0.0760"},
                 {43.5, 1, "43.5"},
                 {1.005, 2, "1.00"},
                 {2.5, 0, "2"},
                 {-0.001, 2, "0.00"},
                 {-0.0, 1, "0.0"},
                 {-0.005001, 2, "-0.01"},
                 {1234.5678, 2, "1234.57"}})
    EXPECT_EQ(fixedText(c.value, c.decimals), c.text) << c.value;
}

TEST(NumberText, General) {
  EXPECT_EQ(generalText(0.123456789, 6), "0.123457");
  EXPECT_EQ(generalText(1e-7, 6), "1e-07");
}

}  // namespace
}  // namespace quelmaro::companion

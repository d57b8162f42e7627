/*
 * Checks leadingDigits, which gives a float's first eight significant digits, the decimal exponent
 * p of 0.d1d2... x 10^p, and whether a non-zero digit follows. Zeros and a few known values have
 * fixed answers. The sweeps over exponents, powers of ten and random bit patterns pass each float
 * to expectSameDigits, which compares all three results with those read from the long expansion in
 * referenceDigits.
 */
#include "text/float_digits.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <string>

namespace quelmaro {
namespace {

// The reference: the whole decimal expansion from std::to_chars. 112
// digits after the first hold every digit of any float.
LeadingDigits referenceDigits(float v) {
  constexpr int kPrecision = 112;
  LeadingDigits r;
  if (v == 0.0f) return r;
  std::array<char, kPrecision + 16> buf;
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v),
                                 std::chars_format::scientific, kPrecision);
  const std::string text(buf.data(), res.ptr);  // "d.ddd...e+xx"
  const std::string digits = text.substr(0, 1) + text.substr(2, kPrecision);
  // The eight digits are cut, not rounded, and more records whether anything non-zero was cut off.
  // For 123456792 they are 12345679 and the 2 left over sets more. The printed exponent 8 belongs
  // to d.ddd, so p is one higher, 9.
  r.digits = static_cast<std::uint32_t>(std::stoul(digits.substr(0, 8)));
  r.more = digits.find_first_not_of('0', 8) != std::string::npos;
  r.p = std::stoi(text.substr(text.find('e') + 1)) + 1;
  return r;
}

float fromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// The reference works on the absolute value while leadingDigits gets v with its sign, so the sign
// must not affect the result. A failed assertion leaves only this function, and the calling loop
// goes on to the next float.
void expectSameDigits(float v) {
  const LeadingDigits want = referenceDigits(v);
  LeadingDigits got;
  leadingDigits(v, got);
  ASSERT_TRUE(got.digits == want.digits && got.p == want.p && got.more == want.more)
      << "v = " << std::hexfloat << v << std::defaultfloat << " (bits " << std::hex
      << std::bit_cast<std::uint32_t>(v) << std::dec << "): got " << got.digits << " p " << got.p
      << " more " << got.more << ", want " << want.digits << " p " << want.p << " more "
      << want.more;
}

TEST(FloatDigits, Zero) {
  for (const float v : {0.0f, -0.0f}) {
    LeadingDigits d;
    leadingDigits(v, d);
    EXPECT_EQ(d.digits, 0u);
    EXPECT_EQ(d.p, 0);
    EXPECT_FALSE(d.more);
  }
}

TEST(FloatDigits, KnownValues) {
  struct Case {
    float v;
    std::uint32_t digits;
    int p;
    bool more;
  };
  // The flag separates exact values from near ones: 0.5 ends within eight digits, but 0.1 shows
  // 10000000 and still has digits after it. 16777216 uses exactly eight, so nothing follows.
  const Case cases[] = {
      {1.0f, 10000000, 1, false},
      {0.5f, 50000000, 0, false},
      {-0.125f, 12500000, 0, false},
      {0.1f, 10000000, 0, true},         // 0.100000001490116...
      {16777216.0f, 16777216, 8, false},
      {123456789.0f, 12345679, 9, true},  // the float is 123456792
      {1.0e10f, 10000000, 11, false},
      {std::numeric_limits<float>::max(), 34028234, 39, true},
      {std::numeric_limits<float>::denorm_min(), 14012984, -44, true},
  };
  for (const Case& c : cases) {
    LeadingDigits d;
    leadingDigits(c.v, d);
    EXPECT_EQ(d.digits, c.digits) << c.v;
    EXPECT_EQ(d.p, c.p) << c.v;
    EXPECT_EQ(d.more, c.more) << c.v;
  }
}

// Every binary exponent, normal and subnormal, with the mantissas at the
// ends of its range, around its middle and a few random ones; and the
// floats around every power of ten, where p changes.
TEST(FloatDigits, EveryExponentAgreesWithTheFullExpansion) {
  std::mt19937 gen(15);
  std::uniform_int_distribution<std::uint32_t> mantissa(0, 0x7FFFFF);
  // A biased exponent of 255 would mean infinity or NaN, so the loop stops at 254; 0 covers the
  // subnormals. With 0, an empty mantissa is zero itself, which has its own test.
  for (std::uint32_t biased = 0; biased <= 254; ++biased) {
    const std::uint32_t edges[] = {0,        1,        2,        3,        0x3FFFFF, 0x400000,
                                   0x400001, 0x7FFFFD, 0x7FFFFE, 0x7FFFFF, 0x555555, 0x2AAAAA};
    for (const std::uint32_t m : edges) {
      if (biased == 0 && m == 0) continue;
      expectSameDigits(fromBits(biased << 23 | m));
      expectSameDigits(-fromBits(biased << 23 | m));
    }
    for (int k = 0; k < 8; ++k) expectSameDigits(fromBits(biased << 23 | mantissa(gen)));
  }
  for (int k = -45; k <= 38; ++k) {
    // The float nearest 10^k may lie on either side of it, so both neighbours are checked as well.
    // For k = -45 this is the smallest subnormal, and the step down reaches zero.
    const float t = std::strtof(("1e" + std::to_string(k)).c_str(), nullptr);
    if (t == 0.0f) continue;
    expectSameDigits(t);
    expectSameDigits(std::nextafter(t, 0.0f));
    expectSameDigits(std::nextafter(t, std::numeric_limits<float>::infinity()));
  }
}

// Random bit patterns; QUELMARO_TEST_SEED repeats a run.
TEST(FloatDigits, RandomFloatsAgreeWithTheFullExpansion) {
  const char* given = std::getenv("QUELMARO_TEST_SEED");
  const unsigned seed = given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                                         : std::random_device{}();
  std::cout << "seed " << seed << " (QUELMARO_TEST_SEED repeats it)\n";
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 gen(seed);
  std::uniform_int_distribution<std::uint32_t> bits;
  for (int n = 0; n < 200000; ++n) {
    const float v = fromBits(bits(gen));
    // Infinities and NaNs have no digits to compare, so they are skipped and somewhat fewer than
    // 200000 floats are checked.
    if (std::isfinite(v)) expectSameDigits(v);
  }
}

}  // namespace
}  // namespace quelmaro

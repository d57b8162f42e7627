/*
 * Checks the text of number fields in two ways. Tables of expected strings go through
 * expectFields, and a sweep compares 40000 sample floats with texts worked out separately. For the
 * sweep, exactOf turns a float into m x 2^e, decimalP and roundHalfUp find its digits by comparing
 * big integers, and referenceFixed, referenceExp and referenceFree lay them out. None of these
 * reference functions calls the field functions under test, so both sides agree only when the
 * rounding and the layout do.
 */
#include "text/fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace quelmaro {
namespace {

// The buffer starts as exactly w question marks, so a column the field function leaves unwritten
// shows up in the comparison. The returned count must be w even when the field is filled with
// asterisks.
std::string fieldText(char kind, int w, int d, float r, std::int32_t i) {
  std::string out(static_cast<std::size_t>(w), '?');
  int n = 0;
  switch (kind) {
    case 'I': n = fieldI(out.data(), w, i); break;
    case 'F': n = fieldF(out.data(), w, d, r); break;
    case 'E': n = fieldE(out.data(), w, d, r); break;
  }
  EXPECT_EQ(n, w);
  return out;
}

// The longest text in the tables, -9999999.000000, has 15 characters. The buffer is larger than
// the limit of 16 and only the n characters reported are returned.
std::string freeText(float v) {
  std::array<char, 32> buf;
  buf.fill('?');
  const int n = freeRealText(buf.data(), v);
  EXPECT_LE(n, 16);
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

struct FieldCase {
  char kind;  // 'I', 'F' or 'E'
  int w;
  int d;
  float r;
  std::int32_t i;
  const char* expected;
};

FieldCase real(char kind, int w, int d, float r, const char* expected) {
  return {kind, w, d, r, 0, expected};
}
FieldCase integer(int w, std::int32_t i, const char* expected) {
  return {'I', w, 0, 0.0f, i, expected};
}

void expectFields(const std::vector<FieldCase>& cases) {
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << c.w << '.' << c.d << " of "
                                    << (c.kind == 'I' ? c.i : c.r));
    // A row whose expected text is not w characters long is a mistake in the table, so it ends the
    // whole call. A wrong field only records a failure, and the rows after it still run.
    ASSERT_EQ(std::string(c.expected).size(), static_cast<std::size_t>(c.w)) << "bad table row";
    EXPECT_EQ(fieldText(c.kind, c.w, c.d, c.r, c.i), c.expected);
  }
}

TEST(Fields, EdgeCasesOfTheFieldRules) {
  // The sign follows the digits shown: -0.0004 keeps it at four decimals, but -0.00004 rounds to
  // zeros there and loses it. 1234.5678 is cut to seven significant digits, 1234.568, before zeros
  // fill the seven decimals.
  expectFields({
      real('E', 10, 2, 12.0f, "   .12E+02"),
      real('E', 10, 2, 123.0f, "   .12E+03"),
      real('E', 10, 2, 0.0f, "   .00E+00"),
      real('E', 10, 2, -5.0f, "  -.50E+01"),
      real('E', 20, 7, 1.5f, "        .1500000E+01"),
      real('F', 10, 3, 0.5f, "      .500"),
      real('F', 10, 3, 0.0f, "      .000"),
      real('F', 10, 4, -0.0004f, "    -.0004"),
      real('F', 10, 4, -0.00004f, "     .0000"),
      real('F', 15, 7, 1234.5678f, "   1234.5680000"),
      integer(10, 3, "         3"),
      integer(2, 100, "**"),
  });
}

// Ties of the digit string round away from zero (printf rounds them to
// even); a float just below a decimal tie rounds down.
TEST(Fields, FirstDroppedDigitOfFiveRoundsUp) {
  // Rounding must happen once, from the digits of the float itself. Rounding 0.0149999996 to seven
  // digits first would give 0.01500000, and a second rounding to two decimals would then show .02
  // instead of .01.
  expectFields({
      real('F', 10, 2, 0.125f, "       .13"),
      real('F', 10, 2, -0.125f, "      -.13"),
      real('F', 10, 0, 2.5f, "        3."),
      real('F', 10, 1, 0.25f, "        .3"),
      real('E', 10, 2, 0.125f, "   .13E+00"),
      real('E', 10, 1, 0.75f, "    .8E+00"),
      real('E', 10, 1, 0.95f, "    .9E+00"),  // 0.949999988...
      real('F', 10, 1, 0.95f, "        .9"),
      real('F', 10, 2, 0.015f, "       .01"),  // 0.0149999996...
      real('E', 10, 2, 0.015f, "   .15E-01"),
  });
}

TEST(Fields, CarryAddsALeadingDigit) {
  // For 99.96 at one decimal the kept digits 999 round to 1000, which makes 100.0: it fits five
  // columns but not four, so the width has to be tested after rounding.
  expectFields({
      real('F', 5, 1, 99.96f, "100.0"),
      real('F', 4, 1, 99.96f, "****"),
      real('E', 10, 3, 9.9996f, "  .100E+02"),
      real('E', 10, 2, -0.0999f, "  -.10E+00"),
      real('F', 5, 2, 0.096f, "  .10"),      // p rises from -1 to 0
      real('F', 5, 0, 0.5f, "   1."),        // no digit was to be shown
      real('F', 10, 2, 0.0051f, "       .01"),  // p + d = 0, first dropped digit 5
      real('F', 10, 2, 0.0049f, "       .00"),
  });
}

// At most seven significant digits; the positions after them show 0.
TEST(Fields, SevenSignificantDigitsThenZeros) {
  // The limit can reach into the integer part. 16777216 has eight digits before the point, so it
  // rounds to 1677722 and a 0 takes the eighth place, giving 16777220.
  expectFields({
      real('F', 12, 1, 123456789.0f, " 123456800.0"),  // the float is 123456792
      real('E', 15, 9, 1.0f / 3.0f, " .333333300E+00"),
      real('F', 12, 9, 1.0f / 3.0f, "  .333333300"),
      real('F', 12, 3, 16777216.0f, "16777220.000"),
      real('E', 20, 7, 0.1f, "        .1000000E+00"),  // 0.100000001490116...
      real('F', 20, 12, 0.1f, "       .100000000000"),
  });
}

TEST(Fields, NoDigitBeforeThePoint) {
  // When p + d is negative the value is below a tenth of the last decimal place, so it cannot
  // round up. For 1.0e-10 at three decimals, p is -9 and p + d is -6.
  expectFields({
      real('F', 10, 0, 0.4f, "        0."),  // a lone 0 only when nothing else shows
      real('F', 10, 0, -0.4f, "        0."),
      real('F', 10, 3, 1.0e-10f, "      .000"),  // p + d < 0
      real('F', 10, 0, 1.0e-10f, "        0."),
      real('F', 10, 3, -1.0e-10f, "      .000"),
      real('F', 10, 4, 0.00123f, "     .0012"),
      real('F', 10, 3, 12.5f, "    12.500"),
  });
}

TEST(Fields, NegativeZeroHasNoSign) {
  // The F4.3 row would turn into asterisks if a sign were written, because .000 already fills the
  // four columns.
  expectFields({
      real('F', 10, 3, -0.0f, "      .000"),
      real('F', 10, 0, -0.0f, "        0."),
      real('E', 10, 2, -0.0f, "   .00E+00"),
      real('F', 4, 3, -0.0f, ".000"),
  });
  EXPECT_EQ(freeText(-0.0f), "0.000000E+00");
}

// Every way a text gets wider than its field.
TEST(Fields, TextWiderThanTheFieldGivesAsterisks) {
  // Many rows come in pairs on either side of the limit. An E field needs d + 5 characters, and
  // one more for a minus sign, so with d = 2 the smallest widths are 7 and 8.
  expectFields({
      integer(2, 100, "**"),
      integer(2, -10, "**"),      // the sign
      integer(2, -9, "-9"),
      integer(1, 0, "0"),
      integer(11, std::numeric_limits<std::int32_t>::min(), "-2147483648"),
      integer(10, std::numeric_limits<std::int32_t>::min(), "**********"),
      integer(10, std::numeric_limits<std::int32_t>::max(), "2147483647"),
      real('F', 5, 2, 123.0f, "*****"),  // digits before the point
      real('F', 6, 2, 123.0f, "123.00"),
      real('F', 4, 3, -0.5f, "****"),  // the sign
      real('F', 4, 3, 0.5f, ".500"),
      real('F', 4, 1, 99.96f, "****"),  // the carry
      real('F', 3, 3, 0.5f, "***"),     // the decimals alone
      real('E', 6, 2, 12.0f, "******"),
      real('E', 7, 2, 12.0f, ".12E+02"),
      real('E', 7, 2, -5.0f, "*******"),
      real('E', 8, 2, -5.0f, "-.50E+01"),
      real('F', 10, 3, std::numeric_limits<float>::infinity(), "**********"),
  });
}

TEST(Fields, ExponentRange) {
  // The fraction starts right after the point, so the exponent is p, one more than in d.ddd
  // notation: the largest float, about 3.4028E+38, shows E+39. Two exponent digits are enough for
  // p from -44 to 39.
  expectFields({
      real('E', 12, 5, std::numeric_limits<float>::max(), "  .34028E+39"),
      real('E', 12, 5, std::numeric_limits<float>::denorm_min(), "  .14013E-44"),
      real('E', 12, 5, -std::numeric_limits<float>::min(), " -.11755E-37"),
  });
}

TEST(Fields, FreeFormReal) {
  struct Case {
    float v;
    const char* text;
  };
  // The form depends on p before rounding: 1 to 7 gives six decimals, anything else an exponent.
  // 999999.96875 has p 6 and stays fixed although it rounds up to 1000000, while 0.99999994 has p
  // 0 and takes the exponent form.
  const Case cases[] = {
      {0.5f, "5.000000E-01"},
      {-2.0f, "-2.000000"},
      {0.0f, "0.000000E+00"},
      {-0.0f, "0.000000E+00"},
      {12345678.0f, "1.234568E+07"},
      {9999999.0f, "9999999.000000"},
      {-9999999.0f, "-9999999.000000"},
      {10000000.0f, "1.000000E+07"},
      {1.0e-10f, "1.000000E-10"},
      {1.0f, "1.000000"},
      {1.5f, "1.500000"},
      {123.456f, "123.456000"},
      {-0.25f, "-2.500000E-01"},
      {1.094374f, "1.094374"},
      {0.08161545f, "8.161545E-02"},
      {0.99999994f, "9.999999E-01"},      // p is 0: exponent form
      {999999.96875f, "1000000.000000"},  // p is 6 before the carry
      {1.0e-4f, "1.000000E-04"},          // 9.99999974e-05 carries to p = -3
      {std::numeric_limits<float>::max(), "3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(freeText(c.v), c.text) << c.v;
  }
}

// ---------------------------------------------------------------------------
// An independent check: the fields of many floats against texts built from
// exact rational arithmetic on the float's value m x 2^e.

// A non-negative integer in base 10^9, little-endian.
class Big {
 public:
  // The loop runs at least once, so zero is held as a single limb of 0 and the vector is never
  // empty.
  explicit Big(std::uint64_t v = 0) {
    do {
      limb_.push_back(static_cast<std::uint32_t>(v % kBase));
      v /= kBase;
    } while (v != 0);
  }

  // A limb below 10^9 times a 32-bit factor, plus the carry, fits in 64 bits. The last carry can
  // exceed 10^9, so it may add two limbs. A factor of 0 leaves zero limbs on top, which trim
  // removes.
  Big& mul(std::uint32_t f) {
    std::uint64_t carry = 0;
    for (std::uint32_t& l : limb_) {
      const std::uint64_t t = std::uint64_t{l} * f + carry;
      l = static_cast<std::uint32_t>(t % kBase);
      carry = t / kBase;
    }
    while (carry != 0) {
      limb_.push_back(static_cast<std::uint32_t>(carry % kBase));
      carry /= kBase;
    }
    trim();
    return *this;
  }
  // Steps of at most 16 bits keep each factor within 32 bits: k = 40 multiplies by 2^16, 2^16 and
  // 2^8. Here and in pow10 a k of zero or less changes nothing.
  Big& pow2(int k) {
    for (; k > 0; k -= 16) mul(1u << std::min(k, 16));
    return *this;
  }
  Big& pow10(int k) {
    for (; k > 0; --k) mul(10);
    return *this;
  }

  // Comparing the sizes first is right only because no number keeps a zero limb on top. With equal
  // sizes the highest limb that differs decides.
  friend int compare(const Big& a, const Big& b) {
    if (a.limb_.size() != b.limb_.size()) return a.limb_.size() < b.limb_.size() ? -1 : 1;
    for (std::size_t i = a.limb_.size(); i-- > 0;) {
      if (a.limb_[i] != b.limb_[i]) return a.limb_[i] < b.limb_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  static constexpr std::uint32_t kBase = 1000000000;
  void trim() {
    while (limb_.size() > 1 && limb_.back() == 0) limb_.pop_back();
  }
  std::vector<std::uint32_t> limb_;
};

// |v| = m x 2^e.
struct Exact {
  std::uint64_t m = 0;
  int e = 0;
};

// The fraction from frexp has at most 24 significant bits, so scaling it by 2^30 gives a whole
// number and the cast loses nothing. For 1.0 the fraction is 0.5 and e is 1, which gives m = 2^29
// and e = -29.
Exact exactOf(float v) {
  int e = 0;
  const double frac = std::frexp(std::fabs(static_cast<double>(v)), &e);
  return {static_cast<std::uint64_t>(std::ldexp(frac, 30)), e - 30};
}

// Sign of m x 2^e - a x 10^s, with both sides scaled to integers.
int compareWith(const Exact& x, std::uint64_t a, int s) {
  // A negative exponent moves to the other side as a positive power, so nothing is divided.
  // Comparing m x 2^-29 with 1 x 10^-1 becomes comparing m x 10 with 2^29.
  Big lhs(x.m);
  lhs.pow2(std::max(x.e, 0)).pow10(std::max(-s, 0));
  Big rhs(a);
  rhs.pow10(std::max(s, 0)).pow2(std::max(-x.e, 0));
  return compare(lhs, rhs);
}

// The p of x = 0.d1 d2 ... x 10^p: the least p with x < 10^p.
int decimalP(const Exact& x) {
  // The logarithm is only an estimate and may be one off near a power of ten; the exact
  // comparisons below move p up or down as needed. x must not be zero, which has no logarithm. For
  // 1.0 the result is 1, since 1 < 10^0 is false.
  int p = static_cast<int>(std::floor(std::log10(std::ldexp(static_cast<double>(x.m), x.e)))) + 1;
  while (compareWith(x, 1, p) >= 0) ++p;
  while (compareWith(x, 1, p - 1) < 0) --p;
  return p;
}

// x / 10^t rounded to an integer, halves up: the largest R with
// (R - 1/2) x 10^t <= x. R is at most `limit`.
std::uint64_t roundHalfUp(const Exact& x, int t, std::uint64_t limit) {
  // Doubling both sides removes the half: the test becomes (2R - 1) x 10^t <= 2x. For 0.125 and t
  // = -2, R = 13 gives 0.25 <= 0.25 and holds, while 14 gives 0.27 and fails, so the tie goes up.
  const Exact twice{x.m, x.e + 1};
  std::uint64_t lo = 0;
  std::uint64_t hi = limit;
  while (lo < hi) {
    // The midpoint is rounded up so that lo = mid always advances; rounded down, the loop would
    // never end once hi is lo + 1. An R of 0 is never tested, it is what remains when nothing
    // larger fits.
    const std::uint64_t mid = (lo + hi + 1) / 2;
    if (compareWith(twice, 2 * mid - 1, t) >= 0) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

std::uint64_t pow10(int k) {
  std::uint64_t r = 1;
  while (k-- > 0) r *= 10;
  return r;
}

// The shown value of Fw.d times 10^d, as a decimal string.
std::string referenceFixed(float v, int d) {
  // For 1234.5678 and d = 7, p is 4 and n is 11, so seven digits 1234568 are kept and four zeros
  // added; the point goes before the last seven, giving 1234.5680000. A carry needs no extra step,
  // as r then simply has one digit more.
  std::string shown = "0";
  if (v != 0.0f) {
    const Exact x = exactOf(v);
    const int p = decimalP(x);
    const int n = p + d;
    if (n >= 0) {
      const int keep = std::min(n, 7);
      const std::uint64_t r = roundHalfUp(x, p - keep, pow10(keep));
      if (r != 0) shown = std::to_string(r) + std::string(static_cast<std::size_t>(n - keep), '0');
    }
  }
  std::string text = std::signbit(v) && shown != "0" ? "-" : "";
  const std::size_t decimals = static_cast<std::size_t>(d);
  // Zeros in front leave at least one digit before the point: 12 with four decimals becomes 00012,
  // split into 0 and 0012.
  if (shown.size() <= decimals) shown.insert(0, decimals + 1 - shown.size(), '0');
  const std::size_t point = shown.size() - decimals;
  const std::string before = shown.substr(0, point);
  // The integer part shows only when it is not zero, or when it is all.
  if (before != "0" || decimals == 0) text.append(before);
  text.push_back('.');
  text.append(shown, point);
  return text;
}

std::string twoDigitExponent(int e) {
  const std::string digits = std::to_string(std::abs(e));
  return std::string(e < 0 ? "-" : "+") + (digits.size() < 2 ? "0" : "") + digits;
}

// The rounded significant digits (keep of them) and p of a non-zero v.
std::string roundedDigits(float v, int keep, int& p) {
  const Exact x = exactOf(v);
  p = decimalP(x);
  std::uint64_t r = roundHalfUp(x, p - keep, pow10(keep));
  // A carry out of the top digit gives one digit too many. For 0.0999 and two digits, r is 100
  // with p = -1; it becomes 10 with p = 0.
  if (r == pow10(keep)) {
    r = pow10(keep - 1);
    ++p;
  }
  return std::to_string(r);
}

std::string referenceExp(float v, int d) {
  int p = 0;
  const int keep = std::min(d, 7);
  std::string digits(static_cast<std::size_t>(keep), '0');
  // Zero skips the digit search and keeps its zeros and p = 0. Any other value shows a significant
  // digit, so here its sign stays, unlike in the fixed form.
  if (v != 0.0f) digits = roundedDigits(v, keep, p);
  digits += std::string(static_cast<std::size_t>(d - keep), '0');
  return (std::signbit(v) && v != 0.0f ? "-." : ".") + digits + "E" + twoDigitExponent(p);
}

std::string referenceFree(float v) {
  if (v == 0.0f) return "0.000000E+00";
  const int p0 = decimalP(exactOf(v));
  // With p0 at least 1 and six decimals, n is at least 7, so referenceFixed keeps exactly seven
  // significant digits, as many as the exponent form below.
  if (p0 >= 1 && p0 <= 7) return referenceFixed(v, 6);
  int p = 0;
  const std::string digits = roundedDigits(v, 7, p);
  std::string text = std::signbit(v) ? "-" : "";
  text.append(digits, 0, 1).append(".").append(digits, 1).append("E");
  return text + twoDigitExponent(p - 1);
}

std::string inField(const std::string& text, int w) {
  if (text.size() > static_cast<std::size_t>(w)) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
}

// Floats of every kind: any bit pattern, magnitudes that print in fixed
// fields, short binary fractions whose expansions end in ties, and floats
// next to short decimals.
std::vector<float> sampleFloats() {
  std::mt19937 gen(20240601);
  std::vector<float> v;
  std::uniform_int_distribution<std::uint32_t> bits;
  // Patterns that are infinities or NaNs are thrown away, so the loop counts the floats kept
  // rather than the draws. Each of the four groups adds 10000.
  while (v.size() < 10000) {
    const std::uint32_t b = bits(gen);
    float f;
    static_assert(sizeof f == sizeof b);
    std::memcpy(&f, &b, sizeof f);
    if (std::isfinite(f)) v.push_back(f);
  }
  std::uniform_real_distribution<double> exponent(-8.0, 9.0);
  std::bernoulli_distribution negative(0.5);
  for (int i = 0; i < 10000; ++i) {
    const float f = static_cast<float>(std::pow(10.0, exponent(gen)));
    v.push_back(negative(gen) ? -f : f);
  }
  std::uniform_int_distribution<int> mantissa(0, 4095);
  std::uniform_int_distribution<int> shift(-12, 24);
  for (int i = 0; i < 10000; ++i) {
    // A mantissa of at most 12 bits scaled by a power of two is exact, so real ties occur, such as
    // 1/8 at two decimals. A mantissa of 0 also brings in both zeros.
    const float f = std::ldexp(static_cast<float>(mantissa(gen)), -shift(gen));
    v.push_back(negative(gen) ? -f : f);
  }
  std::uniform_int_distribution<int> decimal(1, 99999999);
  std::uniform_int_distribution<int> scale(0, 12);
  for (int i = 0; i < 10000; ++i) {
    const float f = static_cast<float>(decimal(gen) / std::pow(10.0, scale(gen)));
    // One step to either side of the float nearest a short decimal gives values where a small
    // rounding error would change the digits shown.
    const float g = negative(gen) ? std::nextafter(f, 0.0f) : std::nextafter(f, 1.0e30f);
    v.push_back(negative(gen) ? -g : g);
  }
  return v;
}

TEST(Fields, AgreeWithExactRationalRounding) {
  const int fixedDecimals[] = {0, 1, 2, 3, 4, 6, 7, 10};
  const int expDecimals[] = {1, 2, 5, 7, 9};
  int checked = 0;
  for (const float v : sampleFloats()) {
    SCOPED_TRACE(testing::Message() << std::hexfloat << v);
    for (const int d : fixedDecimals) {
      const std::string ref = referenceFixed(v, d);
      // Sixty columns hold the widest text here, 39 digits, a point, ten decimals and a sign, so
      // the digits themselves are compared. Twelve columns make large values overflow and test the
      // asterisks too.
      ASSERT_EQ(fieldText('F', 60, d, v, 0), inField(ref, 60)) << "F60." << d;
      ASSERT_EQ(fieldText('F', 12, d, v, 0), inField(ref, 12)) << "F12." << d;
    }
    for (const int d : expDecimals) {
      ASSERT_EQ(fieldText('E', 20, d, v, 0), inField(referenceExp(v, d), 20)) << "E20." << d;
    }
    ASSERT_EQ(freeText(v), referenceFree(v));
    ++checked;
  }
  EXPECT_EQ(checked, 40000);
}

}  // namespace
}  // namespace quelmaro

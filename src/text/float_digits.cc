// The first eight significant digits of a float from its integer form
// m x 2^e, in 32-bit limbs so that no wider integer type is needed.
//
// With p0 the decimal exponent that the binary exponent suggests (the true
// p is p0 or p0 + 1), the integer part of v x 10^(8 - p0) holds eight or
// nine digits. For p0 <= 8 it is m x 5^q shifted by e + q bits, q = 8 - p0;
// for larger values v is a whole number, and the part is m x 2^e divided
// by 10^-q. A ninth digit is dropped at the end.
#include "text/float_digits.h"

#include <algorithm>
#include <array>
#include <bit>

namespace quelmaro {
namespace {

constexpr std::uint32_t kNineDigits = 100000000;  // the least nine-digit number

// An unsigned integer of up to 160 bits, least significant limb first.
constexpr int kLimbs = 5;
using Limbs = std::array<std::uint32_t, kLimbs>;

// The largest q: 8 - p for the smallest subnormal, 1.4e-45 (p = -44).
constexpr int kMaxQ = 52;

constexpr std::array<Limbs, kMaxQ + 1> kPowersOfFive = [] {
  std::array<Limbs, kMaxQ + 1> t{};
  t[0][0] = 1;
  for (int q = 1; q <= kMaxQ; ++q) {
    std::uint64_t carry = 0;
    for (int i = 0; i < kLimbs; ++i) {
      const std::uint64_t x = std::uint64_t{t[q - 1][i]} * 5 + carry;
      t[q][i] = static_cast<std::uint32_t>(x);
      carry = x >> 32;
    }
  }
  return t;
}();

// 5^q for the q whose m x 5^q fits in 64 bits (m below 2^24).
constexpr int kMaxQ64 = 17;
constexpr std::array<std::uint64_t, kMaxQ64 + 1> kPowersOfFive64 = [] {
  std::array<std::uint64_t, kMaxQ64 + 1> t{};
  t[0] = 1;
  for (int q = 1; q <= kMaxQ64; ++q) t[q] = t[q - 1] * 5;
  return t;
}();
static_assert(kPowersOfFive64[kMaxQ64] < (std::uint64_t{1} << 40), "m x 5^q must fit in 64 bits");

constexpr std::array<std::uint32_t, 10> kPowersOfTen = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// floor(x log10 2) for the binary exponents of floats; 78913 / 2^18 is
// log10 2 close enough for |x| up to 1650. The shift of a negative number
// is arithmetic (C++20).
constexpr int floorLog10Pow2(int x) { return (x * 78913) >> 18; }

// m x 5^q; m is below 2^24, so each limb product fits in 64 bits.
Limbs timesPowerOfFive(std::uint32_t m, int q) {
  const Limbs& f = kPowersOfFive[static_cast<std::size_t>(q)];
  Limbs r;
  std::uint64_t carry = 0;
  for (int i = 0; i < kLimbs; ++i) {
    const std::uint64_t x = std::uint64_t{f[i]} * m + carry;
    r[i] = static_cast<std::uint32_t>(x);
    carry = x >> 32;
  }
  return r;
}

// floor(a / 2^s) for s > 0, where the quotient is known to be below 2^32;
// `more` is set when a bit shifted out is 1.
std::uint32_t shiftedRight(const Limbs& a, int s, bool& more) {
  const int limb = s / 32;
  const int bit = s % 32;
  std::uint64_t window = a[limb];
  if (limb + 1 < kLimbs) window |= std::uint64_t{a[limb + 1]} << 32;
  std::uint32_t out = a[limb] & ((std::uint32_t{1} << bit) - 1);
  for (int i = 0; i < limb; ++i) out |= a[i];
  more = more || out != 0;
  return static_cast<std::uint32_t>(window >> bit);
}

// a / d in place for d below 2^32; returns the remainder.
std::uint32_t divideInPlace(Limbs& a, std::uint32_t d) {
  std::uint64_t rem = 0;
  for (int i = kLimbs - 1; i >= 0; --i) {
    const std::uint64_t cur = (rem << 32) | a[i];
    a[i] = static_cast<std::uint32_t>(cur / d);
    rem = cur % d;
  }
  return static_cast<std::uint32_t>(rem);
}

// floor(m x 2^e / 10^k) for e >= 0 (the value is below 2^128).
std::uint32_t wholeDividedByPowerOfTen(std::uint32_t m, int e, int k, bool& more) {
  Limbs n{};
  const int limb = e / 32;
  const int bit = e % 32;
  n[limb] = m << bit;
  if (bit != 0) n[limb + 1] = m >> (32 - bit);
  while (k > 0) {
    const int chunk = std::min(k, 9);
    if (divideInPlace(n, kPowersOfTen[chunk]) != 0) more = true;
    k -= chunk;
  }
  return n[0];
}

}  // namespace

void leadingDigits(float v, LeadingDigits& out) {
  const auto bits = std::bit_cast<std::uint32_t>(v);
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  std::uint32_t m = bits & 0x7FFFFF;
  int e = -149;
  if (biased != 0) {
    m |= 0x800000;
    e = biased - 150;
  }
  if (m == 0) {
    out = {};
    return;
  }

  // 2^(b-1) <= v < 2^b, so p is p0 or p0 + 1.
  const int b = static_cast<int>(std::bit_width(m)) + e;
  int p = floorLog10Pow2(b - 1) + 1;
  const int q = 8 - p;
  std::uint32_t d;
  bool more = false;
  if (q < 0) {
    d = wholeDividedByPowerOfTen(m, e, -q, more);  // v >= 10^8 is a whole number
  } else if (q <= kMaxQ64 && e + q < 0) {
    // The common case, magnitudes from about 1e-9 to 1e7: m x 5^q fits in
    // 64 bits.
    const std::uint64_t scaled = m * kPowersOfFive64[static_cast<std::size_t>(q)];
    const int shift = -(e + q);
    d = static_cast<std::uint32_t>(scaled >> shift);
    more = (scaled & ((std::uint64_t{1} << shift) - 1)) != 0;
  } else {
    const Limbs scaled = timesPowerOfFive(m, q);
    const int shift = e + q;
    d = shift >= 0 ? scaled[0] << shift : shiftedRight(scaled, -shift, more);
  }
  if (d >= kNineDigits) {
    more = more || d % 10 != 0;
    d /= 10;
    ++p;
  }
  out = {d, p, more};
}

}  // namespace quelmaro

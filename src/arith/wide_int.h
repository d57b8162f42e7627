// The two double-word operations the software extended type is built on:
// the full 128-bit product of two 64-bit words, and the division of a
// 128-bit value by a 64-bit word whose quotient fits in one word.
//
// Each has a portable form on 32-bit halves and, where the compiler has
// unsigned __int128, a native one; mul128() and div128() use the native
// form when there is one. Both forms are always compiled, so the tests can
// check one against the other.
#pragma once

#include <bit>
#include <cstdint>

namespace quelmaro::wide {

struct U128 {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
};

// a * b, exactly.
constexpr U128 mul128Portable(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a0 = a & 0xffffffffu, a1 = a >> 32;
  const std::uint64_t b0 = b & 0xffffffffu, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t mid = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xffffffffu)};
}

// (hi, lo) / d with the remainder in rem; requires hi < d, so that the
// quotient fits in 64 bits. Long division by 32-bit digits with the
// divisor normalised (Knuth's algorithm D, in the form of Hacker's
// Delight's divlu).
constexpr std::uint64_t div128Portable(std::uint64_t hi, std::uint64_t lo, std::uint64_t d,
                                       std::uint64_t& rem) {
  constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
  const int s = std::countl_zero(d);
  d <<= s;
  const std::uint64_t dn1 = d >> 32, dn0 = d & 0xffffffffu;
  const std::uint64_t un32 = s == 0 ? hi : (hi << s) | (lo >> (64 - s));
  const std::uint64_t un10 = lo << s;
  const std::uint64_t un1 = un10 >> 32, un0 = un10 & 0xffffffffu;

  std::uint64_t q1 = un32 / dn1;
  std::uint64_t rhat = un32 - q1 * dn1;
  while (q1 >= kBase || q1 * dn0 > kBase * rhat + un1) {
    --q1;
    rhat += dn1;
    if (rhat >= kBase) break;
  }
  const std::uint64_t un21 = un32 * kBase + un1 - q1 * d;
  std::uint64_t q0 = un21 / dn1;
  rhat = un21 - q0 * dn1;
  while (q0 >= kBase || q0 * dn0 > kBase * rhat + un0) {
    --q0;
    rhat += dn1;
    if (rhat >= kBase) break;
  }
  rem = (un21 * kBase + un0 - q0 * d) >> s;
  return q1 * kBase + q0;
}

#if defined(__SIZEOF_INT128__)
inline constexpr bool kNative = true;
__extension__ using Native = unsigned __int128;

constexpr U128 mul128Native(std::uint64_t a, std::uint64_t b) {
  const Native p = static_cast<Native>(a) * b;
  return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
}

constexpr std::uint64_t div128Native(std::uint64_t hi, std::uint64_t lo, std::uint64_t d,
                                     std::uint64_t& rem) {
  const Native n = (static_cast<Native>(hi) << 64) | lo;
  const auto q = static_cast<std::uint64_t>(n / d);
  rem = lo - q * d;  // the remainder is below d, so its low word is all of it
  return q;
}

constexpr U128 mul128(std::uint64_t a, std::uint64_t b) { return mul128Native(a, b); }
constexpr std::uint64_t div128(std::uint64_t hi, std::uint64_t lo, std::uint64_t d,
                               std::uint64_t& rem) {
  return div128Native(hi, lo, d, rem);
}
#else
inline constexpr bool kNative = false;

constexpr U128 mul128(std::uint64_t a, std::uint64_t b) { return mul128Portable(a, b); }
constexpr std::uint64_t div128(std::uint64_t hi, std::uint64_t lo, std::uint64_t d,
                               std::uint64_t& rem) {
  return div128Portable(hi, lo, d, rem);
}
#endif

}  // namespace quelmaro::wide

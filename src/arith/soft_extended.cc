#include "arith/soft_extended.h"

#include <cmath>

namespace quelmaro {

// A NaN operand comes through quietened; of two NaNs the one with the
// larger significand, the positive one when the significands are equal;
// a quiet NaN before a signalling one.
SoftExtended SoftExtended::nanOf(SoftExtended a, SoftExtended b) {
  if (a.kind_ == Kind::kNaN && b.kind_ == Kind::kNaN) {
    const std::uint64_t qa = a.sig_ | kQuiet, qb = b.sig_ | kQuiet;
    const bool aQuiet = (a.sig_ & kQuiet) != 0, bQuiet = (b.sig_ & kQuiet) != 0;
    if (aQuiet != bQuiet) return aQuiet ? a : make(Kind::kNaN, b.neg_, 0, qb);
    if (qb > qa || (qb == qa && !b.neg_)) a = b;
    a.sig_ |= kQuiet;
    return a;
  }
  SoftExtended n = a.kind_ == Kind::kNaN ? a : b;
  n.sig_ |= kQuiet;
  return n;
}

// round() below the normal range: the x87's subnormals are multiples of
// 2^(kMinExp - 63), to which the value is rounded once.
SoftExtended SoftExtended::roundTiny(bool neg, std::int32_t e, std::uint64_t hi, std::uint64_t lo) {
  const std::int64_t shift = std::int64_t{kMinExp} - e;
  shiftRightSticky(hi, lo, shift > 128 ? 128 : static_cast<std::int32_t>(shift));
  if (lo > kTop || (lo == kTop && (hi & 1) != 0)) ++hi;  // at most up to 2^63
  if (hi == 0) return make(Kind::kZero, neg);
  const int lead = std::countl_zero(hi);
  return make(Kind::kFinite, neg, kMinExp - lead, hi << lead);
}

namespace {

// n < (r + 1)^2 and r^2 <= n: r = isqrt(n) for n = (hi, lo), with
// hi >= 2^62, so that r lies in [2^63, 2^64). A double gives the first 50
// bits or so, one Newton step in integers the rest but for one unit, which
// the comparisons of r^2 with n mend.
std::uint64_t isqrt128(std::uint64_t hi, std::uint64_t lo) {
  const double estimate = std::sqrt(static_cast<double>(hi)) * 0x1p32;
  std::uint64_t r = estimate >= 0x1p64 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(estimate);
  if (r < (std::uint64_t{1} << 63)) r = std::uint64_t{1} << 63;
  // r' = (r + n / r) / 2; n / r may need 65 bits when hi >= r.
  std::uint64_t rem = 0;
  if (hi < r) {
    const std::uint64_t q = wide::div128(hi, lo, r, rem);
    r = (r >> 1) + (q >> 1) + (r & q & 1);
  } else {
    const std::uint64_t q = wide::div128(hi - r, lo, r, rem);  // n / r - 2^64
    r = (r >> 1) + (q >> 1) + (r & q & 1) + (std::uint64_t{1} << 63);
  }
  auto square = [](std::uint64_t x) { return wide::mul128(x, x); };
  auto above = [&](wide::U128 s) { return s.hi > hi || (s.hi == hi && s.lo > lo); };
  while (above(square(r))) --r;
  while (r != ~std::uint64_t{0} && !above(square(r + 1))) ++r;
  return r;
}

}  // namespace

// A value sig * 2^(exp - 63) is n * 2^k with an even k and n of 127 or 128
// bits; its root is isqrt(n) * 2^(k/2), rounded up when the remainder
// exceeds the root (a root is never exactly halfway).
SoftExtended sqrt(SoftExtended x) {
  using K = SoftExtended::Kind;
  if (x.kind_ == K::kNaN) return SoftExtended::nanOf(x, x);
  if (x.kind_ == K::kZero) return x;
  if (x.neg_) return SoftExtended::defaultNaN();
  if (x.kind_ == K::kInf) return x;
  const std::int32_t unit = x.exp_ - 63;
  const bool odd = (unit & 1) != 0;
  const std::uint64_t hi = odd ? x.sig_ >> 1 : x.sig_;
  const std::uint64_t lo = odd ? x.sig_ << 63 : 0;
  const std::int32_t k = odd ? unit - 63 : unit - 64;
  std::uint64_t r = isqrt128(hi, lo);
  const wide::U128 sq = wide::mul128(r, r);
  const std::uint64_t remLo = lo - sq.lo;
  const std::uint64_t remHi = hi - sq.hi - (lo < sq.lo ? 1 : 0);
  std::int32_t e = k / 2 + 63;
  if (remHi != 0 || remLo > r) {
    if (++r == 0) {
      r = SoftExtended::kTop;
      ++e;
    }
  }
  return SoftExtended::make(K::kFinite, false, e, r);
}

SoftExtended SoftExtended::fromX87(X87Bits b) {
  const bool neg = (b.signExp & 0x8000) != 0;
  const int e = b.signExp & 0x7fff;
  if (e == 0x7fff) {
    if ((b.significand << 1) == 0) return make(Kind::kInf, neg);
    return make(Kind::kNaN, neg, 0, b.significand);
  }
  if (b.significand == 0) return make(Kind::kZero, neg);
  const int lead = std::countl_zero(b.significand);
  // A subnormal (or pseudo-subnormal) has the exponent of the smallest normal.
  const int exp = (e == 0 ? kMinExp : e - 16383) - lead;
  return make(Kind::kFinite, neg, exp, b.significand << lead);
}

SoftExtended::X87Bits SoftExtended::x87() const {
  const std::uint16_t sign = neg_ ? 0x8000 : 0;
  switch (kind_) {
    case Kind::kZero:
      return {sign, 0};
    case Kind::kInf:
      return {static_cast<std::uint16_t>(sign | 0x7fff), kTop};
    case Kind::kNaN:
      return {static_cast<std::uint16_t>(sign | 0x7fff), sig_};
    case Kind::kFinite:
      break;
  }
  if (exp_ < kMinExp) return {sign, sig_ >> (kMinExp - exp_)};
  return {static_cast<std::uint16_t>(sign | (exp_ + 16383)), sig_};
}

}  // namespace quelmaro

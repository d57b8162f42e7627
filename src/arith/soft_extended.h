// SoftExtended: the x87 extended format in software, on 64-bit integers.
//
// A value has a 64-bit significand and the x87 exponent range (normal
// numbers from 2^-16382 to below 2^16384, subnormals down to 2^-16445),
// and every operation gives exactly the x87's result at its default
// precision: + - * / and the square root correctly rounded to nearest
// even, once; exact widening from float and from integers; one rounding to
// float or double, with overflow to infinity and results below their
// range to their subnormals or zero; truncation to an integer; the sign,
// absolute value, comparisons, and the tests for not-a-number and
// infinity. Zeros keep their signs as the x87 gives them (x - x is +0);
// an invalid operation gives the x87's default NaN (negative, quiet), and
// a NaN operand comes through quietened, the larger significand (then the
// positive sign) winning between two, as on the x87.
//
// It has the interface of HardExtended (hard_extended.h); real.h chooses
// one of the two as the program's Ext. Nothing in it uses long double.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>

#include "arith/wide_int.h"

namespace quelmaro {

class SoftExtended {
 public:
  constexpr SoftExtended() = default;
  template <std::same_as<float> F>
  constexpr SoftExtended(F v) : SoftExtended(fromFloat(v)) {}  // NOLINT: exact widening
  explicit constexpr SoftExtended(std::int32_t n) : SoftExtended(fromInteger(n)) {}
  SoftExtended(double) = delete;
  SoftExtended(long double) = delete;

  // The x87 register image: sign and 15-bit biased exponent, and the
  // 64-bit significand with its explicit leading bit.
  struct X87Bits {
    std::uint16_t signExp = 0;
    std::uint64_t significand = 0;
  };
  static SoftExtended fromX87(X87Bits b);
  X87Bits x87() const;

  // kFinite is 0, so that one test finds whether either operand is special.
  enum class Kind : std::uint8_t { kFinite, kZero, kInf, kNaN };

  friend SoftExtended operator+(SoftExtended a, SoftExtended b);
  friend SoftExtended operator-(SoftExtended a, SoftExtended b);
  friend SoftExtended operator*(SoftExtended a, SoftExtended b);
  friend SoftExtended operator/(SoftExtended a, SoftExtended b);
  friend SoftExtended sqrt(SoftExtended x);
  friend constexpr SoftExtended operator-(SoftExtended a);
  friend constexpr SoftExtended abs(SoftExtended a);
  friend constexpr bool operator==(SoftExtended a, SoftExtended b);
  friend constexpr bool operator<(SoftExtended a, SoftExtended b);
  friend constexpr bool isnan(SoftExtended a);
  friend constexpr bool isinf(SoftExtended a);
  friend constexpr bool signbit(SoftExtended a);
  friend float toFloat(SoftExtended a);
  friend double toDouble(SoftExtended a);
  friend constexpr std::int64_t truncated(SoftExtended a);

 private:
  static constexpr int kMinExp = -16382;  // exponent of the smallest normal number
  static constexpr int kMaxExp = 16383;   // exponent of the largest finite numbers
  static constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
  static constexpr std::uint64_t kQuiet = std::uint64_t{1} << 62;

  // A finite value is (-1)^neg * sig * 2^(exp - 63), the significand
  // normalised (top bit set), also for the x87's subnormals, whose
  // exponent is then below kMinExp. A NaN keeps its x87 significand.
  std::uint64_t sig_ = 0;
  std::int32_t exp_ = 0;
  bool neg_ = false;
  Kind kind_ = Kind::kZero;

  static constexpr SoftExtended make(Kind k, bool neg, std::int32_t exp = 0,
                                     std::uint64_t sig = 0) {
    SoftExtended r;
    r.kind_ = k;
    r.neg_ = neg;
    r.exp_ = exp;
    r.sig_ = sig;
    return r;
  }
  static constexpr SoftExtended defaultNaN() { return make(Kind::kNaN, true, 0, kTop | kQuiet); }

  static constexpr SoftExtended fromFloat(float v) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    const bool neg = (bits >> 31) != 0;
    const int e = static_cast<int>((bits >> 23) & 0xff);
    const std::uint64_t f = bits & 0x7fffff;
    if (e == 0xff) {
      if (f == 0) return make(Kind::kInf, neg);
      return make(Kind::kNaN, neg, 0, kTop | kQuiet | (f << 40));  // loading quietens
    }
    if (e == 0) {
      if (f == 0) return make(Kind::kZero, neg);
      const int shift = std::countl_zero(f);
      return make(Kind::kFinite, neg, -126 - (shift - 40), f << shift);
    }
    return make(Kind::kFinite, neg, e - 127, (f | 0x800000) << 40);
  }

  static constexpr SoftExtended fromInteger(std::int64_t n) {
    if (n == 0) return {};
    const bool neg = n < 0;
    const std::uint64_t m = neg ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    const int shift = std::countl_zero(m);
    return make(Kind::kFinite, neg, 63 - shift, m << shift);
  }

  static constexpr bool less(SoftExtended a, SoftExtended b) {
    if (a.kind_ == Kind::kNaN || b.kind_ == Kind::kNaN) return false;
    const int sa = a.kind_ == Kind::kZero ? 0 : (a.neg_ ? -1 : 1);
    const int sb = b.kind_ == Kind::kZero ? 0 : (b.neg_ ? -1 : 1);
    if (sa != sb) return sa < sb;
    if (sa == 0) return false;
    return sa > 0 ? magnitudeLess(a, b) : magnitudeLess(b, a);
  }
  // |a| < |b| for non-zero a and b of one sign.
  static constexpr bool magnitudeLess(SoftExtended a, SoftExtended b) {
    if (a.kind_ != b.kind_) return a.kind_ == Kind::kFinite;  // finite below infinity
    if (a.kind_ == Kind::kInf) return false;
    return a.exp_ != b.exp_ ? a.exp_ < b.exp_ : a.sig_ < b.sig_;
  }

  static SoftExtended add(SoftExtended a, SoftExtended b, bool subtract);
  static SoftExtended nanOf(SoftExtended a, SoftExtended b);
  static SoftExtended round(bool neg, std::int32_t e, std::uint64_t hi, std::uint64_t lo);
  static SoftExtended roundTiny(bool neg, std::int32_t e, std::uint64_t hi, std::uint64_t lo);

  // The value rounded once to nearest even in the binary format of
  // Digits significand digits and ExpBits exponent bits, as its bits.
  template <class Bits, int Digits, int ExpBits>
  Bits narrow() const;
};

// ---- the interface ----

inline SoftExtended operator+(SoftExtended a, SoftExtended b) {
  return SoftExtended::add(a, b, false);
}
inline SoftExtended operator-(SoftExtended a, SoftExtended b) {
  return SoftExtended::add(a, b, true);
}
SoftExtended sqrt(SoftExtended x);  // correctly rounded; defined in soft_extended.cc

// The sign changed; also of a zero, an infinity or a NaN.
constexpr SoftExtended operator-(SoftExtended a) {
  a.neg_ = !a.neg_;
  return a;
}
// The sign cleared; also of a NaN.
constexpr SoftExtended abs(SoftExtended a) {
  a.neg_ = false;
  return a;
}

// Comparisons with a NaN are false, except !=; the zeros are equal.
constexpr bool operator==(SoftExtended a, SoftExtended b) {
  using K = SoftExtended::Kind;
  if (a.kind_ == K::kNaN || b.kind_ == K::kNaN) return false;
  if (a.kind_ == K::kZero && b.kind_ == K::kZero) return true;
  return a.kind_ == b.kind_ && a.neg_ == b.neg_ && a.exp_ == b.exp_ && a.sig_ == b.sig_;
}
constexpr bool operator<(SoftExtended a, SoftExtended b) { return SoftExtended::less(a, b); }
constexpr bool operator>(SoftExtended a, SoftExtended b) { return b < a; }
constexpr bool operator<=(SoftExtended a, SoftExtended b) { return a < b || a == b; }
constexpr bool operator>=(SoftExtended a, SoftExtended b) { return b < a || a == b; }

constexpr bool isnan(SoftExtended a) { return a.kind_ == SoftExtended::Kind::kNaN; }
constexpr bool isinf(SoftExtended a) { return a.kind_ == SoftExtended::Kind::kInf; }
constexpr bool signbit(SoftExtended a) { return a.neg_; }

// Rounded once to nearest even.
inline float toFloat(SoftExtended a) {
  if (a.kind_ == SoftExtended::Kind::kFinite && a.exp_ >= -126 && a.exp_ <= 127) {
    // A normal float unless rounding carries beyond the largest: 24 bits,
    // up when the 40 below are above half, or at half with the last odd.
    constexpr std::uint64_t kHalf = SoftExtended::kTop;
    const std::uint64_t units = a.sig_ >> 40, rest = a.sig_ << 24;
    const std::uint64_t up = (rest > kHalf ? 1 : 0) | ((rest == kHalf ? 1 : 0) & units);
    std::uint32_t bits =
        (static_cast<std::uint32_t>(a.exp_ + 126) << 23) + static_cast<std::uint32_t>(units + up);
    if (bits >= 0x7f800000u) bits = 0x7f800000u;
    return std::bit_cast<float>(bits | (a.neg_ ? 0x80000000u : 0u));
  }
  return std::bit_cast<float>(a.narrow<std::uint32_t, 24, 8>());
}
inline double toDouble(SoftExtended a) {
  return std::bit_cast<double>(a.narrow<std::uint64_t, 53, 11>());
}

// Truncated toward zero; requires a finite value below 2^63 in magnitude.
constexpr std::int64_t truncated(SoftExtended a) {
  if (a.kind_ != SoftExtended::Kind::kFinite || a.exp_ < 0) return 0;
  const auto m = static_cast<std::int64_t>(a.sig_ >> (63 - a.exp_));
  return a.neg_ ? -m : m;
}

// ---- the operations whose speed matters, inline ----

// (hi, lo) shifted right by n, the bits shifted out or'ed into the lowest.
inline void shiftRightSticky(std::uint64_t& hi, std::uint64_t& lo, std::int32_t n) {
  if (n < 64) {  // no branch on n: (x << 1) << (63 - n) is x << (64 - n), and 0 for n = 0
    const auto m = static_cast<unsigned>(n);
    const std::uint64_t lost = (lo << 1) << (63 - m);
    lo = (lo >> m) | ((hi << 1) << (63 - m)) | (lost != 0 ? 1 : 0);
    hi >>= m;
  } else if (n < 128) {
    const std::uint64_t lost = n == 64 ? lo : (lo | (hi << (128 - n)));
    lo = (n == 64 ? hi : hi >> (n - 64)) | (lost != 0 ? 1 : 0);
    hi = 0;
  } else {
    lo = (hi | lo) != 0 ? 1 : 0;
    hi = 0;
  }
}

// The value (-1)^neg * (hi, lo) * 2^(e - 127), hi's top bit set and any
// inexact bits below lo's lowest already or'ed into it, rounded to 64 bits.
inline SoftExtended SoftExtended::round(bool neg, std::int32_t e, std::uint64_t hi,
                                        std::uint64_t lo) {
  if (e < kMinExp) return roundTiny(neg, e, hi, lo);
  // Up when above half a unit, or at half with an odd significand.
  const std::uint64_t up = (lo > kTop ? 1 : 0) | ((lo == kTop ? 1 : 0) & hi);
  hi += up;
  if (hi == 0) {  // carried out of the significand
    hi = kTop;
    ++e;
  }
  if (e > kMaxExp) return make(Kind::kInf, neg);
  return make(Kind::kFinite, neg, e, hi);
}

inline SoftExtended SoftExtended::add(SoftExtended a, SoftExtended b, bool subtract) {
  if ((static_cast<unsigned>(a.kind_) | static_cast<unsigned>(b.kind_)) != 0) {
    if (a.kind_ == Kind::kNaN || b.kind_ == Kind::kNaN) return nanOf(a, b);  // signs as they are
    b.neg_ = b.neg_ != subtract;
    if (a.kind_ == Kind::kInf)
      return (b.kind_ == Kind::kInf && b.neg_ != a.neg_) ? defaultNaN() : a;
    if (b.kind_ == Kind::kInf) return b;
    if (a.kind_ == Kind::kZero)
      return b.kind_ == Kind::kZero ? make(Kind::kZero, a.neg_ && b.neg_) : b;
    return a;
  }
  b.neg_ = b.neg_ != subtract;
  // |a| >= |b| after the exchange, chosen without a branch (the comparison
  // is a coin toss in the rotations).
  const bool swap = a.exp_ < b.exp_ || (a.exp_ == b.exp_ && a.sig_ < b.sig_);
  const std::uint64_t asig = swap ? b.sig_ : a.sig_, bsig = swap ? a.sig_ : b.sig_;
  const std::int32_t aexp = swap ? b.exp_ : a.exp_, bexp = swap ? a.exp_ : b.exp_;
  const bool neg = swap ? b.neg_ : a.neg_;
  const bool differ = a.neg_ != b.neg_;
  std::uint64_t bhi = bsig, blo = 0;
  shiftRightSticky(bhi, blo, aexp - bexp);
  // The sum or difference of (asig, 0) and (bhi, blo), with its carry:
  // b is negated (two's complement) for a difference, which never carries
  // out of the 128 bits as a value.
  const std::uint64_t mask = differ ? ~std::uint64_t{0} : 0;
  const std::uint64_t nlo = blo ^ mask, nhi = bhi ^ mask;
  std::uint64_t lo = nlo + (mask & 1);
  const std::uint64_t c0 = lo < nlo ? 1 : 0;  // carry of the low word
  std::uint64_t hi = asig + nhi;
  std::uint64_t carry = hi < asig ? 1 : 0;
  hi += c0;
  carry |= hi < c0 ? 1 : 0;
  carry &= ~mask & 1;  // a difference's carry is the borrow's complement
  // A sum past 2^64 goes one place to the right, again without a branch.
  const std::uint64_t carried = 0 - carry;
  lo = (lo >> carry) | ((hi << 63) & carried) | (lo & carry);
  hi = (hi >> carry) | (kTop & carried);
  std::int32_t e = aexp + static_cast<std::int32_t>(carry);
  if (hi == 0) {
    if (lo == 0) return {};  // exact cancellation gives +0
    hi = lo;
    lo = 0;
    e -= 64;
  }
  const int shift = std::countl_zero(hi);
  hi = (hi << shift) | ((lo >> 1) >> (63 - shift));
  lo <<= shift;
  return round(neg, e - shift, hi, lo);
}

inline SoftExtended operator*(SoftExtended a, SoftExtended b) {
  using K = SoftExtended::Kind;
  const bool neg = a.neg_ != b.neg_;
  if ((static_cast<unsigned>(a.kind_) | static_cast<unsigned>(b.kind_)) != 0) {
    if (a.kind_ == K::kNaN || b.kind_ == K::kNaN) return SoftExtended::nanOf(a, b);
    if (a.kind_ == K::kInf || b.kind_ == K::kInf) {
      if (a.kind_ == K::kZero || b.kind_ == K::kZero) return SoftExtended::defaultNaN();
      return SoftExtended::make(K::kInf, neg);
    }
    return SoftExtended::make(K::kZero, neg);
  }
  wide::U128 p = wide::mul128(a.sig_, b.sig_);
  // The product lies in [2^126, 2^128): one place to the left, or none.
  const unsigned shift = static_cast<unsigned>(p.hi >> 63) ^ 1;
  p.hi = (p.hi << shift) | ((p.lo >> 63) & shift);
  p.lo <<= shift;
  const std::int32_t e = a.exp_ + b.exp_ + 1 - static_cast<std::int32_t>(shift);
  return SoftExtended::round(neg, e, p.hi, p.lo);
}

inline SoftExtended operator/(SoftExtended a, SoftExtended b) {
  using K = SoftExtended::Kind;
  const bool neg = a.neg_ != b.neg_;
  if ((static_cast<unsigned>(a.kind_) | static_cast<unsigned>(b.kind_)) != 0) {
    if (a.kind_ == K::kNaN || b.kind_ == K::kNaN) return SoftExtended::nanOf(a, b);
    if (a.kind_ == b.kind_) return SoftExtended::defaultNaN();  // 0/0, inf/inf
    if (a.kind_ == K::kInf || b.kind_ == K::kZero) return SoftExtended::make(K::kInf, neg);
    return SoftExtended::make(K::kZero, neg);
  }
  // The quotient's 64 bits: a.sig * 2^64 / b.sig when a.sig < b.sig, else
  // a.sig * 2^63 / b.sig; either lies in [2^63, 2^64).
  std::int32_t e = a.exp_ - b.exp_;
  std::uint64_t rem = 0, q = 0;
  if (a.sig_ < b.sig_) {
    q = wide::div128(a.sig_, 0, b.sig_, rem);
    --e;
  } else {
    q = wide::div128(a.sig_ >> 1, a.sig_ << 63, b.sig_, rem);
  }
  if (e < SoftExtended::kMinExp) {
    std::uint64_t rem2 = 0;
    const std::uint64_t q2 = wide::div128(rem, 0, b.sig_, rem2);
    return SoftExtended::roundTiny(neg, e, q, q2 | (rem2 != 0 ? 1 : 0));
  }
  const std::uint64_t rest = b.sig_ - rem;  // the remainder against half the divisor
  if (rem > rest || (rem == rest && (q & 1) != 0)) {
    if (++q == 0) {
      q = SoftExtended::kTop;
      ++e;
    }
  }
  if (e > SoftExtended::kMaxExp) return SoftExtended::make(K::kInf, neg);
  return SoftExtended::make(K::kFinite, neg, e, q);
}

template <class Bits, int Digits, int ExpBits>
Bits SoftExtended::narrow() const {
  constexpr int kBits = 8 * sizeof(Bits);
  constexpr int kBias = (1 << (ExpBits - 1)) - 1;
  constexpr int kMin = 1 - kBias;  // exponent of the smallest normal number
  constexpr Bits kInf = static_cast<Bits>(((Bits{1} << ExpBits) - 1) << (Digits - 1));
  const Bits sign = neg_ ? Bits{1} << (kBits - 1) : 0;
  switch (kind_) {
    case Kind::kZero:
      return sign;
    case Kind::kInf:
      return sign | kInf;
    case Kind::kNaN:
      return sign | kInf | static_cast<Bits>(((sig_ | kQuiet) << 1) >> (65 - Digits));
    case Kind::kFinite:
      break;
  }
  // The significand shifted to the target's precision, normal or subnormal,
  // then rounded; the count of target units, with the leading bit.
  const int shift = (64 - Digits) + (exp_ < kMin ? kMin - exp_ : 0);
  std::uint64_t units = 0;
  if (shift < 64) {
    units = sig_ >> shift;
    const std::uint64_t rest = sig_ << (64 - shift);
    if (rest > kTop || (rest == kTop && (units & 1) != 0)) ++units;
  } else if (shift == 64) {
    units = sig_ > kTop ? 1 : 0;  // at least half the smallest subnormal
  }
  // Normal: the biased exponent less one, plus the units with their
  // leading bit, carries into the exponent field as a rounding carry does.
  // Subnormal: the units alone, which reach the smallest normal on a carry.
  Bits bits = static_cast<Bits>(units);
  if (exp_ >= kMin) bits += static_cast<Bits>(static_cast<Bits>(exp_ + kBias - 1) << (Digits - 1));
  if (exp_ > kBias || bits >= kInf) return sign | kInf;
  return sign | bits;
}

}  // namespace quelmaro

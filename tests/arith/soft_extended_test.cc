// The software extended type against the x87 hardware, bit for bit: every
// operation on hard cases from tables and on millions of random operands
// (the seed is printed; QUELMARO_SOFT_SEED repeats a run,
// QUELMARO_SOFT_COUNT sets the count), the conversions and comparisons,
// and the double-word primitives it is built on.
#include "arith/soft_extended.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "arith/wide_int.h"

namespace quelmaro {
namespace {

using X87 = SoftExtended::X87Bits;
constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

std::uint64_t envOr(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::strtoull(v, nullptr, 0) : fallback;
}

// A stream of operands of the kinds the program meets, and of the whole
// range: widened floats, products and quotients of floats (64 significant
// bits, exponents of a few hundred), near neighbours of the previous
// operand (for cancellation), and the whole extended range with its
// subnormals. About one in 64 is a zero, an infinity or a NaN.
class Operands {
 public:
  explicit Operands(std::uint64_t seed) : gen_(seed) {}

  X87 next() {
    const std::uint64_t r = gen_();
    const std::uint16_t sign = (r & 1) != 0 ? 0x8000 : 0;
    const unsigned kind = (r >> 1) & 63;
    X87 b;
    if (kind == 0) {
      static constexpr X87 kSpecial[] = {{0, 0},
                                         {0x7fff, kTop},
                                         {0x7fff, kTop | (kTop >> 1)},
                                         {0x7fff, kTop | 12345},
                                         {0x7fff, kTop | (kTop >> 1) | 777},
                                         {0, 1},
                                         {0x0001, kTop},
                                         {0x7ffe, ~std::uint64_t{0}}};
      b = kSpecial[(r >> 8) % 8];
    } else if (kind < 20) {  // a widened float
      const auto f = static_cast<std::uint32_t>(r >> 8);
      float v;
      const std::uint32_t bits = (f & 0x807fffffu) | (((f >> 23) % 255) << 23);  // finite
      std::memcpy(&v, &bits, sizeof v);
      b = SoftExtended(v).x87();
      return b;
    } else if (kind < 44) {  // a product or quotient of floats
      const int e = static_cast<int>((r >> 8) % 600) - 300;
      b = {static_cast<std::uint16_t>(16383 + e), gen_() | kTop};
    } else if (kind < 54 && have_) {  // a neighbour of the previous operand
      b = last_;
      const int bits = static_cast<int>((r >> 8) % 64);
      b.significand ^= (gen_() >> (63 - bits)) >> 1;  // flips some of the low bits
      b.significand |= kTop;
      if ((b.signExp & 0x7fff) == 0 || (b.signExp & 0x7fff) == 0x7fff) b = {16383, b.significand};
    } else {  // anywhere, subnormals included
      const auto e = static_cast<std::uint16_t>((r >> 8) % 0x7fff);
      std::uint64_t m = gen_();
      m = e == 0 ? m >> (1 + (r >> 24) % 63) : m | kTop;  // a subnormal's top bit is clear
      b = {e, m};
    }
    b.signExp |= sign;
    last_ = b;
    have_ = true;
    return b;
  }

 private:
  std::mt19937_64 gen_;
  X87 last_;
  bool have_ = false;
};

#if LDBL_MANT_DIG == 64

std::string show(X87 b) {
  char text[40];
  std::snprintf(text, sizeof text, "%04x:%016llx", b.signExp,
                static_cast<unsigned long long>(b.significand));
  return text;
}

X87 bitsOf(long double v) {
  X87 b;
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &v, sizeof bytes);
  std::memcpy(&b.significand, bytes, 8);
  std::memcpy(&b.signExp, bytes + 8, 2);
  return b;
}

long double hard(X87 b) {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &b.significand, 8);
  std::memcpy(bytes + 8, &b.signExp, 2);
  long double v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

bool same(X87 a, X87 b) { return a.signExp == b.signExp && a.significand == b.significand; }

enum class Op { kAdd, kSub, kMul, kDiv };
constexpr const char* kOpName[] = {"+", "-", "*", "/"};

template <class T>
T apply(Op op, T a, T b) {
  switch (op) {
    case Op::kAdd:
      return a + b;
    case Op::kSub:
      return a - b;
    case Op::kMul:
      return a * b;
    case Op::kDiv:
      return a / b;
  }
  return T{};
}

// The operands through volatile, so that the compiler folds nothing.
long double hardOp(Op op, long double x, long double y) {
  volatile long double a = x, b = y;
  return apply<long double>(op, a, b);
}

long double hardSqrt(long double x) {
  volatile long double a = x;
  return sqrtl(a);
}

// Counts the disagreements of one pair of operands in every operation,
// conversion and comparison, printing the first few.
class Checker {
 public:
  void binary(X87 a, X87 b) {
    for (Op op : {Op::kAdd, Op::kSub, Op::kMul, Op::kDiv}) {
      const X87 want = bitsOf(hardOp(op, hard(a), hard(b)));
      const X87 got = apply(op, SoftExtended::fromX87(a), SoftExtended::fromX87(b)).x87();
      expect(same(want, got), show(a) + " " + kOpName[static_cast<int>(op)] + " " + show(b), want,
             got);
    }
    const long double x = hard(a), y = hard(b);
    const SoftExtended s = SoftExtended::fromX87(a), t = SoftExtended::fromX87(b);
    const bool compares = (x < y) == (s < t) && (x <= y) == (s <= t) && (x > y) == (s > t) &&
                          (x >= y) == (s >= t) && (x == y) == (s == t) && (x != y) == (s != t);
    expect(compares, "comparisons of " + show(a) + " and " + show(b), {}, {});
  }

  void unary(X87 a) {
    const long double x = hard(a);
    const SoftExtended s = SoftExtended::fromX87(a);
    const X87 want = bitsOf(hardSqrt(x));
    expect(same(want, sqrt(s).x87()), "sqrt " + show(a), want, sqrt(s).x87());
    expect(same(bitsOf(-x), (-s).x87()), "negation of " + show(a), bitsOf(-x), (-s).x87());
    expect(same(bitsOf(std::fabs(x)), abs(s).x87()), "abs of " + show(a), bitsOf(std::fabs(x)),
           abs(s).x87());
    const float f = static_cast<float>(x);
    const double d = static_cast<double>(x);
    const float sf = toFloat(s);
    const double sd = toDouble(s);
    expect(std::memcmp(&f, &sf, sizeof f) == 0, "float of " + show(a), {}, {});
    expect(std::memcmp(&d, &sd, sizeof d) == 0, "double of " + show(a), {}, {});
    expect(std::isnan(x) == isnan(s) && std::isinf(x) == isinf(s) && std::signbit(x) == signbit(s),
           "classification of " + show(a), {}, {});
    if (std::fabs(x) < 0x1p63L) {
      expect(static_cast<std::int64_t>(x) == truncated(s), "truncation of " + show(a), {}, {});
    }
    // A float's widening is exact.
    if (!std::isnan(f)) {
      expect(same(bitsOf(static_cast<long double>(f)), SoftExtended(f).x87()),
             "widening of " + show(a), {}, {});
    }
  }

  ~Checker() { EXPECT_EQ(failures_, 0u); }

 private:
  void expect(bool ok, const std::string& what, X87 want, X87 got) {
    if (ok) return;
    if (++failures_ <= 10) {
      ADD_FAILURE() << what << ": hardware " << show(want) << ", software " << show(got);
    }
  }
  unsigned failures_ = 0;
};

TEST(SoftExtended, AgreesWithTheHardwareOnRandomOperands) {
  const std::uint64_t seed = envOr("QUELMARO_SOFT_SEED", std::random_device()());
  const std::uint64_t count = envOr("QUELMARO_SOFT_COUNT", 1000000);
  std::printf("random operands: %llu pairs from seed %llu\n",
              static_cast<unsigned long long>(count), static_cast<unsigned long long>(seed));
  Operands gen(seed);
  Checker check;
  for (std::uint64_t k = 0; k < count; ++k) {
    const X87 a = gen.next(), b = gen.next();
    check.binary(a, b);
    check.unary(a);
  }
}

// Hard cases of each operation, each checked with every sign and in both
// orders.
TEST(SoftExtended, AgreesWithTheHardwareOnHardCases) {
  constexpr std::uint16_t kOne = 16383;  // the biased exponent of 1
  constexpr std::uint64_t kMax = ~std::uint64_t{0};
  std::vector<std::pair<X87, X87>> pairs = {
      // Sums at exact midpoints between two neighbours, and beside them.
      {{kOne, kTop}, {kOne - 64, kTop}},      // 1 + 2^-64: ties to even, 1
      {{kOne, kTop | 1}, {kOne - 64, kTop}},  // ties up, to 1 + 2^-62
      {{kOne, kTop}, {kOne - 64, kTop | 1}},  // just above the midpoint
      {{kOne, kTop | 1}, {kOne - 64, kMax}},  // just below the next one
      {{kOne, kMax}, {kOne - 64, kTop}},      // a carry out of the significand
      {{kOne, kMax}, {kOne, kMax}},
      {{kOne, kTop}, {kOne - 200, kTop | 1}},  // far below: sticky bits only
      {{kOne, kTop}, {kOne - 65, kTop}},       // a quarter of a unit
      {{kOne, kTop}, {kOne - 65, kTop | 1}},
      // Differences that cancel to nothing or to a few bits.
      {{kOne, kTop | 12345}, {kOne, kTop | 12345}},
      {{kOne, kTop | 1}, {kOne, kTop}},
      {{kOne + 1, kTop}, {kOne, kMax}},
      {{kOne, kTop}, {kOne - 1, kMax}},
      {{kOne, kTop}, {kOne - 64, kMax}},
      {{kOne, kTop}, {kOne - 65, kMax}},
      // The ends of the range: overflow, the smallest normal, subnormals.
      {{0x7ffe, kMax}, {0x7ffe, kMax}},
      {{0x7ffe, kMax}, {kOne - 1, kTop}},
      {{0x7ffe, kMax}, {kOne - 64, kTop}},
      {{0x7ffe, kTop}, {kOne + 1, kTop}},
      {{0x0001, kTop}, {kOne - 1, kTop}},  // the smallest normal halved
      {{0x0001, kTop}, {kOne - 1, kTop | 1}},
      {{0x0001, kTop | 1}, {kOne - 1, kTop}},  // a subnormal tie
      {{0x0001, kTop | 3}, {kOne - 1, kTop}},
      {{0, 1}, {kOne - 1, kTop}},                // half the smallest subnormal: zero
      {{0, 1}, {kOne - 1, kTop | 1}},            // just above it
      {{0, 1}, {kOne - 1, kTop | (kTop >> 1)}},  // three quarters
      {{0, 3}, {kOne - 1, kTop}},
      {{0x0001, kTop}, {0x0001, kTop}},  // far below the subnormals
      {{0x0001, kTop}, {0x7ffe, kMax}},
      {{0, 1}, {0, 1}},
      {{0, kMax >> 1}, {kOne, kMax}},
      {{0, kMax >> 1}, {0, 1}},
      {{0x0001, kTop}, {0, kMax >> 1}},  // subnormal differences
      {{kOne - 16382 + 63, kTop}, {kOne, kTop | 7}},
      {{kOne - 16300, kTop | 99}, {kOne + 100, kMax}},
      // Quotients: exact, periodic, of equal significands.
      {{kOne, kTop}, {kOne + 1, kTop | (kTop >> 1)}},  // 1/3
      {{kOne, kMax}, {kOne, kMax}},
      {{kOne, kTop}, {kOne, kMax}},
      {{kOne, kMax}, {kOne, kTop | 1}},
  };
  // Quotients at the ends of the range.
  for (std::uint16_t e : {0x0001, 0x0002, 0x003f, 0x0040, 0x7ffd, 0x7ffe}) {
    for (std::uint64_t m : {kTop, kTop | 1, kMax}) {
      pairs.push_back({{e, m}, {kOne + 16000, kTop | 5}});
      pairs.push_back({{e, m}, {kOne - 16000, kMax}});
      pairs.push_back({{e, m}, {kOne - 1, kMax}});
    }
  }
  Checker check;
  for (const auto& [a, b] : pairs) {
    for (std::uint16_t sa : {0, 0x8000}) {
      for (std::uint16_t sb : {0, 0x8000}) {
        const X87 x = {static_cast<std::uint16_t>(a.signExp | sa), a.significand};
        const X87 y = {static_cast<std::uint16_t>(b.signExp | sb), b.significand};
        check.binary(x, y);
        check.binary(y, x);
        check.unary(x);
      }
    }
  }
}

// Square roots near a midpoint: for q just below 2^32, the root of
// (q^2 + 1) * 2^64 is q * 2^32 + 0.5 + about (2^32 - q) / 2^33; and exact
// squares with their neighbours. Each also with the odd exponent.
TEST(SoftExtended, AgreesWithTheHardwareOnSquareRootsNearMidpoints) {
  Checker check;
  std::mt19937_64 gen(14);
  std::vector<std::uint64_t> sigs;
  for (std::uint64_t k = 1; k <= 2000; ++k) {
    const std::uint64_t q = (std::uint64_t{1} << 32) - k;
    for (std::int64_t j : {-1, 0, 1, 2}) sigs.push_back(q * q + static_cast<std::uint64_t>(j));
    const std::uint64_t r = (std::uint64_t{1} << 32) - 1 - (gen() >> 33);
    sigs.push_back(r * r + 1);
  }
  for (std::uint64_t m : sigs) {
    if ((m & kTop) == 0) continue;
    for (std::uint16_t e : {16383, 16384, 1, 2, 0x7ffe, 0x7ffd}) check.unary({e, m});
  }
  for (std::uint64_t m = 1; m < 5000; ++m) check.unary({0, m});  // subnormals
}

// Zero, infinity and NaN in every operation, with each other and with
// ordinary and extreme numbers.
TEST(SoftExtended, AgreesWithTheHardwareOnZeroInfinityAndNaN) {
  const std::vector<X87> values = {{0, 0},
                                   {0x8000, 0},
                                   {0x7fff, kTop},
                                   {0xffff, kTop},
                                   {0xffff, kTop | (kTop >> 1)},  // the default NaN
                                   {0x7fff, kTop | (kTop >> 1)},
                                   {0x7fff, kTop | (kTop >> 1) | 99},
                                   {0xffff, kTop | (kTop >> 1) | 98},
                                   {0x7fff, kTop | 5},  // signalling
                                   {0xffff, kTop | 4},
                                   {16383, kTop},
                                   {0xbfff, kTop},
                                   {0, 1},
                                   {0x7ffe, ~std::uint64_t{0}},
                                   {0x0001, kTop}};
  Checker check;
  for (const X87& a : values) {
    check.unary(a);
    for (const X87& b : values) check.binary(a, b);
  }
}

// Float conversions at the ends of the float range and at its ties.
TEST(SoftExtended, RoundsToFloatAndDoubleAsTheHardware) {
  Checker check;
  const std::uint16_t kOne = 16383;
  for (int e = -160; e <= 130; ++e) {
    for (std::uint64_t m :
         {kTop, kTop | (std::uint64_t{1} << 39), kTop | (std::uint64_t{1} << 40),
          kTop | (std::uint64_t{3} << 39), kTop | (std::uint64_t{1} << 10),
          kTop | (std::uint64_t{1} << 11), kTop | (std::uint64_t{3} << 10), ~std::uint64_t{0},
          (~std::uint64_t{0}) << 40, (~std::uint64_t{0}) << 39}) {
      check.unary({static_cast<std::uint16_t>(kOne + e), m});
      check.unary({static_cast<std::uint16_t>(kOne + e + 894), m});  // double's upper end
      check.unary({static_cast<std::uint16_t>(kOne + e - 940), m});  // double's lower end
    }
  }
  for (std::int64_t n : {0LL, 1LL, -1LL, 2147483647LL, -2147483648LL, 20LL, 46LL, 40LL}) {
    const auto i = static_cast<std::int32_t>(n);
    EXPECT_TRUE(same(bitsOf(static_cast<long double>(i)), SoftExtended(i).x87())) << n;
  }
}

#else

TEST(SoftExtended, AgreesWithTheHardwareOnRandomOperands) {
  GTEST_SKIP() << "this platform's long double is not the x87 format";
}

#endif

// A fixed stream of operations, each result's x87 bits folded into one
// digest. The digest is the x87 hardware's (checked where there is one),
// so this checks the software type on every platform.
constexpr std::uint64_t kX87Digest = 0xe40da9a777fcb3e3u;

template <class Value, class Load, class Bits, class Root, class Narrow>
std::uint64_t digestOf(Load load, Bits bits, Root root, Narrow narrow) {
  Operands gen(20261223);
  std::uint64_t digest = 1469598103934665603u;
  auto fold = [&digest, &bits](Value v) {
    const X87 b = bits(v);
    digest = (digest ^ b.signExp) * 1099511628211u;
    digest = (digest ^ b.significand) * 1099511628211u;
  };
  for (int k = 0; k < 100000; ++k) {
    const Value a = load(gen.next()), b = load(gen.next());
    fold(a + b);
    fold(a - b);
    fold(a * b);
    fold(a / b);
    fold(root(a));
    fold(narrow(a));
  }
  return digest;
}

TEST(SoftExtended, GivesTheX87DigestOfAFixedStream) {
  const std::uint64_t digest = digestOf<SoftExtended>(
      [](X87 b) { return SoftExtended::fromX87(b); }, [](SoftExtended v) { return v.x87(); },
      [](SoftExtended v) { return sqrt(v); },
      [](SoftExtended v) { return SoftExtended(toFloat(v)); });
  EXPECT_EQ(digest, kX87Digest) << std::hex << digest;
#if LDBL_MANT_DIG == 64
  const std::uint64_t hardware = digestOf<long double>(
      [](X87 b) { return hard(b); }, [](long double v) { return bitsOf(v); },
      [](long double v) { return hardSqrt(v); },
      [](long double v) { return static_cast<long double>(static_cast<float>(v)); });
  EXPECT_EQ(hardware, kX87Digest) << std::hex << hardware;
#endif
}

TEST(WideInt, PortableFormsAgreeWithTheNativeOnes) {
  if (!wide::kNative) GTEST_SKIP() << "no native 128-bit integers here";
  std::mt19937_64 gen(envOr("QUELMARO_SOFT_SEED", 14));
  for (int k = 0; k < 1000000; ++k) {
    const int shift = k % 64;
    const std::uint64_t a = gen() >> (k % 7 == 0 ? shift : 0),
                        b = gen() >> (k % 5 == 0 ? shift : 0);
    const wide::U128 p = wide::mul128Portable(a, b), q = wide::mul128(a, b);
    ASSERT_TRUE(p.hi == q.hi && p.lo == q.lo) << a << " * " << b;
    const std::uint64_t d = b == 0 ? 1 : b, hi = a % d, lo = gen();
    std::uint64_t r1 = 0, r2 = 0;
    const std::uint64_t q1 = wide::div128Portable(hi, lo, d, r1), q2 = wide::div128(hi, lo, d, r2);
    ASSERT_TRUE(q1 == q2 && r1 == r2) << hi << ":" << lo << " / " << d;
  }
}

}  // namespace
}  // namespace quelmaro

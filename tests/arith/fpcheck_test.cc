/*
 * Checks for which operands the checked store, division and square root end the run, and with
 * which code. A check either returns or throws a RunEnd; the tests catch it and compare its
 * diagnostic code with the expected one, where no code means that the call returned. Operands are
 * built in Ext, which holds values between and beyond the floats, so the outcome of a store
 * depends on its rounding to float.
 */
#include "arith/fpcheck.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <optional>

namespace quelmaro {
namespace {

constexpr int kStmt = 97;

// The code a checked store ends the run with, or none.
std::optional<Code> storeFault(Ext x, float* stored = nullptr) {
  try {
    const Real r = checkedStore(kStmt, x);
    if (stored != nullptr) *stored = r.value();
  } catch (const RunEnd& end) {
    EXPECT_FALSE(end.stopped);
    EXPECT_EQ(end.diagnostic.stmt, kStmt);
    return end.diagnostic.code;
  }
  return std::nullopt;
}

// The largest float is 0x1.fffffep127; half a unit of its last place is
// 2^103. An extended value below FLT_MAX + 2^103 rounds to FLT_MAX, the
// tie rounds to even, which is beyond the range.
TEST(CheckedStore, EndsTheRunOnlyWhereTheRoundedValueIsNotFinite) {
  const Ext max = FLT_MAX;
  const Ext halfUnit = Ext(0x1p103f);
  const Ext zero = 0.0f;
  struct Case {
    const char* what;
    Ext x;
    std::optional<Code> code;
  };
  const Case cases[] = {
      {"largest float", max, std::nullopt},
      {"below the tie", max + halfUnit * Ext(0.5f), std::nullopt},
      {"negative, below the tie", -(max + halfUnit * Ext(0.5f)), std::nullopt},
      {"the tie", max + halfUnit, Code::M6104},
      {"negative tie", -(max + halfUnit), Code::M6104},
      {"twice the largest", max * Ext(2.0f), Code::M6104},
      {"infinity", Ext(1.0f) / zero, Code::M6104},
      {"minus infinity", Ext(-1.0f) / zero, Code::M6104},
      {"not a number", zero / zero, Code::M6101},
      {"infinity minus infinity", Ext(1.0f) / zero - Ext(1.0f) / zero, Code::M6101},
  };
  for (const Case& c : cases) EXPECT_EQ(storeFault(c.x), c.code) << c.what;
}

TEST(CheckedStore, RoundsOnceAndKeepsTheSignOfZero) {
  // Rounding to double first would drop the 2^-60 and leave an exact tie, which goes to the even
  // 1. A single rounding from the extended value goes up.
  float stored = 1.0f;
  // 1 + 2^-24 + 2^-60 is just above the tie between 1 and 1 + 2^-23.
  ASSERT_EQ(storeFault(Ext(1.0f) + Ext(0x1p-24f) + Ext(0x1p-60f), &stored), std::nullopt);
  EXPECT_EQ(stored, 1.0f + 0x1p-23f);
  ASSERT_EQ(storeFault(-Ext(0.0f), &stored), std::nullopt);
  // The bits are compared because -0 and 0 are equal as floats.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(stored), 0x80000000u);
  ASSERT_EQ(storeFault(Ext(0x1p-149f) * Ext(0.5f), &stored), std::nullopt);  // to even: zero
  EXPECT_EQ(stored, 0.0f);
}

// A zero divisor alone does not decide the code: 0 / 0 and NaN / 0 are invalid, M6101, and 1 / 0
// is a division by zero, M6103. The root of -0 is no fault, although its sign bit is set.
TEST(CheckedDivAndSqrt, TellTheFaultsApart) {
  const Ext zero = 0.0f;
  const Ext nan = zero / zero;
  struct Case {
    const char* what;
    bool sqrt;
    // The rows for the square root use x only; their y is a filler.
    Ext x, y;
    std::optional<Code> code;
  };
  const Case cases[] = {
      {"1 / 0", false, Ext(1.0f), zero, Code::M6103},
      {"-1 / -0", false, Ext(-1.0f), -zero, Code::M6103},
      {"0 / 0", false, zero, zero, Code::M6101},
      {"NaN / 0", false, nan, zero, Code::M6101},
      {"1 / 2", false, Ext(1.0f), Ext(2.0f), std::nullopt},
      {"sqrt(-1)", true, Ext(-1.0f), zero, Code::M6201},
      {"sqrt(-0)", true, -zero, zero, std::nullopt},
      {"sqrt(2)", true, Ext(2.0f), zero, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<Code> code;
    try {
      if (c.sqrt)
        checkedSqrt(kStmt, c.x);
      else
        checkedDiv(kStmt, c.x, c.y);
    } catch (const RunEnd& end) {
      code = end.diagnostic.code;
    }
    EXPECT_EQ(code, c.code) << c.what;
  }
}

}  // namespace
}  // namespace quelmaro

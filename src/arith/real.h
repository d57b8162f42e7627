// Reals of the run: stored in single precision, evaluated in extended.
//
// Every stored real is a 32-bit float. Arithmetic on a Real widens it to
// Ext, the x87 extended format (64-bit significand, round to nearest even),
// so a whole right-hand side is evaluated in extended precision; store()
// rounds the result once. A Real cannot be made from an Ext, a double or a
// long double without store(), so a missed rounding point does not compile.
//
// Ext is the hardware's long double where that is the x87 format (x86), and
// the software type everywhere else, or wherever QUELMARO_SOFT_EXTENDED is
// defined: the two give the same bits for every operation, so the program
// prints the same bytes on every platform. The arithmetic is written once,
// against their common interface: + - * / and unary -, the comparisons,
// sqrt, abs, isnan, isinf, signbit, toFloat, toDouble and truncated, with
// exact construction from a float or (explicitly) an integer.
#pragma once

#include <cfloat>

#include "arith/soft_extended.h"

#if defined(QUELMARO_SEARCH_EXTENDED) || (!defined(QUELMARO_SOFT_EXTENDED) && LDBL_MANT_DIG == 64)
#define QUELMARO_HARD_EXTENDED 1
#include "arith/hard_extended.h"
#endif

namespace quelmaro {

#if defined(QUELMARO_HARD_EXTENDED)
using Ext = HardExtended;  // another type only in a search build: see hard_extended.h
#else
using Ext = SoftExtended;
#endif

class Real {
 public:
  constexpr Real() = default;
  constexpr Real(float v) : v_(v) {}  // NOLINT: implicit by design
  Real(double) = delete;
  Real(long double) = delete;
  Real(int) = delete;

  operator Ext() const { return Ext(v_); }  // NOLINT: widening only
  constexpr float value() const { return v_; }

 private:
  float v_ = 0.0f;
};

// Rounds an extended-precision value to single precision, once.
inline Real store(Ext x) { return Real(toFloat(x)); }

}  // namespace quelmaro

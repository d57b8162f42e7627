// Reals of the run: stored in single precision, evaluated in extended.
//
// Every stored real is a 32-bit float. Arithmetic on a Real widens it to
// long double (the x87 format, 64-bit significand), so a whole right-hand
// side is evaluated in extended precision; store() rounds the result once.
// A Real cannot be made from a double or long double without store(), so a
// missed rounding point does not compile.
#pragma once

#include <cfloat>

static_assert(LDBL_MANT_DIG == 64, "long double must be the x87 extended format");

namespace quelmaro {

using Ext = long double;

class Real {
 public:
  constexpr Real() = default;
  constexpr Real(float v) : v_(v) {}  // NOLINT: implicit by design
  Real(double) = delete;
  Real(long double) = delete;
  Real(int) = delete;

  constexpr operator Ext() const { return v_; }  // NOLINT: widening only
  constexpr float value() const { return v_; }

 private:
  float v_ = 0.0f;
};

// Rounds an extended-precision value to single precision, once.
inline Real store(Ext x) { return Real(static_cast<float>(x)); }

}  // namespace quelmaro

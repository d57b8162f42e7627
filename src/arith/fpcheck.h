// Guarded floating-point steps: the division, square root and store of a
// real, ending the run with the floating-point diagnostic where the result
// is not defined. A defined result is returned unchanged.
#pragma once

#include <cfloat>
#include <cmath>

#include "fault/fault.h"
#include "arith/real.h"

namespace quelmaro {

// x / y; y = 0 gives M6103 divide by 0, or M6101 invalid for 0 / 0.
inline Ext checkedDiv(int stmt, Ext x, Ext y) {
  if (y == Ext(0.0f)) check(stmt, (x == Ext(0.0f) || isnan(x)) ? Code::M6101 : Code::M6103);
  return x / y;
}

// The square root of x; a negative x gives M6201.
inline Ext checkedSqrt(int stmt, Ext x) {
  if (x < Ext(0.0f)) check(stmt, Code::M6201);
  return sqrt(x);
}

// Stores x in single precision; a result that is not a number gives M6101
// invalid, one beyond the single-precision range M6104 overflow. Both are
// found on the stored float, which is not a number exactly when x is not,
// with a single comparison where it is finite.
inline Real checkedStore(int stmt, Ext x) {
  const Real r = store(x);
  if (!(std::fabs(r.value()) <= FLT_MAX))
    check(stmt, std::isnan(r.value()) ? Code::M6101 : Code::M6104);
  return r;
}

}  // namespace quelmaro

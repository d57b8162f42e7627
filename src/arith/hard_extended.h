// HardExtended: the x87 extended format of the hardware, the long double
// of x86 where it has a 64-bit significand. It has exactly the interface
// of SoftExtended (soft_extended.h), so the program's arithmetic, written
// once against Ext, compiles with either; real.h chooses.
//
// Only for the search of tables that show why the 64-bit significand
// matters (scripts/search-rounding), QUELMARO_SEARCH_EXTENDED names
// another hardware type to evaluate in instead (double, or the 113-bit
// long double of aarch64); such a build is never the program.
#pragma once

#include <cfloat>
#include <cmath>
#include <concepts>
#include <cstdint>

#if LDBL_MANT_DIG == 64 || defined(QUELMARO_SEARCH_EXTENDED)

namespace quelmaro {

#if defined(QUELMARO_SEARCH_EXTENDED)
using HardFloat = QUELMARO_SEARCH_EXTENDED;
#else
using HardFloat = long double;
#endif

class HardExtended {
 public:
  constexpr HardExtended() = default;
  template <std::same_as<float> F>
  constexpr HardExtended(F v) : v_(v) {}  // NOLINT: exact widening
  explicit constexpr HardExtended(std::int32_t n) : v_(n) {}
  HardExtended(double) = delete;
  HardExtended(long double) = delete;

  static constexpr HardExtended fromHardware(HardFloat v) {
    HardExtended r;
    r.v_ = v;
    return r;
  }
  constexpr HardFloat hardware() const { return v_; }

 private:
  HardFloat v_ = 0;
};

using HX = HardExtended;
inline HX operator+(HX a, HX b) { return HX::fromHardware(a.hardware() + b.hardware()); }
inline HX operator-(HX a, HX b) { return HX::fromHardware(a.hardware() - b.hardware()); }
inline HX operator*(HX a, HX b) { return HX::fromHardware(a.hardware() * b.hardware()); }
inline HX operator/(HX a, HX b) { return HX::fromHardware(a.hardware() / b.hardware()); }
inline HX operator-(HX a) { return HX::fromHardware(-a.hardware()); }
inline HX sqrt(HX a) { return HX::fromHardware(std::sqrt(a.hardware())); }
inline HX abs(HX a) { return HX::fromHardware(std::fabs(a.hardware())); }

inline bool operator==(HX a, HX b) { return a.hardware() == b.hardware(); }
inline bool operator<(HX a, HX b) { return a.hardware() < b.hardware(); }
inline bool operator>(HX a, HX b) { return a.hardware() > b.hardware(); }
inline bool operator<=(HX a, HX b) { return a.hardware() <= b.hardware(); }
inline bool operator>=(HX a, HX b) { return a.hardware() >= b.hardware(); }

inline bool isnan(HX a) { return std::isnan(a.hardware()); }
inline bool isinf(HX a) { return std::isinf(a.hardware()); }
inline bool signbit(HX a) { return std::signbit(a.hardware()); }

inline float toFloat(HX a) { return static_cast<float>(a.hardware()); }
inline double toDouble(HX a) { return static_cast<double>(a.hardware()); }

// Truncated toward zero; requires a finite value below 2^63 in magnitude.
// Below 2^53 the integer is taken through double, since a long double
// converts to an integer only by switching the x87 rounding mode, which is
// slow: the double's whole part is the value's or one further from zero,
// which the comparison takes back.
inline std::int64_t truncated(HX a) {
  const HardFloat x = a.hardware();
  if (!(std::fabs(x) < HardFloat(0x1p53))) return static_cast<std::int64_t>(x);
  auto n = static_cast<std::int64_t>(static_cast<double>(x));
  if (n > 0 && static_cast<HardFloat>(n) > x) --n;
  if (n < 0 && static_cast<HardFloat>(n) < x) ++n;
  return n;
}

}  // namespace quelmaro

#endif

// HardExtended: the x87 extended format of the hardware, the long double
// of x86 where it has a 64-bit significand. It has exactly the interface
// of SoftExtended (soft_extended.h), so the program's arithmetic, written
// once against Ext, compiles with either; real.h chooses.
#pragma once

#include <cfloat>
#include <cmath>
#include <concepts>
#include <cstdint>

#if LDBL_MANT_DIG == 64

namespace quelmaro {

class HardExtended {
 public:
  constexpr HardExtended() = default;
  template <std::same_as<float> F>
  constexpr HardExtended(F v) : v_(v) {}  // NOLINT: exact widening
  explicit constexpr HardExtended(std::int32_t n) : v_(n) {}
  HardExtended(double) = delete;
  HardExtended(long double) = delete;

  static constexpr HardExtended fromHardware(long double v) {
    HardExtended r;
    r.v_ = v;
    return r;
  }
  constexpr long double hardware() const { return v_; }

 private:
  long double v_ = 0.0L;
};

using HX = HardExtended;
inline HX operator+(HX a, HX b) { return HX::fromHardware(a.hardware() + b.hardware()); }
inline HX operator-(HX a, HX b) { return HX::fromHardware(a.hardware() - b.hardware()); }
inline HX operator*(HX a, HX b) { return HX::fromHardware(a.hardware() * b.hardware()); }
inline HX operator/(HX a, HX b) { return HX::fromHardware(a.hardware() / b.hardware()); }
inline HX operator-(HX a) { return HX::fromHardware(-a.hardware()); }
inline HX sqrt(HX a) { return HX::fromHardware(sqrtl(a.hardware())); }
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
  const long double x = a.hardware();
  if (!(std::fabs(x) < 0x1p53L)) return static_cast<std::int64_t>(x);
  auto n = static_cast<std::int64_t>(static_cast<double>(x));
  if (n > 0 && static_cast<long double>(n) > x) --n;
  if (n < 0 && static_cast<long double>(n) < x) ++n;
  return n;
}

}  // namespace quelmaro

#endif

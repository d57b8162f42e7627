// The leading decimal digits of a float, exactly.
//
// A finite non-zero |v| is written as 0.d1 d2 d3 ... x 10^p with d1 != 0.
// leadingDigits gives d1 to d8 as one integer and p, from a short exact
// integer computation on v = m x 2^e (m below 2^24): no rounding happens,
// the digits are those of the full decimal expansion. `more` tells whether
// any non-zero digit follows d8. Zero gives digits 0, p 0, more false.
#pragma once

#include <cstdint>

namespace quelmaro {

struct LeadingDigits {
  std::uint32_t digits = 0;  // d1 ... d8: from 10^7 to 10^8 - 1, or 0 for zero
  int p = 0;
  bool more = false;
};

// The digits of |v|; v must be finite. (An out-parameter: g++ returns this
// struct through the stack in a way that stalls the caller's loads.)
void leadingDigits(float v, LeadingDigits& out);

}  // namespace quelmaro

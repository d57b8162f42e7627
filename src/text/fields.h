// The texts of the data fields Iw, Fw.d and Ew.d and of a real in a
// free-form write, from the exact decimal expansion of the value.
//
// A real prints at most seven significant digits: the digit string is cut
// and rounded up when the first dropped digit is 5 or more (ties away from
// zero), further digits are zeros. Fw.d and Ew.d print no digit before the
// point; negative zero, and a negative value whose shown digits are all 0,
// print without a sign. A text wider than the field gives w asterisks.
#pragma once

#include <cstdint>

namespace quelmaro {

// Each writes exactly w characters to out and returns w.
int fieldI(char* out, int w, std::int32_t v);
int fieldF(char* out, int w, int d, float v);
int fieldE(char* out, int w, int d, float v);

// The free-form text of a real, not justified (at most 16 characters);
// returns its length.
int freeRealText(char* out, float v);

}  // namespace quelmaro

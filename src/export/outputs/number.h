// Numbers as the companion writes them: the shortest digits that read back
// as the same value, for the engine's floats as floats and for the derived
// statistics as doubles, and rounded to a fixed number of digits for the
// page (std::to_chars, the same digits on every platform).
#pragma once

#include <string>

#include "export/results/results.h"

namespace quelmaro::companion {

std::string shortestText(float v);
std::string shortestText(double v);

// The double that a reader of the float's shortest digits gets. The JSON
// model holds every engine float as this value: written with the shortest
// double digits it gives back the float's own shortest digits, and a
// double parser reading them gets this value again.
double decimalValue(float v);

// A figure of the engine (an eigenvalue, a percent, a coordinate, the
// total) as the outputs write it: the exact engine's floats with their
// shortest float digits, the double engine's with their shortest double
// digits; and as the JSON model holds it (decimalValue of the float, or the
// double itself).
std::string engineText(double v, Engine engine);
double engineValue(double v, Engine engine);

// A total of the double engine that is a whole number below 2^53 as the
// integer it is (500000, not 5e+05); otherwise engineText.
std::string totalText(double total, Engine engine);
// Whether a double engine's total is written as an integer.
bool isWholeTotal(double total, Engine engine);

// `value` with exactly `decimals` digits after the point; a value that
// rounds to zero is written without a minus sign.
std::string fixedText(double value, int decimals);

// `value` with at most `digits` significant digits, in fixed or exponent
// form, whichever is shorter (printf's %g).
std::string generalText(double value, int digits);

}  // namespace quelmaro::companion

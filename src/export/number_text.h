// Numbers as text, the same bytes on every platform: std::to_chars rounds
// exactly, unlike printf with a locale or a platform's own rounding.
#pragma once

#include <string>

namespace quelmaro::companion {

// `value` with exactly `decimals` digits after the point; a value that
// rounds to zero is written without a minus sign.
std::string fixedText(double value, int decimals);

// `value` with at most `digits` significant digits, in fixed or exponent
// form, whichever is shorter (printf's %g).
std::string generalText(double value, int digits);

// The shortest digits that read back as the same float.
std::string shortestText(float value);

}  // namespace quelmaro::companion

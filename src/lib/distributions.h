// The upper tails of Student's t and Fisher's F distributions, from the
// regularised incomplete beta function, for the p-values of the factors'
// descriptions (lib/factor_descriptions.h).
//
// Pure arithmetic: needs nothing, throws nothing, any thread may call.
#pragma once

namespace quelmaro::lib {

// I_x(a, b), the regularised incomplete beta function, given x and its
// complement y = 1 - x (both, so that a value near 1 keeps its digits).
// Needs a > 0, b > 0, 0 <= x <= 1 and x + y = 1; NaN otherwise.
double incompleteBeta(double a, double b, double x, double y);

// P(|T| >= |t|) for T of Student's t with df > 0 degrees of freedom: the
// two-sided p-value of a t statistic. NaN for a df not above 0 or a NaN t.
double studentTwoSided(double t, double df);

// P(F >= f) for F of Fisher's F with d1 > 0 and d2 > 0 degrees of freedom:
// the p-value of an F statistic. 1 for f <= 0; NaN for a degree not above 0
// or a NaN f.
double fisherUpper(double f, double d1, double d2);

}  // namespace quelmaro::lib

// The incomplete beta function by its continued fraction, and the t and F
// tails written with it.
//
// References:
//   M. Abramowitz and I. A. Stegun, Handbook of Mathematical Functions
//   (1964): 26.5.8 (the continued fraction of I_x(a, b)), 26.5.2 (the
//   symmetry I_x(a, b) = 1 - I_{1-x}(b, a)), 26.7.1 (Student's t tail as
//   I_x(df/2, 1/2)), 26.6.2 (Fisher's F tail as I_x(d2/2, d1/2)), 6.1.41
//   (Stirling's series for log Gamma).
//   NIST Digital Library of Mathematical Functions, 8.17.22 (the same
//   continued fraction, and where it converges fast: x < (a+1)/(a+b+2)).
//   W. J. Lentz, Generating Bessel functions in Mie scattering calculations
//   using continued fractions, Applied Optics 15 (1976) 668-671, and
//   I. J. Thompson and A. R. Barnett, Coulomb and Bessel functions of
//   complex arguments and order, J. Comput. Phys. 64 (1986) 490-509: the
//   modified Lentz method, which evaluates a continued fraction from the
//   front, with a tiny number in place of a zero denominator.
#include "lib/distributions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quelmaro::lib {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTiny = 1e-300;
constexpr double kEpsilon = 1e-16;
constexpr int kMostTerms = 1000000;
// Stirling's series below is within 2e-16 from here on.
constexpr double kStirlingFrom = 15;
const double kHalfLogTwoPi = 0.5 * std::log(2 * 3.14159265358979323846);

// log Gamma(x) - ((x - 1/2) log x - x + log(2 pi) / 2), for x >= 15:
// Stirling's series to its fifth term (A&S 6.1.41).
double stirlingRemainder(double x) {
  const double r = 1 / x, r2 = r * r;
  return r * (1.0 / 12 - r2 * (1.0 / 360 - r2 * (1.0 / 1260 - r2 * (1.0 / 1680 - r2 / 1188))));
}

// log B(a, b) = log Gamma(a) + log Gamma(b) - log Gamma(a + b), with the
// large arguments' terms gathered so that nothing large cancels.
double logBeta(double a, double b) {
  const double p = std::min(a, b), q = std::max(a, b);
  if (q < kStirlingFrom) return std::lgamma(p) + std::lgamma(q) - std::lgamma(p + q);
  // log Gamma(q) - log Gamma(p + q), by the series for both.
  const double ratio = -(q - 0.5) * std::log1p(p / q) - p * std::log(p + q) + p +
                       stirlingRemainder(q) - stirlingRemainder(p + q);
  if (p < kStirlingFrom) return std::lgamma(p) + ratio;
  return (p - 0.5) * std::log(p) - p + kHalfLogTwoPi + stirlingRemainder(p) + ratio;
}

// log x from x and its complement, with the digits of the smaller.
double logOf(double x, double complement) {
  return x <= 0.5 ? std::log(x) : std::log1p(-complement);
}

// The continued fraction of A&S 26.5.8 is 1 / g, with
//   g = 1 + d1 / (1 + d2 / (1 + ...)),
//   d(2m+1) = -(a+m)(a+b+m) x / ((a+2m)(a+2m+1)),
//   d(2m)   = m(b-m) x / ((a+2m-1)(a+2m)).
// g by the modified Lentz method: its convergents g_n = g_(n-1) C_n D_n,
// from g_0 = C_0 = 1, D_0 = 0, with D_n = 1 / (1 + d_n D_(n-1)) and
// C_n = 1 + d_n / C_(n-1), a zero held off by a tiny number.
double betaFractionDenominator(double a, double b, double x) {
  auto guard = [](double v) { return std::fabs(v) < kTiny ? kTiny : v; };
  double g = 1, c = 1, d = 0;
  for (int n = 1; n < kMostTerms; ++n) {
    const int pair = n / 2;  // the m of d(2m) and d(2m+1)
    const double m = pair;
    const double term = n % 2 == 1
                            ? -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1))
                            : m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m));
    d = 1 / guard(1 + term * d);
    c = guard(1 + term / c);
    const double delta = c * d;
    g *= delta;
    if (std::fabs(delta - 1) < kEpsilon) break;
  }
  return g;
}

// I_x(a, b) where the fraction converges fast, x < (a+1)/(a+b+2):
// x^a y^b / (a B(a, b)) times the fraction.
double lowerBeta(double a, double b, double x, double y) {
  const double front = std::exp(a * logOf(x, y) + b * logOf(y, x) - logBeta(a, b)) / a;
  return front / betaFractionDenominator(a, b, x);
}

}  // namespace

double incompleteBeta(double a, double b, double x, double y) {
  if (!(a > 0) || !(b > 0) || !(x >= 0) || !(y >= 0) || !(x <= 1) || !(y <= 1)) return kNaN;
  if (x == 0) return 0;
  if (y == 0) return 1;
  if (x < (a + 1) / (a + b + 2)) return lowerBeta(a, b, x, y);
  return 1 - lowerBeta(b, a, y, x);
}

double studentTwoSided(double t, double df) {
  if (!(df > 0) || std::isnan(t)) return kNaN;
  if (std::isinf(t)) return 0;
  const double t2 = t * t;
  // x = df / (df + t^2) and its complement, each from its own formula.
  return incompleteBeta(df / 2, 0.5, df / (df + t2), t2 / (df + t2));
}

double fisherUpper(double f, double d1, double d2) {
  if (!(d1 > 0) || !(d2 > 0) || std::isnan(f)) return kNaN;
  if (f <= 0) return 1;
  if (std::isinf(f)) return 0;
  const double s = d1 * f;
  return incompleteBeta(d2 / 2, d1 / 2, d2 / (d2 + s), s / (d2 + s));
}

}  // namespace quelmaro::lib

#include "analysis/analysis.h"

#include <array>

#include "eigen/eigsym.h"
#include "arith/fpcheck.h"
#include "fault/statement.h"

namespace quelmaro {
namespace {

// One step of a running sum: sum = x + sum, stored.
inline void addTo(Real& sum, int stmt, Ext x) { sum = checkedStore(stmt, x + sum); }

void proportions(RunData& d) {
  d.TOTAL = 0.0f;
  for (int i = 1; i <= d.NUMIND; ++i)
    for (int j = 1; j <= d.NUMATT; ++j)
      addTo(d.TOTAL, stmt::kTotal, d.Y[atY(i, j)]);
  for (int i = 1; i <= d.NUMIND; ++i)
    for (int j = 1; j <= d.NUMATT; ++j) d.Y[atY(i, j)] = proportionOf(d.Y[atY(i, j)], d.TOTAL);
}

// The row sums side by side, one column after the other, and then the
// column sums likewise: every sum is still formed in its own order, and
// the only fault of a sum is an overflow, the same diagnostic whichever
// sum of the kind meets it first.
void masses(RunData& d) {
  for (int i = 1; i <= d.NUMIND; ++i) d.ROWSUM[i - 1] = 0.0f;
  for (int j = 1; j <= d.NUMATT; ++j)
    for (int i = 1; i <= d.NUMIND; ++i) addTo(d.ROWSUM[i - 1], stmt::kRowSum, d.Y[atY(i, j)]);
  for (int j = 1; j <= d.NUMATT; ++j) d.COLSUM[j - 1] = 0.0f;
  for (int i = 1; i <= d.NUMIND; ++i)
    for (int j = 1; j <= d.NUMATT; ++j) addTo(d.COLSUM[j - 1], stmt::kColSum, d.Y[atY(i, j)]);
}

// The root of COLSUM(J) is taken once, in the first row, where its cell
// first needs it: every other row divides by the same value.
void scaledTables(RunData& d) {
  std::array<Ext, kMaxAtt> root;
  for (int i = 1; i <= d.NUMIND; ++i) {
    for (int j = 1; j <= d.NUMATT; ++j) {
      if (i == 1) root[j - 1] = checkedSqrt(stmt::kScaledYrc, d.COLSUM[j - 1]);
      const Ext y = d.Y[atY(i, j)];
      const Ext rowByRoot = d.ROWSUM[i - 1] * root[j - 1];
      d.YRC[atY(i, j)] = checkedStore(stmt::kScaledYrc, checkedDiv(stmt::kScaledYrc, y, rowByRoot));
      d.YC[atY(i, j)] = checkedStore(stmt::kScaledYc, checkedDiv(stmt::kScaledYc, y, root[j - 1]));
    }
  }
  for (int i = 1; i <= d.NUMATT; ++i)
    for (int j = 1; j <= d.NUMIND; ++j) d.YRCT[atYRCT(i, j)] = d.YRC[atY(j, i)];
}

// AMAT(I,J), each sum stored after every addition. Every store waits for
// the one before it, so all the sums of a row are formed side by side,
// each in its own order. The only fault of a sum is an overflow, the same
// diagnostic whichever sum meets it first.
void productMatrix(RunData& d) {
  for (int i = 1; i <= d.NUMATT; ++i) {
    std::array<Real, kMaxAtt> a{};
    for (int k = 1; k <= d.NUMIND; ++k) {
      const Real yrct = d.YRCT[atYRCT(i, k)];
      for (int j = 1; j <= d.NUMATT; ++j)
        a[j - 1] = checkedStore(stmt::kMatrix, yrct * d.YC[atY(k, j)] + a[j - 1]);
    }
    for (int j = 1; j <= d.NUMATT; ++j) d.AMAT[atAMAT(i, j)] = a[j - 1];
  }
}

}  // namespace

void formAnalysisMatrix(RunData& d) {
  proportions(d);
  masses(d);
  scaledTables(d);
  productMatrix(d);
}

void decompose(RunData& d) { EIGSYM(d.AMAT, d.EIGVAL, d.NUMATT); }

void percentageBase(RunData& d) {
  d.EVSUM = 0.0f;
  for (int k = d.NUMATT - 1; k >= 1; --k)
    addTo(d.EVSUM, stmt::kEvSum, d.EIGVAL[k - 1]);
}

Real percentageOf(const RunData& d, int k) {
  return checkedStore(stmt::kPctVar,
                      checkedDiv(stmt::kPctVar, d.EIGVAL[k - 1] * Ext(100.0f), d.EVSUM));
}

void attributeCoordinates(RunData& d) {
  for (int f = 1; f <= d.NUMFAC; ++f) {
    const int col = d.NUMATT - f;
    for (int j = 1; j <= d.NUMATT; ++j) {
      const Ext component = checkedDiv(stmt::kAttCoord, d.AMAT[atAMAT(j, col)],
                                       checkedSqrt(stmt::kAttCoord, d.COLSUM[j - 1]));
      d.ATTCOORD[atATT(j, f)] = checkedStore(
          stmt::kAttCoord, -(component * checkedSqrt(stmt::kAttCoord, d.EIGVAL[col - 1])));
    }
  }
}

Real proportionOf(Real y, Real total) {
  return checkedStore(stmt::kProportion, checkedDiv(stmt::kProportion, y, total));
}

Real sumOf(int stmt, const Real* y, int step, int n) {
  Real sum = 0.0f;
  for (int k = 0; k < n; ++k) addTo(sum, stmt, y[k * step]);
  return sum;
}

namespace {

// One term of the transition formula, added to the coordinate c. A root
// known to be positive is not checked before the division.
template <bool kPositiveRoot>
inline void addTerm(Real& c, int stmt, Ext profile, Real coord, Ext root) {
  const Ext weighted = profile * coord;
  addTo(c, stmt, kPositiveRoot ? weighted / root : checkedDiv(stmt, weighted, root));
}

// The transition formula on one factor, every step in the order written.
Real transitionCoordinate(int stmt, const Real* y, int step, Real sum, const Real* coords, int n,
                          Real eigenvalue) {
  const Ext root = checkedSqrt(stmt, eigenvalue);
  Real c = 0.0f;
  for (int k = 0; k < n; ++k)
    addTerm<false>(c, stmt, checkedDiv(stmt, y[k * step], sum), coords[k], root);
  return c;
}

}  // namespace

TransitionBasis transitionBasis(const RunData& d, const Real* coords, int lead, int n, int factors) {
  TransitionBasis b;
  b.coords = coords;
  b.lead = lead;
  b.n = n;
  b.factors = factors;
  b.positive = true;
  for (int f = 1; f <= factors; ++f) {
    b.eigenvalue[f - 1] = d.EIGVAL[d.NUMATT - f - 1];
    if (!(b.eigenvalue[f - 1].value() > 0.0f)) b.positive = false;
  }
  if (b.positive)
    for (int f = 1; f <= factors; ++f) b.root[f - 1] = sqrt(Ext(b.eigenvalue[f - 1]));
  return b;
}

// With every eigenvalue positive, no root can fault, and once the first
// profile has been formed neither can the profiles (the sum is not zero)
// nor the divisions by the roots: only a store, by overflow, the same
// diagnostic on whichever factor it happens first. So the factors are then
// summed side by side, each from the same profile, formed once per term.
// Otherwise they are summed one after the other, as written.
void transitionCoordinates(int stmt, const Real* y, int step, Real sum, const TransitionBasis& b,
                           Real* out, int outLead) {
  if (b.factors < 1) return;  // no profile is formed
  if (!b.positive) {
    for (int f = 1; f <= b.factors; ++f)
      out[(f - 1) * outLead] = transitionCoordinate(stmt, y, step, sum, b.coords + b.lead * (f - 1),
                                                    b.n, b.eigenvalue[f - 1]);
    return;
  }
  std::array<Real, kMaxFac> c{};
  for (int k = 0; k < b.n; ++k) {
    const Ext profile = checkedDiv(stmt, y[k * step], sum);
    for (int f = 1; f <= b.factors; ++f)
      addTerm<true>(c[f - 1], stmt, profile, b.coords[k + b.lead * (f - 1)], b.root[f - 1]);
  }
  for (int f = 1; f <= b.factors; ++f) out[(f - 1) * outLead] = c[f - 1];
}

void individualCoordinates(RunData& d) {
  const TransitionBasis basis = transitionBasis(d, d.ATTCOORD.data(), kMaxAtt, d.NUMATT, d.NUMFAC);
  for (int i = 1; i <= d.NUMIND; ++i)
    transitionCoordinates(stmt::kIndCoord, &d.Y[atY(i, 1)], kMaxInd, d.ROWSUM[i - 1], basis,
                          &d.INDCOORD[atIND(i, 1)], kMaxInd);
}

}  // namespace quelmaro

#include "eigen/eigsym.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "fault/fault.h"
#include "arith/fpcheck.h"
#include "fault/statement.h"

namespace quelmaro {
namespace {

constexpr int kDim = 20;  // leading dimension of A and V
using Matrix = std::array<Real, kDim * kDim>;

// Element (i, j) of a 20 x 20 matrix stored column by column, from 1.
inline Real& at(Matrix& m, int i, int j) { return m[kDim * (j - 1) + (i - 1)]; }
inline Real at(const Matrix& m, int i, int j) { return m[kDim * (j - 1) + (i - 1)]; }

// Reals are compared by storing their difference and testing its sign.
// For two finite floats that is the sign of the exact difference, which is
// zero only when they are equal and otherwise at least 2^-149 in
// magnitude, so that neither the extended nor the single rounding takes it
// to zero or across it: the floats themselves are compared instead, with
// the same outcome.
inline bool differenceNegative(Real a, Real b) { return a.value() < b.value(); }
inline bool differencePositive(Real a, Real b) { return a.value() > b.value(); }
inline Real magnitude(Real x) { return Real(std::fabs(x.value())); }
inline bool negative(Real d) { return d.value() < 0.0f; }
inline bool positive(Real d) { return d.value() > 0.0f; }

inline Real negated(Real x) { return Real(-x.value()); }

// Step 1: V becomes the identity; returns the sum of the squares of the
// off-diagonal elements, row by row, stored after every element. An input
// that is not finite, or whose sum overflows, ends the run here, so that
// no rotation ever works on a value that is not a number.
Real start(const Matrix& A, Matrix& V, int n) {
  Real sum = 0.0f;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      if (i == j) {
        at(V, i, j) = 1.0f;
        checkedStore(stmt::kEigStart, at(A, i, j));
      } else {
        at(V, i, j) = 0.0f;
        sum = checkedStore(stmt::kEigStart, at(A, i, j) * at(A, i, j) + sum);
      }
    }
  }
  return sum;
}

struct Rotation {
  Real sn, sn2, cs, cs2;
};

// Step 4.3: the rotation that annihilates A(P,Q). The pivot is at least
// the threshold, which is positive, so AOFF is not zero and every quantity
// is finite: |SIN2| <= 1 and SN2 <= 1/2.
Rotation rotationFor(const Matrix& A, int p, int q) {
  const Real AOFF = negated(at(A, p, q));
  const Real HDIF = store((at(A, p, p) - at(A, q, q)) * Ext(0.5f));
  Real SIN2 = store(AOFF / sqrt((AOFF * AOFF) + (HDIF * HDIF)));
  if (negative(HDIF)) SIN2 = negated(SIN2);
  Rotation r;
  r.sn = store(SIN2 / sqrt((sqrt(Ext(1.0f) - (SIN2 * SIN2)) + Ext(1.0f)) * Ext(2.0f)));
  r.sn2 = store(r.sn * r.sn);
  r.cs = store(sqrt(Ext(1.0f) - r.sn2));
  r.cs2 = store(r.cs * r.cs);
  return r;
}

// Steps 4.4 to 4.6: applies the rotation to columns P and Q of A and V,
// then to the pivot's 2 x 2 block, then copies columns P and Q into rows
// P and Q. The column updates cannot overflow: they rotate off-diagonal
// elements (bounded by the square root of the checked sum of squares) and
// elements of V. The diagonal can, when it lies near the end of the range.
void rotate(Matrix& A, Matrix& V, int n, int p, int q, const Rotation& r) {
  for (int k = 1; k <= n; ++k) {
    if (k != p && k != q) {
      const Real AKP = at(A, k, p);
      at(A, k, p) = store((AKP * r.cs) - (at(A, k, q) * r.sn));
      at(A, k, q) = store((at(A, k, q) * r.cs) + (AKP * r.sn));
    }
    const Real VKP = at(V, k, p);
    at(V, k, p) = store((VKP * r.cs) - (at(V, k, q) * r.sn));
    at(V, k, q) = store((at(V, k, q) * r.cs) + (VKP * r.sn));
  }

  const Real CROSS = store(((at(A, p, q) * r.sn) * r.cs) * Ext(2.0f));
  const Real APP = at(A, p, p);
  const Real AQQ = at(A, q, q);
  at(A, p, p) = checkedStore(stmt::kEigUpdate, ((APP * r.cs2) + (AQQ * r.sn2)) - CROSS);
  at(A, q, q) = checkedStore(stmt::kEigUpdate, ((APP * r.sn2) + (AQQ * r.cs2)) + CROSS);
  at(A, p, q) = checkedStore(stmt::kEigUpdate, (at(A, p, q) * (r.cs2 - r.sn2)) +
                                                   (((APP - AQQ) * r.sn) * r.cs));

  at(A, q, p) = at(A, p, q);
  for (int k = 1; k <= n; ++k) {
    at(A, p, k) = at(A, k, p);
    at(A, q, k) = at(A, k, q);
  }
}

// Step 4: one sweep over the strict upper triangle, column by column.
// Returns ROTFLG. A pivot below the threshold is passed over; the
// threshold is positive, so a pivot of zero is never rotated.
int sweep(Matrix& A, Matrix& V, int n, Real THRESH, EigStats& counts) {
  int ROTFLG = 0;
  for (int q = 2; q <= n; ++q) {
    for (int p = 1; p < q; ++p) {
      if (differenceNegative(magnitude(at(A, p, q)), THRESH)) continue;
      ROTFLG = 1;
      ++counts.rotations;
      rotate(A, V, n, p, q, rotationFor(A, p, q));
    }
  }
  return ROTFLG;
}

// Finds a stage that would sweep forever. The sweeps of a stage depend on
// A alone (V never feeds back), so once a sweep that rotated leaves A as
// an earlier sweep of the stage left it, the same sweeps follow without
// end. That happens only where a rotation no longer changes anything, as
// when SIN2 underflows because the pivot is minute beside its diagonal
// difference. The state is compared bit for bit with a copy that is
// renewed after sweeps 1, 3, 7, 15, ... (Brent's cycle finding), which
// finds a repetition of any length.
class RepetitionFinder {
 public:
  RepetitionFinder(const Matrix& A, int n) : n_(n) { keep(A); }

  // Called after every sweep that rotated.
  bool repeated(const Matrix& A) {
    if (same(A)) return true;
    if (++since_ == span_) {
      keep(A);
      span_ *= 2;
      since_ = 0;
    }
    return false;
  }

 private:
  void keep(const Matrix& A) {
    for (int j = 1; j <= n_; ++j)
      for (int i = 1; i <= n_; ++i) at(kept_, i, j) = at(A, i, j);
  }
  bool same(const Matrix& A) const {
    for (int j = 1; j <= n_; ++j)
      for (int i = 1; i <= n_; ++i)
        if (std::bit_cast<std::uint32_t>(at(A, i, j).value()) !=
            std::bit_cast<std::uint32_t>(at(kept_, i, j).value()))
          return false;
    return true;
  }

  int n_;
  Matrix kept_;
  long span_ = 1;
  long since_ = 0;
};

// Steps 4 and 5.1: sweeps with one threshold until a sweep rotates
// nothing, or until the sweeps repeat themselves.
void runStage(Matrix& A, Matrix& V, int n, Real THRESH, EigStats& counts) {
  RepetitionFinder finder(A, n);
  for (;;) {
    ++counts.sweeps;
    if (sweep(A, V, n, THRESH, counts) == 0) return;
    if (finder.repeated(A)) {
      ++counts.repeatedStages;
      return;
    }
  }
}

// Step 6: the diagonal into descending order by straight insertion,
// carrying the columns of V; equal values are never exchanged.
void sortDescending(Matrix& A, Matrix& V, int n) {
  for (int i = 2; i <= n; ++i) {
    for (int j = i; j >= 2; --j) {
      const Real D = checkedStore(stmt::kEigOrdering, at(A, j - 1, j - 1) - at(A, j, j));
      if (!negative(D)) break;
      const Real t = at(A, j - 1, j - 1);
      at(A, j - 1, j - 1) = at(A, j, j);
      at(A, j, j) = t;
      for (int k = 1; k <= n; ++k) {
        const Real v = at(V, k, j - 1);
        at(V, k, j - 1) = at(V, k, j);
        at(V, k, j) = v;
      }
    }
  }
}

// Step 7: eigenvalues and eigenvectors out in reverse, so ascending.
void output(Matrix& A, const Matrix& V, std::array<Real, kDim>& EV, int n) {
  for (int i = 1; i <= n; ++i) EV[i - 1] = at(A, n - i + 1, n - i + 1);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) at(A, j, i) = at(V, j, n - i + 1);
}

}  // namespace

void EIGSYM(std::array<Real, 400>& A, std::array<Real, 20>& EV, const std::int32_t& N,
            EigStats* stats) {
  if (N < 1 || N > kDim) check(stmt::kEigOrder, Code::F6096);
  const int n = N;
  EigStats counts;
  Matrix V;

  Real OFFNRM = start(A, V, n);
  const Real RECN = store(Ext(1.0f) / Ext(n));
  OFFNRM = store(sqrt(OFFNRM));
  const Real FINTHR = store((OFFNRM * RECN) * Ext(1.0E-9f));
  Real THRESH = OFFNRM;

  for (;;) {
    THRESH = store(RECN * THRESH);
    // A threshold of zero would select every pivot, zero ones included,
    // in every sweep: such a stage is not run.
    if (!positive(THRESH)) {
      counts.zeroThreshold = true;
      break;
    }
    ++counts.stages;
    runStage(A, V, n, THRESH, counts);
    if (!differencePositive(THRESH, FINTHR)) break;
  }

  sortDescending(A, V, n);
  output(A, V, EV, n);
  if (stats != nullptr) *stats = counts;
}

}  // namespace quelmaro

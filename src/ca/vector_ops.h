// Vector work of the iterations on the engine's threads: the products of a
// basis (vectors of n entries, column after column) with a vector. The n
// entries are cut into fixed pieces of kPiece, whatever the thread count;
// a sum across pieces is taken by the caller's thread in piece order, so the
// bits are those of one thread.
//
// Contract: the pointers cover the sizes given and the outputs overlap no
// input; called from one thread at a time per Workers (the caller's).
#pragma once

#include <cstddef>

namespace quelmaro::threads {
class Workers;
}

namespace quelmaro::ca {

using threads::Workers;

// The entries a piece holds.
inline constexpr std::size_t kPiece = 2048;

// The plain sum of x_k y_k in index order, on the calling thread.
double dot(const double* x, const double* y, std::size_t n);

// Vectors of n entries: `count` of them one after another from `first`,
// after a leading one held anywhere, when given.
struct Vectors {
  const double* lead = nullptr;
  const double* first = nullptr;
  std::size_t count = 0;
  std::size_t n = 0;

  std::size_t size() const { return count + (lead ? 1 : 0); }
  const double* operator[](std::size_t f) const {
    if (!lead) return first + f * n;
    return f == 0 ? lead : first + (f - 1) * n;
  }
};

// One pass of Gram-Schmidt, piece by piece so that X is read once: w -= X c
// (when c is given; columns whose c_f is 0 are not read), then h = X^T w
// for the new w. Returns |w|^2. c may be h itself: h is written once every
// piece is done.
double subtractAndProject(const Vectors& X, const double* c, double* w, double* h,
                          Workers& threads);

// w -= X c, then returns y^T w; |w|^2 before the subtraction in
// lengthBefore2.
double subtractAndDot(const Vectors& X, const double* c, double* w, const double* y,
                      double& lengthBefore2, Workers& threads);

// w = (w - X c) * factor.
void subtractAndScale(const Vectors& X, const double* c, double* w, double factor,
                      Workers& threads);

// Replaces the first `width` columns of X by X C, C being `columns` x
// `width` held column by column (width <= columns): X's rows are combined
// piece by piece, so no second basis is held.
void combineInPlace(double* X, std::size_t n, std::size_t columns, const double* C,
                    std::size_t width, Workers& threads);

}  // namespace quelmaro::ca

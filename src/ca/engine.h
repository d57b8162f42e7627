// The double-precision correspondence analysis of a table of any size.
//
// With P the table over its grand total, r and c its row and column masses
// and S = D_r^-1/2 (P - r c^T) D_c^-1/2 the standardized residuals, the
// non-trivial eigenvalues are the squared singular values of S. S is never
// formed: with A = D_r^-1/2 P D_c^-1/2 (the table's nonzeros, scaled),
// S x = A x - sqrt(r) (sqrt(c)^T x) and S^T y = A^T y - sqrt(c) (sqrt(r)^T y),
// so the trivial factor is removed exactly by the centring. The smaller
// side's Gram matrix (S^T S or S S^T) is decomposed densely when that side
// is small (every eigenvalue then comes out), and by the project's own
// thick-restart Lanczos iterations (lanczos.h) on the Gram operator
// otherwise. Each factor is then refined on
// the operator itself: sigma = |S v|, u = S v / sigma, and its residual
// |S^T u - sigma v| reported.
//
// A table whose largest value lies beyond 2^+-256 is first divided by a
// power of two, exactly, so that the analysis of c N is that of N for any
// unit c of the counts (only the total differs). The totals, masses and
// squared distances come from the nonzeros with compensated sums. Products run on fixed row blocks with every output
// written by one block and sums taken in a fixed order, and the Lanczos
// iterations start from a fixed vector: the same table gives the same bits
// on any number of threads.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ca/sparse_table.h"
#include "ca/table_lines.h"

namespace quelmaro::threads {
class Workers;
}

namespace quelmaro::ca {

enum class Method { Automatic, Dense, Lanczos };

// The smaller side up to which the Gram matrix is decomposed densely (and
// every eigenvalue listed) when the method is automatic.
inline constexpr std::size_t kDenseSide = 1000;

struct Settings {
  int factors = 5;   // factors wanted, lowered to min(rows, columns) - 1
  int threads = 1;   // threads for the products, when the engine makes its own
  // Dense: the Gram matrix of the smaller side decomposed whole (n^2
  // memory, n^3 time, every eigenvalue); Lanczos: iterations on the Gram
  // operator (the factors' eigenvalues only); automatic: dense up to
  // kDenseSide.
  Method method = Method::Automatic;
  // Lanczos stops when every factor's residual |S^T u - sigma v| is at most
  // this times the largest singular value. Smaller costs more products;
  // below about 1e-13 the products' own rounding may keep it from
  // converging.
  double tolerance = 1e-11;
  // Told what the engine is doing ("solving: 120 products"), when set.
  std::function<void(const std::string&)> progress;
};

// A table the engine cannot analyse (an empty row or column, or one whose
// share of the total is below the doubles; fewer than 2 rows or columns; a
// total beyond the largest double).
struct EngineError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Solution {
  Method method = Method::Dense;  // the one used
  double total = 0.0;             // the grand total
  double total_inertia = 0.0;
  std::vector<double> row_mass, column_mass;
  std::vector<double> row_distance2, column_distance2;
  // Non-trivial eigenvalues in decreasing order: all of them when complete,
  // else those of the computed factors.
  std::vector<double> eigenvalues;
  bool complete = false;
  int factors = 0;                 // factors computed, with their vectors
  std::vector<double> residuals;   // one per factor
  // Principal coordinates, factor by factor: row i on factor k at
  // [k * rows + i], column j at [k * columns + j]. The column with the
  // largest coordinate in absolute value on a factor has it positive.
  std::vector<double> row_coordinates, column_coordinates;
  // The iterations' products with the Gram operator (each one product
  // with S and one with S^T) and their restarts; 0 for the dense method.
  std::size_t products = 0;
  std::size_t restarts = 0;
};

// Analyses the table; on the dense method its values are scaled in place,
// so it is taken by value (move a large one in). The products run on `threads` (the
// caller's, to use them again), or on settings.threads of its own.
// Tables solved by Lanczos iterations are read as in the overload below.
Solution solve(SparseTable table, const Settings& settings, threads::Workers& threads);
Solution solve(SparseTable table, const Settings& settings);

// Analyses a table read in place (table_lines.h): its rows' lines when
// linesAreRows, else its columns'; the labels name refused rows and
// columns. The engine holds one copy of the table, the other side's
// lines. By Lanczos iterations only (an EngineError if the settings ask
// for the dense method or leave it to a small side).
Solution solve(const TableLines& lines, bool linesAreRows,
               const std::vector<std::string>& rowLabels,
               const std::vector<std::string>& columnLabels, const Settings& settings,
               threads::Workers& threads);

// The coordinates and squared distances of supplementary profiles by the
// transition formula: `profiles` holds one point a row over the active
// points of the other side (its columns), `other` those points' principal
// coordinates (factor by factor) and `otherMass` their masses.
struct Projection {
  std::vector<double> coordinates;  // point p on factor k at [k * points + p]
  std::vector<double> distance2;
};
Projection project(const SparseTable& profiles, const std::vector<double>& other,
                   const std::vector<double>& otherMass, const std::vector<double>& eigenvalues,
                   int factors);

}  // namespace quelmaro::ca

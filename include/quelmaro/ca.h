// The correspondence analysis of a table of counts of any size: the one way
// in for quelmaro-export, the Python and R packages and the distributed run.
//
//   quelmaro::TableView table = quelmaro::TableView::compressedRows(
//       rows, columns, indptr, indices, data);
//   quelmaro::CaOptions options;
//   options.factors = 3;
//   quelmaro::Results r = quelmaro::analyse(table, options);
//
// Needs: a view of the table (quelmaro/table.h) and the options below.
// Throws: InputError for a table or options the analysis cannot take,
// RunError when the run cannot finish (quelmaro/error.h); nothing else.
// Threads: any thread may call, any number at once (quelmaro/run.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "quelmaro/api.h"
#include "quelmaro/error.h"
#include "quelmaro/results.h"
#include "quelmaro/run.h"
#include "quelmaro/table.h"

namespace quelmaro {

// The most factors the exact engine holds.
inline constexpr int kMostExactFactors = 10;

// How the double engine finds the factors.
enum class Solver {
  // Dense when the smaller side of the active table is at most 1,000 (every
  // eigenvalue then comes out), Lanczos iterations otherwise.
  Automatic,
  // The smaller side's Gram matrix decomposed densely: every eigenvalue, in
  // memory growing with the square of that side and time with its cube.
  Dense,
  // Lanczos iterations on the Gram operator: only the factors asked for, in
  // memory of a few vectors of each side.
  Lanczos,
};

struct CaOptions {
  // The factors to report. Default (empty): the smaller of 5 and the
  // active table's rank. More than the active table holds are lowered to
  // its count of non-trivial factors and then to its rank, each lowering
  // with a warning in Results::warnings. The exact engine holds at most 10.
  // More factors cost iterations and memory (a vector of each side each).
  std::optional<int> factors;

  // Rows and columns of the table to project instead of analyse (by index,
  // 0-based, any order, each once). Default none. A supplementary point is
  // placed by the transition formula from its counts over the active points
  // of the other side, and has no mass, inertia or contributions.
  std::vector<std::size_t> supplementary_rows, supplementary_columns;
  // Supplementary rows (columns) given apart: a table whose columns (rows)
  // are the table's, every row (column) of it projected. Reported after the
  // table's own, in Results::individual_points (attribute_points). Default
  // none. The double engine only.
  const TableView* more_supplementary_rows = nullptr;
  const TableView* more_supplementary_columns = nullptr;

  // Empty active rows and columns (no count in the active table): false
  // (the default) refuses them with an InputError naming them; true leaves
  // them out, listed in Results::dropped_individuals and
  // dropped_attributes. The double engine only.
  bool drop_empty = false;

  // Threads of the run, the caller's among them; kAllCores (the default)
  // is every core. The results are the same bytes on any number.
  int threads = kAllCores;

  // The engine. Double (the default): double precision, tables of any size,
  // sparse throughout. Exact: the program's own single-precision engine,
  // whose figures are the legacy report's bit for bit; tables of at most
  // 80 x 20 with at most 10 factors, values rounded to floats; it takes no
  // more_supplementary_* and no drop_empty.
  Engine engine = Engine::Double;

  // How the double engine finds the factors (above). The results agree to
  // rounding whichever is used.
  Solver solver = Solver::Automatic;

  // Lanczos: the iterations end when every factor's residual
  // |S^T u - sigma v| is at most this times the largest singular value.
  // Default 1e-11. Larger stops sooner, with fewer products and less exact
  // factors (each factor's residual is in Results::eigenvalues); too small
  // for the doubles' rounding, the iterations do not converge (an error).
  double tolerance = 1e-11;

  // Called between the steps of the run and during the iterations; false
  // stops the run (quelmaro/run.h). Default none.
  Progress progress;

  // The name the results carry as their input (Results::input), such as
  // the file the table came from. Default empty.
  std::string input;
};

// The analysis of the table, its supplementary points placed on the
// factors. The view is read, never changed. The double engine reads it in
// place, holding one transposed copy of its nonzeros (12 bytes each), when
// it is compressed (rows or columns) with its lines in order (indices
// increasing, no stored 0), of SciPy's or R's Matrix's types (offsets and
// indices both int32 or both int64, or uint64 offsets with uint32 indices;
// double, float, int32 or int64 values), with every row and column active
// and counted and the factors found by Lanczos iterations; any other view
// is first copied once into the engine's own compressed rows.
QUELMARO_API Results analyse(const TableView& table, const CaOptions& options);

}  // namespace quelmaro

// The analysis of a table in its named steps: margins, scaling and
// distances from the nonzeros, the eigenpairs of the Gram operator of the
// smaller side (dense or Lanczos), each factor refined on S itself, and the
// signs fixed.
#include "ca/engine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "ca/dense_gram.h"
#include "ca/folded_operator.h"
#include "ca/eigenpairs.h"
#include "ca/gram_operator.h"
#include "ca/lanczos.h"
#include "ca/residual_operator.h"
#include "ca/row_blocks.h"
#include "ca/row_kernels.h"
#include "ca/start_vector.h"
#include "threads/compensated_sum.h"
#include "threads/workers.h"

namespace quelmaro::ca {

using threads::CompensatedSum;
using threads::Workers;

namespace {

// The table in both orientations with their fixed row blocks, its values
// divided by a power of two when they lie far from 1 (by 2^exponent).
struct Orientations {
  SparseTable rows, columns;
  std::vector<std::size_t> rowBlocks, columnBlocks;
  int exponent = 0;
};

Orientations orient(SparseTable table, Workers& threads) {
  Orientations o;
  o.rowBlocks = rowBlocks(table.row_start, kBlockNonzeros);
  o.exponent = scaleToUnitRange(table, o.rowBlocks, threads);
  o.columns = transposedOn(table, threads);
  o.rows = std::move(table);
  o.columnBlocks = rowBlocks(o.columns.row_start, kBlockNonzeros);
  return o;
}

std::string tooSmall(const char* side, const std::string& label) {
  return std::string(side) + " " + label +
         " has counts too small beside the table's total to be held in doubles";
}

// The grand total (scaled back by 2^exponent) and the masses, in s, from
// the row sums R and column sums C. Refuses an empty row or column, one
// whose share of the total is below the doubles, and a total beyond them.
void margins(const std::vector<double>& R, const std::vector<double>& C, int exponent,
             const std::vector<std::string>& rowLabels,
             const std::vector<std::string>& columnLabels, Solution& s) {
  for (std::size_t i = 0; i < R.size(); ++i)
    if (!(R[i] > 0.0)) throw EngineError("row " + rowLabels[i] + " has no counts");
  for (std::size_t j = 0; j < C.size(); ++j)
    if (!(C[j] > 0.0)) throw EngineError("column " + columnLabels[j] + " has no counts");
  CompensatedSum total;
  for (double x : R) total.add(x);
  const double scaledTotal = total.value();
  s.total = std::ldexp(scaledTotal, exponent);
  if (!(s.total <= DBL_MAX)) throw EngineError(kTotalBeyondDoubles);
  for (double x : R) s.row_mass.push_back(x / scaledTotal);
  for (double x : C) s.column_mass.push_back(x / scaledTotal);
  // A share of the total below the doubles (a count of 5e-324 beside 55)
  // would be a point of mass 0 and no coordinates: it is taken as empty.
  for (std::size_t i = 0; i < R.size(); ++i)
    if (!(s.row_mass[i] > 0.0)) throw EngineError(tooSmall("row", rowLabels[i]));
  for (std::size_t j = 0; j < C.size(); ++j)
    if (!(s.column_mass[j] > 0.0)) throw EngineError(tooSmall("column", columnLabels[j]));
}

// The same from both orientations' own row sums; R and C returned.
std::pair<std::vector<double>, std::vector<double>> margins(const Orientations& t, Solution& s,
                                                            Workers& threads) {
  std::vector<double> R = rowSums(t.rows, t.rowBlocks, threads);
  std::vector<double> C = rowSums(t.columns, t.columnBlocks, threads);
  margins(R, C, t.exponent, t.rows.row_labels, t.rows.column_labels, s);
  return {std::move(R), std::move(C)};
}

// Both orientations scaled to A and A^T, and the squared distances and
// total inertia from them.
void scaleAndMeasure(Orientations& t, const std::vector<double>& R, const std::vector<double>& C,
                     Solution& s, Workers& threads) {
  scale(t.rows, t.rowBlocks, R, C, threads);
  scale(t.columns, t.columnBlocks, C, R, threads);
  s.row_distance2 = distances2(t.rows, t.rowBlocks, s.row_mass, threads);
  s.column_distance2 = distances2(t.columns, t.columnBlocks, s.column_mass, threads);
  CompensatedSum inertia;
  for (std::size_t i = 0; i < s.row_mass.size(); ++i)
    inertia.add(s.row_mass[i] * s.row_distance2[i]);
  s.total_inertia = inertia.value();
}

std::vector<double> squareRoots(const std::vector<double>& x) {
  std::vector<double> r(x.size());
  for (std::size_t k = 0; k < x.size(); ++k) r[k] = std::sqrt(x[k]);
  return r;
}

Method methodFor(Method asked, std::size_t side) {
  if (asked != Method::Automatic) return asked;
  return side <= kDenseSide ? Method::Dense : Method::Lanczos;
}

// The Gram operator's largest eigenpairs by the method chosen. `tall` is
// the orientation whose columns are the Gram side (the dense method's
// input, null for Lanczos), `sqrtMass` their masses' square roots (the
// trivial direction).
Eigenpairs gramEigenpairs(Method method, GramOperator& gram, const SparseTable* tall,
                          const std::vector<double>& sqrtMass, int factors,
                          const Settings& settings, Workers& threads) {
  if (method == Method::Dense) return denseEigenpairs(*tall, sqrtMass, factors, threads);
  if (factors == 0) return {};  // nothing asked of a large table
  LanczosSettings l;
  l.wanted = static_cast<std::size_t>(factors);
  l.tolerance = settings.tolerance;
  l.progress = settings.progress;
  return largestEigenpairs(gram, sqrtMass, startVector(sqrtMass), l, threads);
}

// Each factor refined on the operator, all of them in one pass each way:
// sigma = |S v|, u = S v / sigma, residual |S^T u - sigma v| (S^T and S
// exchanged when the Gram side is the rows). The eigenvalues, residuals and
// principal coordinates into s.
void refine(GramOperator& gram, const std::vector<std::vector<double>>& vectors,
            const std::vector<double>& sqrtGramMass, const std::vector<double>& sqrtOtherMass,
            Solution& s) {
  const std::size_t n = gram.size(), m = gram.otherSize(), F = vectors.size();
  std::vector<double> v(n * F), t(m * F), w(n * F);
  for (std::size_t f = 0; f < F; ++f)
    for (std::size_t j = 0; j < n; ++j) v[j * F + f] = vectors[f][j];
  gram.toOther(F, v.data(), t.data());
  std::vector<double> sigma(F, 0.0);
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t f = 0; f < F; ++f) sigma[f] += t[i * F + f] * t[i * F + f];
  for (double& x : sigma) x = std::sqrt(x);
  std::vector<double> u(m * F);
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t f = 0; f < F; ++f)
      u[i * F + f] = sigma[f] > 0.0 ? t[i * F + f] / sigma[f] : 0.0;
  gram.fromOther(F, u.data(), w.data());
  std::vector<double> residual2(F, 0.0);
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t f = 0; f < F; ++f) {
      const double e = sigma[f] > 0.0 ? w[j * F + f] - sigma[f] * v[j * F + f] : 0.0;
      residual2[f] += e * e;
    }
  std::vector<double> otherCoords(m * F), gramCoords(n * F);
  for (std::size_t f = 0; f < F; ++f) {
    s.eigenvalues[f] = sigma[f] * sigma[f];
    s.residuals.push_back(std::sqrt(residual2[f]));
    for (std::size_t i = 0; i < m; ++i) otherCoords[f * m + i] = t[i * F + f] / sqrtOtherMass[i];
    for (std::size_t j = 0; j < n; ++j)
      gramCoords[f * n + j] = sigma[f] * v[j * F + f] / sqrtGramMass[j];
  }
  s.row_coordinates = std::move(gram.tall() ? otherCoords : gramCoords);
  s.column_coordinates = std::move(gram.tall() ? gramCoords : otherCoords);
}

// Each factor's largest column coordinate (the first of equals) positive.
void fixSigns(Solution& s) {
  const std::size_t I = s.row_mass.size(), J = s.column_mass.size();
  for (int k = 0; k < s.factors; ++k) {
    const auto K = static_cast<std::size_t>(k);
    double* col = s.column_coordinates.data() + K * J;
    const std::size_t at = static_cast<std::size_t>(
        std::max_element(col, col + J,
                         [](double x, double y) { return std::fabs(x) < std::fabs(y); }) -
        col);
    if (col[at] < 0.0) {
      for (std::size_t j = 0; j < J; ++j) col[j] = -col[j];
      double* row = s.row_coordinates.data() + K * I;
      for (std::size_t i = 0; i < I; ++i) row[i] = -row[i];
    }
  }
}

// The factors from the Gram operator of S by the method asked: the
// eigenpairs, each refined on S, the signs fixed; `tall` is the scaled
// orientation whose columns are the Gram side (the dense method's input).
void factorsOf(GramOperator& gram, Method asked, const SparseTable* tall,
               const std::vector<double>& sqrtRow, const std::vector<double>& sqrtColumn,
               const Settings& settings, Solution& s, Workers& threads) {
  const std::vector<double>& sqrtGram = gram.tall() ? sqrtColumn : sqrtRow;
  const std::vector<double>& sqrtOther = gram.tall() ? sqrtRow : sqrtColumn;
  const int factors = std::clamp(settings.factors, 0, static_cast<int>(gram.size()) - 1);
  s.method = methodFor(asked, gram.size());
  if (settings.progress) settings.progress("solving");
  const Eigenpairs e = gramEigenpairs(s.method, gram, tall, sqrtGram, factors, settings, threads);
  gram.freeScratch();
  s.complete = s.method == Method::Dense;
  s.eigenvalues = e.values;
  s.factors = static_cast<int>(e.vectors.size());
  s.products = e.products;
  s.restarts = e.restarts;
  refine(gram, e.vectors, sqrtGram, sqrtOther, s);
  fixSigns(s);
}

}  // namespace

Solution solve(SparseTable table, const Settings& settings) {
  Workers threads(std::max(settings.threads, 1));
  return solve(std::move(table), settings, threads);
}

Solution solve(SparseTable table, const Settings& settings, Workers& threads) {
  if (table.rows() < 2 || table.columns() < 2)
    throw EngineError("the table needs at least 2 rows and 2 columns");
  // Lanczos reads the rows as they are, with one transposed copy; the dense
  // method scales both orientations in place.
  if (methodFor(settings.method, std::min(table.rows(), table.columns())) == Method::Lanczos)
    return solve(linesOf(table), true, table.row_labels, table.column_labels, settings, threads);
  if (settings.progress) settings.progress("preparing the table");
  Solution s;
  Orientations t = orient(std::move(table), threads);
  const auto [R, C] = margins(t, s, threads);
  scaleAndMeasure(t, R, C, s, threads);

  const std::vector<double> sqrtRow = squareRoots(s.row_mass);
  const std::vector<double> sqrtColumn = squareRoots(s.column_mass);
  ResidualOperator S({t.rows, t.rowBlocks, sqrtRow, sqrtColumn},
                     {t.columns, t.columnBlocks, sqrtColumn, sqrtRow}, threads);
  GramOperator gram(S);
  const SparseTable& tallTable = gram.tall() ? t.rows : t.columns;
  factorsOf(gram, settings.method, &tallTable, sqrtRow, sqrtColumn, settings, s, threads);
  return s;
}

namespace {

// The divisor 2^e of a table read in place whose largest value is m: e
// even, so that 2^(-e/2) folds into both sides' factors exactly; 0 within
// the range in which a table is left as it is.
int evenExponentFor(double m) {
  if (!(m <= DBL_MAX)) throw EngineError(kTotalBeyondDoubles);
  constexpr int kRange = 256;
  const int e = m > 0.0 ? std::ilogb(m) : 0;
  if (e >= -kRange && e <= kRange) return 0;
  return e - (e & 1);
}

// Each line's sum replaced by its factor 2^(-e/2) / sqrt(sum).
void foldIntoFactors(std::vector<double>& sums, int e) {
  for (double& x : sums) x = std::ldexp(1.0 / std::sqrt(x), -e / 2);
}

}  // namespace

Solution solve(const TableLines& lines, bool linesAreRows,
               const std::vector<std::string>& rowLabels,
               const std::vector<std::string>& columnLabels, const Settings& settings,
               Workers& threads) {
  const std::size_t rows = linesAreRows ? lines.lines() : lines.width();
  const std::size_t columns = linesAreRows ? lines.width() : lines.lines();
  if (rows < 2 || columns < 2) throw EngineError("the table needs at least 2 rows and 2 columns");
  if (settings.progress) settings.progress("preparing the table");
  Solution s;
  const std::vector<std::size_t> blocks = lines.lineBlocks(kBlockNonzeros);
  const int e = evenExponentFor(lines.largest(blocks, threads));
  // The engine's one copy: the other side's lines, undivided.
  const SparseTable copy = lines.transposed(threads);
  const LinesOf<std::uint64_t, std::uint32_t, double> other(
      lines.width(), lines.lines(), copy.row_start.data(), copy.column.data(), copy.value.data());
  const std::vector<std::size_t> otherBlocks = other.lineBlocks(kBlockNonzeros);
  const TableLines& rowLines = linesAreRows ? lines : other;
  const TableLines& columnLines = linesAreRows ? other : lines;
  const std::vector<std::size_t>& rowBlocks = linesAreRows ? blocks : otherBlocks;
  const std::vector<std::size_t>& columnBlocks = linesAreRows ? otherBlocks : blocks;

  std::vector<double> R = rowLines.sums(rowBlocks, e, threads);
  std::vector<double> C = columnLines.sums(columnBlocks, e, threads);
  margins(R, C, e, rowLabels, columnLabels, s);
  s.row_distance2 = rowLines.distances2(rowBlocks, R, C, e, s.row_mass, threads);
  s.column_distance2 = columnLines.distances2(columnBlocks, C, R, e, s.column_mass, threads);
  CompensatedSum inertia;
  for (std::size_t i = 0; i < s.row_mass.size(); ++i)
    inertia.add(s.row_mass[i] * s.row_distance2[i]);
  s.total_inertia = inertia.value();

  const std::vector<double> sqrtRow = squareRoots(s.row_mass);
  const std::vector<double> sqrtColumn = squareRoots(s.column_mass);
  // The sums are needed no more: they become the factors.
  foldIntoFactors(R, e);
  foldIntoFactors(C, e);
  const std::vector<double>& rowRho = R;
  const std::vector<double>& columnRho = C;
  FoldedOperator S({rowLines, rowBlocks, rowRho, sqrtRow},
                   {columnLines, columnBlocks, columnRho, sqrtColumn}, threads);
  GramOperator gram(S);
  if (methodFor(settings.method, gram.size()) == Method::Dense)
    throw EngineError("a table read in place is solved by Lanczos iterations only");
  factorsOf(gram, Method::Lanczos, nullptr, sqrtRow, sqrtColumn, settings, s, threads);
  return s;
}

}  // namespace quelmaro::ca

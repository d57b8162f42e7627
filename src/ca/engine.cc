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

// The grand total (scaled back) and the masses, from the counts, in s; the
// row and column sums returned. Refuses an empty row or column, one whose
// share of the total is below the doubles, and a total beyond them.
std::pair<std::vector<double>, std::vector<double>> margins(const Orientations& t, Solution& s,
                                                            Workers& threads) {
  std::vector<double> R = rowSums(t.rows, t.rowBlocks, threads);
  std::vector<double> C = rowSums(t.columns, t.columnBlocks, threads);
  const std::vector<std::string>& rowLabels = t.rows.row_labels;
  const std::vector<std::string>& columnLabels = t.rows.column_labels;
  for (std::size_t i = 0; i < R.size(); ++i)
    if (!(R[i] > 0.0)) throw EngineError("row " + rowLabels[i] + " has no counts");
  for (std::size_t j = 0; j < C.size(); ++j)
    if (!(C[j] > 0.0)) throw EngineError("column " + columnLabels[j] + " has no counts");
  CompensatedSum total;
  for (double x : R) total.add(x);
  const double scaledTotal = total.value();
  s.total = std::ldexp(scaledTotal, t.exponent);
  if (!(s.total <= DBL_MAX)) throw EngineError(kTotalBeyondDoubles);
  for (double x : R) s.row_mass.push_back(x / scaledTotal);
  for (double x : C) s.column_mass.push_back(x / scaledTotal);
  // A share of the total below the doubles (a count of 5e-324 beside 55)
  // would be a point of mass 0 and no coordinates: it is taken as empty.
  for (std::size_t i = 0; i < R.size(); ++i)
    if (!(s.row_mass[i] > 0.0)) throw EngineError(tooSmall("row", rowLabels[i]));
  for (std::size_t j = 0; j < C.size(); ++j)
    if (!(s.column_mass[j] > 0.0)) throw EngineError(tooSmall("column", columnLabels[j]));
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
// the orientation whose columns are the Gram side, `sqrtMass` their masses'
// square roots (the trivial direction).
Eigenpairs gramEigenpairs(Method method, GramOperator& gram, const SparseTable& tall,
                          const std::vector<double>& sqrtMass, int factors,
                          const Settings& settings, Workers& threads) {
  if (method == Method::Dense) return denseEigenpairs(tall, sqrtMass, factors, threads);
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

}  // namespace

Solution solve(SparseTable table, const Settings& settings) {
  Workers threads(std::max(settings.threads, 1));
  return solve(std::move(table), settings, threads);
}

Solution solve(SparseTable table, const Settings& settings, Workers& threads) {
  if (table.rows() < 2 || table.columns() < 2)
    throw EngineError("the table needs at least 2 rows and 2 columns");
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
  const bool tall = gram.tall();
  const std::vector<double>& sqrtGram = tall ? sqrtColumn : sqrtRow;
  const std::vector<double>& sqrtOther = tall ? sqrtRow : sqrtColumn;

  const int factors = std::clamp(settings.factors, 0, static_cast<int>(gram.size()) - 1);
  s.method = methodFor(settings.method, gram.size());
  if (settings.progress) settings.progress("solving");
  const Eigenpairs e = gramEigenpairs(s.method, gram, tall ? t.rows : t.columns, sqrtGram,
                                      factors, settings, threads);
  gram.freeScratch();
  s.complete = s.method == Method::Dense;
  s.eigenvalues = e.values;
  s.factors = static_cast<int>(e.vectors.size());
  s.products = e.products;
  s.restarts = e.restarts;

  refine(gram, e.vectors, sqrtGram, sqrtOther, s);
  fixSigns(s);
  return s;
}

}  // namespace quelmaro::ca

#include "lib/analyse_exact.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <memory>

#include "analysis/analysis.h"
#include "analysis/data.h"
#include "lib/point_figures.h"
#include "fault/statement.h"

namespace quelmaro::lib {
namespace {

std::string quote(const std::string& label) { return "'" + label + "'"; }

std::vector<std::size_t> activeOf(const std::vector<bool>& supplementary) {
  std::vector<std::size_t> active;
  for (std::size_t k = 0; k < supplementary.size(); ++k)
    if (!supplementary[k]) active.push_back(k);
  return active;
}

// The active part of the table, indexed by active positions.
struct Active {
  Active(const Table& t, const Supplementary& s)
      : table(t), rows(activeOf(s.rows)), columns(activeOf(s.columns)) {}
  float at(std::size_t i, std::size_t j) const { return table.at(rows[i], columns[j]); }

  const Table& table;
  std::vector<std::size_t> rows, columns;
};

bool anyCount(const Table& t, std::size_t i, const std::vector<std::size_t>& columns) {
  return std::any_of(columns.begin(), columns.end(),
                     [&](std::size_t j) { return t.at(i, j) != 0.0f; });
}

bool anyCountInColumn(const Table& t, std::size_t j, const std::vector<std::size_t>& rows) {
  return std::any_of(rows.begin(), rows.end(), [&](std::size_t i) { return t.at(i, j) != 0.0f; });
}

// An eigenvalue at or below this is taken as zero. The analysis matrix has
// the trivial eigenvalue 1, and its entries, sums of stored products, and
// so its eigenvalues carry absolute errors of a few units of the floats'
// last place for every attribute: the zero eigenvalues of rank-deficient
// tables come out within 1e-7 of zero, at 20 attributes too.
double rankTolerance(int numatt) { return 4.0 * numatt * FLT_EPSILON; }

std::string factorsText(int k) { return std::to_string(k) + (k == 1 ? " factor" : " factors"); }

// A point's squared distance to the active centroid from its counts over
// the other set's active points and their masses, and the cos2 and quality
// it gives.
void profileStatistics(Point& p, const std::vector<double>& counts,
                       const std::vector<double>& otherMasses) {
  double sum = 0.0;
  for (double c : counts) sum += c;
  double d2 = 0.0;
  for (std::size_t k = 0; k < counts.size(); ++k) {
    const double diff = counts[k] / sum - otherMasses[k];
    d2 += diff * diff / otherMasses[k];
  }
  p.distance2 = d2;
  setCosines(p);
}

class Analysis {
 public:
  Analysis(const Table& t, const Supplementary& s)
      : t_(t), s_(s), a_(t, s), d_(std::make_unique<RunData>()) {}

  Results run(std::optional<int> factors, std::string_view input,
              std::vector<std::string>& warnings) {
    RunData& d = *d_;
    d.NUMIND = static_cast<std::int32_t>(a_.rows.size());
    d.NUMATT = static_cast<std::int32_t>(a_.columns.size());
    for (int i = 1; i <= d.NUMIND; ++i)
      for (int j = 1; j <= d.NUMATT; ++j)
        d.Y[atY(i, j)] = a_.at(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(j - 1));
    formAnalysisMatrix(d);
    decompose(d);
    percentageBase(d);

    Results r;
    r.input = std::string(input);
    r.individuals = d.NUMIND;
    r.attributes = d.NUMATT;
    r.total = d.TOTAL.value();
    r.degrees_of_freedom = static_cast<long>(d.NUMIND - 1) * (d.NUMATT - 1);
    double cumulative = 0.0;
    for (int f = 1; f < d.NUMATT; ++f) {
      Eigenvalue e;
      e.factor = f;
      e.value = d.EIGVAL[d.NUMATT - f - 1].value();
      e.percent = percentageOf(d, d.NUMATT - f).value();
      cumulative += e.percent;
      // The floats' percents may sum past 100 by their rounding.
      e.cumulative_percent = std::min(cumulative, 100.0);
      r.eigenvalues.push_back(e);
    }
    r.factors = factorCount(factors, warnings);
    if (rank_ == 0)  // a table of zero inertia: its eigenvalues are rounding noise
      for (Eigenvalue& e : r.eigenvalues) e.percent = 0.0f, e.cumulative_percent = 0.0;
    d.NUMFAC = r.factors;
    attributeCoordinates(d);
    individualCoordinates(d);
    points(r);
    return r;
  }

 private:
  int factorCount(std::optional<int> asked, std::vector<std::string>& warnings) {
    const int most = d_->NUMATT - 1;
    int k = asked.value_or(t_.factors.value_or(std::min(5, most)));
    if (k > most) {
      if (asked)
        warnings.push_back("the active table has " + factorsText(most) + "; reporting " +
                           std::to_string(most) + " of the " + std::to_string(k) + " asked for");
      k = most;
    }
    int& rank = rank_;
    while (rank < most && d_->EIGVAL[most - rank - 1].value() > rankTolerance(d_->NUMATT)) ++rank;
    if (k > rank) {
      warnings.push_back("the active table has rank " + std::to_string(rank) + ": only " +
                         factorsText(rank) + " with non-zero inertia; reporting " +
                         std::to_string(rank) + (asked ? " of the " : " instead of the default ") +
                         std::to_string(k) + (asked ? " asked for" : ""));
      k = rank;
    }
    return k;
  }

  // One set of points, the individuals or the attributes, and what placing
  // them takes: the counts of one against the other set's active points,
  // its own coordinates (those of the k-th active point on factor f at
  // coords[k + lead * (f - 1)]) and the other set's, for the transition
  // formula of a supplementary point.
  struct Side {
    const std::vector<std::string>& labels;
    const std::vector<bool>& supplementary;
    const std::vector<std::size_t>& others;
    bool rows;
    const Real* coords;
    int lead;
    const Real* otherCoords;
    int otherLead;
    int sumStmt;
  };

  float count(const Side& s, std::size_t k, std::size_t other) const {
    return s.rows ? t_.at(k, other) : t_.at(other, k);
  }

  // The engine's coordinates of a supplementary point: its proportions of
  // the active total, their sum, and the transition formula on the side's
  // basis.
  std::vector<double> project(const Side& s, const TransitionBasis& basis, std::size_t k) const {
    std::array<Real, kMaxInd> y{};
    for (std::size_t o = 0; o < s.others.size(); ++o)
      y[o] = proportionOf(count(s, k, s.others[o]), d_->TOTAL);
    const Real sum = sumOf(s.sumStmt, y.data(), 1, basis.n);
    std::array<Real, kMaxFac> c{};
    transitionCoordinates(stmt::kIndCoord, y.data(), 1, sum, basis, c.data(), 1);
    std::vector<double> coordinates;
    for (int f = 1; f <= basis.factors; ++f) coordinates.push_back(c[f - 1].value());
    return coordinates;
  }

  std::vector<Point> pointsOf(const Side& s, const std::vector<double>& otherMasses,
                              int factors) const {
    const TransitionBasis basis = transitionBasis(*d_, s.otherCoords, s.otherLead,
                                                  static_cast<int>(s.others.size()), factors);
    std::vector<Point> points;
    int active = 0;
    for (std::size_t k = 0; k < s.labels.size(); ++k) {
      Point p;
      p.label = s.labels[k];
      p.supplementary = s.supplementary[k];
      if (p.supplementary) {
        p.coordinates = project(s, basis, k);
      } else {
        for (int f = 1; f <= factors; ++f)
          p.coordinates.push_back(s.coords[active + s.lead * (f - 1)].value());
        ++active;
      }
      std::vector<double> counts;
      for (std::size_t o : s.others) counts.push_back(count(s, k, o));
      profileStatistics(p, counts, otherMasses);
      points.push_back(std::move(p));
    }
    return points;
  }

  void points(Results& r) const {
    const RunData& d = *d_;
    // Masses from the active counts, in double.
    double n = 0.0;
    std::vector<double> rowMass(a_.rows.size(), 0.0), colMass(a_.columns.size(), 0.0);
    for (std::size_t i = 0; i < a_.rows.size(); ++i)
      for (std::size_t j = 0; j < a_.columns.size(); ++j) {
        const double v = a_.at(i, j);
        rowMass[i] += v;
        colMass[j] += v;
        n += v;
      }
    for (double& m : rowMass) m /= n;
    for (double& m : colMass) m /= n;

    const Side individuals{t_.rows, s_.rows,           a_.columns, true,         d.INDCOORD.data(),
                           kMaxInd, d.ATTCOORD.data(), kMaxAtt,    stmt::kRowSum};
    const Side attributes{t_.columns, s_.columns,        a_.rows, false,        d.ATTCOORD.data(),
                          kMaxAtt,    d.INDCOORD.data(), kMaxInd, stmt::kColSum};
    r.individual_points = pointsOf(individuals, colMass, r.factors);
    r.attribute_points = pointsOf(attributes, rowMass, r.factors);

    // The whole table's inertia from the rows, then every active point's share.
    double inertia = 0.0;
    std::size_t active = 0;
    for (const Point& p : r.individual_points)
      if (!p.supplementary) inertia += rowMass[active++] * p.distance2;
    r.total_inertia = inertia;
    r.chi_square = n * inertia;
    active = 0;
    for (Point& p : r.individual_points)
      if (!p.supplementary)
        setActiveFigures(p, rowMass[active++], inertia, r.eigenvalues, r.factors);
    active = 0;
    for (Point& p : r.attribute_points)
      if (!p.supplementary)
        setActiveFigures(p, colMass[active++], inertia, r.eigenvalues, r.factors);
  }

  const Table& t_;
  const Supplementary& s_;
  Active a_;
  std::unique_ptr<RunData> d_;
  int rank_ = 0;  // of the active table, as its eigenvalues give it
};

}  // namespace

void checkSupplementary(const Table& t, const Supplementary& s) {
  const Active a(t, s);
  // A table of the program's format with a single individual or attribute
  // is the engine's to take or refuse, as the program does.
  if (a.rows.size() < 2 && a.rows.size() < t.rows.size())
    throw SelectionError("--supplementary-individuals leaves fewer than 2 active individuals");
  if (a.columns.size() < 2 && a.columns.size() < t.columns.size())
    throw SelectionError("--supplementary-attributes leaves fewer than 2 active attributes");
  const std::vector<std::size_t> allRows = activeOf(std::vector<bool>(t.rows.size(), false));
  const std::vector<std::size_t> allColumns = activeOf(std::vector<bool>(t.columns.size(), false));
  // A supplementary point needs counts to be placed; an active one that had
  // counts must keep some (one without any is the engine's to refuse).
  for (std::size_t i = 0; i < t.rows.size(); ++i) {
    if (anyCount(t, i, a.columns)) continue;
    if (s.rows[i])
      throw SelectionError("supplementary individual " + quote(t.rows[i]) +
                           " has no counts in the active attributes");
    if (anyCount(t, i, allColumns))
      throw SelectionError("individual " + quote(t.rows[i]) +
                           " has only zeros in the active attributes (--supplementary-attributes)");
  }
  for (std::size_t j = 0; j < t.columns.size(); ++j) {
    if (anyCountInColumn(t, j, a.rows)) continue;
    if (s.columns[j])
      throw SelectionError("supplementary attribute " + quote(t.columns[j]) +
                           " has no counts in the active individuals");
    if (anyCountInColumn(t, j, allRows))
      throw SelectionError(
          "attribute " + quote(t.columns[j]) +
          " has only zeros in the active individuals (--supplementary-individuals)");
  }
}

Results analyse(const Table& table, const Supplementary& supp, std::optional<int> factors,
                std::string_view input, std::vector<std::string>& warnings) {
  return Analysis(table, supp).run(factors, input, warnings);
}

}  // namespace quelmaro::lib

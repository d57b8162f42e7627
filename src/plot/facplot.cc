#include "plot/facplot.h"

#include <span>
#include <string_view>

#include "io/fault.h"
#include "io/format.h"
#include "io/fpcheck.h"
#include "io/statement.h"

namespace quelmaro {
namespace {

// Leading dimensions of the coordinate tables and the factors they hold.
constexpr int kAttRows = 20;
constexpr int kIndRows = 80;
constexpr int kMaxFactors = 10;

// The grid: 46 rows of 40 two-character cells, the horizontal axis along
// row 23 and the vertical axis down cell 20.
constexpr int kRows = 46;
constexpr int kCells = 40;
constexpr int kAxisRow = 23;
constexpr int kAxisCell = 20;

// A plot whose range is zero on one factor puts every point where a
// coordinate of 0 falls on a range from -1 to 1: row 24, cell 21.
constexpr int kZeroRangeRow = 24;
constexpr int kZeroRangeCell = 21;

// A plot has at most 80 + 20 points, so at most 99 of them are hidden.
constexpr int kMaxOverprints = 100;

constexpr Iden kEmpty = {' ', ' '};
constexpr Iden kHorizAxis = {'+', '+'};
constexpr Iden kVertAxis = {'+', ' '};

constexpr std::string_view kPaperFormat =
    "'0',10X,\"CORRESPONDENCE ANALYSIS PLOT\",/,"
    "10X,\"FACTOR \",I2,\" VERSUS FACTOR \",I2,/";
// A grid row is 1X,40A2 of its cells; written as one text of their 80
// characters, 1X,A80 gives the same record.
constexpr std::string_view kRowFormat = "1X,A80";
constexpr std::string_view kAxesFormat =
    "'0',10X,\"HORIZ AXIS IS LOCATED AT Y = \",E20.7,/,"
    "10X,1X,\"VERT  AXIS IS LOCATED AT X = \",E20.7";
constexpr std::string_view kRangesFormat =
    "'0',10X,\"X-AXIS RANGE (XMAX-XMIN) = \",E20.7,/,"
    "10X,1X,\"Y-AXIS RANGE (YMAX-YMIN) = \",E20.7";
constexpr std::string_view kOverTitleFormat = "10X,\"OVERPRINT SUMMARY\"";
constexpr std::string_view kOverLineFormat = "10X,A10,\" PRINTS OVER\",A10";

// One group of points, individuals or attributes: their coordinates column
// by column with the table's leading dimension, and their identifiers.
struct Points {
  std::span<const Real> coord;
  int lead;
  std::int32_t count;
  std::span<const Iden> iden;

  Real on(int point, int factor) const { return coord[(point - 1) + lead * (factor - 1)]; }
};

struct Extents {
  std::array<Real, kMaxFactors> MIN;
  std::array<Real, kMaxFactors> MAX;
};

// The scale of the plot being drawn.
struct Scale {
  Real XMIN, XMAX, XRANGE;
  Real YMIN, YMAX, YRANGE;
};

struct Overprints {
  // Each entry: the identifier left in the cell, then the one not drawn.
  std::array<std::array<Iden, 2>, kMaxOverprints> OVERPR;
  std::int32_t NUMOVR = 0;
};

using PlotRow = std::array<Iden, kCells>;

// The smallest and largest coordinate of the group on each factor.
Extents extentsOf(const Points& g, std::int32_t NUMFAC) {
  Extents e;
  for (int f = 1; f <= NUMFAC; ++f) {
    Real lo = g.on(1, f);
    Real hi = lo;
    for (int p = 2; p <= g.count; ++p) {
      const Real c = g.on(p, f);
      if (c < lo) lo = c;
      if (c > hi) hi = c;
    }
    e.MIN[f - 1] = lo;
    e.MAX[f - 1] = hi;
  }
  return e;
}

Real smaller(Real a, Real b) { return b < a ? b : a; }
Real larger(Real a, Real b) { return b > a ? b : a; }

Scale scaleOf(const Extents& att, const Extents& ind, int h, int v) {
  Scale s;
  s.XMAX = larger(att.MAX[h - 1], ind.MAX[h - 1]);
  s.XMIN = smaller(att.MIN[h - 1], ind.MIN[h - 1]);
  s.XRANGE = checkedStore(stmt::kPlotScale, s.XMAX - s.XMIN);
  s.YMAX = larger(att.MAX[v - 1], ind.MAX[v - 1]);
  s.YMIN = smaller(att.MIN[v - 1], ind.MIN[v - 1]);
  s.YRANGE = checkedStore(stmt::kPlotScale, s.YMAX - s.YMIN);
  return s;
}

// Truncates a scaled row or cell value toward zero and clamps it to
// 1..last. The clamp comes first, so that no value is converted that the
// integer cannot hold; one that is not a number goes to 1.
int truncateClamped(Ext scaled, int last) {
  if (!(scaled >= Ext(1))) return 1;
  if (scaled >= Ext(last)) return last;
  return static_cast<int>(truncated(scaled));
}

int rowOf(const Scale& s, Real y) {
  if (s.YRANGE.value() == 0.0f) return kZeroRangeRow;
  return truncateClamped(((s.YMAX - y) / s.YRANGE) * Ext(kRows) + Ext(1), kRows);
}

int cellOf(const Scale& s, Real x) {
  if (s.XRANGE.value() == 0.0f) return kZeroRangeCell;
  return truncateClamped(((x - s.XMIN) / s.XRANGE) * Ext(kCells) + Ext(1), kCells);
}

bool isBackground(const Iden& c) { return c == kEmpty || c == kHorizAxis || c == kVertAxis; }

void clearRow(PlotRow& row, int r) {
  if (r == kAxisRow) {
    row.fill(kHorizAxis);
  } else {
    row.fill(kEmpty);
    row[kAxisCell - 1] = kVertAxis;
  }
}

// The first point in a cell keeps it; a later one is recorded as hidden.
void place(PlotRow& row, int cell, const Iden& d, Overprints& over) {
  Iden& c = row[cell - 1];
  if (isBackground(c)) {
    c = d;
    return;
  }
  over.OVERPR[over.NUMOVR] = {c, d};
  ++over.NUMOVR;
}

// The points of a plot, individuals first, then attributes, each group in
// its own order: the row and cell of each, found once per plot, and its
// identifier. Each grid row is built by a pass over all of them.
struct PlotPoints {
  int count = 0;
  std::array<int, kIndRows + kAttRows> row;
  std::array<int, kIndRows + kAttRows> cell;
  std::array<const Iden*, kIndRows + kAttRows> iden;
};

PlotPoints plotPoints(const Points& ind, const Points& att, const Scale& s, int h, int v) {
  PlotPoints pts;
  for (const Points* g : {&ind, &att}) {
    for (int p = 1; p <= g->count; ++p) {
      pts.row[pts.count] = rowOf(s, g->on(p, v));
      pts.cell[pts.count] = cellOf(s, g->on(p, h));
      pts.iden[pts.count] = &g->iden[p - 1];
      ++pts.count;
    }
  }
  return pts;
}

void placeRow(PlotRow& row, int r, const PlotPoints& pts, Overprints& over) {
  for (int k = 0; k < pts.count; ++k)
    if (pts.row[k] == r) place(row, pts.cell[k], *pts.iden[k], over);
}

void printOpening(Console& con, int h, int v) {
  con.pause(stmt::kPlotPause);
  con.write(stmt::kPlotHeading, kPaperFormat,
            ItemList<2>().add(Item::integer(h)).add(Item::integer(v)));
}

void printRow(Console& con, const PlotRow& row) {
  std::array<char, 2 * kCells> text;
  for (int c = 0; c < kCells; ++c) {
    text[2 * c] = row[c][0];
    text[2 * c + 1] = row[c][1];
  }
  con.write(stmt::kPlotRow, kRowFormat, ItemList<1>().add(Item::chars(text.data(), 2 * kCells)));
}

// The axis report gives half of each range, not the place of the axis
// between the extents.
void printReports(Console& con, const Scale& s) {
  const Real yHalf = store(s.YRANGE / Ext(2));
  const Real xHalf = store(s.XRANGE / Ext(2));
  con.write(stmt::kPlotAxes, kAxesFormat,
            ItemList<2>().add(Item::real(yHalf)).add(Item::real(xHalf)));
  con.write(stmt::kPlotRanges, kRangesFormat,
            ItemList<2>().add(Item::real(s.XRANGE)).add(Item::real(s.YRANGE)));
}

void printOverprints(Console& con, const Overprints& over) {
  con.pause(stmt::kPlotOverPause);
  con.write(stmt::kPlotOverTitle, kOverTitleFormat);
  for (int e = 0; e < over.NUMOVR; ++e) {
    con.write(stmt::kPlotOverLine, kOverLineFormat,
              ItemList<2>().add(Item::iden(over.OVERPR[e][0])).add(Item::iden(over.OVERPR[e][1])));
  }
}

void drawPlot(Console& con, const Points& ind, const Points& att, const Extents& indExt,
              const Extents& attExt, int h, int v) {
  printOpening(con, h, v);
  const Scale s = scaleOf(attExt, indExt, h, v);
  const PlotPoints pts = plotPoints(ind, att, s, h, v);
  Overprints over;
  PlotRow row;
  for (int r = 1; r <= kRows; ++r) {
    clearRow(row, r);
    placeRow(row, r, pts, over);
    printRow(con, row);
  }
  printReports(con, s);
  if (over.NUMOVR > 0) printOverprints(con, over);
}

}  // namespace

void FACPLOT(Console& con, const std::array<Real, 200>& ATTCOORD,
             const std::array<Real, 800>& INDCOORD, const std::int32_t& NUMIND,
             const std::int32_t& NUMATT, const std::int32_t& NUMFAC,
             const std::array<Iden, 80>& IDENIND, const std::array<Iden, 20>& IDENATT) {
  if (NUMFAC < 1) return;
  // The tables hold 10 factors of 80 individuals and 20 attributes; counts
  // beyond them would index outside the tables.
  if (NUMFAC > kMaxFactors || NUMIND > kIndRows || NUMATT > kAttRows)
    check(stmt::kPlotExtents, Code::F6096);

  const Points ind{INDCOORD, kIndRows, NUMIND, IDENIND};
  const Points att{ATTCOORD, kAttRows, NUMATT, IDENATT};
  const Extents attExt = extentsOf(att, NUMFAC);
  const Extents indExt = extentsOf(ind, NUMFAC);

  for (int h = 1; h <= NUMFAC; ++h) {
    for (int v = h + 1; v <= NUMFAC; ++v) drawPlot(con, ind, att, indExt, attExt, h, v);
  }
}

}  // namespace quelmaro

#include "plot/facplot.h"

#include <cstdint>
#include <span>
#include <string_view>

#include "fault/fault.h"
#include "text/format.h"
#include "arith/fpcheck.h"
#include "fault/statement.h"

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

constexpr Format kPaperFormat{
    "'0',10X,\"CORRESPONDENCE ANALYSIS PLOT\",/,"
    "10X,\"FACTOR \",I2,\" VERSUS FACTOR \",I2,/"};
constexpr Format kAxesFormat{
    "'0',10X,\"HORIZ AXIS IS LOCATED AT Y = \",E20.7,/,"
    "10X,1X,\"VERT  AXIS IS LOCATED AT X = \",E20.7"};
constexpr Format kRangesFormat{
    "'0',10X,\"X-AXIS RANGE (XMAX-XMIN) = \",E20.7,/,"
    "10X,1X,\"Y-AXIS RANGE (YMAX-YMIN) = \",E20.7"};
constexpr Format kOverTitleFormat{"10X,\"OVERPRINT SUMMARY\""};
constexpr Format kOverLineFormat{"10X,A10,\" PRINTS OVER\",A10"};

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

// A grid row is the record 1X,40A2 of its cells: a blank in column 1, the
// carriage control, then the 80 characters of the 40 cells. It is built as
// that record and handed to the console as it stands.
using PlotRow = std::array<char, 1 + 2 * kCells>;

char* cellText(PlotRow& row, int cell) { return &row[static_cast<std::size_t>(2 * cell - 1)]; }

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

// The backgrounds of the rows: the horizontal axis all along row 23, the
// vertical axis in cell 20 of every other row.
constexpr PlotRow backgroundRow(const Iden& cell, const Iden& axisCell) {
  PlotRow t{};
  t[0] = ' ';
  for (std::size_t c = 1; c <= static_cast<std::size_t>(kCells); ++c) {
    const Iden& fill = c == static_cast<std::size_t>(kAxisCell) ? axisCell : cell;
    t[2 * c - 1] = fill[0];
    t[2 * c] = fill[1];
  }
  return t;
}
constexpr PlotRow kAxisRowText = backgroundRow(kHorizAxis, kHorizAxis);
constexpr PlotRow kOtherRowText = backgroundRow(kEmpty, kVertAxis);

void clearRow(PlotRow& row, int r) { row = r == kAxisRow ? kAxisRowText : kOtherRowText; }

// The first point in a cell keeps it; a later one is recorded as hidden.
void place(PlotRow& row, int cell, const Iden& d, Overprints& over) {
  char* c = cellText(row, cell);
  const Iden shown = {c[0], c[1]};
  if (isBackground(shown)) {
    c[0] = d[0];
    c[1] = d[1];
    return;
  }
  over.OVERPR[over.NUMOVR] = {shown, d};
  ++over.NUMOVR;
}

// The points of the plots, individuals first, then attributes, each group
// in its own order, with their rows and cells. A factor's scale comes from
// its own extents alone, so the row of a point on factor v is the same in
// every plot with v upwards, and its cell on factor h in every plot with h
// across: each is found once, in the first plot that needs it.
//
// The points of a row are kept as a list in the order of the points: the
// first point of each row, and after each point the next one of its row.
constexpr int kMaxPoints = kIndRows + kAttRows;
constexpr std::uint8_t kNoPoint = 0xFF;

struct RowLists {
  std::array<std::uint8_t, kRows + 1> first;  // by row, from 1
  std::array<std::uint8_t, kMaxPoints> next;
};
using Cells = std::array<std::uint8_t, kMaxPoints>;

class PlotPoints {
 public:
  PlotPoints(const Points& ind, const Points& att) : groups_{&ind, &att} {
    eachPoint([this](int k, const Points& g, int p) { iden_[index(k)] = &g.iden[p - 1]; });
  }

  // The points of each row on factor v under the plot's scale s.
  const RowLists& rows(const Scale& s, int v) {
    RowLists& lists = rows_[index(v - 1)];
    if (!haveRows_[index(v - 1)]) {
      haveRows_[index(v - 1)] = true;
      std::array<std::uint8_t, kMaxPoints> rowOfPoint;
      eachPoint([&](int k, const Points& g, int p) {
        rowOfPoint[index(k)] = static_cast<std::uint8_t>(rowOf(s, g.on(p, v)));
      });
      // Linked from the last point back, so that each list runs forward.
      lists.first.fill(kNoPoint);
      for (int k = count() - 1; k >= 0; --k) {
        std::uint8_t& first = lists.first[rowOfPoint[index(k)]];
        lists.next[index(k)] = first;
        first = static_cast<std::uint8_t>(k);
      }
    }
    return lists;
  }

  // The cells of the points on factor h under the plot's scale s.
  const Cells& cells(const Scale& s, int h) {
    Cells& cells = cells_[index(h - 1)];
    if (!haveCells_[index(h - 1)]) {
      haveCells_[index(h - 1)] = true;
      eachPoint([&](int k, const Points& g, int p) {
        cells[index(k)] = static_cast<std::uint8_t>(cellOf(s, g.on(p, h)));
      });
    }
    return cells;
  }

  const Iden& iden(int k) const { return *iden_[index(k)]; }

 private:
  static std::size_t index(int i) { return static_cast<std::size_t>(i); }
  int count() const { return groups_[0]->count + groups_[1]->count; }

  // Calls f(k, group, p) for point p of each group, k counting all points.
  template <typename F>
  void eachPoint(F f) const {
    int k = 0;
    for (const Points* g : groups_)
      for (int p = 1; p <= g->count; ++p) f(k++, *g, p);
  }

  std::array<const Points*, 2> groups_;
  std::array<const Iden*, kMaxPoints> iden_;
  std::array<bool, kMaxFactors> haveRows_{};
  std::array<bool, kMaxFactors> haveCells_{};
  std::array<RowLists, kMaxFactors> rows_;
  std::array<Cells, kMaxFactors> cells_;
};

// Places the points of row r, in the order of the points.
void placeRow(PlotRow& row, int r, const RowLists& rows, const Cells& cells,
              const PlotPoints& pts, Overprints& over) {
  for (std::uint8_t k = rows.first[static_cast<std::size_t>(r)]; k != kNoPoint; k = rows.next[k])
    place(row, cells[k], pts.iden(k), over);
}

void printOpening(Console& con, int h, int v) {
  con.pause(stmt::kPlotPause);
  con.write(stmt::kPlotHeading, kPaperFormat,
            ItemList<2>().add(Item::integer(h)).add(Item::integer(v)));
}

void printRow(Console& con, const PlotRow& row) {
  con.record(stmt::kPlotRow, std::string_view(row.data(), row.size()));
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

void drawPlot(Console& con, PlotPoints& pts, const Extents& indExt, const Extents& attExt, int h,
              int v) {
  printOpening(con, h, v);
  const Scale s = scaleOf(attExt, indExt, h, v);
  const RowLists& rows = pts.rows(s, v);
  const Cells& cells = pts.cells(s, h);
  Overprints over;
  PlotRow row;
  for (int r = 1; r <= kRows; ++r) {
    clearRow(row, r);
    placeRow(row, r, rows, cells, pts, over);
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

  PlotPoints pts(ind, att);
  for (int h = 1; h <= NUMFAC; ++h) {
    for (int v = h + 1; v <= NUMFAC; ++v) drawPlot(con, pts, indExt, attExt, h, v);
  }
}

}  // namespace quelmaro

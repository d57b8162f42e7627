/*
 * Console output is built here from headings and rows, each write passing a statement constant.
 * The eigenvalue summary computes a percentage per line and leaves the latest in RunData. The two
 * tables only read RunData and share one row layout, picked from NUMFAC.
 */
#include "analysis/report.h"

#include <string_view>

#include "analysis/analysis.h"
#include "analysis/coordinates.h"
#include "text/format.h"
#include "fault/statement.h"

namespace quelmaro {
namespace {

constexpr Format kSummaryHeading{
    R"('0',10X,"EIGENVALUE SUMMARY",/,15X,"EIGENVALUE",10X,"PERCENT VARIATION",/,/)"};
constexpr Format kEigenvalueLine{"10X,F15.7,10X,F10.3"};
constexpr Format kAttributeHeading{
    R"('0',10X,"FACTORS FOR ATTRIBUTES",/,/,1X,"IDEN",5X,"FACTORS:  1 TO NUMFAC",/)"};
constexpr Format kIndividualHeading{
    R"('0',10X,"FACTORS FOR INDIVIDUALS",/,/,1X,"IDEN",5X,"FACTORS:  1 TO NUMFAC",/)"};
// Up to seven factors a row; factors 8 to 10 on a second record, factor 8
// under factor 1.
constexpr Format kFactorRow{"3X,A2,7F10.4"};
// The 5X spans the same columns as 3X and A2 together, which lines the second record up.
constexpr Format kLongFactorRow{"3X,A2,7F10.4,/,5X,3F10.4"};
constexpr int kRowWidth = 7;

// Seven factors still fit one record; eight select the long format.
const Format& rowFormat(std::int32_t numfac) {
  return numfac > kRowWidth ? kLongFactorRow : kFactorRow;
}

}  // namespace

void printEigenvalueSummary(Console& con, RunData& d) {
  con.write(stmt::kWriteSummary, kSummaryHeading);
  // The last eigenvalue is left out: NUMATT = 4 prints EIGVAL[2], [1] and [0], and NUMATT = 1
  // gives the heading alone.
  for (int k = d.NUMATT - 1; k >= 1; --k) {
    d.PCTVAR = percentageOf(d, k);
    con.write(stmt::kWriteEigenvalue, kEigenvalueLine,
              ItemList<2>().add(Item::real(d.EIGVAL[k - 1])).add(Item::real(d.PCTVAR)));
  }
}

void printAttributeTable(Console& con, const RunData& d) {
  con.write(stmt::kWriteAttTable, kAttributeHeading);
  for (int j = 1; j <= d.NUMATT; ++j)
    con.write(stmt::kWriteAttRow, rowFormat(d.NUMFAC),
              coordinateItems(d.IDENATT[j - 1], d.ATTCOORD, j, kMaxAtt, d.NUMFAC));
}

void printIndividualTable(Console& con, const RunData& d) {
  con.write(stmt::kWriteIndTable, kIndividualHeading);
  for (int i = 1; i <= d.NUMIND; ++i)
    con.write(stmt::kWriteIndRow, rowFormat(d.NUMFAC),
              coordinateItems(d.IDENIND[i - 1], d.INDCOORD, i, kMaxInd, d.NUMFAC));
}

}  // namespace quelmaro

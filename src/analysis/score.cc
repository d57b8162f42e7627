/*
 * Rows come from the same coordinateItems calls as the printed tables, but freeWrite is given no
 * format, whatever NUMFAC is.
 */
#include "analysis/score.h"

#include "analysis/coordinates.h"
#include "fault/statement.h"

namespace quelmaro {

void writeScores(RecordSink& unit, const RunData& d) {
  for (int i = 1; i <= d.NUMIND; ++i)
    freeWrite(unit, stmt::kWriteIndScores,
              coordinateItems(d.IDENIND[i - 1], d.INDCOORD, i, kMaxInd, d.NUMFAC));
  // j counts from 1, hence j - 1 for the identifier.
  for (int j = 1; j <= d.NUMATT; ++j)
    freeWrite(unit, stmt::kWriteAttScores,
              coordinateItems(d.IDENATT[j - 1], d.ATTCOORD, j, kMaxAtt, d.NUMFAC));
}

}  // namespace quelmaro

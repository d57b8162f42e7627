/*
 * Fills the run's data through the reader: sizes, identifier option, one read per individual, then
 * the attribute identifiers. The sizes are checked before any row is read, because they bound the
 * loops and array positions that follow. A failed check ends the run with a diagnostic on the
 * input file.
 */
#include "analysis/input.h"

#include <array>

#include "fault/fault.h"
#include "fault/statement.h"

namespace quelmaro {
namespace {

// NUMFAC as it stands after lowering to NUMATT - 1.
std::int32_t loweredFactors(std::int32_t numfac, std::int32_t numatt) {
  // With NUMATT 5, a NUMFAC of 9 or 5 gives 4 and 3 stays 3; zero and negative values pass
  // unchanged.
  return numfac >= numatt ? numatt - 1 : numfac;
}

// The arrays have no room beyond the limits: such counts end the run.
void checkCounts(const RunData& d, std::string_view fileName) {
  // NUMFAC counts as lowered: 15 passes with 8 attributes, as 7, but fails with 20.
  const bool fits = d.NUMIND >= 1 && d.NUMIND <= kMaxInd && d.NUMATT >= 1 &&
                    d.NUMATT <= kMaxAtt && loweredFactors(d.NUMFAC, d.NUMATT) <= kMaxFac;
  if (!fits) fail(stmt::kCheckSizes, Code::F6096, Kind::Read, fileName);
}

// One individual: its values, with the identifier before or after them.
void readIndividual(FreeReader& reader, RunData& d, int i) {
  std::array<ReadItem, kMaxAtt + 1> items;
  int n = 0;
  const ReadItem iden = ReadItem::text(d.IDENIND[i - 1].data(), 2);
  if (d.INOPT == 1) items[n++] = iden;
  for (int j = 1; j <= d.NUMATT; ++j) items[n++] = ReadItem::real(d.Y[atY(i, j)]);
  if (d.INOPT == 0) items[n++] = iden;
  reader.read(d.INOPT == 0 ? stmt::kReadRowValuesFirst : stmt::kReadRowIdenFirst,
              std::span<const ReadItem>(items.data(), static_cast<std::size_t>(n)));
}

}  // namespace

void readInput(FreeReader& reader, std::string_view fileName, RunData& d) {
  const ReadItem sizes[] = {ReadItem::integer(d.NUMIND), ReadItem::integer(d.NUMATT),
                            ReadItem::integer(d.NUMFAC)};
  reader.read(stmt::kReadSizes, sizes);
  checkCounts(d, fileName);

  const ReadItem option[] = {ReadItem::integer(d.INOPT)};
  reader.read(stmt::kReadOption, option);
  // readIndividual places the identifier only for 0 or 1, so other values must stop here.
  if (d.INOPT != 0 && d.INOPT != 1) fail(stmt::kReadOption, Code::F6101, Kind::Read, fileName);

  for (int i = 1; i <= d.NUMIND; ++i) readIndividual(reader, d, i);

  std::array<ReadItem, kMaxAtt> idens;
  for (int j = 1; j <= d.NUMATT; ++j) idens[j - 1] = ReadItem::text(d.IDENATT[j - 1].data(), 2);
  reader.read(stmt::kReadAttIdens,
              std::span<const ReadItem>(idens.data(), static_cast<std::size_t>(d.NUMATT)));

  // Keeps column NUMATT - f at 1 or above in attributeCoordinates.
  d.NUMFAC = loweredFactors(d.NUMFAC, d.NUMATT);
}

}  // namespace quelmaro

// The items of one identifier and its coordinates on factors 1 to NUMFAC,
// as the factor tables and the score file write them.
#pragma once

#include <array>
#include <cstdint>

#include "analysis/data.h"
#include "text/format.h"

namespace quelmaro {

using CoordinateItems = ItemList<kMaxFac + 1>;

// coords holds the coordinate of entry index on factor f at
// (index - 1) + lead * (f - 1).
template <std::size_t N>
CoordinateItems coordinateItems(const Iden& iden, const std::array<Real, N>& coords, int index,
                                int lead, std::int32_t numfac) {
  CoordinateItems items;
  items.add(Item::iden(iden));
  for (int f = 1; f <= numfac; ++f) items.add(Item::real(coords[(index - 1) + lead * (f - 1)]));
  return items;
}

}  // namespace quelmaro

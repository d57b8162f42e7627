// FACPLOT: a character scatter plot on the console for every pair of
// reported factors, with the axis and range reports and the summary of the
// points hidden by others.
#pragma once

#include <array>
#include <cstdint>

#include "io/console.h"
#include "text/iden.h"
#include "arith/real.h"

namespace quelmaro {

// ATTCOORD is 20 x 10 and INDCOORD 80 x 10, column by column.
void FACPLOT(Console& con, const std::array<Real, 200>& ATTCOORD,
             const std::array<Real, 800>& INDCOORD, const std::int32_t& NUMIND,
             const std::int32_t& NUMATT, const std::int32_t& NUMFAC,
             const std::array<Iden, 80>& IDENIND, const std::array<Iden, 20>& IDENATT);

}  // namespace quelmaro

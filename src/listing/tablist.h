// TABLIST: the counts of the run and the contingency table as read, printed
// seven attributes a page, each page ending with the paper pause.
#pragma once

#include <array>
#include <cstdint>

#include "io/console.h"
#include "text/iden.h"
#include "arith/real.h"

namespace quelmaro {

// Y is 80 x 20, column by column.
void TABLIST(Console& con, const std::array<Real, 1600>& Y, const std::array<Iden, 80>& IDENIND,
             const std::array<Iden, 20>& IDENATT, const std::int32_t& NUMIND,
             const std::int32_t& NUMATT, const std::int32_t& NUMFAC);

}  // namespace quelmaro

// The model every MCA output of the companion is written from: the
// library's own (quelmaro/mca_results.h), named here in the companion's
// namespace.
#pragma once

#include "quelmaro/mca_results.h"

namespace quelmaro::companion {

using quelmaro::McaResults;
using quelmaro::RespondentFigures;
using quelmaro::RespondentWalk;

}  // namespace quelmaro::companion

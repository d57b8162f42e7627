// The results model every output of the companion is written from: the
// library's own (quelmaro/results.h), named here in the companion's
// namespace.
#pragma once

#include "quelmaro/results.h"

namespace quelmaro::companion {

using quelmaro::Eigenvalue;
using quelmaro::Engine;
using quelmaro::Point;
using quelmaro::Results;
using quelmaro::SolverReport;

}  // namespace quelmaro::companion

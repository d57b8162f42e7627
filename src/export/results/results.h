// The results model every output of the companion is written from: the
// library's own (quelmaro/results.h), named here in the companion's
// namespace.
#pragma once

#include "quelmaro/results.h"

namespace quelmaro::companion {

using quelmaro::DescribedPoint;
using quelmaro::Eigenvalue;
using quelmaro::Engine;
using quelmaro::FactorDescription;
using quelmaro::Point;
using quelmaro::Pole;
using quelmaro::Results;
using quelmaro::SolverReport;

}  // namespace quelmaro::companion

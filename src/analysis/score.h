// The score file: one free-form record group per individual, then one per
// attribute, each the identifier and its coordinates on the factors.
#pragma once

#include "analysis/data.h"
#include "text/format.h"

namespace quelmaro {

void writeScores(RecordSink& unit, const RunData& d);

}  // namespace quelmaro

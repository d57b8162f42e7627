// The descriptions of the factors (Results::factor_descriptions,
// McaResults::factor_descriptions), derived from the analyses' figures
// alone: what each factor sets apart, as FactoMineR's dimdesc reports it.
//
// Needs results whose points carry their coordinates on every reported
// factor (and, for the MCA, its categories' counts and its questions'
// eta^2). Throws nothing but std::bad_alloc; any thread may call it on
// results of its own.
#pragma once

#include <vector>

#include "quelmaro/mca_results.h"
#include "quelmaro/results.h"

namespace quelmaro::lib {

// Each reported factor's rows and columns ordered by coordinate, with
// their poles.
std::vector<FactorDescription> describeFactors(const Results& r);

// Each reported factor's one-way analyses of variance of the active
// respondents' coordinates, from the categories' coordinates: a category's
// respondents have the mean coordinate sqrt(lambda) times the category's
// (the transition formula), and their total sum of squares is N lambda.
std::vector<mca::FactorDescription> describeFactors(const McaResults& r);

}  // namespace quelmaro::lib

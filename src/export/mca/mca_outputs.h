// The results of a multiple correspondence analysis as data: the JSON
// document ("analysis": "mca"; one key, one eigenvalue or one point a line,
// numbers in their shortest digits) and the RFC 4180 tables
// eigenvalues.csv, categories.csv, variables.csv, quantitative.csv (when
// there are numeric columns) and individuals.csv (when the respondents are
// reported). Supplementary points have empty (null) mass, inertia and
// contributions.
#pragma once

#include <string>
#include <vector>

#include "export/mca/mca_results.h"
#include "export/outputs/csv.h"

namespace quelmaro::companion {

std::string mcaJsonText(const McaResults& r);

// The names of the tables mcaCsvFiles gives, in its order, for results
// with numeric columns or not and with the respondents reported or not.
std::vector<std::string> mcaCsvFileNames(bool quantitative, bool individuals);
std::vector<CsvFile> mcaCsvFiles(const McaResults& r);

}  // namespace quelmaro::companion

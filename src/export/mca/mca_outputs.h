// The results of a multiple correspondence analysis as data: the JSON
// document ("analysis": "mca"; one key, one eigenvalue or one point a line,
// numbers in their shortest digits) and the RFC 4180 tables
// eigenvalues.csv, categories.csv, variables.csv, quantitative.csv (when
// there are numeric columns), factor_descriptions.csv (each factor's
// numeric columns, questions and categories whose tests set it apart) and
// individuals.csv (when the respondents are reported). Supplementary
// points have empty (null) mass, inertia and contributions. Text cells are guarded against formulas as the
// companion's CSV tables are (export/outputs/csv.h), unless Raw.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export/mca/mca_results.h"
#include "export/outputs/csv.h"
#include "export/outputs/pieces.h"

namespace quelmaro::companion {

// Each output is written as a stream, handed to the sink in pieces: the
// respondents' lines are never whole in memory. Their text is formatted
// on up to `threads` threads, the same bytes for any number.
void writeMcaJson(const McaResults& r, const Sink& sink, int threads = 1);
// The same document whole, for a caller that wants it in memory.
std::string mcaJsonText(const McaResults& r);

// The names of the tables, for results with numeric columns or not and
// with the respondents reported or not.
std::vector<std::string> mcaCsvFileNames(bool quantitative, bool individuals);
// Writes the table of that name (one of mcaCsvFileNames; throws
// std::invalid_argument for another).
void writeMcaCsv(const McaResults& r, std::string_view name, const Sink& sink,
                 CsvCells cells = CsvCells::Guarded, int threads = 1);

}  // namespace quelmaro::companion

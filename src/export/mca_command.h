// The multiple correspondence analysis as quelmaro-export runs it (mca
// QUESTIONNAIRE): the questionnaire read and analysed, and what its
// results give each output, on the run every analysis command takes
// (export/pipeline.h), with its messages and exit status (0 success, 1 a
// bad table, a missing file, a failed analysis or write, 2 a bad choice of
// columns or respondents), the failures thrown to the command.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "export/maps/svg_map.h"
#include "export/mca/questionnaire.h"
#include "export/pipeline.h"

namespace quelmaro::companion {

struct McaRequest {
  std::string table;  // the questionnaire; "-" reads standard input
  int stdin_fd = 0;   // the descriptor of standard input
  // The outputs, with the questionnaire among the inputs and the CSV
  // tables mcaCsvFileNames gives for the questionnaire's options.
  OutputPlan outputs;
  char separator = ',';
  std::optional<int> factors;  // default: min(5, J - Q)
  bool csv_raw = false;  // the CSV tables' text cells as they are (--csv-raw)
  int threads = 1;
  MapOptions map;  // the maps' labels, colours and sizes
  bool full_category_labels = false;  // "question=answer" on every category of the maps and page
  bool interactive = false;           // the page's one inline script
  // The columns' roles and the supplementary respondents; keep_labels is
  // false for no respondents in the outputs.
  QuestionnaireOptions questionnaire;
};

// Writes the outputs through the companion's set of files, its notes and
// warnings as lines "quelmaro-export: ..." on err; returns 0. Throws
// UsageError or RunFailure (export/failure.h), or the FileError of a file
// the run reads or writes, for the command to report.
int runMca(const McaRequest& request, std::ostream& err);

}  // namespace quelmaro::companion

// The multiple correspondence analysis as quelmaro-export runs it
// (--mca TABLE): the questionnaire read, analysed and written to the
// outputs asked for, with its messages and exit status (0 success, 1 a bad
// table, a missing file, a failed analysis or write, 2 a bad choice of
// columns or respondents), the failures thrown to the command.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "export/maps/svg_map.h"
#include "export/mca/questionnaire.h"

namespace quelmaro::companion {

struct McaRequest {
  std::string table;  // the questionnaire; "-" reads standard input
  int stdin_fd = 0;   // the descriptor of standard input
  std::string output, csv_dir, svg_dir, html_file;  // output: empty or - for standard output
  char separator = ',';
  std::optional<int> factors;  // default: min(5, J - Q)
  bool force = false;
  bool csv_raw = false;  // the CSV tables' text cells as they are (--csv-raw)
  int threads = 1;
  MapOptions map;  // the maps' labels, colours and sizes
  bool full_category_labels = false;  // "question=answer" on every category of the maps and page
  bool interactive = false;           // the page's one inline script
  // The columns' roles and the supplementary respondents; keep_labels is
  // false for no respondents in the outputs.
  QuestionnaireOptions questionnaire;
};

// Writes the outputs through the companion's set of files (the JSON
// document to standard output by default), its notes and warnings as lines
// "quelmaro-export: ..." on err; returns 0. Throws UsageError or RunFailure
// (export/failure.h), or the FileError of a file the run reads or writes,
// for the command to report.
int runMca(const McaRequest& request, std::ostream& err);

}  // namespace quelmaro::companion

// The MCA's run: its questionnaire read and analysed, and its outputs
// made from the results.
#include "export/mca_command.h"

#include <sys/stat.h>

#include <ostream>

#include "export/failure.h"
#include "export/maps/svg_map.h"
#include "export/mca/mca_outputs.h"
#include "export/mca/mca_page.h"
#include "export/mca/questionnaire.h"
#include "export/outputs/files.h"
#include "export/tables/table_error.h"
#include "lib/program.h"
#include "quelmaro/mca.h"

namespace quelmaro::companion {
namespace {

// The questionnaire read into answer codes, its notes and warnings named
// by the input; its size read first, for the reader's estimate.
Questionnaire readAnswers(const McaRequest& q, const std::string& name, Messages& messages) {
  // A copy, because the request is const and the input's size is filled in below.
  QuestionnaireOptions options = q.questionnaire;
  try {
    const InputFile input(q.table, q.stdin_fd);
    struct stat st {};
    // A pipe or a failed fstat is no error: input_bytes then keeps the request's value, 0 by
    // default, and only the estimate is lost.
    if (::fstat(input.fd(), &st) == 0 && S_ISREG(st.st_mode))
      options.input_bytes = static_cast<std::uint64_t>(st.st_size);
    // The reader works on input's descriptor, so input is declared first and outlives it.
    RecordReader records(input.fd(), name, q.separator);
    Questionnaire questionnaire = readQuestionnaire(records, name, options);
    for (std::string& n : questionnaire.notes) messages.notes.push_back(name + ": " + std::move(n));
    for (std::string& w : questionnaire.warnings)
      messages.warnings.push_back(name + ": " + std::move(w));
    return questionnaire;
  } catch (const TableError& e) {
    // A fault in the table ends as a RunFailure naming the input; a bad name in an option ends as
    // a UsageError without it, since the options are at fault. Other exceptions pass through.
    throw RunFailure(name + ": " + e.what());
  } catch (const ChoiceError& e) {
    throw UsageError(e.what());
  }
}

McaResults analyseQuestionnaire(const McaRequest& q, const std::string& name, Messages& messages) {
  Questionnaire questionnaire = readAnswers(q, name, messages);  // its codes go to the analysis
  McaOptions analysis;
  analysis.input = q.table;
  analysis.keep_respondents = q.questionnaire.keep_labels;
  analysis.factors = q.factors;
  analysis.threads = q.threads;
  // The lambda moves the answers and labels out of questionnaire, so it can give its result only
  // once.
  McaResults r = analysed(name, [&] {
    return lib::analyseAnswers(std::move(questionnaire.answers), std::move(questionnaire.labels),
                               questionnaire.numbered, analysis);
  });
  for (std::string& w : r.analysis.warnings) messages.warnings.push_back(std::move(w));
  return r;
}

// The categories' maps, and the respondents' when they are drawn.
std::vector<std::string (*)(int, int)> mapNamesOf(const McaResults& r) {
  // The names listed here must agree with the maps draw hands over, which are named by the same
  // two functions.
  if (r.individuals && r.respondents <= kMostRespondentsDrawn)
    return {svgMapFileName, respondentsMapFileName};
  return {svgMapFileName};
}

// The closures hold references to r and q, so both must outlive the returned outputs; runMca keeps
// them until finish returns.
ResultOutputs outputsOf(const McaResults& r, const McaRequest& q) {
  const CsvCells cells = q.csv_raw ? CsvCells::Raw : CsvCells::Guarded;
  ResultOutputs outputs;
  outputs.factors = r.analysis.factors;
  outputs.json = [&r, threads = q.threads](const Sink& sink) { writeMcaJson(r, sink, threads); };
  outputs.csv = [&r, cells, threads = q.threads](std::string_view table, const Sink& sink) {
    writeMcaCsv(r, table, sink, cells, threads);
  };
  outputs.mapNames = mapNamesOf(r);
  outputs.charts = [&r, &q] { return mcaCharts(r, q.full_category_labels); };
  outputs.draw = [&r, &q](bool page) {
    // The interactive page's maps carry what its zooming reads; the files
    // keep their bytes.
    const bool zoomed = page && q.interactive;
    // The plain maps are skipped only when nothing would use them: an interactive page draws its
    // own zoomable ones, and an empty svgDir means no map files. With a svgDir as well, the maps
    // are made twice, once for each use; a page that is not interactive shares the files' maps.
    McaMaps maps = zoomed && q.outputs.svgDir.empty()
                       ? McaMaps{}
                       : mcaMaps(r, q.map, q.full_category_labels);
    Drawings drawn;
    if (page)
      drawn.page = mcaPage(r,
                           zoomed ? mcaMaps(r, zoomableOptions(q.map), q.full_category_labels) : maps,
                           {q.interactive, q.full_category_labels});
    // The page comes before these loops because they move the maps out. Each name is built from h
    // and v before emplace_back moves the map.
    for (SvgMap& map : maps.categories)
      drawn.maps.emplace_back(svgMapFileName(map.h, map.v), std::move(map));
    for (SvgMap& map : maps.respondents)
      drawn.maps.emplace_back(respondentsMapFileName(map.h, map.v), std::move(map));
    return drawn;
  };
  return outputs;
}

}  // namespace

int runMca(const McaRequest& q, std::ostream& err) {
  AnalysisRun run(q.outputs, q.stdin_fd);
  const std::string name = inputName(q.table);
  Messages messages;
  const McaResults r = analyseQuestionnaire(q, name, messages);
  run.finish(outputsOf(r, q), std::move(messages), name, err);
  return 0;
}

}  // namespace quelmaro::companion

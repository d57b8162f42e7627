#include "export/mca_command.h"

#include <sys/stat.h>

#include <ostream>

#include "export/failure.h"
#include "export/maps/svg_map.h"
#include "export/mca/mca_outputs.h"
#include "export/mca/mca_page.h"
#include "export/mca/questionnaire.h"
#include "export/outputs/files.h"
#include "export/run_outputs.h"
#include "export/tables/table_error.h"
#include "lib/program.h"
#include "quelmaro/mca.h"

namespace quelmaro::companion {
namespace {

void checkTargets(const McaRequest& q, FileSet& files) {
  files.input(q.table, "the questionnaire", q.stdin_fd);
  files.check(jsonTarget(q.output), "-o");
  if (!q.csv_dir.empty())
    for (const std::string& name :
         mcaCsvFileNames(!q.questionnaire.supplementary_quantitative.empty(),
                         q.questionnaire.keep_labels))
      files.check(inFolder(q.csv_dir, name), "--csv", true);
  if (!q.html_file.empty()) files.check(q.html_file, "--html");
  if (!q.svg_dir.empty()) files.checkFolder(q.svg_dir, "--svg");
  files.checkFolders();
}

McaResults analyseQuestionnaire(const McaRequest& q, const std::string& name,
                                std::vector<std::string>& notes,
                                std::vector<std::string>& warnings) {
  QuestionnaireOptions options = q.questionnaire;
  Questionnaire questionnaire;  // its answer codes go when the analysis is made
  try {
    const InputFile input(q.table, q.stdin_fd);
    struct stat st {};
    if (::fstat(input.fd(), &st) == 0 && S_ISREG(st.st_mode))
      options.input_bytes = static_cast<std::uint64_t>(st.st_size);
    RecordReader records(input.fd(), name, q.separator);
    questionnaire = readQuestionnaire(records, name, options);
    for (std::string& n : questionnaire.notes) notes.push_back(name + ": " + std::move(n));
    for (std::string& w : questionnaire.warnings) warnings.push_back(name + ": " + std::move(w));
  } catch (const TableError& e) {
    throw RunFailure(name + ": " + e.what());
  } catch (const ChoiceError& e) {
    throw UsageError(e.what());
  }
  McaOptions analysis;
  analysis.input = q.table;
  analysis.keep_respondents = q.questionnaire.keep_labels;
  analysis.factors = q.factors;
  analysis.threads = q.threads;
  McaResults r;
  try {
    r = lib::analyseAnswers(std::move(questionnaire.answers), std::move(questionnaire.labels),
                            questionnaire.numbered, analysis);
  } catch (const InputError& e) {
    throw CommandFailure(e.origin() == InputError::Origin::Options ? 2 : 1, name + ": " + e.what());
  } catch (const RunError& e) {
    throw RunFailure(e.what());
  }
  for (std::string& w : r.analysis.warnings) warnings.push_back(std::move(w));
  return r;
}

}  // namespace

int runMca(const McaRequest& q, std::ostream& err) {
  FileSet files(q.force);
  checkTargets(q, files);
  const std::string name = inputName(q.table);
  std::vector<std::string> notes, warnings;
  const McaResults r = analyseQuestionnaire(q, name, notes, warnings);
  warnOfNoMaps(q.svg_dir, r.analysis.factors, warnings);
  writeLines(err, "note", notes);
  writeLines(err, "warning", warnings);

  // One output at a time, each handed to the set (a file is written out
  // then) before the next is made.
  writeOutputSet(files, name, [&] {
    const std::vector<Chart> charts = !q.svg_dir.empty() && r.analysis.factors >= 2
                                          ? mcaCharts(r, q.full_category_labels)
                                          : std::vector<Chart>{};
    if (r.individuals && r.respondents <= kMostRespondentsDrawn)
      checkMapNames(files, q.svg_dir, r.analysis.factors,
                    {svgMapFileName, respondentsMapFileName}, charts);
    else
      checkMapNames(files, q.svg_dir, r.analysis.factors, {svgMapFileName}, charts);
    if (!q.csv_dir.empty()) {
      files.createFolder(q.csv_dir);
      for (const std::string& table : mcaCsvFileNames(!r.quantitative_names.empty(), r.individuals))
        files.add(inFolder(q.csv_dir, table),
                  FileSet::Producer([&r, table, cells = q.csv_raw ? CsvCells::Raw
                                                                  : CsvCells::Guarded](
                                        const Sink& sink) { writeMcaCsv(r, table, sink, cells); }));
    }
    if (!q.svg_dir.empty() || !q.html_file.empty()) {
      const McaMaps maps = mcaMaps(r, q.map, q.full_category_labels);
      if (!q.svg_dir.empty() && !maps.categories.empty()) {
        files.createFolder(q.svg_dir);
        for (const SvgMap& map : maps.categories)
          files.add(inFolder(q.svg_dir, svgMapFileName(map.h, map.v)), svgFile(map));
        for (const SvgMap& map : maps.respondents)
          files.add(inFolder(q.svg_dir, respondentsMapFileName(map.h, map.v)), svgFile(map));
        addCharts(files, q.svg_dir, charts);
      }
      if (!q.html_file.empty())
        files.add(q.html_file, mcaPage(r, maps, {q.interactive, q.full_category_labels}));
    }
    files.add(jsonTarget(q.output),
              FileSet::Producer([&r](const Sink& sink) { writeMcaJson(r, sink); }));
  });
  return 0;
}

}  // namespace quelmaro::companion

// The run the analysis commands share: its outputs checked, written and
// committed.
#include "export/pipeline.h"

#include <filesystem>
#include <ostream>
#include <stdexcept>

#include "export/outputs/version.h"

namespace quelmaro::companion {
namespace {

// A file of a folder output (--csv, --svg).
std::string inFolder(const std::string& dir, std::string_view name) {
  return (std::filesystem::path(dir) / name).string();
}

// With --svg and fewer than 2 factors reported, the warning that no map is
// written.
void warnOfNoMaps(const std::string& svgDir, int factors, std::vector<std::string>& warnings) {
  if (!svgDir.empty() && factors < 2)
    warnings.push_back("--svg: " + std::to_string(factors) +
                       (factors == 1 ? " factor" : " factors") +
                       " reported, and a map needs 2: no map written");
}

// Each line as "quelmaro-export: KIND: line" on err.
void writeLines(std::ostream& err, std::string_view kind, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) err << kProgram << ": " << kind << ": " << line << '\n';
}

}  // namespace

std::string inputName(const std::string& input) {
  return input == "-" ? "standard input" : input;
}

AnalysisRun::AnalysisRun(OutputPlan plan, int stdinFd)
    : plan_(std::move(plan)), files_(plan_.force) {
  for (const OutputPlan::Input& input : plan_.inputs) files_.input(input.name, input.what, stdinFd);
  if (!plan_.json.empty()) files_.check(plan_.json, "-o");
  if (!plan_.file.empty()) files_.check(plan_.file, plan_.fileOption);
  if (!plan_.csvDir.empty())
    for (const std::string& table : plan_.csvTables)
      files_.check(inFolder(plan_.csvDir, table), "--csv", true);
  if (!plan_.html.empty()) files_.check(plan_.html, "--html");
  if (!plan_.svgDir.empty()) files_.checkFolder(plan_.svgDir, "--svg");
  files_.checkFolders();
}

void AnalysisRun::finish(const ResultOutputs& outputs, Messages messages,
                         const std::string& inputName, std::ostream& err) {
  warnOfNoMaps(plan_.svgDir, outputs.factors, messages.warnings);
  writeLines(err, "note", messages.notes);
  writeLines(err, "warning", messages.warnings);
  try {
    writeOutputs(outputs);
    files_.commit();
  } catch (const std::invalid_argument& e) {
    throw RunFailure(inputName + ": no map can be drawn: " + e.what());
  }
}

// The maps of every pair of factors H < V, by each of their names, then
// the charts, in the folder of --svg: known only once the factors are.
void AnalysisRun::checkMapNames(const ResultOutputs& outputs, const std::vector<Chart>& charts) {
  if (plan_.svgDir.empty()) return;
  for (int h = 1; h <= outputs.factors; ++h)
    for (int v = h + 1; v <= outputs.factors; ++v)
      for (const auto mapName : outputs.mapNames)
        files_.check(inFolder(plan_.svgDir, mapName(h, v)), "--svg", true);
  for (const Chart& chart : charts)
    files_.check(inFolder(plan_.svgDir, chart.name), "--svg", true);
}

// One output at a time, each handed to the set (a file is written out
// then) before the next is made; the JSON and CSV as streams.
void AnalysisRun::writeOutputs(const ResultOutputs& outputs) {
  const bool maps = !plan_.svgDir.empty() && outputs.factors >= 2;
  const std::vector<Chart> charts = maps ? outputs.charts() : std::vector<Chart>{};
  checkMapNames(outputs, charts);
  // The folders first: another output may be named in one.
  if (!plan_.csvDir.empty()) files_.createFolder(plan_.csvDir);
  if (maps) files_.createFolder(plan_.svgDir);
  if (!plan_.json.empty()) files_.add(plan_.json, FileSet::Producer(outputs.json));
  if (!plan_.file.empty()) files_.add(plan_.file, outputs.file);
  if (!plan_.csvDir.empty())
    for (const std::string& table : plan_.csvTables)
      files_.add(inFolder(plan_.csvDir, table),
                 FileSet::Producer(
                     [&outputs, &table](const Sink& sink) { outputs.csv(table, sink); }));
  if (plan_.svgDir.empty() && plan_.html.empty()) return;
  Drawings drawn = outputs.draw(!plan_.html.empty());
  if (maps) {
    for (const auto& [name, map] : drawn.maps)
      files_.add(inFolder(plan_.svgDir, name), svgFile(map));
    for (const Chart& chart : charts)
      files_.add(inFolder(plan_.svgDir, chart.name),
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + chart.svg);
  }
  if (!plan_.html.empty()) files_.add(plan_.html, std::move(drawn.page));
}

}  // namespace quelmaro::companion

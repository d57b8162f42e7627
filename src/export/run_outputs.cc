// The output steps both analyses' runs take.
#include "export/run_outputs.h"

#include <filesystem>
#include <ostream>
#include <stdexcept>

#include "export/failure.h"
#include "export/outputs/version.h"

namespace quelmaro::companion {

std::string inputName(const std::string& input) {
  return input == "-" ? "standard input" : input;
}

std::string inFolder(const std::string& dir, std::string_view name) {
  // The name must be relative: joined with an absolute one, the path drops dir.
  return (std::filesystem::path(dir) / name).string();
}

const std::string& jsonTarget(const std::string& output) {
  // Static, so that the reference returned outlives the call. Otherwise the reference is to the
  // argument itself, which the caller must keep alive.
  static const std::string kStdout = "-";
  return output.empty() ? kStdout : output;
}

void checkMapNames(FileSet& files, const std::string& svgDir, int factors,
                   std::initializer_list<std::string (*)(int, int)> mapNames,
                   const std::vector<Chart>& charts) {
  if (svgDir.empty()) return;
  // With 3 factors the pairs are (1,2), (1,3) and (2,3); with fewer than 2 there are none, and the
  // charts are still checked.
  for (int h = 1; h <= factors; ++h)
    for (int v = h + 1; v <= factors; ++v)
      for (const auto mapName : mapNames)
        files.check(inFolder(svgDir, mapName(h, v)), "--svg", true);
  for (const Chart& chart : charts) files.check(inFolder(svgDir, chart.name), "--svg", true);
}

void addCharts(FileSet& files, const std::string& svgDir, const std::vector<Chart>& charts) {
  // The XML declaration is put in front here, so a chart's svg must come without one. The path is
  // built as in checkMapNames, so the name added is the name checked.
  for (const Chart& chart : charts)
    files.add(inFolder(svgDir, chart.name),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + chart.svg);
}

void warnOfNoMaps(const std::string& svgDir, int factors, std::vector<std::string>& warnings) {
  if (!svgDir.empty() && factors < 2)
    warnings.push_back("--svg: " + std::to_string(factors) +
                       (factors == 1 ? " factor" : " factors") +
                       " reported, and a map needs 2: no map written");
}

void writeLines(std::ostream& err, std::string_view kind, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) err << kProgram << ": " << kind << ": " << line << '\n';
}

void writeOutputSet(FileSet& files, const std::string& inputName,
                    const std::function<void()>& stage) {
  // The commit is reached only when stage returns: anything it throws skips the commit. Only
  // std::invalid_argument is translated; other exceptions pass through unchanged.
  try {
    stage();
    files.commit();
  } catch (const std::invalid_argument& e) {
    throw RunFailure(inputName + ": no map can be drawn: " + e.what());
  }
}

}  // namespace quelmaro::companion

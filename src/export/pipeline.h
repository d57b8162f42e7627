// The run both analysis commands take (ca, mca, and convert as ca's run
// with one output): every output named on the command line checked with
// its folder before the input is read, the analysis made through the
// library, its notes and warnings written, then each output made from the
// results and handed to the file set as it is written (the JSON and the
// CSV tables as streams), the set committed together. What differs between
// the analyses is data they give it: the names of their outputs
// (OutputPlan) and how each is made from their results (ResultOutputs).
//
// Called by the thread that runs the command. Throws UsageError or
// RunFailure (export/failure.h), or the FileError of an output, for the
// command to report: a failed run leaves no output, temporary or created
// folder.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/failure.h"
#include "export/maps/charts.h"
#include "export/maps/svg_map.h"
#include "export/outputs/files.h"
#include "export/outputs/pieces.h"
#include "quelmaro/error.h"

namespace quelmaro::companion {

// The name the messages give an input: "standard input" for "-".
std::string inputName(const std::string& input);

// What the command line names: the files the run reads and its outputs.
struct OutputPlan {
  struct Input {
    std::string name;  // "-" is standard input
    std::string what;  // what it is to the user: "the table", "--row-labels"
  };
  std::vector<Input> inputs;
  std::string json;  // the JSON document's target, "-" standard output; empty: none
  std::string csvDir;                  // empty: no CSV tables
  std::vector<std::string> csvTables;  // their file names in csvDir
  std::string svgDir, html;            // empty: none
  // One more file (the table in quelmaro's input format) and the option
  // naming it, for its messages.
  std::string file, fileOption;
  bool force = false;  // replace output files that exist
};

// The maps drawn, each with its file name in the folder of --svg, and the
// page made with them (empty unless asked for).
struct Drawings {
  std::vector<std::pair<std::string, SvgMap>> maps;
  std::string page;
};

// How each output is made from an analysis's results. The functions read
// the results, which must live until the set is committed; a map that
// cannot be drawn throws std::invalid_argument.
struct ResultOutputs {
  int factors = 0;  // reported: maps for every pair up to these
  std::function<void(const Sink&)> json;
  std::function<void(std::string_view table, const Sink&)> csv;  // a table of csvTables
  // The names of the map files of factors H < V, one function for each
  // kind of map drawn; and the charts beside them.
  std::vector<std::string (*)(int, int)> mapNames;
  std::function<std::vector<Chart>()> charts;
  // The maps, and the page when its argument is true.
  std::function<Drawings(bool page)> draw;
  std::string file;  // the bytes of OutputPlan::file
};

// The lines a run writes on stderr before its outputs.
struct Messages {
  std::vector<std::string> notes, warnings;
};

// The library's analysis, its failures as the command reports them: a bad
// choice of points is the command line's (status 2), an input the analysis
// cannot take is the input's (status 1, named), a run that cannot finish
// says why (status 1).
template <class Analysis>
auto analysed(const std::string& name, Analysis&& analysis) {
  try {
    return analysis();
  } catch (const InputError& e) {
    if (e.origin() == InputError::Origin::Options) throw UsageError(e.what());
    throw RunFailure(name + ": " + e.what());
  } catch (const RunError& e) {
    throw RunFailure(e.what());
  }
}

class AnalysisRun {
 public:
  // Checks every input and output of the plan, and every output's folder,
  // before anything is read; stdinFd is the descriptor of standard input.
  AnalysisRun(OutputPlan plan, int stdinFd);

  // Writes the notes and the warnings (with that of maps asked for and not
  // drawn) on err, then every output, and commits the set; inputName names
  // the input in a failure to draw.
  void finish(const ResultOutputs& outputs, Messages messages, const std::string& inputName,
              std::ostream& err);

 private:
  void checkMapNames(const ResultOutputs& outputs, const std::vector<Chart>& charts);
  void writeOutputs(const ResultOutputs& outputs);

  OutputPlan plan_;
  FileSet files_;
};

}  // namespace quelmaro::companion

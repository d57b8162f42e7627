#include "analysis/driver.h"

#include <optional>
#include <ostream>

#include "analysis/analysis.h"
#include "analysis/data.h"
#include "analysis/input.h"
#include "analysis/report.h"
#include "analysis/score.h"
#include "fault/fault.h"
#include "text/freeform_read.h"
#include "fault/statement.h"
#include "io/units.h"
#include "listing/tablist.h"
#include "plot/facplot.h"

namespace quelmaro {
namespace {

constexpr int kInputUnit = 5;
constexpr int kScoreUnit = 1;

// Everything one run owns, from its first statement to its end.
struct Run {
  Run(std::span<const char* const> args, std::istream& in, std::ostream& out, std::ostream& err,
      CommandRunner& runner)
      : con(in, out, err, runner), names(args) {}

  Console con;
  FileNames names;
  Unit input;
  Unit scores;
  RunData data{};
};

// The program's one sequence; it ends with the stop.
[[noreturn]] void analyse(Run& run) {
  RunData& d = run.data;
  run.input.open(run.con, stmt::kOpenInput,
                 run.names.blankName(run.con, stmt::kOpenInput, kInputUnit), Status::None,
                 Access::Read);
  FreeReader reader(run.input, run.input.name());
  readInput(reader, run.input.name(), d);

  TABLIST(run.con, d.Y, d.IDENIND, d.IDENATT, d.NUMIND, d.NUMATT, d.NUMFAC);
  formAnalysisMatrix(d);
  decompose(d);
  percentageBase(d);
  printEigenvalueSummary(run.con, d);
  attributeCoordinates(d);
  printAttributeTable(run.con, d);
  individualCoordinates(d);
  printIndividualTable(run.con, d);

  FACPLOT(run.con, d.ATTCOORD, d.INDCOORD, d.NUMIND, d.NUMATT, d.NUMFAC, d.IDENIND, d.IDENATT);
  run.scores.open(run.con, stmt::kOpenScores,
                  run.names.blankName(run.con, stmt::kOpenScores, kScoreUnit), Status::New,
                  Access::Write);
  writeScores(run.scores, d);
  run.con.stop(stmt::kStop);
}

// The end of every run: the diagnostic, if any, on the error output; the
// units flushed and closed; an open line closed once more. A run that
// failed leaves no score file behind: one it created is removed, however
// far it was written.
class Ending {
 public:
  explicit Ending(Run& run) : run_(run) {}

  void report(const Diagnostic& d) {
    if (diagnostic_) return;  // the first failure ends the run
    diagnostic_ = d;
    flushConsole();
    std::ostream& err = run_.con.errorOutput();
    err << diagnosticText(d);
    err.flush();
  }

  int finish() {
    closeUnit(run_.scores);
    closeUnit(run_.input);
    run_.con.closeLine();
    flushConsole();
    if (!diagnostic_) return 0;
    run_.scores.removeCreatedFile();
    return exitStatus(diagnostic_->code);
  }

 private:
  void closeUnit(Unit& unit) {
    try {
      unit.close();
    } catch (const RunEnd& end) {
      report(end.diagnostic);
    }
  }

  void flushConsole() {
    try {
      run_.con.flush(stmt::kStop);
    } catch (const RunEnd& end) {
      report(end.diagnostic);
    }
  }

  Run& run_;
  std::optional<Diagnostic> diagnostic_;
};

}  // namespace

int run(std::span<const char* const> args, std::istream& in, std::ostream& out,
        std::ostream& err, CommandRunner& runner) {
  Run state(args, in, out, err, runner);
  Ending ending(state);
  try {
    analyse(state);
  } catch (const RunEnd& end) {
    if (!end.stopped) ending.report(end.diagnostic);
  }
  return ending.finish();
}

}  // namespace quelmaro

// The analysis of the largest table, 80 individuals by 20 attributes with
// 10 factors: proportions and AMAT, the eigen decomposition, the
// percentage base and the coordinates, on the table of examples/largest.txt.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "analysis/analysis.h"
#include "analysis/data.h"
#include "analysis/input.h"
#include "text/byte_source.h"
#include "fault/fault.h"
#include "text/freeform_read.h"

namespace quelmaro {
namespace {

// The run's data as the input stage leaves it for the analysis.
RunData largestTable() {
  const std::string name = QUELMARO_SOURCE_DIR "/examples/largest.txt";
  std::ifstream file(name, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  MemorySource source(bytes.data(), bytes.size());
  FreeReader reader(source, name);
  RunData d{};
  readInput(reader, name, d);
  return d;
}

void BM_AnalysisOfTheLargestTable(benchmark::State& state) {
  RunData input;
  try {
    input = largestTable();
  } catch (const RunEnd& end) {
    state.SkipWithError("examples/largest.txt does not read");
    return;
  }
  if (input.NUMIND != kMaxInd || input.NUMATT != kMaxAtt || input.NUMFAC != kMaxFac) {
    state.SkipWithError("examples/largest.txt is not the largest table");
    return;
  }
  RunData d;
  for (auto _ : state) {
    d = input;  // the analysis overwrites Y with proportions
    formAnalysisMatrix(d);
    decompose(d);
    percentageBase(d);
    attributeCoordinates(d);
    individualCoordinates(d);
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_AnalysisOfTheLargestTable);

}  // namespace
}  // namespace quelmaro

// The steps of a run's outputs that the correspondence analysis and the
// multiple correspondence analysis share: the names written to, the
// warning of maps that cannot be drawn, the lines of notes and warnings,
// and the writing of the set.
//
// Called by the thread that runs the command. A FileError from the set
// passes to the command, which reports it; a map that cannot be drawn is
// thrown as a RunFailure (export/failure.h).
#pragma once

#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "export/maps/charts.h"
#include "export/outputs/files.h"

namespace quelmaro::companion {

// The name the messages give an input: "standard input" for "-".
std::string inputName(const std::string& input);

// A file of a folder output (--csv, --svg).
std::string inFolder(const std::string& dir, std::string_view name);

// The JSON document's target: -o's file, or "-" (standard output) without one.
const std::string& jsonTarget(const std::string& output);

// Checks, in the folder of --svg (none when svgDir is empty), the maps of
// every pair of factors H < V up to factors (for each pair, each of the
// names mapNames give it), then the charts.
void checkMapNames(FileSet& files, const std::string& svgDir, int factors,
                   std::initializer_list<std::string (*)(int, int)> mapNames,
                   const std::vector<Chart>& charts);

// Adds each chart to the folder of --svg, as an SVG file.
void addCharts(FileSet& files, const std::string& svgDir, const std::vector<Chart>& charts);

// With --svg (svgDir not empty) and fewer than 2 factors reported, the
// warning that no map is written, added to warnings.
void warnOfNoMaps(const std::string& svgDir, int factors, std::vector<std::string>& warnings);

// Each line as "quelmaro-export: KIND: line" on err.
void writeLines(std::ostream& err, std::string_view kind, const std::vector<std::string>& lines);

// Runs stage, which hands every output to files, then commits the set. A
// map stage cannot draw (std::invalid_argument) is a RunFailure naming the
// input.
void writeOutputSet(FileSet& files, const std::string& inputName,
                    const std::function<void()>& stage);

}  // namespace quelmaro::companion

// Statement numbers shown in the location of a diagnostic, one per
// statement of the program that can fail. They are fixed here, apart from
// the code, so that the diagnostics do not change when the code is edited.
#pragma once

namespace quelmaro::stmt {

// The driver: input stage.
constexpr int kOpenInput = 41;
constexpr int kReadSizes = 42;
constexpr int kCheckSizes = 43;
constexpr int kReadOption = 44;
constexpr int kReadRowValuesFirst = 48;
constexpr int kReadRowIdenFirst = 52;
constexpr int kReadAttIdens = 55;

// The driver: analysis.
constexpr int kTotal = 62;
constexpr int kProportion = 64;
constexpr int kRowSum = 67;
constexpr int kColSum = 70;
constexpr int kScaledYrc = 73;
constexpr int kScaledYc = 74;
constexpr int kMatrix = 81;
constexpr int kEvSum = 86;
constexpr int kPctVar = 91;
constexpr int kAttCoord = 97;
constexpr int kIndCoord = 105;

// The driver: reports, score file and stop.
constexpr int kWriteSummary = 89;
constexpr int kWriteEigenvalue = 92;
constexpr int kWriteAttTable = 99;
constexpr int kWriteAttRow = 101;
constexpr int kWriteIndTable = 108;
constexpr int kWriteIndRow = 110;
constexpr int kOpenScores = 115;
constexpr int kWriteIndScores = 117;
constexpr int kWriteAttScores = 120;
constexpr int kStop = 122;

// EIGSYM.
constexpr int kEigOrder = 201;
constexpr int kEigStart = 210;
constexpr int kEigUpdate = 245;
constexpr int kEigOrdering = 262;

// TABLIST.
constexpr int kListCounts = 305;
constexpr int kListHeading = 306;
constexpr int kListPageLine = 312;
constexpr int kListHeader = 315;
constexpr int kListRow = 318;
constexpr int kListPause = 321;

// FACPLOT.
constexpr int kPlotExtents = 405;
constexpr int kPlotPause = 410;
constexpr int kPlotHeading = 411;
constexpr int kPlotScale = 415;
constexpr int kPlotRow = 440;
constexpr int kPlotAxes = 445;
constexpr int kPlotRanges = 446;
constexpr int kPlotOverPause = 450;
constexpr int kPlotOverTitle = 451;
constexpr int kPlotOverLine = 453;

}  // namespace quelmaro::stmt

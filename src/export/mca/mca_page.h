// The maps and the page of a multiple correspondence analysis: the
// categories' maps and the respondents' drawn by the companion's map writer
// (supplementary points hollow), and one self-contained HTML page with the
// summary, the raw and adjusted eigenvalues, the questions' eta^2, the maps
// and the categories, in the words of the analysis.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export/maps/charts.h"
#include "export/maps/html_page.h"
#include "export/maps/svg_map.h"
#include "export/mca/mca_results.h"
#include "export/results/results.h"

namespace quelmaro::companion {

// The most respondents drawn on a map (beyond kMostMarks the map writer
// draws them as the density of all, with the most contributing as marks);
// beyond this many the maps hold the categories alone, so that a map's
// model stays small.
inline constexpr std::size_t kMostRespondentsDrawn = 100000;

// Whether an answer says what it is without its question: it holds a
// letter (any non-ASCII character counts as one), and it is not a mark of
// a missing answer (NA, N/A, NaN, missing, in any case). "2", "-1.5", "?"
// and "NA" do not read alone; "yes", "north" and "2 or more" do.
bool answerReadsAlone(std::string_view answer);

// The labels of the categories on the maps and the page, one per
// category point: the answer alone where no other category of the
// questionnaire has the same answer and it reads alone (`full` false),
// else, and always when `full`, "question=answer".
std::vector<std::string> categoryLabels(const McaResults& r, bool full);

// The model the map writer draws: the categories as its attribute points
// (labelled as categoryLabels says), the eigenvalues for the axis titles,
// and no individual point; or, for the respondents' map, the respondents
// (when reported and at most kMostRespondentsDrawn) as its individual
// points and no attribute point.
Results mapModelOf(const McaResults& r, bool respondents, bool full_labels = false);

// The map options of an MCA's maps: the legend and captions in its words
// (respondents, categories) and, for the respondents' maps, no labels
// unless `options.labels` asks.
MapOptions mcaMapOptions(const MapOptions& options, bool respondents);

// The MCA's maps: of the categories, the maps of every pair of reported
// factors, named map-H-V.svg; of the respondents (density and marks,
// unlabelled unless `options.labels` asks), respondents-H-V.svg, when they
// are reported and at most kMostRespondentsDrawn. Both in the analysis's
// words (categories, respondents).
struct McaMaps {
  std::vector<SvgMap> categories, respondents;
};
McaMaps mcaMaps(const McaResults& r, const MapOptions& options = {}, bool full_labels = false);

// The MCA's charts: the scree plot (the average eigenvalue 1/Q as its
// line, Benzécri's adjusted percents beside the percents), then for factors
// 1 to kChartedFactors the contributions and the cos2 of the active
// categories.
std::vector<Chart> mcaCharts(const McaResults& r, bool full_labels = false);

// The file name of the respondents' map of factors h and v.
std::string respondentsMapFileName(int h, int v);

struct McaPageOptions {
  bool interactive = false;  // the page's one inline script, as for the two-way page
  bool full_labels = false;  // the categories as "question=answer" everywhere
};

// The page: contents, the questionnaire, the eigenvalues, the questions'
// eta2, the categories' maps (the first three factors' first, the others
// folded), the respondents' map of factors 1 and 2, and the categories'
// table with contributions above the average in bold and cos2 below 0.3
// grey; dark where the reader's system is; printed on A4 with every column.
std::string mcaPage(const McaResults& r, const McaMaps& maps, const McaPageOptions& options = {});

}  // namespace quelmaro::companion

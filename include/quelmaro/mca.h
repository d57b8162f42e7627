// The multiple correspondence analysis of a questionnaire: respondents by
// questions with categorical answers, each question one array of small
// integer codes with its categories' names, as a pandas categorical (codes,
// -1 for NaN) or an R factor (codes from 1, NA_integer_) holds it.
//
//   std::vector<std::string> colours{"red", "green"};
//   quelmaro::QuestionnaireView q;
//   q.respondents = n;
//   q.questions.push_back({"colour", std::span<const std::int8_t>(codes, n), colours});
//   quelmaro::McaResults r = quelmaro::analyse(q, quelmaro::McaOptions{});
//
// Needs: the questionnaire's view and the options below. Throws:
// InputError for answers or options the analysis cannot take, RunError when
// the run cannot finish (quelmaro/error.h); nothing else. Threads: any
// thread may call, any number at once (quelmaro/run.h).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quelmaro/api.h"
#include "quelmaro/error.h"
#include "quelmaro/mca_results.h"
#include "quelmaro/run.h"
#include "quelmaro/table.h"

namespace quelmaro {

// One question: each respondent's answer as a code into its categories.
struct QuestionView {
  std::string name;
  // One code a respondent, of any integer type; first_code is the first
  // category's. A code below first_code (pandas' -1, R's NA_integer_) is a
  // missing answer: the category "NA" (the category of that name when the
  // question has one, else one added after the others), as quelmaro-export
  // reads an empty or NA cell. A code past the last category is an
  // InputError; so is a category no active respondent gave.
  Values codes;
  std::span<const std::string> categories;
  // Projected instead of analysed (FactoMineR's quali.sup). Default false.
  bool supplementary = false;
  int first_code = 0;  // 0 for pandas and NumPy, 1 for R's factors
};

// A numeric column: its correlation with each factor (FactoMineR's
// quanti.sup). Every value finite.
struct QuantitativeView {
  std::string name;
  std::span<const double> values;  // one a respondent
};

struct QuestionnaireView {
  std::size_t respondents = 0;  // every row, active and supplementary
  std::vector<QuestionView> questions;
  std::vector<QuantitativeView> quantitative;
  // The respondents' identifiers, one each; empty: R1, R2, ...
  std::span<const std::string> labels;
};

struct McaOptions {
  // The factors to report. Default (empty): the smaller of 5 and J - Q (the
  // active categories less the active questions). More are lowered to J - Q
  // and then to the positive eigenvalues, each with a warning in
  // McaResults::analysis.warnings.
  std::optional<int> factors;

  // Respondents to project instead of analyse, by row (0-based, any order,
  // each once). Default none.
  std::vector<std::size_t> supplementary_respondents;

  // Active categories left out of the analysis, FactoMineR's "junk" ones
  // (the specific MCA of Le Roux and Rouanet, "Geometric Data Analysis",
  // 2004): their places (0-based, any order, each once) among the active
  // questions' categories, question after question, each question's in the
  // order of its categories with its added "NA" last (as the results list
  // them). The indicator keeps the other columns with their masses as
  // before; the categories left out are placed at their respondents'
  // barycentres (mca::Category::excluded). Never every category of a
  // question; only up to 1,200 active categories. Default none.
  std::vector<std::size_t> excluded_categories;

  // The respondents' coordinates (respondents x factors doubles) and with
  // them every respondent's figures (RespondentWalk). Default true; false
  // saves that memory on millions of respondents.
  bool keep_respondents = true;

  // Threads for the passes over the respondents, the caller's among them;
  // kAllCores (the default) is every core. The same bytes on any number.
  int threads = kAllCores;

  // Called between the steps of the run; false stops it (quelmaro/run.h).
  Progress progress;

  // The name the results carry as their input (McaResults::input).
  std::string input;
};

// The analysis of the questionnaire. The view is read, never changed; the
// codes are copied once into the engine's 16-bit codes (at most 65,535
// categories in all).
QUELMARO_API McaResults analyse(const QuestionnaireView& questionnaire,
                                  const McaOptions& options);

}  // namespace quelmaro

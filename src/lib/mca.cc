// The multiple correspondence analysis's entries: the questionnaire read
// (or taken over), the engine run, its figures named for the results.
#include <algorithm>

#include "lib/factor_descriptions.h"
#include "lib/guard.h"
#include "lib/program.h"
#include "lib/views.h"
#include "threads/workers.h"
#include "quelmaro/mca.h"

namespace quelmaro::lib {
namespace {

using Origin = InputError::Origin;

// The categories to leave out, ascending; one named twice is an
// InputError (the engine refuses those outside the active ones).
std::vector<std::size_t> excludedOf(std::vector<std::size_t> excluded) {
  std::sort(excluded.begin(), excluded.end());
  // Sorting has put equal indices side by side, so one pass finds a repeat: {4, 1, 4} becomes {1,
  // 4, 4} and the message names category 4.
  const auto twice = std::adjacent_find(excluded.begin(), excluded.end());
  if (twice != excluded.end())
    throw InputError(Origin::Options,
                     "excluded_categories: category " + std::to_string(*twice) + " is named twice",
                     "excluded_categories");
  return excluded;
}

// Runs the engine on the answers and moves their parts into the results. It must be called inside
// guarded, as both callers do, because report leaves by throwing Stopped when the callback returns
// false, and guarded turns that into a RunError.
McaResults resultsOf(mca::Answers answers, std::vector<std::string> labels, bool numbered,
                     const McaOptions& o) {
  // Unset factors and 0 both pass this check and reach the engine as they are.
  if (o.factors && *o.factors < 0)
    throw InputError(Origin::Options, "factors: " + std::to_string(*o.factors) + " is below 0",
                     "factors");
  if (o.threads < 0)
    throw InputError(Origin::Options, "threads: " + std::to_string(o.threads) + " is not 0 or more",
                     "threads");
  mca::Options engine;
  engine.excluded = excludedOf(o.excluded_categories);
  engine.keep_respondents = o.keep_respondents;
  engine.factors = o.factors;
  engine.threads = threads::usableThreads(o.threads);
  report(o.progress, "analysing the answers");
  McaResults r;
  r.input = o.input;
  // The engine reads the answers while they are whole; the moves below empty them, so they have to
  // stay after this call.
  r.analysis = mca::analyse(answers, engine);
  report(o.progress, "analysed");
  r.questions = std::move(answers.questions);
  r.quantitative_names = std::move(answers.quantitative_names);
  r.respondents = answers.respondents;
  r.supplementary_respondents = std::move(answers.supplementary_respondents);
  r.labels = std::move(labels);
  r.numbered = numbered;
  r.individuals = o.keep_respondents;
  // Comes after r.analysis is filled, since the descriptions are computed from its eigenvalues,
  // category points and correlations.
  r.factor_descriptions = describeFactors(r);
  return r;
}

}  // namespace

McaResults analyseAnswers(mca::Answers answers, std::vector<std::string> labels, bool numbered,
                          const McaOptions& options) {
  // Capturing by reference is sound although the lambda moves from the parameters: guarded calls
  // it once and returns only when it has finished.
  return guarded(
      [&] { return resultsOf(std::move(answers), std::move(labels), numbered, options); });
}

}  // namespace quelmaro::lib

namespace quelmaro {

McaResults analyse(const QuestionnaireView& questionnaire, const McaOptions& options) {
  return lib::guarded([&] {
    lib::report(options.progress, "reading the answers");
    std::vector<std::string> labels;
    mca::Answers answers =
        lib::answersOfView(questionnaire, options.supplementary_respondents, labels);
    // Taken before the labels are dropped below. Otherwise a questionnaire with identifiers would
    // be reported as numbered whenever respondents are not kept.
    const bool numbered = labels.empty();
    if (!options.keep_respondents) labels.clear();
    return lib::resultsOf(std::move(answers), std::move(labels), numbered, options);
  });
}

}  // namespace quelmaro

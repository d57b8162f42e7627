// The multiple correspondence analysis of a questionnaire: respondents by
// questions with categorical answers, analysed as the correspondence
// analysis of their indicator table. The answers are kept as one small code
// a respondent and question. Up to kDenseCategories active categories, one
// pass over them accumulates the J x J Burt table in integers, whose
// standardized and centred form (the Gram matrix of the standardized
// indicator) is decomposed densely. Beyond, the indicator table itself (a
// row a respondent, Q ones in it) goes to the double engine's Lanczos
// iterations, and nothing of J x J is formed. Either way a second pass
// gives the respondents' figures, the supplementary categories and the
// correlations of numeric columns. Doubles throughout; the same bytes on
// every run, thread count and platform. Its results
// (Question, Category, Analysis, ...) are the library's public ones
// (quelmaro/mca_results.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "quelmaro/mca_results.h"

namespace quelmaro::mca {

// The most categories of all questions together: a code is 16 bits.
inline constexpr std::size_t kMostCategories = 65535;

// The active categories up to which the automatic route decomposes the
// Burt table densely: about a second's work (J^3 / 3 for the
// eigenvectors). Beyond, the sparse route.
inline constexpr std::size_t kDenseCategories = 1200;

// The sparse route computes the factors asked for and at least
// kFirstSparseFactors, and doubles them, up to kMostSparseFactors, until
// every eigenvalue above 1 / Q is among them (the adjusted inertias need
// them all).
inline constexpr int kFirstSparseFactors = 16;
inline constexpr int kMostSparseFactors = 32;

// An eigenvalue counts as above 1 / Q (for the adjusted inertias) when it
// exceeds it by more than this: eigenvalues equal to 1 / Q, as a question
// of many answers gives by the hundred, are not made adjusted ones by
// their rounding.
inline constexpr double kAboveMean = 1e-10;

enum class Route {
  Automatic,  // dense up to kDenseCategories active categories, else sparse
  Dense,      // the Burt table's Gram matrix, every eigenvalue
  Sparse,     // Lanczos on the indicator table, the leading eigenvalues
};

// The answers of every respondent, active and supplementary, in the
// table's order.
struct Answers {
  std::vector<Question> questions;
  std::size_t respondents = 0;
  std::vector<std::uint16_t> codes;  // respondents x questions, row by row
  std::vector<std::size_t> supplementary_respondents;  // row numbers, ascending
  // Supplementary numeric columns: one value a respondent each.
  std::vector<std::string> quantitative_names;
  std::vector<std::vector<double>> quantitative;

  std::uint16_t code(std::size_t respondent, std::size_t question) const {
    return codes[respondent * questions.size() + question];
  }
};

// Answers that leave no analysis: the message names the question or the
// respondent.
struct AnalysisError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Options {
  // The factors to report, lowered (with a warning) to J - Q and then to the
  // positive eigenvalues; none: the smaller of 5 and J - Q.
  std::optional<int> factors;
  bool keep_respondents = true;       // their coordinates (N x K doubles)
  // Threads for the passes over the respondents and the sparse route's
  // products; any count gives the same bytes (integer counts, and sums by
  // fixed blocks added in order).
  int threads = 1;
  Route route = Route::Automatic;
  // Active categories left out of the analysis (the specific MCA of Le Roux
  // and Rouanet, "Geometric Data Analysis", 2004): their places among the
  // active categories (question after question), ascending, each once, never
  // every category of a question. The standardized indicator keeps only the
  // other columns, each with its mass N_j / (N Q) as before, and the rows
  // their mass 1 / N; the categories left out are placed at the barycentres
  // of their respondents, as supplementary ones are. Only on the dense route.
  std::vector<std::size_t> excluded;
};

// The analysis of the answers. Refuses (AnalysisError) fewer than 2 active
// questions or 2 active respondents, a question with one answer only, an
// answer no active respondent gave, two questions of one name, a table with
// no positive eigenvalue, Lanczos iterations that do not converge, and
// categories left out beyond kDenseCategories active ones. Any
// thread may call it; it makes the threads it runs on.
Analysis analyse(const Answers& answers, const Options& options);

}  // namespace quelmaro::mca

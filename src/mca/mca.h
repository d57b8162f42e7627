// The multiple correspondence analysis of a questionnaire: respondents by
// questions with categorical answers, analysed as the correspondence
// analysis of their indicator table without ever forming it. The answers
// are kept as one small code a respondent and question; one pass over them
// accumulates the J x J Burt table in integers, whose standardized and
// centred form (the Gram matrix of the standardized indicator) is
// decomposed densely; a second pass gives the respondents' figures, the
// supplementary categories and the correlations of numeric columns.
// Doubles throughout; the same bytes on every run and platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quelmaro::mca {

// The most categories of all questions together: a code is 16 bits.
inline constexpr std::size_t kMostCategories = 65535;

struct Question {
  std::string name;
  bool supplementary = false;
  std::vector<std::string> categories;  // its answers; a code is an index here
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

struct AdjustedInertia {
  int factor = 0;
  double value = 0, percent = 0;
};

// One category of a question, active or supplementary, with its figures on
// the reported factors.
struct Category {
  std::size_t question = 0;  // in Answers::questions
  std::size_t code = 0;      // in its question's categories
  bool supplementary = false;
  std::uint64_t count = 0;   // active respondents who gave it
  double mass = 0;           // count / (N Q); for a supplementary one unused
  double distance2 = 0;      // N / count - 1
  double inertia = 0;        // (1 - count / N) / Q; unused when supplementary
  std::vector<double> coordinates, contributions, cos2, v_test;
};

struct QuestionFigures {
  std::size_t question = 0;
  std::vector<double> eta2;  // the squared correlation ratio with each factor
};

// The respondents' figures, one row each in the table's order.
struct Respondents {
  std::vector<double> coordinates;  // respondents x factors
  std::vector<double> distance2;
};

struct Options {
  // The factors to report, lowered (with a warning) to J - Q and then to the
  // positive eigenvalues; none: the smaller of 5 and J - Q.
  std::optional<int> factors;
  bool keep_respondents = true;       // their coordinates (N x K doubles)
  // Threads for the passes over the respondents; any count gives the same
  // bytes (integer counts, and sums by fixed blocks added in order).
  int threads = 1;
};

struct Analysis {
  std::size_t individuals = 0;  // active respondents N
  std::size_t variables = 0;    // active questions Q
  std::size_t categories = 0;   // active categories J
  int factors = 0;              // reported K
  double total_inertia = 0;     // (J - Q) / Q
  std::vector<double> eigenvalues;  // all J - Q non-trivial ones, largest first
  std::vector<double> residuals;    // |G v - lambda v| of each, G the decomposed matrix
  std::vector<AdjustedInertia> benzecri, greenacre;  // for the eigenvalues above 1 / Q
  std::vector<Category> category_points;  // every question's, in the table's order
  std::vector<QuestionFigures> question_figures;  // every question, in order
  std::vector<std::vector<double>> correlations;  // a numeric column's, by factor
  Respondents respondents;  // empty unless kept
  std::vector<std::string> warnings;
};

// The analysis of the answers. Refuses (AnalysisError) fewer than 2 active
// questions or 2 active respondents, a question with one answer only, an
// answer no active respondent gave, and a table with no positive
// eigenvalue.
Analysis analyse(const Answers& answers, const Options& options);

}  // namespace quelmaro::mca

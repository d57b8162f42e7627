// The results of a multiple correspondence analysis, what analyse()
// (quelmaro/mca.h) returns: the analysis's figures (mca::Analysis, as the
// engine computes them) with the names of the questions, their answers and
// the respondents. Every MCA output of quelmaro-export (JSON, CSV, maps,
// page) is written from this model alone. Plain values, but for
// RespondentWalk (one per reader): copy, move and read them on any thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quelmaro/api.h"

namespace quelmaro {
namespace mca {

// A question: its name and its answers, in the order of their codes.
struct Question {
  std::string name;
  bool supplementary = false;
  std::vector<std::string> categories;  // its answers; a code is an index here
};

// Benzécri's or Greenacre's adjusted inertia of a factor, in percent of
// their sum.
struct AdjustedInertia {
  int factor = 0;
  double value = 0, percent = 0;
};

// One category of a question, active or supplementary, with its figures on
// the reported factors.
struct Category {
  std::size_t question = 0;  // in McaResults::questions
  std::size_t code = 0;      // in its question's categories
  bool supplementary = false;
  // An active question's category left out of the analysis
  // (McaOptions::excluded_categories): placed as a supplementary one is, at
  // the barycentre of its respondents, with mass and inertia 0 and no
  // contributions.
  bool excluded = false;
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

// The figures of the analysis, as the engine computes them.
struct Analysis {
  std::size_t individuals = 0;  // active respondents N
  std::size_t variables = 0;    // active questions Q
  std::size_t categories = 0;   // active categories J
  int factors = 0;              // reported K
  // (J - Q) / Q; with categories left out, the sum of the kept ones'
  // inertias.
  double total_inertia = 0;
  // The non-trivial eigenvalues, largest first: all J - Q of them (with
  // categories left out, the kept ones less the questions none of whose
  // categories is left out) up to
  // 1,200 active categories (complete); beyond, where the analysis runs
  // Lanczos iterations on the indicator table, the leading ones: those
  // above 1 / Q and at least the factors asked for.
  std::vector<double> eigenvalues;
  bool complete = true;
  // |G v - lambda v| of each, G the Gram matrix of the standardized
  // indicator and v the unit eigenvector.
  std::vector<double> residuals;
  // For the eigenvalues above 1 / Q (by more than 1e-10):
  // (Q / (Q - 1))^2 (lambda - 1 / Q)^2 and its percent of their sum
  // (Benzecri's; NaN when the eigenvalues listed may not hold every one
  // above 1 / Q) or of Greenacre's total, Q / (Q - 1) (the sum of every
  // lambda^2 - (J - Q) / Q^2; Greenacre's NaN when categories are left
  // out).
  std::vector<AdjustedInertia> benzecri, greenacre;
  std::vector<Category> category_points;  // every question's, in the table's order
  std::vector<QuestionFigures> question_figures;  // every question, in order
  std::vector<std::vector<double>> correlations;  // a numeric column's, by factor
  Respondents respondents;  // empty unless kept
  std::vector<std::string> warnings;
};

// The descriptions of the factors, as FactoMineR's dimdesc gives them for
// a multiple correspondence analysis: each factor's coordinates of the
// active respondents explained by each question (a one-way analysis of
// variance: its eta^2 and the p-value of its F test), by each category
// (its group's mean less the mean of its question's group means, and the
// p-value of that estimate's t test), and by each numeric column (the
// correlation and the p-value of its t test), those with a p-value below
// kDescriptionLevel kept.
inline constexpr double kDescriptionLevel = 0.05;

struct QuestionLink {
  std::size_t question = 0;  // in McaResults::questions
  // The correlation ratio of the respondents' coordinates: the analysis's
  // eta^2 (QuestionFigures) but for a question with categories left out of
  // the analysis, whose eta^2 counts only the kept ones.
  double eta2 = 0, p_value = 0;
};

struct CategoryLink {
  std::size_t category = 0;  // in Analysis::category_points
  double estimate = 0, p_value = 0;
};

struct QuantitativeLink {
  std::size_t variable = 0;  // in McaResults::quantitative_names
  double correlation = 0, p_value = 0;
};

// Questions by ascending p-value; categories above 0 by ascending p-value,
// then those below by descending p-value (the most significant at both
// ends); numeric columns by descending correlation. Equal ones in the
// table's order.
struct FactorDescription {
  int factor = 0;
  std::vector<QuantitativeLink> quantitative;
  std::vector<QuestionLink> questions;
  std::vector<CategoryLink> categories;
};

}  // namespace mca

// The analysis with the names of what it analysed.
struct McaResults {
  std::string input;  // the input's name as given (McaOptions::input)
  std::vector<mca::Question> questions;
  std::vector<std::string> quantitative_names;
  mca::Analysis analysis;
  // One for each reported factor, in order (every question and category,
  // active and supplementary, and every numeric column, is a candidate).
  std::vector<mca::FactorDescription> factor_descriptions;
  bool individuals = true;  // whether the respondents are reported
  std::size_t respondents = 0;  // every row, active and supplementary
  std::vector<std::size_t> supplementary_respondents;  // ascending
  std::vector<std::string> labels;  // the respondents' identifiers, or none
  bool numbered = false;            // labelled R1, R2, ...

  std::string respondentLabel(std::size_t i) const {
    if (!numbered) return labels[i];
    std::string label(1, 'R');
    label += std::to_string(i + 1);
    return label;
  }
  std::string categoryLabel(const mca::Category& c) const {
    return questions[c.question].name + "=" + questions[c.question].categories[c.code];
  }
};

// A respondent's figures on the reported factors, derived from the model.
struct RespondentFigures {
  bool supplementary = false;
  double mass = 0, distance2 = 0, inertia = 0, quality = 0;  // mass, inertia: active only
  std::vector<double> coordinates, contributions, cos2;
};

// The figures of every respondent in order, one at a time.
class QUELMARO_API RespondentWalk {
 public:
  explicit RespondentWalk(const McaResults& r) : r_(r) {}
  // A walk from respondent `first` on, for one of several readers that
  // each take a run of respondents.
  RespondentWalk(const McaResults& r, std::size_t first)
      : r_(r),
        next_supplementary_(static_cast<std::size_t>(
            std::lower_bound(r.supplementary_respondents.begin(),
                             r.supplementary_respondents.end(), first) -
            r.supplementary_respondents.begin())) {}
  // Respondent i's figures; i ascending from 0 (or from `first`).
  const RespondentFigures& at(std::size_t i);

 private:
  const McaResults& r_;
  std::size_t next_supplementary_ = 0;
  RespondentFigures f_;
};

}  // namespace quelmaro

// The results of a multiple correspondence analysis as the companion
// reports them: the analysis's figures with the names of the questions,
// their answers and the respondents. Every MCA output (JSON, CSV, maps,
// page) is written from this model alone.
#pragma once

#include <string>
#include <vector>

#include "mca/mca.h"

namespace quelmaro::companion {

struct McaResults {
  std::string input;  // the input file's name as given
  std::vector<mca::Question> questions;
  std::vector<std::string> quantitative_names;
  mca::Analysis analysis;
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
class RespondentWalk {
 public:
  explicit RespondentWalk(const McaResults& r) : r_(r) {}
  // Respondent i's figures; i ascending from 0.
  const RespondentFigures& at(std::size_t i);

 private:
  const McaResults& r_;
  std::size_t next_supplementary_ = 0;
  RespondentFigures f_;
};

}  // namespace quelmaro::companion

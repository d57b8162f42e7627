// A questionnaire read from CSV or TSV records into answer codes: the first
// record the column names, every other one a respondent. Each column is the
// respondents' identifiers, an active question, a supplementary question, a
// supplementary numeric column, or ignored. A missing answer (an empty cell
// or NA) is the answer "NA" of its own. A question's answers are ordered by
// their bytes, NA last. Names and identifiers are unique: two analysed
// columns of one name, or two respondents of one identifier, are refused.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/tables/records.h"
#include "mca/mca.h"

namespace quelmaro::companion {

struct QuestionnaireOptions {
  // The identifiers' column by name; empty: the first column when its
  // header cell is empty, or when it reads like an identifier's name (id,
  // ID, respondent, participant_id, ...) and holds a distinct value a row
  // (with a note; repeated values leave it a question, with a warning), and
  // otherwise the respondents are numbered.
  std::string id_column;
  bool numbered = false;  // no identifiers at all: R1, R2, ...
  std::vector<std::string> supplementary_variables, supplementary_quantitative, ignored;
  // Questions of numbers taken as categories all the same (a question of
  // more than kMostNumberAnswers numbers is refused otherwise).
  std::vector<std::string> categorical;
  std::vector<std::string> supplementary_individuals;  // identifiers
  bool keep_labels = true;  // every respondent's identifier
  // The input's size in bytes when known (a regular file), 0 otherwise. A
  // record takes at least a byte a column, so the codes are reserved for
  // that many records at once: they never move while they grow, and the
  // pages reserved beyond the last respondent are never touched.
  std::uint64_t input_bytes = 0;
  // The options' names in the messages, as the command line spells them.
  struct OptionNames {
    std::string quali_sup = "--quali-sup", quanti_sup = "--quanti-sup", exclude = "--exclude",
                ind_sup = "--ind-sup";
  } option_names;
};

struct Questionnaire {
  mca::Answers answers;
  // The respondents' identifiers, in order; empty when numbered or not kept.
  std::vector<std::string> labels;
  bool numbered = false;
  // For the user, one line each: what was decided for them (the identifiers'
  // column found by its name), and what looks wrong (a question of so many
  // answers that it reads like an identifier or free text).
  std::vector<std::string> notes, warnings;
};

// The most answers a question has before it is warned about, and the share
// of the respondents (in tenths) that its answers reach to be warned about
// as nearly one a respondent.
inline constexpr std::size_t kManyAnswers = 50;
// The most distinct numbers a question not named categorical may hold: more
// are a measurement (an age, an income), for --quanti-sup.
inline constexpr std::size_t kMostNumberAnswers = 10;
inline constexpr std::size_t kNearlyEveryoneTenths = 9;

// A column or identifier named by an option that the table does not have,
// or named twice.
struct ChoiceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads the whole questionnaire. Throws TableError naming the line and
// column at fault (an empty table, a row of the wrong length, a respondent
// with every active answer missing, a label that is not printable UTF-8, a
// value of a numeric column that is not a number, a question of more than
// kMostNumberAnswers distinct numbers not named categorical, more than 65,535
// categories, two analysed columns of one name, an identifier on two rows),
// ChoiceError for the options' names.
Questionnaire readQuestionnaire(RecordReader& records, const std::string& name,
                                const QuestionnaireOptions& options);

}  // namespace quelmaro::companion

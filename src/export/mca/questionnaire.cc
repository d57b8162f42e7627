/*
 * Turns a table of answers into coded answers for a multiple correspondence analysis, or throws an
 * error that says why it cannot. Column roles are settled from the header and options first,
 * except that a first column merely named like identifiers stays undecided until its cells are in.
 * As rows are read, an answer is numbered by first appearance within its question, and the numbers
 * go into one flat array, row after row. After the last row come the undecided column, the
 * supplementary respondents, the checks of the questions and the renumbering in sorted order.
 */
#include "export/mca/questionnaire.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <numeric>
#include <optional>
#include <span>
#include <utility>
#include <unordered_map>

#include "export/tables/spelling.h"
#include "export/tables/table_error.h"
#include "export/tables/utf8.h"

namespace quelmaro::companion {
namespace {

// Candidate: the first column, named like an identifier, read as one until
// its values show whether they are.
enum class Role { Id, Candidate, Active, Supplementary, Quantitative, Ignored };

// Empty cells are stored under this same text, so an empty cell and a written NA become one
// category of the question.
const std::string kMissing = "NA";

// The match is exact: "na" or "NA " with a space is an ordinary answer.
bool isMissing(const std::string& cell) {
  return cell.empty() || (cell.size() == 2 && cell[0] == 'N' && cell[1] == 'A');
}

// For faults of the table itself; a fault of an option throws ChoiceError instead. Columns count
// from 1, and callers pass 0 when no single cell is to blame.
[[noreturn]] void refuse(const std::string& name, std::uint64_t line, std::size_t column,
                         const std::string& what) {
  throw TableError(name, line, column, what);
}

// A name an option gave that the table does not have: "OPTION: no KIND 'NAME'
// in the table", and the closest of the candidates, if one is near.
[[noreturn]] void refuseAbsent(const std::string& option, const std::string& kind,
                               const std::string& name, std::span<const std::string> candidates) {
  std::vector<std::string> named;  // an empty name (the corner cell) is none to suggest
  std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(named),
               [](const std::string& c) { return !c.empty(); });
  const std::optional<std::string> near = closestSpelling(name, named);
  throw ChoiceError(option + ": no " + kind + " '" + name + "' in the table" +
                    (near ? "; did you mean '" + *near + "'?" : std::string()));
}

// Whether a column's name reads like the respondents' identifiers: id,
// ID, Respondent, participant_id, "Case No", ... (letters compared without
// case, spaces, dots, dashes and underscores).
bool namedLikeAnIdentifier(const std::string& name) {
  // "Case No" becomes "caseno" and "participant_id" becomes "participantid", so the list below
  // holds only lower-case names without separators.
  std::string key;
  for (char c : name)
    if (c != ' ' && c != '_' && c != '-' && c != '.')
      key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  static const char* const kNames[] = {"id", "identifier", "respondent", "respondentid",
                                       "participant", "participantid", "subject", "subjectid",
                                       "case", "caseid", "caseno", "individual", "person",
                                       "personid", "user", "userid", "record", "recordid",
                                       "rowid", "uid"};
  for (const char* k : kNames)
    if (key == k) return true;
  return false;
}

// The role of every column from the header and the options.
std::vector<Role> rolesOf(const std::vector<std::string>& header, const QuestionnaireOptions& o) {
  // A column that no option names is an active question, unless it is the first and is taken for
  // identifiers below.
  std::vector<Role> roles(header.size(), Role::Active);
  std::map<std::string, std::string> chosen;  // column name -> the option that chose it
  // The name must match exactly one column, and a column can be chosen once only: naming it twice
  // is refused even when the same option does so, since `chosen` remembers the first choice.
  auto choose = [&](const std::string& column, Role role, const std::string& option) {
    const auto it = std::find(header.begin(), header.end(), column);
    if (it == header.end()) refuseAbsent(option, "column", column, header);
    if (std::find(it + 1, header.end(), column) != header.end())
      throw ChoiceError(option + ": '" + column + "' names more than one column");
    const auto [prev, fresh] = chosen.emplace(column, option);
    if (!fresh)
      throw ChoiceError(option + ": column '" + column + "' is already chosen by " + prev->second);
    roles[it - header.begin()] = role;
  };
  // With `numbered` set no identifier column is looked for, so a first column called "id" stays an
  // ordinary question. Otherwise an explicit choice comes before an empty corner cell, and that
  // before a telling name.
  if (!o.numbered) {
    if (!o.id_column.empty()) {
      choose(o.id_column, Role::Id, "--id-column");
    } else if (header.front().empty()) {
      roles.front() = Role::Id;
    } else if (namedLikeAnIdentifier(header.front())) {
      // Set without going through `choose`, so it leaves no entry in `chosen` and a later option
      // can still give the column another role.
      roles.front() = Role::Candidate;  // an option naming it decides instead
    }
  }
  for (const std::string& c : o.supplementary_variables)
    choose(c, Role::Supplementary, o.option_names.quali_sup);
  for (const std::string& c : o.supplementary_quantitative)
    choose(c, Role::Quantitative, o.option_names.quanti_sup);
  for (const std::string& c : o.ignored) choose(c, Role::Ignored, o.option_names.exclude);
  // Only checks that the names exist. The roles stay as they are; the names matter later, in
  // refuseMeasurements.
  for (const std::string& c : o.categorical)
    if (std::find(header.begin(), header.end(), c) == header.end())
      refuseAbsent("--categorical", "column", c, header);
  return roles;
}

// A question's answers as they are met, then ordered. A question has few
// answers as a rule: up to 16 are looked for in turn, more by hashing.
class Coding {
 public:
  // The answer's code, or kNone when it is new.
  static constexpr std::uint16_t kNone = 0xFFFF;
  // One-byte answers are settled by the table alone, whether known or new. Longer ones are
  // compared in turn up to 16 answers and looked up in `codes_` beyond that, so `add` must keep
  // all three stores in step.
  std::uint16_t find(const std::string& answer) const {
    if (answer.size() == 1) return byByte_[static_cast<unsigned char>(answer[0])];
    if (answers.size() <= kLinear) {
      for (std::size_t k = 0; k < answers.size(); ++k)
        if (same(answers[k], answer))
          return static_cast<std::uint16_t>(k);
      return kNone;
    }
    const auto it = codes_.find(answer);
    return it == codes_.end() ? kNone : it->second;
  }
  // The code is the answer's index in `answers`. The caller must have had kNone from `find` first,
  // as a second add of the same answer would give it two codes.
  std::uint16_t add(const std::string& answer) {
    const auto code = static_cast<std::uint16_t>(answers.size());
    answers.push_back(answer);
    if (answer.size() == 1) byByte_[static_cast<unsigned char>(answer[0])] = code;
    // The 17th answer is the moment `find` changes to hashing, so all 17 go into the map at once;
    // from the 18th on, only the new one does.
    if (answers.size() == kLinear + 1)
      for (std::size_t k = 0; k < answers.size(); ++k)
        codes_.emplace(answers[k], static_cast<std::uint16_t>(k));
    else if (answers.size() > kLinear + 1)
      codes_.emplace(answer, code);
    return code;
  }

  std::vector<std::string> answers;  // by first appearance

 private:
  static constexpr std::size_t kLinear = 16;
  // Most answers are a byte or two: their first byte decides before memcmp.
  static bool same(const std::string& x, const std::string& y) {
    return x.size() == y.size() && x[0] == y[0] &&
           (x.size() < 2 || std::memcmp(x.data() + 1, y.data() + 1, x.size() - 1) == 0);
  }
  // Empty until the question has more than 16 answers.
  std::unordered_map<std::string, std::uint16_t> codes_;
  // The answers of one byte, by that byte: the most common kind, found at once.
  std::array<std::uint16_t, 256> byByte_ = filled(kNone);
  // Filling is needed because an initializer list with one value would leave the other 255 entries
  // at 0, which is the code of the first answer and not "new".
  static std::array<std::uint16_t, 256> filled(std::uint16_t v) {
    std::array<std::uint16_t, 256> a;
    a.fill(v);
    return a;
  }
};

// The codes of each question remapped so that its answers are in byte
// order with NA last.
void orderAnswers(Questionnaire& result, std::vector<Coding>& codings) {
  // Works in two passes: first a table from old code to new for each question, then one sweep over
  // all the codes. If "yes", "NA", "no" were met in that order as 0, 1, 2, the sorted order is no,
  // yes, NA, and the table reads 0 to 1, 1 to 2, 2 to 0.
  mca::Answers& a = result.answers;
  const std::size_t Q = a.questions.size();
  std::vector<std::vector<std::uint16_t>> remap(Q);
  for (std::size_t q = 0; q < Q; ++q) {
    const std::vector<std::string>& answers = codings[q].answers;
    std::vector<std::uint16_t> order(answers.size());
    std::iota(order.begin(), order.end(), std::uint16_t{0});
    std::sort(order.begin(), order.end(), [&](std::uint16_t x, std::uint16_t y) {
      const bool mx = answers[x] == kMissing, my = answers[y] == kMissing;
      // When just one of the two is NA, x comes first exactly if y is the missing one. Two equal
      // answers cannot occur, since `find` keeps them distinct.
      return mx != my ? my : answers[x] < answers[y];
    });
    remap[q].resize(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
      // `order` gives the old code at each new place; this stores the inverse, which is what the
      // sweep over the codes needs.
      remap[q][order[k]] = static_cast<std::uint16_t>(k);
      a.questions[q].categories.push_back(answers[order[k]]);
    }
  }
  for (std::size_t i = 0; i < a.respondents; ++i)
    for (std::size_t q = 0; q < Q; ++q) a.codes[i * Q + q] = remap[q][a.codes[i * Q + q]];
}

// Reads the whole cell or refuses it: "12 kg" fails because characters are left over, and a number
// too large for a double fails through the error code. The decimal mark is a point in any locale.
double numberOf(const std::string& text, const std::string& name, std::uint64_t line,
                std::size_t column) {
  std::string_view t = text;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (t.empty() || t == kMissing)
    refuse(name, line, column, "a missing value in a numeric column");
  // std::from_chars does not accept a leading plus sign.
  if (t.front() == '+') t.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars also reads "inf" and "nan", hence the test for a finite value.
  if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v))
    refuse(name, line, column, "'" + text + "' is not a number");
  return v;
}


// The identifiers' column as read: every cell with its line, and the first
// cell that an identifier may not be (empty or not printable), when any.
struct IdColumn {
  // Messages add 1 to it, as they count columns from 1.
  std::size_t column = 0;  // in the table, from 0
  std::vector<std::string> cells;
  std::vector<std::uint64_t> lines;
  // Each is the line of the first such cell, and 0 means none was met.
  std::uint64_t empty_line = 0, unprintable_line = 0;
};

// The first identifier (by its second line) held by two rows: its two
// indexes, or none.
std::optional<std::pair<std::size_t, std::size_t>> repeatedIdentifier(const IdColumn& ids) {
  // Sorts row indexes rather than the cells, so that the rows keep their order and equal
  // identifiers become neighbours.
  std::vector<std::size_t> order(ids.cells.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stability matters: within a run of equal identifiers the rows stay in table order, so the
  // first two of the run are its first and second appearance.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return ids.cells[x] < ids.cells[y]; });
  std::optional<std::pair<std::size_t, std::size_t>> found;
  for (std::size_t k = 1; k < order.size(); ++k) {
    if (ids.cells[order[k]] != ids.cells[order[k - 1]]) continue;
    // Keeps the pair whose repeat comes earliest in the table. For the cells a, b, b, a the pairs
    // are rows 0 and 3 for "a" and rows 1 and 2 for "b", and the latter is returned. The loop
    // after it skips the rest of the run, so a third appearance never makes a pair.
    if (!found || order[k] < found->second) found.emplace(order[k - 1], order[k]);
    while (k + 1 < order.size() && ids.cells[order[k + 1]] == ids.cells[order[k]]) ++k;
  }
  return found;
}

// Why a column named like an identifier is not one, or empty when it is.
std::string notAnIdentifier(const IdColumn& ids) {
  // The first reason found is the one reported. The search for repeats comes last because it has
  // to sort the column.
  if (ids.empty_line > 0) return "its cell on line " + std::to_string(ids.empty_line) + " is empty";
  if (ids.unprintable_line > 0)
    return "its cell on line " + std::to_string(ids.unprintable_line) + " is not printable text";
  if (const auto twice = repeatedIdentifier(ids))
    return "'" + ids.cells[twice->first] + "' is on lines " +
           std::to_string(ids.lines[twice->first]) + " and " +
           std::to_string(ids.lines[twice->second]);
  return "";
}

// Refuses an identifier held by two respondents.
void refuseRepeats(const IdColumn& ids, const std::string& name) {
  if (const auto twice = repeatedIdentifier(ids))
    refuse(name, ids.lines[twice->second], ids.column + 1,
           "respondent '" + ids.cells[twice->second] + "' again (first on line " +
               std::to_string(ids.lines[twice->first]) + "): identifiers must be unique");
}

// The column named like an identifier made the first question after all:
// its cells coded (an empty one is NA) and put first in every respondent's
// codes.
void makeFirstQuestion(Questionnaire& result, const IdColumn& ids, const std::string& header,
                       std::vector<Coding>& codings, std::size_t& categories,
                       const std::string& name) {
  mca::Answers& a = result.answers;
  // The cells were only collected during reading, so they are coded here by the same rules as any
  // other question. `categories` goes on from the count reached then, which keeps the limit one
  // for the whole table.
  Coding coding;
  std::vector<std::uint16_t> column(a.respondents);
  for (std::size_t i = 0; i < a.respondents; ++i) {
    const std::string& answer = isMissing(ids.cells[i]) ? kMissing : ids.cells[i];
    std::uint16_t code = coding.find(answer);
    if (code == Coding::kNone) {
      if (++categories > mca::kMostCategories)
        refuse(name, ids.lines[i], ids.column + 1,
               "more than 65,535 categories in all (question '" + header + "')");
      if (!printableText(answer))
        refuse(name, ids.lines[i], ids.column + 1, "the answer is not printable UTF-8 text");
      code = coding.add(answer);
    }
    column[i] = code;
  }
  // The number of questions before the insertion, which is still the row width of `a.codes`. With
  // two questions, the codes 5 6 7 8 and the new column 1 2 become 1 5 6 2 7 8.
  const std::size_t Q = a.questions.size();
  std::vector<std::uint16_t> codes;
  codes.reserve(a.respondents * (Q + 1));
  for (std::size_t i = 0; i < a.respondents; ++i) {
    codes.push_back(column[i]);
    codes.insert(codes.end(), a.codes.begin() + static_cast<std::ptrdiff_t>(i * Q),
                 a.codes.begin() + static_cast<std::ptrdiff_t>((i + 1) * Q));
  }
  a.codes = std::move(codes);
  // Both lists get their new entry at the front, matching the codes just rebuilt; otherwise each
  // question would be read with its neighbour's answers. The categories stay empty until
  // orderAnswers fills them.
  a.questions.insert(a.questions.begin(), mca::Question{header, false, {}});
  codings.insert(codings.begin(), std::move(coding));
}

// The supplementary respondents the options name, as row numbers: by their
// identifiers, or R1, R2, ... when numbered.
void markSupplementary(Questionnaire& result, const IdColumn& ids,
                       const QuestionnaireOptions& o) {
  mca::Answers& a = result.answers;
  std::map<std::string, std::size_t> rows;  // the wanted identifiers, to their rows
  // The number of respondents is no valid row, so it marks a name not yet found. The map also
  // drops a name given twice.
  for (const std::string& id : o.supplementary_individuals) rows.emplace(id, a.respondents);
  if (result.numbered) {
    for (auto& [id, row] : rows) {
      // "R3" means row 2. "R0", "R03" and "3" are not accepted, nor is a number beyond the last
      // respondent. A number too large for size_t leaves n at 0 and so fails as well.
      const std::string digits = id.size() > 1 && id[0] == 'R' ? id.substr(1) : "";
      std::size_t n = 0;
      const auto p = std::from_chars(digits.data(), digits.data() + digits.size(), n);
      if (!digits.empty() && p.ptr == digits.data() + digits.size() && n > 0 &&
          n <= a.respondents && digits[0] != '0')
        row = n - 1;
    }
  } else {
    for (std::size_t i = 0; i < ids.cells.size(); ++i) {
      const auto it = rows.find(ids.cells[i]);
      if (it != rows.end()) it->second = i;
    }
  }
  for (const auto& [id, row] : rows) {
    // When the respondents are numbered there is no list of identifiers to suggest a spelling
    // from, hence the empty span.
    if (row == a.respondents)
      refuseAbsent(o.option_names.ind_sup, "respondent", id,
                   result.numbered ? std::span<const std::string>() : ids.cells);
    a.supplementary_respondents.push_back(row);
  }
  // The map is ordered by text, which puts R10 before R2; the sort restores the order of the rows.
  std::sort(a.supplementary_respondents.begin(), a.supplementary_respondents.end());
}

// Refuses a second analysed column of a name already taken.
void refuseRepeatedNames(const std::vector<std::string>& header, const std::vector<Role>& roles,
                         const std::string& name, std::uint64_t line) {
  std::map<std::string, std::size_t> seen;  // name -> its first column
  for (std::size_t c = 0; c < header.size(); ++c) {
    // An undecided column is checked like the others, since it may still become a question.
    if (roles[c] == Role::Id || roles[c] == Role::Ignored) continue;
    const auto [first, fresh] = seen.emplace(header[c], c);
    if (!fresh)
      refuse(name, line, c + 1,
             "a second column named '" + header[c] + "' (the first is column " +
                 std::to_string(first->second + 1) + "): names must be unique");
  }
}

// Refuses a question whose answers are numbers of more than
// kMostNumberAnswers values, unless it is named categorical: it is a
// measurement, each value of which would be a category.
void refuseMeasurements(const Questionnaire& result, const std::vector<Coding>& codings,
                        const std::vector<std::string>& header, const QuestionnaireOptions& o,
                        const std::string& name, std::uint64_t line) {
  for (std::size_t q = 0; q < codings.size(); ++q) {
    const std::string& question = result.answers.questions[q].name;
    if (std::find(o.categorical.begin(), o.categorical.end(), question) != o.categorical.end())
      continue;
    // NA is not counted, and a single answer that is not a number makes the question pass whatever
    // its size: a scale with one "other" is left alone.
    std::size_t numbers = 0;
    bool allNumbers = true;
    for (const std::string& answer : codings[q].answers) {
      if (answer == kMissing) continue;
      allNumbers = allNumbers && readsAsNumber(answer);
      ++numbers;
    }
    if (!allNumbers || numbers <= kMostNumberAnswers) continue;
    const auto column = std::find(header.begin(), header.end(), question) - header.begin();
    std::string message = "the question '" + question + "' holds " + std::to_string(numbers);
    message += " distinct numbers: --quanti-sup '" + question;
    message += "' takes it as a quantitative variable, --categorical '" + question;
    message += "' as a question of " + std::to_string(numbers) + " categories";
    refuse(name, line, static_cast<std::size_t>(column) + 1, message);
  }
}

// A warning for each question of so many answers that it reads like an
// identifier or free text rather than a question.
void warnOfManyAnswers(Questionnaire& result, const std::string& exclude) {
  const mca::Answers& a = result.answers;
  for (const mca::Question& q : a.questions) {
    const std::size_t L = q.categories.size();
    // Tables under 10 respondents are exempt, as there nearly everyone may well answer
    // differently. Multiplying by ten keeps the comparison in whole numbers. L counts NA as an
    // answer.
    const bool nearlyOneEach =
        a.respondents >= 10 && L * 10 >= kNearlyEveryoneTenths * a.respondents;
    if (L <= kManyAnswers && !nearlyOneEach) continue;
    result.warnings.push_back("question '" + q.name + "' has " + std::to_string(L) +
                              " answers for " + std::to_string(a.respondents) +
                              " respondents: is it an identifier or free text? " + exclude +
                              " '" + q.name + "' leaves it out");
  }
}

}  // namespace

// The steps after the loop depend on their order: the undecided column is settled before anything
// uses the identifiers or the list of questions, and repeats are refused before supplementary
// respondents are looked up, so that an identifier means one row.
Questionnaire readQuestionnaire(RecordReader& records, const std::string& name,
                                const QuestionnaireOptions& o) {
  std::vector<std::string> header;
  if (!records.next(header)) refuse(name, 1, 0, "the table is empty");
  const std::uint64_t header_line = records.line();
  const std::vector<Role> roles = rolesOf(header, o);
  Questionnaire result;
  mca::Answers& a = result.answers;
  // For each column, its index among the questions or among the quantitative variables. An entry
  // is meaningful only for a column of that role.
  std::vector<std::size_t> question_of(header.size(), 0), quantitative_of(header.size(), 0);
  std::vector<std::size_t> active;  // the active questions' columns
  IdColumn ids;
  bool identified = false;  // a column of identifiers, or one named like it
  for (std::size_t c = 0; c < header.size(); ++c) {
    if (roles[c] == Role::Id || roles[c] == Role::Candidate) {
      ids.column = c;
      identified = true;
    }
    if (roles[c] == Role::Id || roles[c] == Role::Candidate || roles[c] == Role::Ignored) continue;
    if (header[c].empty()) refuse(name, header_line, c + 1, "a column with no name");
    if (!printableText(header[c]))
      refuse(name, header_line, c + 1, "the name is not printable UTF-8 text");
    if (roles[c] == Role::Quantitative) {
      quantitative_of[c] = a.quantitative_names.size();
      a.quantitative_names.push_back(header[c]);
      continue;
    }
    question_of[c] = a.questions.size();
    if (roles[c] == Role::Active) active.push_back(c);
    a.questions.push_back({header[c], roles[c] == Role::Supplementary, {}});
  }
  refuseRepeatedNames(header, roles, name, header_line);
  a.quantitative.resize(a.quantitative_names.size());
  // A table whose only usable column is undecided may go on, because that column may turn out to
  // be a question. The same test is made again once this is known.
  const bool candidate = identified && roles[ids.column] == Role::Candidate;
  if (a.questions.empty() && !candidate) refuse(name, header_line, 0, "no question to analyse");

  const std::size_t Q = a.questions.size();
  // Runs parallel to `a.questions`: the same index means the same question in both, and a change
  // to one list must be made to the other.
  std::vector<Coding> codings(Q);
  // A guess at the room needed, which does not affect the result. If a cell takes at least one
  // byte with its separator, 6000 bytes in 3 columns are at most 2000 rows, so 2 questions need up
  // to 4000 codes.
  if (o.input_bytes > 0) a.codes.reserve(o.input_bytes / header.size() * Q);
  std::size_t categories = 0;
  std::vector<std::string> r;
  while (records.next(r)) {
    const std::uint64_t line = records.line();
    // The column reported is the first one missing or in excess: 3 cells under a header of 5 give
    // column 4, and 6 cells give column 6. Equal widths also ensure that each row adds exactly one
    // code per question.
    if (r.size() != header.size())
      refuse(name, line, std::min(r.size(), header.size()) + 1,
             (r.size() < header.size() ? "missing cell" : "extra cell") +
                 std::string(" (the header has ") + std::to_string(header.size()) + " columns)");
    ++a.respondents;
    bool answered = false;
    for (std::size_t c = 0; c < r.size(); ++c) {
      switch (roles[c]) {
        case Role::Id:
          if (r[c].empty()) refuse(name, line, c + 1, "an empty identifier");
          if (!printableText(r[c]))
            refuse(name, line, c + 1, "the identifier is not printable UTF-8 text");
          [[fallthrough]];
        case Role::Candidate:
          // For an undecided column a bad cell is only noted, as it decides later against
          // identifiers; a column known to hold them has refused it above. Both tests must come
          // before the cell is moved away.
          if (r[c].empty() && ids.empty_line == 0) ids.empty_line = line;
          if (ids.unprintable_line == 0 && !printableText(r[c])) ids.unprintable_line = line;
          ids.cells.push_back(std::move(r[c]));
          ids.lines.push_back(line);
          break;
        case Role::Ignored:
          break;
        case Role::Quantitative:
          a.quantitative[quantitative_of[c]].push_back(numberOf(r[c], name, line, c + 1));
          break;
        default: {
          const bool missing = isMissing(r[c]);
          const std::string& answer = missing ? kMissing : r[c];
          // Supplementary answers do not count here: a respondent needs at least one answer to an
          // active question.
          answered = answered || (!missing && roles[c] == Role::Active);
          Coding& coding = codings[question_of[c]];
          std::uint16_t code = coding.find(answer);
          if (code == Coding::kNone) {
            // One count for all questions together, with NA counted where it occurs. With at most
            // 65,535 categories the highest code is 65,534, so no code equals kNone.
            if (++categories > mca::kMostCategories)
              refuse(name, line, c + 1,
                     "more than 65,535 categories in all (question '" + header[c] + "')");
            // Testing new answers is enough, since a known one passed when it was first met.
            if (!printableText(answer))
              refuse(name, line, c + 1, "the answer is not printable UTF-8 text");
            code = coding.add(answer);
          }
          // Questions were numbered in column order, so the code of respondent i for question q
          // lands at i * Q + q.
          a.codes.push_back(code);
        }
      }
    }
    if (!answered && !active.empty())
      refuse(name, line, 0, "every answer of the respondent is missing");
  }
  if (a.respondents == 0) refuse(name, header_line, 0, "the table is empty: no respondent");
  if (candidate) {
    const std::string& column = header[ids.column];
    const std::string why = notAnIdentifier(ids);
    if (why.empty()) {
      result.notes.push_back("the column '" + column +
                             "' is taken as the respondents' identifiers (a distinct value a "
                             "row); --no-id analyses it as a question");
    } else {
      result.warnings.push_back("the column '" + column +
                                "' is named like the respondents' identifiers, but " + why +
                                ": it is analysed as a question (--id-column '" + column +
                                "' takes it as the identifiers, " + o.option_names.exclude +
                                " '" + column + "' leaves it out)");
      makeFirstQuestion(result, ids, column, codings, categories, name);
      identified = false;
    }
  }
  result.numbered = !identified;
  // Reached when the undecided column proved to be the identifiers and no other question was
  // there.
  if (a.questions.empty()) refuse(name, header_line, 0, "no question to analyse");
  if (identified) refuseRepeats(ids, name);
  markSupplementary(result, ids, o);
  // Moves the cells out of `ids`, so whatever reads them, such as markSupplementary, has to come
  // before.
  if (identified && o.keep_labels) result.labels = std::move(ids.cells);
  // NA counts as an answer here, so "yes" with some missing cells passes. As there is at least one
  // respondent, every question has a first answer to quote.
  for (std::size_t q = 0; q < a.questions.size(); ++q)
    if (codings[q].answers.size() < 2)
      refuse(name, header_line, 0,
             "question '" + a.questions[q].name + "' has one answer only ('" +
                 codings[q].answers.front() + "')");
  refuseMeasurements(result, codings, header, o, name, header_line);
  orderAnswers(result, codings);
  // Must follow orderAnswers, which fills the categories it counts.
  warnOfManyAnswers(result, o.option_names.exclude);
  return result;
}

}  // namespace quelmaro::companion

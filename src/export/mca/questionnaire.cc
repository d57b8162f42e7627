/*
 * Reads a table record by record into one flat array of answer codes, Q codes to a respondent.
 * readQuestionnaire gives each column a role through rolesOf, then checks and codes every row as
 * it arrives, with one Coding per question handing out codes by first appearance. Only after the
 * last row can orderAnswers sort the answers and rewrite the codes to match. Faults of the table
 * leave as TableError through refuse(), wrong names in the options as ChoiceError, and either one
 * discards all that was read.
 */
#include "export/mca/questionnaire.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <unordered_map>

#include "export/tables/table_error.h"
#include "export/tables/utf8.h"

namespace quelmaro::companion {
namespace {

// Active and Supplementary columns are coded alike, in the default branch of the reading loop;
// they differ in the question's flag and in whether an answer there counts as having answered.
enum class Role { Id, Active, Supplementary, Quantitative, Ignored };

const std::string kMissing = "NA";

// "" and "NA" are missing, while "na" or " NA" are ordinary answers. The letters are compared by
// hand, so a change to kMissing has to be made here too.
bool isMissing(const std::string& cell) {
  return cell.empty() || (cell.size() == 2 && cell[0] == 'N' && cell[1] == 'A');
}

[[noreturn]] void refuse(const std::string& name, std::uint64_t line, std::size_t column,
                         const std::string& what) {
  throw TableError(name, line, column, what);
}

// Steps by the byte length printableCharAt returns, 0 meaning a character it rejects. Empty text
// passes, which is why callers that need a name or identifier test for empty first.
bool printable(const std::string& text) {
  for (std::size_t k = 0; k < text.size();) {
    const std::size_t n = printableCharAt(text, k);
    if (n == 0) return false;
    k += n;
  }
  return true;
}

// The role of every column from the header and the options.
std::vector<Role> rolesOf(const std::vector<std::string>& header, const QuestionnaireOptions& o) {
  // A column that no option names stays an active question.
  std::vector<Role> roles(header.size(), Role::Active);
  std::map<std::string, std::string> chosen;  // column name -> the option that chose it
  auto choose = [&](const std::string& column, Role role, const std::string& option) {
    const auto it = std::find(header.begin(), header.end(), column);
    if (it == header.end()) throw ChoiceError(option + ": no column '" + column + "' in the table");
    // Looks for the same name again after the first match, since an ambiguous name cannot tell
    // which column is meant.
    if (std::find(it + 1, header.end(), column) != header.end())
      throw ChoiceError(option + ": '" + column + "' names more than one column");
    // emplace leaves an existing entry alone, so prev still names the earlier option. Repeating a
    // column within one option is refused as well.
    const auto [prev, fresh] = chosen.emplace(column, option);
    if (!fresh)
      throw ChoiceError(option + ": column '" + column + "' is already chosen by " + prev->second);
    roles[it - header.begin()] = role;
  };
  // When numbering is asked for, id_column is not looked at and an unnamed first column is not
  // taken as identifiers.
  if (!o.numbered) {
    if (!o.id_column.empty()) {
      choose(o.id_column, Role::Id, "--id-column");
    } else if (header.front().empty()) {
      roles.front() = Role::Id;
    }
  }
  for (const std::string& c : o.supplementary_variables)
    choose(c, Role::Supplementary, "--supplementary-variables");
  for (const std::string& c : o.supplementary_quantitative)
    choose(c, Role::Quantitative, "--supplementary-quantitative");
  for (const std::string& c : o.ignored) choose(c, Role::Ignored, "--ignore");
  return roles;
}

// A question's answers as they are met, then ordered. A question has few
// answers as a rule: up to 16 are looked for in turn, more by hashing.
class Coding {
 public:
  // The answer's code, or kNone when it is new.
  static constexpr std::uint16_t kNone = 0xFFFF;
  std::uint16_t find(const std::string& answer) const {
    // Bytes not yet met hold kNone, so this one lookup also answers for new one-byte answers.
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
  // Call only after find() returned kNone: adding a known answer again would give it a second
  // code.
  std::uint16_t add(const std::string& answer) {
    const auto code = static_cast<std::uint16_t>(answers.size());
    answers.push_back(answer);
    if (answer.size() == 1) byByte_[static_cast<unsigned char>(answer[0])] = code;
    // The 17th answer moves all 17 into the hash table at once, as find() stops scanning at that
    // size; from the 18th on only the new one is added.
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
  std::unordered_map<std::string, std::uint16_t> codes_;
  // The answers of one byte, by that byte: the most common kind, found at once.
  std::array<std::uint16_t, 256> byByte_ = filled(kNone);
  static std::array<std::uint16_t, 256> filled(std::uint16_t v) {
    std::array<std::uint16_t, 256> a;
    a.fill(v);
    return a;
  }
};

// The codes of each question remapped so that its answers are in byte
// order with NA last.
void orderAnswers(Questionnaire& result, std::vector<Coding>& codings) {
  mca::Answers& a = result.answers;
  const std::size_t Q = a.questions.size();
  std::vector<std::vector<std::uint16_t>> remap(Q);
  for (std::size_t q = 0; q < Q; ++q) {
    const std::vector<std::string>& answers = codings[q].answers;
    // order[k] is the old code of the answer that comes k-th, and remap is its inverse. Answers
    // met as no, NA, maybe have codes 0, 1, 2; order becomes 2, 0, 1 and remap 1, 2, 0.
    std::vector<std::uint16_t> order(answers.size());
    std::iota(order.begin(), order.end(), std::uint16_t{0});
    std::sort(order.begin(), order.end(), [&](std::uint16_t x, std::uint16_t y) {
      const bool mx = answers[x] == kMissing, my = answers[y] == kMissing;
      // When just one of the two is NA, x goes first exactly if y is the NA.
      return mx != my ? my : answers[x] < answers[y];
    });
    remap[q].resize(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
      remap[q][order[k]] = static_cast<std::uint16_t>(k);
      a.questions[q].categories.push_back(answers[order[k]]);
    }
  }
  // Rewrites in place, so it must run once only: a second pass would remap codes that are already
  // new.
  for (std::size_t i = 0; i < a.respondents; ++i)
    for (std::size_t q = 0; q < Q; ++q) a.codes[i * Q + q] = remap[q][a.codes[i * Q + q]];
}

double numberOf(const std::string& text, const std::string& name, std::uint64_t line,
                std::size_t column) {
  std::string_view t = text;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (t.empty() || t == kMissing)
    refuse(name, line, column, "a missing value in a numeric column");
  // from_chars does not accept a leading plus sign.
  if (t.front() == '+') t.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole text must be used up, so "12abc" and "1,5" fail; from_chars also reads "inf" and
  // "nan", which isfinite turns away.
  if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v))
    refuse(name, line, column, "'" + text + "' is not a number");
  return v;
}

}  // namespace

Questionnaire readQuestionnaire(RecordReader& records, const std::string& name,
                                const QuestionnaireOptions& o) {
  std::vector<std::string> header;
  // Column 0 goes with faults that belong to no single column.
  if (!records.next(header)) refuse(name, 1, 0, "the table is empty");
  const std::uint64_t header_line = records.line();
  const std::vector<Role> roles = rolesOf(header, o);
  Questionnaire result;
  // Also true when numbering was not asked for but no identifier column was found.
  result.numbered = std::find(roles.begin(), roles.end(), Role::Id) == roles.end();
  mca::Answers& a = result.answers;
  // From a table column to its place among the questions or the numeric columns; the 0 of other
  // columns means nothing and is not read.
  std::vector<std::size_t> question_of(header.size(), 0), quantitative_of(header.size(), 0);
  std::vector<std::size_t> active;  // the active questions' columns
  for (std::size_t c = 0; c < header.size(); ++c) {
    if (roles[c] == Role::Id || roles[c] == Role::Ignored) continue;
    if (header[c].empty()) refuse(name, header_line, c + 1, "a column with no name");
    if (!printable(header[c]))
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
  a.quantitative.resize(a.quantitative_names.size());
  // Supplementary questions alone get past this test, so active may be empty further down.
  if (a.questions.empty()) refuse(name, header_line, 0, "no question to analyse");

  std::map<std::string, std::size_t> wanted;  // supplementary identifiers, rows found
  // An identifier given twice in the options is kept once.
  for (const std::string& id : o.supplementary_individuals) wanted.emplace(id, 0);
  const std::size_t Q = a.questions.size();
  std::vector<Coding> codings(Q);
  // Divides before multiplying, to count whole records: 1,005 bytes, 10 columns and Q = 8 reserve
  // 100 * 8 = 800 codes.
  if (o.input_bytes > 0) a.codes.reserve(o.input_bytes / header.size() * Q);
  std::size_t categories = 0;
  std::vector<std::string> r;
  while (records.next(r)) {
    const std::uint64_t line = records.line();
    if (r.size() != header.size())
      refuse(name, line, std::min(r.size(), header.size()) + 1,
             (r.size() < header.size() ? "missing cell" : "extra cell") +
                 std::string(" (the header has ") + std::to_string(header.size()) + " columns)");
    const std::size_t i = a.respondents++;
    bool answered = false;
    for (std::size_t c = 0; c < r.size(); ++c) {
      switch (roles[c]) {
        case Role::Id: {
          if (r[c].empty()) refuse(name, line, c + 1, "an empty identifier");
          if (!printable(r[c])) refuse(name, line, c + 1, "the identifier is not printable UTF-8 text");
          const auto it = wanted.find(r[c]);
          if (it != wanted.end()) {
            // The count is tested before it is raised, so the second row with a wanted identifier
            // throws. Repeats of other identifiers are not looked for.
            if (it->second++ > 0)
              throw ChoiceError("--supplementary-individuals: '" + r[c] +
                                "' names more than one respondent");
            a.supplementary_respondents.push_back(i);
          }
          if (o.keep_labels) result.labels.push_back(r[c]);
          break;
        }
        case Role::Ignored:
          break;
        case Role::Quantitative:
          a.quantitative[quantitative_of[c]].push_back(numberOf(r[c], name, line, c + 1));
          break;
        default: {
          const bool missing = isMissing(r[c]);
          const std::string& answer = missing ? kMissing : r[c];
          answered = answered || (!missing && roles[c] == Role::Active);
          Coding& coding = codings[question_of[c]];
          std::uint16_t code = coding.find(answer);
          // Limit and text are checked for new answers only, as a known one has passed already.
          // The count runs over all questions together.
          if (code == Coding::kNone) {
            if (++categories > mca::kMostCategories)
              refuse(name, line, c + 1,
                     "more than 65,535 categories in all (question '" + header[c] + "')");
            if (!printable(answer))
              refuse(name, line, c + 1, "the answer is not printable UTF-8 text");
            code = coding.add(answer);
          }
          // Columns are visited in order, so a row's Q codes stay side by side, as the index i * Q
          // + q in orderAnswers needs.
          a.codes.push_back(code);
        }
      }
    }
    if (!answered && !active.empty())
      refuse(name, line, 0, "every answer of the respondent is missing");
  }
  if (a.respondents == 0) refuse(name, header_line, 0, "the table is empty: no respondent");
  // Numbered identifiers can be checked only now that the number of rows is known.
  if (result.numbered)
    for (const auto& [id, found] : wanted) {
      const std::string digits = id.size() > 1 && id[0] == 'R' ? id.substr(1) : "";
      std::size_t n = 0;
      const auto p = std::from_chars(digits.data(), digits.data() + digits.size(), n);
      // "R12" gives n = 12 and row 11. "R", "12", "R0" and "R012" are refused, and a number too
      // large for size_t leaves n at 0 and is refused too.
      if (digits.empty() || p.ptr != digits.data() + digits.size() || n == 0 ||
          n > a.respondents || digits[0] == '0')
        throw ChoiceError("--supplementary-individuals: no respondent '" + id + "' in the table");
      a.supplementary_respondents.push_back(n - 1);
    }
  else
    for (const auto& [id, found] : wanted)
      if (found == 0)
        throw ChoiceError("--supplementary-individuals: no respondent '" + id + "' in the table");
  // The map yields identifiers in byte order, R10 before R2, whereas RespondentWalk needs the rows
  // ascending.
  std::sort(a.supplementary_respondents.begin(), a.supplementary_respondents.end());
  for (std::size_t q = 0; q < Q; ++q)
    if (codings[q].answers.size() < 2)
      refuse(name, header_line, 0,
             "question '" + a.questions[q].name + "' has one answer only ('" +
                 codings[q].answers.front() + "')");
  orderAnswers(result, codings);
  return result;
}

}  // namespace quelmaro::companion

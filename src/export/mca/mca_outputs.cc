/*
 * Turns a finished analysis into a JSON document or into CSV tables, passing the text through
 * Pieces to the caller's sink. For JSON, Document writes the outer keys and lists while Object
 * writes the inner objects into the same string; for CSV, one function a table adds a header and
 * then its CsvLine rows. Figures that have a meaning only for active points are left blank for
 * supplementary ones in both forms. Names are reached by index into the results' lists, so those
 * lists must belong to one analysis. Respondents are formatted in chunks, each with its own walk,
 * and Pieces is finished after the last text.
 */
#include "export/mca/mca_outputs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "export/outputs/chunks.h"
#include "export/outputs/csv.h"
#include "export/outputs/number.h"
#include "export/outputs/pieces.h"
#include "export/outputs/version.h"
#include "export/results/standard_coordinates.h"

namespace quelmaro::companion {
namespace {

// Any string as JSON text, by nlohmann with its escapes (an input's name
// may hold any bytes: invalid UTF-8 is replaced).
void appendAnyString(std::string& out, const std::string& s) {
  // The -1 keeps the text on one line and false leaves non-ASCII characters as UTF-8. With
  // nlohmann's default error handler an invalid byte would throw in the middle of the document.
  out += nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A label as a JSON string. Labels are printable UTF-8 (the reader refuses
// control characters): only quotes and backslashes need an escape.
void appendJsonString(std::string& out, const std::string& s) {
  // Going byte by byte is enough: in UTF-8 the bytes of a multi-byte character are all 0x80 or
  // above, so none is taken for a quote or a backslash.
  out += '"';
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

// A figure that cannot be computed, such as a percent of a total inertia of 0 (0 / 0 is NaN),
// becomes null and the document still parses. A reader of the JSON must therefore accept null in
// number fields of active points too.
void appendNumber(std::string& out, double v) {
  out += std::isfinite(v) ? shortestText(v) : "null";  // JSON has no NaN or infinity
}

// One JSON object on one line, its keys in the order they are given, ", "
// and ": " between them, closed by end() (never by the destructor, which
// may run while a failed allocation unwinds).
class Object {
 public:
  // The brace is written on construction, so an Object has to be made exactly where its text
  // belongs, with end() called once after its last key.
  explicit Object(std::string& out) : out_(out) { out_ += '{'; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // The name is written unescaped, so k must hold no quote, backslash or control character. The
  // value has to follow at once: the next key() writes its comma without looking at what came
  // before. Through out() a caller can write a value by hand, such as an array of objects.
  Object& key(std::string_view k) {
    out_ += first_ ? "\"" : ", \"";
    first_ = false;
    out_ += k;
    out_ += "\": ";
    return *this;
  }
  Object& number(std::string_view k, double v) {
    appendNumber(key(k).out_, v);
    return *this;
  }
  Object& integer(std::string_view k, std::uint64_t v) {
    key(k).out_ += std::to_string(v);
    return *this;
  }
  Object& text(std::string_view k, const std::string& v) {
    appendJsonString(key(k).out_, v);
    return *this;
  }
  Object& flag(std::string_view k, bool v) {
    key(k).out_ += v ? "true" : "false";
    return *this;
  }
  // The flag is for a figure that does not apply to the point; the caller still computes v, which
  // is then dropped. A v that is not finite also ends as null, by way of number().
  Object& numberOrNull(std::string_view k, bool null, double v) {
    if (null) {
      key(k).out_ += "null";
      return *this;
    }
    return number(k, v);
  }
  // An empty vector gives [], where numbersOrNull gives null for figures that do not apply, so the
  // two cases stay distinct for a reader.
  Object& numbers(std::string_view k, const std::vector<double>& v) {
    key(k).out_ += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i > 0) out_ += ", ";
      appendNumber(out_, v[i]);
    }
    out_ += ']';
    return *this;
  }
  Object& numbersOrNull(std::string_view k, bool null, const std::vector<double>& v) {
    if (null) {
      key(k).out_ += "null";
      return *this;
    }
    return numbers(k, v);
  }
  void end() { out_ += '}'; }
  std::string& out() { return out_; }

 private:
  std::string& out_;
  bool first_ = true;
};

// The document: one key a line, and in a list one object a line, handed
// on in pieces between them.
class Document {
 public:
  // out_ refers to the text held by Pieces, so what is appended through it, or through the
  // reference key() returns, is what handOn() deals with. The Pieces object must outlive the
  // document.
  explicit Document(Pieces& pieces) : pieces_(pieces), out_(pieces.text()) { out_ += "{\n"; }
  std::string& key(std::string_view k) {
    // Handing on happens here because the previous value is complete by now. The returned
    // reference is for this key's value and should be used before the next call. Since the comma
    // comes with the following key, the last key has none after it.
    pieces_.handOn();
    out_ += first_ ? "  \"" : ",\n  \"";
    first_ = false;
    out_ += k;
    out_ += "\": ";
    return out_;
  }
  // A list of n objects, each written by item(out, index).
  template <typename Item>
  void list(std::string_view k, std::size_t n, Item item) {
    key(k);
    if (n == 0) {
      out_ += "[]";
      return;
    }
    out_ += "[\n    ";
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0) out_ += ",\n    ";
      item(out_, i);
      // Done after each object rather than after the list, so that a long list need not gather
      // whole in the buffer.
      pieces_.handOn();
    }
    out_ += "\n  ]";
  }
  // The same for a long list, its objects formatted in chunks on up to
  // `threads` threads: chunk(begin, end) gives the text of objects begin
  // to end - 1, each after ",\n    " but the list's first.
  void chunkedList(std::string_view k, std::size_t n, int threads, const ChunkText& chunk) {
    key(k);
    if (n == 0) {
      out_ += "[]";
      return;
    }
    out_ += "[\n    ";
    // The chunks bring their own separators, so their texts are simply put one after another here
    // and have to arrive in the list's order.
    formatInChunks(n, threads, chunk, [this](std::string_view text) { pieces_.add(text); });
    out_ += "\n  ]";
  }
  // The last call on a document. No destructor closes the outer object or finishes the pieces, so
  // without it the JSON would stay cut short.
  void end() {
    out_ += "\n}\n";
    pieces_.finish();
  }

 private:
  Pieces& pieces_;
  std::string& out_;
  bool first_ = true;
};

// The sum of the cos2, held to 1 against their rounding.
double quality(const std::vector<double>& cos2) {
  // Rounding can carry the sum slightly past 1: 0.7 + 0.3000001 is written as 1. A NaN among the
  // cos2 stays NaN, because std::min returns its first argument when the comparison is false, and
  // it then becomes null in the JSON.
  double q = 0;
  for (double c : cos2) q += c;
  return std::min(q, 1.0);
}

// c.question picks the question and c.code the category within it, so both must be valid indexes
// into r.questions. A supplementary category gets null for its mass, inertia, inertia percent and
// contributions, while its coordinates, cos2 and v-tests are written as for an active one. An
// inertia of 0.2 in a total of 1.6 gives 12.5 percent.
void appendCategory(std::string& out, const McaResults& r, const mca::Category& c) {
  const bool sup = c.supplementary;
  Object(out)
      .text("label", r.categoryLabel(c))
      .text("variable", r.questions[c.question].name)
      .text("category", r.questions[c.question].categories[c.code])
      .flag("supplementary", sup)
      .integer("count", c.count)
      .numberOrNull("mass", sup, c.mass)
      .number("distance2", c.distance2)
      .numberOrNull("inertia", sup, c.inertia)
      .numberOrNull("inertia_percent", sup, 100 * c.inertia / r.analysis.total_inertia)
      .number("quality", quality(c.cos2))
      .numbers("coordinates", c.coordinates)
      .numbers("standard_coordinates", standardCoordinates(c.coordinates, r.analysis.eigenvalues))
      .numbersOrNull("contributions", sup, c.contributions)
      .numbers("cos2", c.cos2)
      .numbers("v_test", c.v_test)
      .end();
}

// A respondent's line of the document.
void appendRespondent(std::string& out, const std::string& label, const RespondentFigures& f,
                      const std::vector<double>& eigenvalues) {
  // The quality comes ready made with the figures, unlike a category's, which quality() sums from
  // its cos2. The eigenvalues must be in the order of the coordinates, as each standard coordinate
  // depends on its own factor's eigenvalue.
  const bool sup = f.supplementary;
  Object(out)
      .text("label", label)
      .flag("supplementary", sup)
      .numberOrNull("mass", sup, f.mass)
      .number("distance2", f.distance2)
      .numberOrNull("inertia", sup, f.inertia)
      .number("quality", f.quality)
      .numbers("coordinates", f.coordinates)
      .numbers("standard_coordinates", standardCoordinates(f.coordinates, eigenvalues))
      .numbersOrNull("contributions", sup, f.contributions)
      .numbers("cos2", f.cos2)
      .end();
}

// Stays on its key's line, unlike Document::list. With no adjusted eigenvalue it writes [].
void appendAdjusted(std::string& out, const std::vector<mca::AdjustedInertia>& list) {
  out += '[';
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (k > 0) out += ", ";
    Object(out)
        .integer("factor", list[k].factor)
        .number("value", list[k].value)
        .number("percent", list[k].percent)
        .end();
  }
  out += ']';
}

// The tables' counterpart of numberOrNull: an absent value leaves the cell empty, so the later
// columns keep their places. The argument v is evaluated before the call, for supplementary points
// as well.
std::optional<double> activeOnly(bool supplementary, double v) {
  return supplementary ? std::nullopt : std::optional<double>(v);
}

// A factor's description on one line: its numeric columns, questions and
// categories in their order, each with its statistic and p-value.
void appendDescription(std::string& out, const McaResults& r, const mca::FactorDescription& d) {
  // Factors are numbered from 1 and vectors from 0: factor 2 reads v_test[1].
  const std::size_t k = static_cast<std::size_t>(d.factor - 1);
  // This object stays open while its three arrays are written. The inner objects append to the
  // same string but keep their own comma state, so the next o.key() still puts ", " after the
  // closed array.
  Object o(out);
  o.integer("factor", static_cast<std::uint64_t>(d.factor));
  o.key("quantitative_variables").out() += '[';
  for (std::size_t i = 0; i < d.quantitative.size(); ++i) {
    if (i > 0) out += ", ";
    const mca::QuantitativeLink& q = d.quantitative[i];
    Object(out)
        .text("name", r.quantitative_names[q.variable])
        .number("correlation", q.correlation)
        .number("p_value", q.p_value)
        .end();
  }
  out += ']';
  o.key("variables").out() += '[';
  for (std::size_t i = 0; i < d.questions.size(); ++i) {
    if (i > 0) out += ", ";
    const mca::QuestionLink& q = d.questions[i];
    Object(out)
        .text("name", r.questions[q.question].name)
        .flag("supplementary", r.questions[q.question].supplementary)
        .number("eta2", q.eta2)
        .number("p_value", q.p_value)
        .end();
  }
  out += ']';
  o.key("categories").out() += '[';
  for (std::size_t i = 0; i < d.categories.size(); ++i) {
    if (i > 0) out += ", ";
    const mca::CategoryLink& c = d.categories[i];
    // The link's index is a place in category_points, not a code within a question; the point
    // found there gives both the question and the code.
    const mca::Category& cat = r.analysis.category_points[c.category];
    Object(out)
        .text("label", r.categoryLabel(cat))
        .text("variable", r.questions[cat.question].name)
        .text("category", r.questions[cat.question].categories[cat.code])
        .flag("supplementary", cat.supplementary)
        .number("estimate", c.estimate)
        .number("p_value", c.p_value)
        .number("v_test", cat.v_test[k])
        .end();
  }
  out += ']';
  o.end();
}

// Its cells are numbers, blanks and fixed headings, with no text from the input, so it takes no
// CsvCells setting.
void eigenvaluesCsv(const mca::Analysis& a, Pieces& out) {
  out.add(CsvLine()
                      .field("factor").field("value").field("percent").field("cumulative_percent")
                      .field("residual").field("benzecri_value").field("benzecri_percent")
                      .field("greenacre_percent")
                      .end());
  double cumulative = 0;
  for (std::size_t k = 0; k < a.eigenvalues.size(); ++k) {
    const double percent = 100 * a.eigenvalues[k] / a.total_inertia;
    cumulative += percent;
    CsvLine l;
    l.field(std::to_string(k + 1)).number(a.eigenvalues[k]).number(percent);
    // Only the written figure is held to 100, not the running sum. Eigenvalues of 0.8 and 0.4 in a
    // total inertia of 1.6 give percents of 50 and 25, and cumulative percents of 50 and 75.
    l.number(std::min(cumulative, 100.0));
    l.number(a.residuals[k]);
    // The adjusted lists start at factor 1 and may be shorter than the eigenvalues. Greenacre's
    // list is read by the length of Benzécri's and must be at least as long. With 5 eigenvalues
    // and 2 adjusted ones, rows 3 to 5 get three empty cells and still have eight columns.
    if (k < a.benzecri.size()) {
      l.number(a.benzecri[k].value).number(a.benzecri[k].percent).number(a.greenacre[k].percent);
    } else {
      l.field("").field("").field("");
    }
    out.add(l.end());
  }
}

void categoriesCsv(const McaResults& r, CsvCells cells, Pieces& out) {
  const int K = r.analysis.factors;
  out.add(pointsHeader({"label", "variable", "category", "supplementary", "count", "mass",
                        "distance2", "inertia", "inertia_percent", "quality"},
                       K, {"coordinates", "standard_coordinates", "contributions", "cos2", "v_test"}));
  for (const mca::Category& c : r.analysis.category_points) {
    const bool sup = c.supplementary;
    CsvLine l(cells);
    l.text(r.categoryLabel(c)).text(r.questions[c.question].name);
    l.text(r.questions[c.question].categories[c.code]).flag(sup).field(std::to_string(c.count));
    l.number(activeOnly(sup, c.mass)).number(c.distance2).number(activeOnly(sup, c.inertia));
    l.number(activeOnly(sup, 100 * c.inertia / r.analysis.total_inertia)).number(quality(c.cos2));
    const std::vector<double> standard = standardCoordinates(c.coordinates, r.analysis.eigenvalues);
    // The five figures of a factor follow the order of the list given to pointsHeader, so a change
    // to one needs the same change to the other. The inner test on sup keeps contributions from
    // being indexed for a supplementary category, since activeOnly's argument is evaluated before
    // the call.
    for (int k = 0; k < K; ++k)
      l.number(c.coordinates[k])
          .number(standard[k])
          .number(activeOnly(sup, sup ? 0 : c.contributions[k]))
          .number(c.cos2[k])
          .number(c.v_test[k]);
    out.add(l.end());
  }
}

void variablesCsv(const McaResults& r, CsvCells cells, Pieces& out) {
  out.add(pointsHeader({"name", "supplementary", "categories"}, r.analysis.factors, {"eta2"}));
  // Rows follow question_figures, which names each question by index. Each eta2 must hold one
  // value a factor to fill the header's columns.
  for (const mca::QuestionFigures& q : r.analysis.question_figures) {
    CsvLine l(cells);
    l.text(r.questions[q.question].name).flag(r.questions[q.question].supplementary);
    l.field(std::to_string(r.questions[q.question].categories.size()));
    for (double e : q.eta2) l.number(e);
    out.add(l.end());
  }
}

void quantitativeCsv(const McaResults& r, CsvCells cells, Pieces& out) {
  out.add(pointsHeader({"name"}, r.analysis.factors, {"correlations"}));
  // correlations[v] belongs to quantitative_names[v]. Without numeric columns the table is its
  // header alone.
  for (std::size_t v = 0; v < r.quantitative_names.size(); ++v) {
    CsvLine l(cells);
    l.text(r.quantitative_names[v]);
    for (double c : r.analysis.correlations[v]) l.number(c);
    out.add(l.end());
  }
}

// Each factor's numeric columns, questions and categories, one a line in
// their order; the statistic of its kind (correlation, eta2 or estimate)
// in its own column.
void descriptionsCsv(const McaResults& r, CsvCells cells, Pieces& out) {
  out.add(CsvLine()
                      .field("factor").field("kind").field("rank").field("label")
                      .field("variable").field("category").field("supplementary")
                      .field("correlation").field("eta2").field("estimate").field("p_value")
                      .field("v_test")
                      .end());
  // Three kinds of row share twelve columns, so each row writes an empty field for every column
  // its kind lacks; leaving one out would shift the p-value under another heading. The rank starts
  // again at 1 for each kind within a factor.
  for (const mca::FactorDescription& d : r.factor_descriptions) {
    const std::string factor = std::to_string(d.factor);
    const std::size_t k = static_cast<std::size_t>(d.factor - 1);
    for (std::size_t i = 0; i < d.quantitative.size(); ++i) {
      const mca::QuantitativeLink& q = d.quantitative[i];
      CsvLine l(cells);
      l.field(factor).field("quantitative").field(std::to_string(i + 1));
      l.text(r.quantitative_names[q.variable]).text(r.quantitative_names[q.variable]).field("");
      // A numeric column has no supplementary flag of its own and is always written as
      // supplementary. Its name fills both the label and the variable column.
      l.flag(true).number(q.correlation).field("").field("").number(q.p_value).field("");
      out.add(l.end());
    }
    for (std::size_t i = 0; i < d.questions.size(); ++i) {
      const mca::QuestionLink& q = d.questions[i];
      const mca::Question& question = r.questions[q.question];
      CsvLine l(cells);
      l.field(factor).field("variable").field(std::to_string(i + 1));
      l.text(question.name).text(question.name).field("").flag(question.supplementary);
      l.field("").number(q.eta2).field("").number(q.p_value).field("");
      out.add(l.end());
    }
    for (std::size_t i = 0; i < d.categories.size(); ++i) {
      const mca::CategoryLink& c = d.categories[i];
      const mca::Category& cat = r.analysis.category_points[c.category];
      CsvLine l(cells);
      l.field(factor).field("category").field(std::to_string(i + 1));
      l.text(r.categoryLabel(cat)).text(r.questions[cat.question].name);
      l.text(r.questions[cat.question].categories[cat.code]).flag(cat.supplementary);
      l.field("").field("").number(c.estimate).number(c.p_value).number(cat.v_test[k]);
      out.add(l.end());
    }
  }
}

void individualsCsv(const McaResults& r, CsvCells cells, int threads, Pieces& out) {
  const int K = r.analysis.factors;
  out.add(pointsHeader({"label", "supplementary", "mass", "distance2", "inertia", "quality"}, K,
                       {"coordinates", "standard_coordinates", "contributions", "cos2"}));
  // May run on several threads at once: the text and the walk are local to the call, and what is
  // captured is only read. Each walk starts at its chunk's first respondent and is asked for
  // rising indexes.
  const auto lines = [&](std::size_t begin, std::size_t end) {
    std::string text;
    RespondentWalk walk(r, begin);
    for (std::size_t i = begin; i < end; ++i) {
      const RespondentFigures& f = walk.at(i);
      CsvLine l(cells);
      l.text(r.respondentLabel(i)).flag(f.supplementary);
      l.number(activeOnly(f.supplementary, f.mass)).number(f.distance2);
      l.number(activeOnly(f.supplementary, f.inertia)).number(f.quality);
      const std::vector<double> standard =
          standardCoordinates(f.coordinates, r.analysis.eigenvalues);
      for (int k = 0; k < K; ++k)
        l.number(f.coordinates[k])
            .number(standard[k])
            .number(activeOnly(f.supplementary, f.contributions[k]))
            .number(f.cos2[k]);
      text += l.end();
    }
    return text;
  };
  formatInChunks(r.respondents, threads, lines, [&out](std::string_view text) { out.add(text); });
}

}  // namespace

void writeMcaJson(const McaResults& r, const Sink& sink, int threads) {
  const mca::Analysis& a = r.analysis;
  Pieces out(sink);
  Document doc(out);
  doc.key("schema_version") += std::to_string(kSchemaVersion);
  appendAnyString(doc.key("program"), std::string(kProgram));
  appendAnyString(doc.key("version"), std::string(version()));
  appendAnyString(doc.key("input"), r.input);
  // Whatever is appended to key() directly is raw JSON, hence the quotes written by hand around
  // these words and none around the counts below.
  doc.key("analysis") += "\"mca\"";
  doc.key("engine") += "\"double\"";
  doc.key("individuals") += std::to_string(a.individuals);
  doc.key("variables") += std::to_string(a.variables);
  doc.key("categories") += std::to_string(a.categories);
  doc.key("factors") += std::to_string(a.factors);
  appendNumber(doc.key("total_inertia"), a.total_inertia);
  double cumulative = 0;
  // The running sum is shared with the function below and is right only because list() calls it
  // once for each index, in rising order; formatting this list in chunks would break it.
  doc.list("eigenvalues", a.eigenvalues.size(), [&](std::string& o, std::size_t k) {
    const double percent = 100 * a.eigenvalues[k] / a.total_inertia;
    cumulative += percent;
    Object(o)
        .integer("factor", k + 1)
        .number("value", a.eigenvalues[k])
        .number("percent", percent)
        .number("cumulative_percent", std::min(cumulative, 100.0))
        .number("residual", a.residuals[k])
        .end();
  });
  std::string& adjusted = doc.key("adjusted_eigenvalues");
  adjusted += "{\"benzecri\": ";
  appendAdjusted(adjusted, a.benzecri);
  adjusted += ", \"greenacre\": ";
  appendAdjusted(adjusted, a.greenacre);
  adjusted += '}';
  doc.list("category_points", a.category_points.size(), [&](std::string& o, std::size_t c) {
    appendCategory(o, r, a.category_points[c]);
  });
  doc.list("variable_summaries", a.question_figures.size(), [&](std::string& o, std::size_t q) {
    const mca::Question& question = r.questions[a.question_figures[q].question];
    Object(o)
        .text("name", question.name)
        .flag("supplementary", question.supplementary)
        .integer("categories", question.categories.size())
        .numbers("eta2", a.question_figures[q].eta2)
        .end();
  });
  doc.list("quantitative_variables", r.quantitative_names.size(),
           [&](std::string& o, std::size_t v) {
             Object(o)
                 .text("name", r.quantitative_names[v])
                 .numbers("correlations", a.correlations[v])
                 .end();
           });
  doc.list("factor_descriptions", r.factor_descriptions.size(),
           [&](std::string& o, std::size_t f) { appendDescription(o, r, r.factor_descriptions[f]); });
  // When the respondents are not reported the key is absent, not an empty list.
  if (r.individuals)
    doc.chunkedList("individual_points", r.respondents, threads,
                    [&r](std::size_t begin, std::size_t end) {
                      std::string text;
                      RespondentWalk walk(r, begin);
                      for (std::size_t i = begin; i < end; ++i) {
                        // The index is that of the whole list, not of the chunk. A chunk for
                        // respondents 100 to 199 thus opens with a separator, which joins it to
                        // respondent 99, and no chunk needs to know about its neighbours.
                        if (i > 0) text += ",\n    ";
                        appendRespondent(text, r.respondentLabel(i), walk.at(i),
                                         r.analysis.eigenvalues);
                      }
                      return text;
                    });
  doc.end();
}

std::string mcaJsonText(const McaResults& r) {
  std::string text;
  writeMcaJson(r, [&text](std::string_view piece) { text += piece; });
  return text;
}

// The names have to match those writeMcaCsv compares with: one added only here would make it
// throw.
std::vector<std::string> mcaCsvFileNames(bool quantitative, bool individuals) {
  std::vector<std::string> names = {"eigenvalues.csv", "categories.csv", "variables.csv"};
  if (quantitative) names.push_back("quantitative.csv");
  names.push_back("factor_descriptions.csv");
  if (individuals) names.push_back("individuals.csv");
  return names;
}

// The table is chosen by its name alone, so quantitative.csv can be asked for without numeric
// columns. An unknown name throws before any table text is added.
void writeMcaCsv(const McaResults& r, std::string_view name, const Sink& sink, CsvCells cells,
                 int threads) {
  Pieces out(sink);
  if (name == "eigenvalues.csv")
    eigenvaluesCsv(r.analysis, out);
  else if (name == "categories.csv")
    categoriesCsv(r, cells, out);
  else if (name == "variables.csv")
    variablesCsv(r, cells, out);
  else if (name == "quantitative.csv")
    quantitativeCsv(r, cells, out);
  else if (name == "factor_descriptions.csv")
    descriptionsCsv(r, cells, out);
  else if (name == "individuals.csv")
    individualsCsv(r, cells, threads, out);
  else
    throw std::invalid_argument("no MCA table " + std::string(name));
  out.finish();
}

}  // namespace quelmaro::companion

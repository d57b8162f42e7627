#include "export/mca/mca_outputs.h"

#include <cmath>
#include <optional>
#include <stdexcept>

#include "export/outputs/csv.h"
#include "export/outputs/json.h"
#include "export/outputs/number.h"
#include "export/outputs/version.h"

namespace quelmaro::companion {
namespace {

Json doubles(const std::vector<double>& v) {
  Json a = Json::array();
  for (double x : v) a.push_back(x);
  return a;
}

Json eigenvaluesOf(const mca::Analysis& a) {
  Json list = Json::array();
  double cumulative = 0;
  for (std::size_t k = 0; k < a.eigenvalues.size(); ++k) {
    const double percent = 100 * a.eigenvalues[k] / a.total_inertia;
    cumulative += percent;
    Json e;
    e["factor"] = k + 1;
    e["value"] = a.eigenvalues[k];
    e["percent"] = percent;
    e["cumulative_percent"] = cumulative;
    e["residual"] = a.residuals[k];
    list.push_back(std::move(e));
  }
  return list;
}

Json adjustedOf(const std::vector<mca::AdjustedInertia>& list) {
  Json out = Json::array();
  for (const mca::AdjustedInertia& v : list) {
    Json e;
    e["factor"] = v.factor;
    e["value"] = v.value;
    e["percent"] = v.percent;
    out.push_back(std::move(e));
  }
  return out;
}

double quality(const std::vector<double>& cos2) {
  double q = 0;
  for (double c : cos2) q += c;
  return q;
}

Json categoryOf(const McaResults& r, const mca::Category& c) {
  const double inertia_percent = 100 * c.inertia / r.analysis.total_inertia;
  Json j;
  j["label"] = r.categoryLabel(c);
  j["variable"] = r.questions[c.question].name;
  j["category"] = r.questions[c.question].categories[c.code];
  j["supplementary"] = c.supplementary;
  j["count"] = c.count;
  j["mass"] = c.supplementary ? Json(nullptr) : Json(c.mass);
  j["distance2"] = c.distance2;
  j["inertia"] = c.supplementary ? Json(nullptr) : Json(c.inertia);
  j["inertia_percent"] = c.supplementary ? Json(nullptr) : Json(inertia_percent);
  j["quality"] = quality(c.cos2);
  j["coordinates"] = doubles(c.coordinates);
  j["contributions"] = c.supplementary ? Json(nullptr) : doubles(c.contributions);
  j["cos2"] = doubles(c.cos2);
  j["v_test"] = doubles(c.v_test);
  return j;
}

// A label as a JSON string. Labels are printable UTF-8 (the reader refuses
// control characters): only quotes and backslashes need an escape.
void appendJsonString(std::string& out, const std::string& s) {
  out += '"';
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

void appendNumbers(std::string& out, const char* key, const std::vector<double>& v) {
  out += key;
  out += '[';
  for (std::size_t k = 0; k < v.size(); ++k) {
    if (k > 0) out += ", ";
    out += std::isfinite(v[k]) ? shortestText(v[k]) : "null";
  }
  out += ']';
}

// A respondent's line of the document, as writeInline would write it,
// without building its JSON value: there may be millions.
void appendRespondent(std::string& out, const std::string& label, const RespondentFigures& f) {
  const bool sup = f.supplementary;
  out += "{\"label\": ";
  appendJsonString(out, label);
  out += sup ? ", \"supplementary\": true, \"mass\": null" : ", \"supplementary\": false, \"mass\": ";
  if (!sup) out += shortestText(f.mass);
  out += ", \"distance2\": ";
  out += shortestText(f.distance2);
  out += ", \"inertia\": ";
  out += sup ? "null" : shortestText(f.inertia);
  out += ", \"quality\": ";
  out += shortestText(f.quality);
  appendNumbers(out, ", \"coordinates\": ", f.coordinates);
  if (sup) {
    out += ", \"contributions\": null";
  } else {
    appendNumbers(out, ", \"contributions\": ", f.contributions);
  }
  appendNumbers(out, ", \"cos2\": ", f.cos2);
  out += '}';
}

// The document without the respondents, who are written one at a time.
Json headOf(const McaResults& r) {
  const mca::Analysis& a = r.analysis;
  Json j;
  j["program"] = kProgram;
  j["version"] = version();
  j["input"] = r.input;
  j["analysis"] = "mca";
  j["engine"] = "double";
  j["individuals"] = a.individuals;
  j["variables"] = a.variables;
  j["categories"] = a.categories;
  j["factors"] = a.factors;
  j["total_inertia"] = a.total_inertia;
  j["eigenvalues"] = eigenvaluesOf(a);
  Json adjusted;
  adjusted["benzecri"] = adjustedOf(a.benzecri);
  adjusted["greenacre"] = adjustedOf(a.greenacre);
  j["adjusted_eigenvalues"] = std::move(adjusted);
  Json categories = Json::array();
  for (const mca::Category& c : a.category_points) categories.push_back(categoryOf(r, c));
  j["category_points"] = std::move(categories);
  Json summaries = Json::array();
  for (const mca::QuestionFigures& q : a.question_figures) {
    Json s;
    s["name"] = r.questions[q.question].name;
    s["supplementary"] = r.questions[q.question].supplementary;
    s["categories"] = r.questions[q.question].categories.size();
    s["eta2"] = doubles(q.eta2);
    summaries.push_back(std::move(s));
  }
  j["variable_summaries"] = std::move(summaries);
  Json quantitative = Json::array();
  for (std::size_t s = 0; s < r.quantitative_names.size(); ++s) {
    Json x;
    x["name"] = r.quantitative_names[s];
    x["correlations"] = doubles(a.correlations[s]);
    quantitative.push_back(std::move(x));
  }
  j["quantitative_variables"] = std::move(quantitative);
  return j;
}

constexpr std::string_view kLineEnd = "\r\n";

class Line {
 public:
  Line& field(std::string_view text) {
    if (!first_) text_ += ',';
    first_ = false;
    appendCsvField(text_, text);
    return *this;
  }
  Line& number(const std::optional<double>& v) {
    return field(v && std::isfinite(*v) ? shortestText(*v) : "");
  }
  Line& flag(bool b) { return field(b ? "true" : "false"); }
  std::string end() {
    text_ += kLineEnd;
    return std::move(text_);
  }

 private:
  std::string text_;
  bool first_ = true;
};

std::optional<double> activeOnly(bool supplementary, double v) {
  return supplementary ? std::nullopt : std::optional<double>(v);
}

// At least the bytes the respondents take, `fixed` a line beside their
// labels (at most twice their bytes, escaped) and their 3 K + 4 numbers (at
// most 24 characters each, and 2 between them). Reserved at once, the text
// never moves while it grows; the pages beyond its end are never touched.
std::size_t respondentsBound(const McaResults& r, std::size_t fixed) {
  std::size_t labels = 0;
  for (const std::string& label : r.labels) labels += 2 * label.size();
  if (r.numbered) labels = r.respondents * 24;
  const std::size_t numbers = 3 * static_cast<std::size_t>(r.analysis.factors) + 4;
  return labels + r.respondents * (fixed + 26 * numbers);
}

std::string eigenvaluesCsv(const mca::Analysis& a) {
  std::string s = Line()
                      .field("factor").field("value").field("percent").field("cumulative_percent")
                      .field("residual").field("adjusted").field("benzecri_percent")
                      .field("greenacre_percent")
                      .end();
  double cumulative = 0;
  for (std::size_t k = 0; k < a.eigenvalues.size(); ++k) {
    const double percent = 100 * a.eigenvalues[k] / a.total_inertia;
    cumulative += percent;
    Line l;
    l.field(std::to_string(k + 1)).number(a.eigenvalues[k]).number(percent).number(cumulative);
    l.number(a.residuals[k]);
    if (k < a.benzecri.size()) {
      l.number(a.benzecri[k].value).number(a.benzecri[k].percent).number(a.greenacre[k].percent);
    } else {
      l.field("").field("").field("");
    }
    s += l.end();
  }
  return s;
}

// The header of a points table: the fixed columns, then each factor's.
std::string header(std::initializer_list<std::string_view> fixed, int factors,
                   std::initializer_list<std::string_view> per_factor) {
  Line head;
  for (std::string_view f : fixed) head.field(f);
  for (int k = 1; k <= factors; ++k)
    for (std::string_view f : per_factor) head.field(std::string(f) + std::to_string(k));
  return head.end();
}

std::string categoriesCsv(const McaResults& r) {
  const int K = r.analysis.factors;
  std::string s = header({"label", "variable", "category", "supplementary", "count", "mass",
                          "distance2", "inertia", "inertia_percent", "quality"},
                         K, {"F", "ctr", "cos2_", "vtest"});
  for (const mca::Category& c : r.analysis.category_points) {
    const bool sup = c.supplementary;
    Line l;
    l.field(r.categoryLabel(c)).field(r.questions[c.question].name);
    l.field(r.questions[c.question].categories[c.code]).flag(sup).field(std::to_string(c.count));
    l.number(activeOnly(sup, c.mass)).number(c.distance2).number(activeOnly(sup, c.inertia));
    l.number(activeOnly(sup, 100 * c.inertia / r.analysis.total_inertia)).number(quality(c.cos2));
    for (int k = 0; k < K; ++k)
      l.number(c.coordinates[k])
          .number(activeOnly(sup, sup ? 0 : c.contributions[k]))
          .number(c.cos2[k])
          .number(c.v_test[k]);
    s += l.end();
  }
  return s;
}

std::string variablesCsv(const McaResults& r) {
  std::string s = header({"name", "supplementary", "categories"}, r.analysis.factors, {"eta2_"});
  for (const mca::QuestionFigures& q : r.analysis.question_figures) {
    Line l;
    l.field(r.questions[q.question].name).flag(r.questions[q.question].supplementary);
    l.field(std::to_string(r.questions[q.question].categories.size()));
    for (double e : q.eta2) l.number(e);
    s += l.end();
  }
  return s;
}

std::string quantitativeCsv(const McaResults& r) {
  std::string s = header({"name"}, r.analysis.factors, {"correlation"});
  for (std::size_t v = 0; v < r.quantitative_names.size(); ++v) {
    Line l;
    l.field(r.quantitative_names[v]);
    for (double c : r.analysis.correlations[v]) l.number(c);
    s += l.end();
  }
  return s;
}

std::string individualsCsv(const McaResults& r) {
  const int K = r.analysis.factors;
  std::string s = header({"label", "supplementary", "mass", "distance2", "inertia", "quality"}, K,
                         {"F", "ctr", "cos2_"});
  s.reserve(s.size() + respondentsBound(r, 80));
  RespondentWalk walk(r);
  for (std::size_t i = 0; i < r.respondents; ++i) {
    const RespondentFigures& f = walk.at(i);
    Line l;
    l.field(r.respondentLabel(i)).flag(f.supplementary);
    l.number(activeOnly(f.supplementary, f.mass)).number(f.distance2);
    l.number(activeOnly(f.supplementary, f.inertia)).number(f.quality);
    for (int k = 0; k < K; ++k)
      l.number(f.coordinates[k])
          .number(activeOnly(f.supplementary, f.contributions[k]))
          .number(f.cos2[k]);
    s += l.end();
  }
  return s;
}

}  // namespace

std::string mcaJsonText(const McaResults& r) {
  std::string out = jsonText(headOf(r));
  if (!r.individuals) return out;
  out.resize(out.size() - 3);  // the closing "\n}\n"
  out.reserve(out.size() + respondentsBound(r, 200));
  out += ",\n  \"individual_points\": [";
  RespondentWalk walk(r);
  const char* sep = "\n    ";
  for (std::size_t i = 0; i < r.respondents; ++i) {
    out += sep;
    appendRespondent(out, r.respondentLabel(i), walk.at(i));
    sep = ",\n    ";
  }
  out += "\n  ]\n}\n";
  return out;
}

std::vector<std::string> mcaCsvFileNames(bool quantitative, bool individuals) {
  std::vector<std::string> names = {"eigenvalues.csv", "categories.csv", "variables.csv"};
  if (quantitative) names.push_back("quantitative.csv");
  if (individuals) names.push_back("individuals.csv");
  return names;
}

std::string mcaCsvText(const McaResults& r, std::string_view name) {
  if (name == "eigenvalues.csv") return eigenvaluesCsv(r.analysis);
  if (name == "categories.csv") return categoriesCsv(r);
  if (name == "variables.csv") return variablesCsv(r);
  if (name == "quantitative.csv") return quantitativeCsv(r);
  if (name == "individuals.csv") return individualsCsv(r);
  throw std::invalid_argument("no MCA table " + std::string(name));
}

}  // namespace quelmaro::companion

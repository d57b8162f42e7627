/*
 * Builds the HTML page of a multiple correspondence analysis, along with the maps and charts it
 * shows. Results are first recast as the general map model, which the shared map and chart code
 * draws; the page's sections are then strings joined in reading order. The maps are made
 * beforehand by mcaMaps and handed to mcaPage, which leaves out the charts or the respondents' map
 * when the matching list is empty. Category labels are held in a list parallel to the analysis's
 * category points, so both must come from the same results. Text from the input is escaped where
 * it enters the markup.
 */
#include "export/mca/mca_page.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

#include "export/maps/page_script.h"
#include "export/maps/xml_text.h"
#include "export/outputs/number.h"

namespace quelmaro::companion {
namespace {

// Cleaning comes before escaping, so that it works on the raw characters and not on the entities
// that escaping puts in.
std::string html(std::string_view text) { return escapedText(cleanText(text)); }

// Takes markup, not plain text: entities such as the dash for a missing figure pass through
// unchanged, so a caller must put text from the input through html() first.
std::string cell(const std::string& text) { return "<td>" + text + "</td>"; }

std::string summary(const McaResults& r) {
  const mca::Analysis& a = r.analysis;
  std::size_t supplementary_questions = 0;
  // Adds a bool, so each supplementary question counts as 1.
  for (const mca::Question& q : r.questions) supplementary_questions += q.supplementary;
  auto row = [](std::string_view name, const std::string& value) {
    return "<tr><th scope=\"row\">" + std::string(name) + "</th>" + cell(value) + "</tr>\n";
  };
  // With 5 and 0 this gives "5", with 5 and 2 "5 (and 2 supplementary)".
  auto with = [](std::size_t active, std::size_t supplementary) {
    std::string s = std::to_string(active);
    if (supplementary > 0) s += " (and " + std::to_string(supplementary) + " supplementary)";
    return s;
  };
  return "<section id=\"summary\">\n<h2>The questionnaire</h2>\n<table>\n" +
         row("Input", html(r.input)) +
         row("Respondents", with(a.individuals, r.supplementary_respondents.size())) +
         row("Questions", with(a.variables, supplementary_questions)) +
         row("Categories", std::to_string(a.categories)) +
         row("Numeric columns", std::to_string(r.quantitative_names.size())) +
         row("Factors reported", std::to_string(a.factors)) +
         row("Total inertia", generalText(a.total_inertia, 4)) + "</table>\n</section>\n";
}

// One row an eigenvalue, under seven headings. The cumulative percent is not capped, but two
// decimals hide a rounding excess: 100.0000001 is shown as 100.00.
std::string eigenvalues(const mca::Analysis& a) {
  std::string s =
      "<section id=\"eigenvalues\">\n<h2>Eigenvalues</h2>\n<table>\n<tr><th scope=\"col\">"
      "Factor</th><th scope=\"col\">Eigenvalue</th><th scope=\"col\">Percent</th>"
      "<th scope=\"col\">Cumulative</th><th scope=\"col\">Adjusted</th>"
      "<th scope=\"col\">Benz&#233;cri %</th><th scope=\"col\">Greenacre %</th></tr>\n";
  double cumulative = 0;
  for (std::size_t k = 0; k < a.eigenvalues.size(); ++k) {
    const double percent = 100 * a.eigenvalues[k] / a.total_inertia;
    cumulative += percent;
    s += "<tr>" + cell(std::to_string(k + 1)) + cell(generalText(a.eigenvalues[k], 4)) +
         cell(fixedText(percent, 2)) + cell(fixedText(cumulative, 2));
    // The adjusted lists start at factor 1 and may end before the eigenvalues do; the other branch
    // then fills the last three columns with empty cells. Greenacre's list is read by the length
    // of Benzécri's and must be at least as long.
    if (k < a.benzecri.size()) {
      // Benzecri's percent is NaN when not every eigenvalue above 1/Q was
      // computed: an empty cell, as in the CSV.
      const double benzecri = a.benzecri[k].percent;
      s += cell(generalText(a.benzecri[k].value, 4)) +
           cell(std::isnan(benzecri) ? "" : fixedText(benzecri, 2)) +
           cell(fixedText(a.greenacre[k].percent, 2));
    } else {
      s += cell("") + cell("") + cell("");
    }
    s += "</tr>\n";
  }
  // The formula is only text here, as the adjusted values come from the analysis, and the two must
  // agree. With Q = 4 and an eigenvalue of 0.4 it gives (4/3)² × 0.15² = 0.04.
  return s +
         "</table>\n<p>The adjusted inertias are those of the eigenvalues above 1/Q: "
         "(Q/(Q-1))&#178; (&#955; - 1/Q)&#178;, as percents of their sum (Benz&#233;cri) and of "
         "Greenacre's adjusted total inertia.</p>\n</section>\n";
}

// Numbers the headings from 1: a K of 3 with "F" gives F1, F2 and F3. The prefix is written as
// markup, without escaping.
std::string factorHeads(int K, std::string_view per_factor) {
  std::string s;
  for (int k = 1; k <= K; ++k) s += "<th scope=\"col\">" + std::string(per_factor) + std::to_string(k) + "</th>";
  return s;
}

// Two kinds of row share the factor columns: squared correlation ratios for the questions, then
// correlations for the numeric columns, which have an empty answers cell. Each row needs one
// figure a factor to line up with the headings.
std::string eta2(const McaResults& r) {
  const int K = r.analysis.factors;
  std::string s = "<section id=\"questions\">\n<h2>The questions: squared correlation ratios "
                  "(&#951;&#178;)</h2>\n<table>\n<tr><th scope=\"col\">Question</th>"
                  "<th scope=\"col\">Answers</th>" + factorHeads(K, "F") + "</tr>\n";
  for (const mca::QuestionFigures& q : r.analysis.question_figures) {
    const mca::Question& question = r.questions[q.question];
    s += question.supplementary ? "<tr class=\"supplementary\">" : "<tr>";
    s += "<td>" + html(question.name) + (question.supplementary ? " (supplementary)" : "") +
         "</td>" + cell(std::to_string(question.categories.size()));
    for (double e : q.eta2) s += cell(fixedText(e, 4));
    s += "</tr>\n";
  }
  for (std::size_t v = 0; v < r.quantitative_names.size(); ++v) {
    s += "<tr class=\"supplementary\"><td>" + html(r.quantitative_names[v]) +
         " (numeric: correlation)</td>" + cell("");
    for (double c : r.analysis.correlations[v]) s += cell(fixedText(c, 4));
    s += "</tr>\n";
  }
  return s + "</table>\n</section>\n";
}

// Headings are written as markup so that entities such as that for eta can be used; they must not
// hold text from the input.
std::string headRow(std::initializer_list<std::string_view> heads) {
  std::string s = "<tr>";
  for (std::string_view h : heads) s += "<th scope=\"col\">" + std::string(h) + "</th>";
  return s + "</tr>\n";
}

// One factor's numeric columns, questions and categories whose tests set
// it apart, in the description's order (the categories above 0 first).
std::string factorDescription(const McaResults& r, const mca::FactorDescription& d,
                              const std::vector<std::string>& labels) {
  // Factor numbers start at 1 and v_test at 0, so factor 1 reads v_test[0].
  const std::size_t k = static_cast<std::size_t>(d.factor - 1);
  std::string s = "<section class=\"factor\" id=\"factor-" + std::to_string(d.factor) +
                  "\">\n<h3>Factor " + std::to_string(d.factor) + "</h3>\n";
  // This return closes the section itself. The 0.05 is wording only: the lists come already
  // chosen, and the sentence has to follow the threshold they were chosen by.
  if (d.quantitative.empty() && d.questions.empty() && d.categories.empty())
    return s + "<p>No question, category or numeric column with a p-value below 0.05.</p>\n"
               "</section>\n";
  if (!d.quantitative.empty()) {
    s += "<table class=\"description\">\n<caption>Numeric columns</caption>\n" +
         headRow({"Column", "Correlation", "p-value"});
    for (const mca::QuantitativeLink& q : d.quantitative)
      s += "<tr><td>" + html(r.quantitative_names[q.variable]) + "</td>" +
           cell(generalText(q.correlation, 4)) + cell(generalText(q.p_value, 4)) + "</tr>\n";
    s += "</table>\n";
  }
  if (!d.questions.empty()) {
    s += "<table class=\"description\">\n<caption>Questions</caption>\n" +
         headRow({"Question", "&#951;&#178;", "p-value"});
    for (const mca::QuestionLink& q : d.questions) {
      const mca::Question& question = r.questions[q.question];
      s += (question.supplementary ? "<tr class=\"supplementary\"><td>" : "<tr><td>") +
           html(question.name) + (question.supplementary ? " (supplementary)" : "") + "</td>" +
           cell(generalText(q.eta2, 4)) + cell(generalText(q.p_value, 4)) + "</tr>\n";
    }
    s += "</table>\n";
  }
  if (!d.categories.empty()) {
    s += "<table class=\"description\">\n<caption>Categories</caption>\n"
         "<tr><th scope=\"col\">Pole</th><th scope=\"col\" class=\"label\">Category</th>"
         "<th scope=\"col\">Estimate</th><th scope=\"col\">p-value</th>"
         "<th scope=\"col\">v-test</th></tr>\n";
    for (const mca::CategoryLink& c : d.categories) {
      const mca::Category& cat = r.analysis.category_points[c.category];
      // The pole is the sign of the estimate, and an estimate of exactly 0 would be shown as
      // negative. labels is indexed by the place in category_points, like the category itself.
      s += (cat.supplementary ? "<tr class=\"supplementary\">" : "<tr>") +
           cell(c.estimate > 0 ? "positive" : "negative") + "<td class=\"label\">" +
           html(labels[c.category]) +
           (cat.supplementary ? " (supplementary)" : "") + "</td>" +
           cell(generalText(c.estimate, 4)) + cell(generalText(c.p_value, 4)) +
           cell(generalText(cat.v_test[k], 4)) + "</tr>\n";
    }
    s += "</table>\n";
  }
  return s + "</section>\n";
}

std::string descriptions(const McaResults& r, const std::vector<std::string>& labels) {
  std::string s =
      "<section id=\"descriptions\">\n<h2>Describing the factors</h2>\n<p>On each factor, the "
      "active respondents' coordinates explained by each numeric column (its correlation), each "
      "question (its &#951;&#178;, the F test of a one-way analysis of variance) and each "
      "category (its respondents' mean less the mean of its question's means, and that "
      "estimate's t test), those with a p-value below 0.05, the most significant first (the "
      "categories below 0 last, the most significant at the end).</p>\n";
  // Each factor writes a section of its own, nested in this one, so a factor without any
  // significant link still appears with its sentence.
  for (const mca::FactorDescription& d : r.factor_descriptions)
    s += factorDescription(r, d, labels);
  return s + "</section>\n";
}

// Shows only the first of the respondents' maps. The heading is fixed text, so that first map has
// to be the one of factors 1 and 2. The svg goes in as markup, unescaped.
std::string respondentsMap(const McaMaps& maps) {
  if (maps.respondents.empty()) return "";
  const SvgMap& map = maps.respondents.front();
  return "<section class=\"map\" id=\"respondents-map\">\n<h2>The respondents on factors 1 and "
         "2</h2>\n<figure>\n" + map.svg + "<figcaption>" + mapCaption(map) +
         "</figcaption>\n</figure>\n</section>\n";
}

// Each link's target is a section id, so renaming one means changing both places. The links to the
// charts and to the respondents' map depend on the same empty lists that decide whether those
// sections are written, which keeps a link from pointing nowhere.
std::string contents(const McaMaps& maps) {
  return std::string("<nav id=\"contents\">\n<h2>Contents</h2>\n<ul>\n"
                     "<li><a href=\"#summary\">The questionnaire</a></li>\n"
                     "<li><a href=\"#eigenvalues\">Eigenvalues</a></li>\n") +
         (maps.categories.empty() ? "" : "<li><a href=\"#charts\">Charts</a></li>\n") +
         "<li><a href=\"#questions\">The questions</a></li>\n" +
         mapLinks(maps.categories) +
         (maps.respondents.empty()
              ? std::string()
              : "<li><a href=\"#respondents-map\">The respondents' map</a></li>\n") +
         "<li><a href=\"#descriptions\">Describing the factors</a></li>\n"
         "<li><a href=\"#categories\">The categories</a></li>\n</ul>\n</nav>\n";
}

std::string categories(const McaResults& r, const std::vector<std::string>& labels) {
  const int K = r.analysis.factors;
  std::size_t active = 0;
  for (const mca::Category& c : r.analysis.category_points) active += !c.supplementary;
  // The average is the contribution, in percent, each active category would have if all were
  // equal: 20 active categories give 5. With none active it is 0, which avoids dividing by zero.
  const double average = active ? 100.0 / static_cast<double>(active) : 0.0;
  std::string s = "<section class=\"points\" id=\"categories\">\n<h2>The categories</h2>\n"
                  "<p class=\"legend\">Contributions above the average of " +
                  fixedText(average, 2) + " % (100 % over " + std::to_string(active) +
                  ") are in <b>bold</b>; a cos2 below 0.3, a factor that shows the category "
                  "poorly, is <span class=\"low-text\">grey</span>.</p>\n<div class=\"wide\">\n"
                  "<table class=\"sortable categories\">\n<thead>\n<tr>"
                  "<th scope=\"col\">Category</th>"
                  "<th scope=\"col\">Count</th><th scope=\"col\">Mass</th>"
                  "<th scope=\"col\">Quality</th>";
  for (int k = 1; k <= K; ++k) {
    const std::string n = std::to_string(k);
    // Four headings a factor, in the order in which the rows below write their cells: coordinate,
    // contribution, cos2 and v-test. The two loops have to change together.
    put(s, {"<th scope=\"col\">F", n, "</th><th scope=\"col\">ctr", n,
            " %</th><th scope=\"col\">cos2 ", n, "</th><th scope=\"col\">v-test ", n, "</th>"});
  }
  s += "</tr>\n</thead>\n<tbody>\n";
  for (std::size_t i = 0; i < r.analysis.category_points.size(); ++i) {
    const mca::Category& c = r.analysis.category_points[i];
    double quality = 0;
    for (double x : c.cos2) quality += x;
    s += c.supplementary ? "<tr class=\"supplementary\">" : "<tr>";
    s += "<td>" + html(labels[i]) + "</td>" + cell(std::to_string(c.count)) +
         cell(c.supplementary ? "&#8211;" : fixedText(c.mass, 4)) + cell(fixedText(quality, 3));
    for (int k = 0; k < K; ++k) {
      // The test for a supplementary category comes first, so its contributions are not read. Both
      // limits are strict: with an average of 5 a contribution of 5.1 is bold and one of 5 is not,
      // and a cos2 of exactly 0.3 is not grey.
      const bool high = !c.supplementary && c.contributions[k] > average;
      const bool low = c.cos2[k] < 0.3;
      s += cell(fixedText(c.coordinates[k], 4)) + (high ? "<td class=\"high\">" : "<td>") +
           (c.supplementary ? "&#8211;" : fixedText(c.contributions[k], 1)) + "</td>" +
           (low ? "<td class=\"low\">" : "<td>") + fixedText(c.cos2[k], 3) + "</td>" +
           cell(fixedText(c.v_test[k], 2));
    }
    s += "</tr>\n";
  }
  return s + "</tbody>\n</table>\n</div>\n</section>\n";
}

// On A4 the categories' table keeps every column: its cells in a smaller
// type, narrow, the headings wrapped.
constexpr std::string_view kPrintStyle =
    "@media print {\n"
    "  table.categories { font-size: 5.5pt; table-layout: auto; width: 100%; }\n"
    "  table.categories th { white-space: nowrap; }\n"
    "  table.categories th, table.categories td { padding: 0.05rem 0.12rem; }\n"
    "  section.points { break-before: auto; }\n"
    "}\n";

// A point of the map model; a supplementary one without mass, inertia and
// contributions.
Point pointOf(std::string label, bool supplementary, double mass, double distance2,
              double inertia, double total_inertia, const std::vector<double>& coordinates,
              const std::vector<double>& contributions, const std::vector<double>& cos2) {
  Point p;
  p.label = std::move(label);
  p.supplementary = supplementary;
  p.distance2 = distance2;
  // assign() copies through iterators, so it also works where the model's coordinates have another
  // number type than double.
  p.coordinates.assign(coordinates.begin(), coordinates.end());
  p.cos2 = cos2;
  for (double x : cos2) p.quality += x;
  // A supplementary point keeps the model's defaults for these figures. An active one with an
  // inertia of 0.1 in a total of 2 gets an inertia percent of 5.
  if (!supplementary) {
    p.mass = mass;
    p.inertia = inertia;
    p.inertia_percent = 100 * inertia / total_inertia;
    p.contributions = contributions;
  }
  return p;
}

}  // namespace

// Tells whether an answer can be a label without its question's name. It needs a letter, and it
// must not be one of the listed words for a missing answer in any mix of ASCII case: "Coffee"
// passes, while "3" and "N/A" do not. An empty answer has no letter and fails.
bool answerReadsAlone(std::string_view answer) {
  const bool letter = std::any_of(answer.begin(), answer.end(), [](char c) {
    // A byte of 0x80 or above belongs to a non-ASCII character in UTF-8 and is taken for a letter,
    // so an answer written wholly in another script passes.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
  });
  if (!letter) return false;
  std::string lower(answer);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const char* missing : {"na", "n/a", "nan", "missing"})
    if (lower == missing) return false;
  return true;
}

std::vector<std::string> categoryLabels(const McaResults& r, bool full) {
  // Counts how many category points share an answer, supplementary ones included. The keys are
  // views into the strings of r.questions, which stay in place while the map is in use.
  std::map<std::string_view, std::size_t> answers;
  for (const mca::Category& c : r.analysis.category_points)
    ++answers[r.questions[c.question].categories[c.code]];
  std::vector<std::string> labels;
  labels.reserve(r.analysis.category_points.size());
  for (const mca::Category& c : r.analysis.category_points) {
    const std::string& answer = r.questions[c.question].categories[c.code];
    // If "Yes" is an answer to two questions its count is 2 and both get the full label, since the
    // short one would not tell them apart; "Coffee", found once, stands alone. With full set, the
    // short form is never used.
    const bool alone = !full && answers[answer] == 1 && answerReadsAlone(answer);
    labels.push_back(alone ? answer : r.categoryLabel(c));
  }
  return labels;
}

// Fills either the respondents' points or the categories' points, never both; the totals and the
// eigenvalues are set in both cases. Respondents take the place of the model's individuals and
// categories that of its attributes.
Results mapModelOf(const McaResults& r, bool respondents, bool full_labels) {
  const mca::Analysis& a = r.analysis;
  Results m;
  m.input = r.input;
  // Held to 2^30, which is 1073741824, before the cast, so that a larger count cannot overflow an
  // int.
  m.individuals = static_cast<int>(std::min<std::size_t>(a.individuals, 1 << 30));
  m.attributes = static_cast<int>(a.categories);
  m.factors = a.factors;
  m.total_inertia = a.total_inertia;
  double cumulative = 0;
  for (std::size_t k = 0; k < a.eigenvalues.size(); ++k) {
    const double percent = 100 * a.eigenvalues[k] / a.total_inertia;
    cumulative += percent;
    Eigenvalue e;  // its figures' type is the model's own (the maps title the axes with them)
    e.factor = static_cast<int>(k) + 1;
    e.value = static_cast<decltype(e.value)>(a.eigenvalues[k]);
    e.percent = static_cast<decltype(e.percent)>(percent);
    e.cumulative_percent = cumulative;
    m.eigenvalues.push_back(e);
  }
  if (respondents) {
    // When the respondents are not reported, or are more than may be drawn, the list stays empty,
    // and mcaMaps takes that as no map to draw. The limit is checked before the walk, so no point
    // is built for nothing.
    if (r.individuals && r.respondents <= kMostRespondentsDrawn) {
      RespondentWalk walk(r);
      for (std::size_t i = 0; i < r.respondents; ++i) {
        const RespondentFigures& f = walk.at(i);
        m.individual_points.push_back(pointOf(r.respondentLabel(i), f.supplementary, f.mass,
                                              f.distance2, f.inertia, a.total_inertia,
                                              f.coordinates, f.contributions, f.cos2));
      }
    }
    return m;
  }
  const std::vector<std::string> labels = categoryLabels(r, full_labels);
  for (std::size_t i = 0; i < a.category_points.size(); ++i) {
    const mca::Category& c = a.category_points[i];
    // labels[i] and category_points[i] are the same category, because categoryLabels goes through
    // the points in this order.
    m.attribute_points.push_back(pointOf(labels[i], c.supplementary, c.mass, c.distance2,
                                         c.inertia, a.total_inertia, c.coordinates,
                                         c.contributions, c.cos2));
  }
  return m;
}

// Works on a copy, so the caller's options can serve for both kinds of map. Index 0 names the
// model's individuals and index 1 its attributes, matching the way mapModelOf fills them.
MapOptions mcaMapOptions(const MapOptions& options, bool respondents) {
  MapOptions o = options;
  o.names[0] = {"respondent", "respondents"};
  o.names[1] = {"category", "categories"};
  // Respondents are drawn without labels unless the caller asked for a number of them; a number
  // that was given is kept.
  if (respondents && !o.labels) o.labels = 0;
  return o;
}

// Each kind of map has its own model and options. With no respondents to draw it returns early,
// leaving that list empty, which is what the page tests for.
McaMaps mcaMaps(const McaResults& r, const MapOptions& options, bool full_labels) {
  McaMaps maps;
  maps.categories = svgMaps(mapModelOf(r, false, full_labels), mcaMapOptions(options, false));
  const Results respondents = mapModelOf(r, true);
  if (respondents.individual_points.empty()) return maps;
  maps.respondents = svgMaps(respondents, mcaMapOptions(options, true));
  return maps;
}

std::vector<Chart> mcaCharts(const McaResults& r, bool full_labels) {
  const Results model = mapModelOf(r, false, full_labels);
  ScreeExtras extras;
  // In a multiple correspondence analysis the eigenvalues average 1/Q over all the axes: 12
  // categories of 4 questions have a total inertia of 12/4 - 1 = 2 on 12 - 4 = 8 axes, so 0.25
  // each. Without questions the division is skipped and no average is set.
  if (r.analysis.variables > 0) extras.average = 1.0 / static_cast<double>(r.analysis.variables);
  for (const mca::AdjustedInertia& a : r.analysis.benzecri)
    if (!std::isnan(a.percent))  // NaN: not every eigenvalue above 1/Q is known
      extras.adjusted_percents.push_back(a.percent);
  extras.adjusted_name = "Benz\u00e9cri";
  std::vector<Chart> all{screeChart(model, extras)};
  const KindNames categories{"category", "categories"};
  // The order is the scree chart, one chart a factor with the cos2 flag off, then one a factor
  // with it on: 5 charts for 2 charted factors. The number of factors is held to both the model's
  // and kChartedFactors.
  for (bool cos2 : {false, true})
    for (int k = 1; k <= std::min(model.factors, kChartedFactors); ++k)
      all.push_back(pointChart(model, true, k, cos2, categories));
  return all;
}

// Factors 1 and 2 give respondents-1-2.svg.
std::string respondentsMapFileName(int h, int v) {
  return "respondents-" + std::to_string(h) + "-" + std::to_string(v) + ".svg";
}

std::string mcaPage(const McaResults& r, const McaMaps& maps, const McaPageOptions& o) {
  // The order is the one mcaMapOptions uses for its names: respondents at 0, categories at 1.
  static const std::string kWords[2] = {"respondents", "categories"};
  // The sections follow one another in the order of these calls. The charts, the descriptions and
  // the categories' table take their labels from o.full_labels, while the maps arrive already
  // drawn; mcaMaps needs the same setting for a category to bear one name throughout the page. The
  // opening, the controls and the closing all go by o.interactive.
  return pageOpening("Multiple correspondence analysis of " + html(r.input), kPrintStyle,
                     o.interactive) +
         contents(maps) + summary(r) + eigenvalues(r.analysis) +
         (maps.categories.empty() ? std::string()
                                  : chartSection(mcaCharts(r, o.full_labels), r.analysis.factors)) +
         eta2(r) +
         (o.interactive ? interactiveControls(maps.categories, kWords) : std::string()) +
         mapSections(maps.categories) + respondentsMap(maps) +
         descriptions(r, categoryLabels(r, o.full_labels)) +
         categories(r, categoryLabels(r, o.full_labels)) +
         pageClosing(o.interactive);
}

}  // namespace quelmaro::companion

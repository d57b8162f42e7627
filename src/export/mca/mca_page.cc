/*
 * Turns the results of an analysis into one HTML string, and into the model that svgMaps draws
 * from. mcaPage joins the sections in order, each built by a helper that returns its markup
 * complete; the maps come in already drawn, so a caller runs mcaMaps first and hands its result
 * over. mapModelOf copies the figures into a Results, sending categories and respondents alike
 * through pointOf. Names and labels pass through html() on their way into the page, while a map's
 * SVG goes in as it stands. No state is kept between calls.
 */
#include "export/mca/mca_page.h"

#include <algorithm>

#include "export/maps/xml_text.h"
#include "export/outputs/number.h"

namespace quelmaro::companion {
namespace {

// Escaping comes last, so the entities it writes are not run through the cleaning.
std::string html(std::string_view text) { return escapedText(cleanText(text)); }

// Takes finished markup and does not escape it: callers pass entities such as &#8211; through
// here, so input text has to go through html() first.
std::string cell(const std::string& text) { return "<td>" + text + "</td>"; }

// The class names supplementary, wide and map tie these rules to the sections below; renaming one
// means changing both places.
constexpr std::string_view kStyle =
    "body { font-family: sans-serif; color: #222; background: #fff; line-height: 1.4;"
    " max-width: 62rem; margin: 1.5rem auto; padding: 0 1rem; }\n"
    "table { border-collapse: collapse; font-size: 0.85rem; }\n"
    "th, td { padding: 0.15rem 0.5rem; text-align: right; border-bottom: 1px solid #ccc;"
    " white-space: nowrap; }\n"
    "th:first-child, td:first-child { text-align: left; }\n"
    "tr.supplementary td { font-style: italic; color: #555; }\n"
    ".wide { overflow-x: auto; }\n"
    "figure svg { display: block; max-width: 100%; height: auto; }\n"
    "@media print { section.map { break-before: page; break-inside: avoid; } }\n";

std::string summary(const McaResults& r) {
  const mca::Analysis& a = r.analysis;
  std::size_t supplementary_questions = 0;
  // The flag adds 0 or 1, so the sum is the number of supplementary questions.
  for (const mca::Question& q : r.questions) supplementary_questions += q.supplementary;
  auto row = [](std::string_view name, const std::string& value) {
    return "<tr><th scope=\"row\">" + std::string(name) + "</th>" + cell(value) + "</tr>\n";
  };
  // with(120, 3) gives "120 (and 3 supplementary)" and with(120, 0) plain "120".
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
         row("Total inertia", generalText(a.total_inertia, 6)) + "</table>\n</section>\n";
}

std::string eigenvalues(const mca::Analysis& a) {
  std::string s =
      "<section id=\"eigenvalues\">\n<h2>Eigenvalues</h2>\n<table>\n<tr><th scope=\"col\">"
      "Factor</th><th scope=\"col\">Eigenvalue</th><th scope=\"col\">Percent</th>"
      "<th scope=\"col\">Cumulative</th><th scope=\"col\">Adjusted</th>"
      "<th scope=\"col\">Benz&#233;cri %</th><th scope=\"col\">Greenacre %</th></tr>\n";
  double cumulative = 0;
  for (std::size_t k = 0; k < a.eigenvalues.size(); ++k) {
    // An eigenvalue of 0.25 in a total inertia of 2 is 100 * 0.25 / 2 = 12.5 percent.
    const double percent = 100 * a.eigenvalues[k] / a.total_inertia;
    // The sum runs over unrounded percents, so the last printed digit can differ from adding up
    // the printed column.
    cumulative += percent;
    s += "<tr>" + cell(std::to_string(k + 1)) + cell(fixedText(a.eigenvalues[k], 6)) +
         cell(fixedText(percent, 2)) + cell(fixedText(cumulative, 2));
    // The adjusted lists may be shorter than the eigenvalues. They are matched by position from
    // the first factor, greenacre needs an entry wherever benzecri has one, and later rows get
    // three blank cells to keep the table's seven columns.
    if (k < a.benzecri.size()) {
      s += cell(fixedText(a.benzecri[k].value, 6)) + cell(fixedText(a.benzecri[k].percent, 2)) +
           cell(fixedText(a.greenacre[k].percent, 2));
    } else {
      s += cell("") + cell("") + cell("");
    }
    s += "</tr>\n";
  }
  return s +
         "</table>\n<p>The adjusted inertias are those of the eigenvalues above 1/Q: "
         "(Q/(Q-1))&#178; (&#955; - 1/Q)&#178;, as percents of their sum (Benz&#233;cri) and of "
         "Greenacre's adjusted total inertia.</p>\n</section>\n";
}

// factorHeads(3, "F") gives F1, F2 and F3: headings count from 1, the figures' vectors from 0.
std::string factorHeads(int K, std::string_view per_factor) {
  std::string s;
  for (int k = 1; k <= K; ++k) s += "<th scope=\"col\">" + std::string(per_factor) + std::to_string(k) + "</th>";
  return s;
}

// Questions come first and numeric columns after them under the same factor heads, so one column
// holds squared ratios above and plain, signed correlations below.
std::string eta2(const McaResults& r) {
  const int K = r.analysis.factors;
  std::string s = "<section id=\"questions\">\n<h2>The questions: squared correlation ratios "
                  "(&#951;&#178;)</h2>\n<table>\n<tr><th scope=\"col\">Question</th>"
                  "<th scope=\"col\">Answers</th>" + factorHeads(K, "F") + "</tr>\n";
  for (const mca::QuestionFigures& q : r.analysis.question_figures) {
    // The figures carry only an index into r.questions, where the name and the answers are kept;
    // the two must come from the same analysis.
    const mca::Question& question = r.questions[q.question];
    s += question.supplementary ? "<tr class=\"supplementary\">" : "<tr>";
    s += "<td>" + html(question.name) + (question.supplementary ? " (supplementary)" : "") +
         "</td>" + cell(std::to_string(question.categories.size()));
    for (double e : q.eta2) s += cell(fixedText(e, 4));
    s += "</tr>\n";
  }
  // correlations is read by the position of the name in quantitative_names, so the two have to
  // keep the same order. The blank cell falls under "Answers", which a numeric column does not
  // have.
  for (std::size_t v = 0; v < r.quantitative_names.size(); ++v) {
    s += "<tr class=\"supplementary\"><td>" + html(r.quantitative_names[v]) +
         " (numeric: correlation)</td>" + cell("");
    for (double c : r.analysis.correlations[v]) s += cell(fixedText(c, 4));
    s += "</tr>\n";
  }
  return s + "</table>\n</section>\n";
}

std::string maps(const std::vector<SvgMap>& all) {
  std::string s;
  for (const SvgMap& map : all) {
    const std::string h = std::to_string(map.h), v = std::to_string(map.v);
    // Factors 1 and 2 give the id map-1-2. The SVG must be whole markup already, since escaping it
    // here would show it as text.
    put(s, {"<section class=\"map\" id=\"map-", h, "-", v, "\">\n<h2>The categories on factors ", h,
            " and ", v, "</h2>\n<figure>\n", map.svg, "<figcaption>Factor ", h, " across, factor ", v,
            " up: the categories as triangles and the respondents as circles, supplementary ones ",
            "hollow.</figcaption>\n</figure>\n</section>\n"});
  }
  return s;
}

std::string categories(const McaResults& r) {
  const int K = r.analysis.factors;
  std::string s = "<section id=\"categories\">\n<h2>The categories</h2>\n<div class=\"wide\">\n"
                  "<table>\n<tr><th scope=\"col\">Category</th><th scope=\"col\">Count</th>"
                  "<th scope=\"col\">Mass</th><th scope=\"col\">Quality</th>";
  // Four heads for each factor, in the order the rows below fill them: with K = 2 the table is 4 +
  // 8 = 12 columns wide, hence the scrolling div around it.
  for (int k = 1; k <= K; ++k) {
    const std::string n = std::to_string(k);
    put(s, {"<th scope=\"col\">F", n, "</th><th scope=\"col\">ctr", n,
            " %</th><th scope=\"col\">cos2 ", n, "</th><th scope=\"col\">v-test ", n, "</th>"});
  }
  s += "</tr>\n";
  for (const mca::Category& c : r.analysis.category_points) {
    // Quality is the sum of the cos2 on the factors held: 0.30 and 0.25 give 0.550.
    double quality = 0;
    for (double x : c.cos2) quality += x;
    s += c.supplementary ? "<tr class=\"supplementary\">" : "<tr>";
    s += "<td>" + html(r.categoryLabel(c)) + "</td>" + cell(std::to_string(c.count)) +
         cell(c.supplementary ? "&#8211;" : fixedText(c.mass, 4)) + cell(fixedText(quality, 3));
    // Only the chosen side of the conditional is evaluated, so a supplementary category's
    // contributions are not read and may be empty. Its coordinates, cos2 and v-tests still need K
    // values each.
    for (int k = 0; k < K; ++k)
      s += cell(fixedText(c.coordinates[k], 4)) +
           cell(c.supplementary ? "&#8211;" : fixedText(c.contributions[k], 1)) +
           cell(fixedText(c.cos2[k], 3)) + cell(fixedText(c.v_test[k], 2));
    s += "</tr>\n";
  }
  return s + "</table>\n</div>\n</section>\n";
}

// A point of the map model; a supplementary one without mass, inertia and
// contributions.
Point pointOf(std::string label, bool supplementary, double mass, double distance2,
              double inertia, double total_inertia, const std::vector<double>& coordinates,
              const std::vector<double>& contributions, const std::vector<double>& cos2) {
  Point p;
  p.label = std::move(label);
  p.supplementary = supplementary;
  p.distance2 = distance2;
  // Assigning by range converts value by value, so the model's coordinates need not be doubles.
  p.coordinates.assign(coordinates.begin(), coordinates.end());
  p.cos2 = cos2;
  // Adds to the value a new Point starts with, so that value has to be zero.
  for (double x : cos2) p.quality += x;
  // A supplementary point keeps Point's own defaults for these fields, whatever figures the caller
  // passed in.
  if (!supplementary) {
    p.mass = mass;
    p.inertia = inertia;
    // An inertia of 0.02 in a total of 0.8 is 2.5 percent.
    p.inertia_percent = 100 * inertia / total_inertia;
    p.contributions = contributions;
  }
  return p;
}

}  // namespace

Results mapModelOf(const McaResults& r) {
  const mca::Analysis& a = r.analysis;
  Results m;
  m.input = r.input;
  // Capped at 1 << 30 (1,073,741,824), which fits an int, before the cast narrows the count.
  m.individuals = static_cast<int>(std::min<std::size_t>(a.individuals, 1 << 30));
  m.attributes = static_cast<int>(a.categories);
  m.factors = a.factors;
  m.total_inertia = a.total_inertia;
  double cumulative = 0;
  for (std::size_t k = 0; k < a.eigenvalues.size(); ++k) {
    // The same formula as in eigenvalues(), so that the axis titles agree with the page's table;
    // change both together.
    const double percent = 100 * a.eigenvalues[k] / a.total_inertia;
    cumulative += percent;
    Eigenvalue e;  // its figures' type is the model's own (the maps title the axes with them)
    e.factor = static_cast<int>(k) + 1;
    e.value = static_cast<decltype(e.value)>(a.eigenvalues[k]);
    e.percent = static_cast<decltype(e.percent)>(percent);
    e.cumulative_percent = cumulative;
    m.eigenvalues.push_back(e);
  }
  // When either condition fails individual_points stays empty, and the map model holds the
  // categories alone.
  if (r.individuals && r.respondents <= kMostRespondentsDrawn) {
    RespondentWalk walk(r);
    // The walk only moves forward through the supplementary list, so i has to ascend.
    for (std::size_t i = 0; i < r.respondents; ++i) {
      // f refers to the walk's one buffer, which the next at() overwrites; pointOf copies the
      // vectors before that happens.
      const RespondentFigures& f = walk.at(i);
      m.individual_points.push_back(pointOf(r.respondentLabel(i), f.supplementary, f.mass,
                                            f.distance2, f.inertia, a.total_inertia,
                                            f.coordinates, f.contributions, f.cos2));
    }
  }
  for (const mca::Category& c : a.category_points)
    m.attribute_points.push_back(pointOf(r.categoryLabel(c), c.supplementary, c.mass, c.distance2,
                                         c.inertia, a.total_inertia, c.coordinates,
                                         c.contributions, c.cos2));
  return m;
}

std::vector<SvgMap> mcaMaps(const McaResults& r, const MapOptions& options) {
  return svgMaps(mapModelOf(r), options);
}

// With no maps the page simply lacks that part and is otherwise complete.
std::string mcaPage(const McaResults& r, const std::vector<SvgMap>& all) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\" />\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n"
         "<title>Multiple correspondence analysis of " + html(r.input) +
         "</title>\n<style>\n" + std::string(kStyle) +
         "</style>\n</head>\n<body>\n<h1>Multiple correspondence analysis of " + html(r.input) +
         "</h1>\n" + summary(r) + eigenvalues(r.analysis) + eta2(r) + maps(all) + categories(r) +
         "</body>\n</html>\n";
}

}  // namespace quelmaro::companion

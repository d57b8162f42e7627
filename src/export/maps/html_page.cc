/*
 * Builds one self-contained HTML page from the Results of an analysis and the SVG maps drawn from
 * them. The two htmlPage overloads are the entry points: each section is made as a string by its
 * own function and joined in reading order between pageOpening and pageClosing. The sections are
 * tied together by their id attributes, which the contents list links to, and by one choice of
 * which maps fit on the page, which the links and the map sections both make through
 * mapsOnThePage. Text from the input has to be escaped before it is joined, as the joining
 * functions insert their strings as they are. Nothing is kept between calls.
 */
#include "export/maps/html_page.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string_view>

#include "export/outputs/number.h"
#include "export/maps/charts.h"
#include "export/maps/style.h"
#include "export/maps/page_script.h"
#include "export/maps/svg_map.h"
#include "export/maps/xml_text.h"

namespace quelmaro::companion {
namespace {

// Cleaning comes before escaping, so that cleanText sees the raw characters and not the entities
// that escapedText writes.
std::string html(std::string_view text) { return escapedText(cleanText(text)); }

// A point's label cell, opened: at most kShownLabelChars characters, the
// whole label in its title where it is longer.
std::string labelCell(std::string_view label) {
  // Both strings are raw text here. They are compared before escaping, and each is escaped only
  // where it is written. Either way the cell stays open, so that a caller can add to it, as
  // pointTable does with " (supplementary)", and the caller must close it.
  const std::string whole = cleanText(label), shown = shownLabel(whole);
  if (shown == whole) return "<td class=\"label\">" + escapedText(whole);
  return "<td class=\"label\" title=\"" + escapedText(whole) + "\">" + escapedText(shown);
}

}  // namespace

// The order of the rules matters. The print block follows the dark block with selectors of the
// same weight, so its body colours win and a reader in dark mode still prints dark text on white.
// Print also hides the navigation, the controls and the summaries, and opens the folded details,
// since paper cannot be clicked.
std::string pageStyleSheet() {
  // These are the constants the charts draw with, so the bars and rules of the tables match those
  // of the pictures.
  const std::string bar(style::kBarFill), rule(style::kRuleColour);
  return "body { font-family: " + std::string(style::kFontFamily) +
         "; color: #222; background: #fff; line-height: 1.4;"
         " max-width: 62rem; margin: 1.5rem auto; padding: 0 1rem; }\n"
         "h1 { font-size: 1.5rem; }\n"
         "h2 { font-size: 1.2rem; margin-top: 2rem; }\n"
         "a { color: #005A8C; }\n"
         "nav ul { padding-left: 1.2rem; }\n"
         "table { border-collapse: collapse; font-size: 0.85rem; }\n"
         "th, td { padding: 0.15rem 0.5rem; text-align: right; border-bottom: 1px solid " +
         rule +
         "; white-space: nowrap; }\n"
         "th:first-child, td:first-child { text-align: left; }\n"
         "td.label { white-space: normal; }\n"
         "td.high { font-weight: bold; }\n"
         "td.low, .low-text { color: #999; }\n"
         "tr.supplementary td { font-style: italic; color: #555; }\n"
         ".wide { overflow-x: auto; }\n"
         "td.bar { width: 14rem; }\n"
         "td.bar span { display: block; height: 0.8rem; background: " +
         bar +
         "; print-color-adjust: exact; -webkit-print-color-adjust: exact; }\n"
         "figure { margin: 1rem 0; }\n"
         // A map at its own width at most, and never taller than the window.
         "figure svg { display: block; width: auto; height: auto; max-width: 100%;"
         " max-height: 92vh; margin: 0 auto; }\n"
         "details > summary { cursor: pointer; font-weight: bold; margin: 1rem 0; }\n"
         // A factor's description: its tables side by side where they fit.
         "section.factor { display: flex; flex-wrap: wrap; gap: 0 2.5rem;"
         " align-items: flex-start; }\n"
         "section.factor h3, section.factor p { flex-basis: 100%; margin-bottom: 0.3rem; }\n"
         "table.description { margin-bottom: 1rem; }\n"
         "table.description caption { text-align: left; font-weight: bold; padding: 0.2rem 0; }\n"
         "table.description .label { text-align: left; }\n"
         "@media (prefers-color-scheme: dark) {\n"
         "  body { color: #ddd; background: #181818; }\n"
         "  a { color: #7FC4F0; }\n"
         "  th, td { border-bottom-color: #444; }\n"
         "  td.low, .low-text { color: #777; }\n"
         "  tr.supplementary td { color: #aaa; }\n"
         "}\n"
         "@page { size: A4; margin: 15mm; }\n"
         "@media print {\n"
         "  body { max-width: none; margin: 0; padding: 0; font-size: 10pt; color: #222;"
         " background: #fff; }\n"
         "  nav, .controls { display: none; }\n"
         "  h2 { break-after: avoid; }\n"
         "  figure { break-inside: avoid; }\n"
         "  details > summary { display: none; }\n"
         "  details::details-content { content-visibility: visible; }\n"
         "  section.map { break-before: page; break-inside: avoid; }\n"
         "  section.map svg { width: 100%; height: auto; max-height: 235mm; }\n"
         "  section.points { break-before: page; }\n"
         "  #descriptions { break-before: page; }\n"
         "  section.factor { break-inside: avoid; }\n"
         "  .wide { overflow: visible; }\n"
         "  table { font-size: 7pt; }\n"
         "}\n";
}

namespace {

// The value goes in as HTML, not as text, so a caller passing input text must escape it first, as
// summary does for the input's name.
std::string row(std::string_view name, const std::string& value) {
  return "<tr><th scope=\"row\">" + std::string(name) + "</th><td>" + value + "</td></tr>\n";
}

std::size_t supplementaryCount(const std::vector<Point>& points) {
  return std::count_if(points.begin(), points.end(),
                       [](const Point& p) { return p.supplementary; });
}

// The active count is given by the caller and the supplementary one is counted from the points: 12
// active points and 2 supplementary ones give "12 (and 2 supplementary)", and without
// supplementary points the number stands alone.
std::string countWithSupplementary(int active, const std::vector<Point>& points) {
  std::string s = std::to_string(active);
  if (std::size_t sup = supplementaryCount(points))
    s += " (and " + std::to_string(sup) + " supplementary)";
  return s;
}

std::string summary(const Results& r) {
  return "<section id=\"table\">\n<h2>The table</h2>\n<table>\n" + row("Input", html(r.input)) +
         row("Rows", countWithSupplementary(r.individuals, r.individual_points)) +
         row("Columns", countWithSupplementary(r.attributes, r.attribute_points)) +
         row("Factors reported", std::to_string(r.factors)) +
         row("Grand total", totalText(r.total, r.engine)) +
         row("Total inertia", generalText(r.total_inertia, 4)) +
         row("Chi-square", generalText(r.chi_square, 4)) +
         row("Degrees of freedom", std::to_string(r.degrees_of_freedom)) + "</table>\n</section>\n";
}

std::string eigenvalues(const Results& r) {
  std::string s =
      "<section id=\"eigenvalues\">\n<h2>Eigenvalues</h2>\n<table>\n"
      "<tr><th scope=\"col\">Factor</th><th scope=\"col\">Eigenvalue</th>"
      "<th scope=\"col\">Percent</th><th scope=\"col\">Cumulative</th>"
      "<th scope=\"col\">Share of the total inertia</th></tr>\n";
  for (const Eigenvalue& e : r.eigenvalues) {
    // Only the width of the bar is clamped, to keep it a valid length inside its cell; the percent
    // written in the row is the unclamped figure.
    const double share = std::clamp(e.percent, 0.0, 100.0);
    s += "<tr><td>" + std::to_string(e.factor) + "</td><td>" + generalText(e.value, 4) +
         "</td><td>" +
         fixedText(e.percent, 1) + "</td><td>" + fixedText(e.cumulative_percent, 1) +
         "</td><td class=\"bar\"><span style=\"width: " + fixedText(share, 1) +
         "%\"></span></td></tr>\n";
  }
  return s + "</table>\n</section>\n";
}

// What an asymmetric map or a contribution biplot shows beyond the note on
// symmetric maps; nothing for a symmetric one.
std::string kindNote(const std::vector<SvgMap>& maps) {
  // The first map's kind speaks for the whole page, so the maps passed in are expected to be of
  // one kind. An empty result has a meaning for readingNote: it then writes the reading of
  // symmetric maps instead.
  if (maps.empty() || maps.front().kind == MapKind::symmetric) return "";
  const bool green =
      maps.front().kind == MapKind::row_green || maps.front().kind == MapKind::column_green;
  std::string phrase = maps.front().kind_phrase;  // "Row-principal map (...)", mid-sentence
  // Lowers an ASCII capital by plain arithmetic, whatever the locale: "Row-principal map" becomes
  // "row-principal map", to follow "each is a". Another first character is left alone.
  if (!phrase.empty() && phrase[0] >= 'A' && phrase[0] <= 'Z')
    phrase[0] = static_cast<char>(phrase[0] - 'A' + 'a');
  return "<p>The maps below are not symmetric: each is a " + escapedText(phrase) +
         "." +
         (green ? " A point at its principal coordinates lies towards the points of the other "
                  "kind it holds most of. The other kind's distances from the origin show how "
                  "much each point contributes to the map: the longer, the more."
                : " The points at their principal coordinates are the averages of the others, "
                  "weighted by their profiles: a point lies towards the points of the other kind "
                  "it holds most of. The other kind's points are the vertices of that space, "
                  "each the profile wholly made of one point.") +
         "</p>\n";
}

}  // namespace

// The first chart is shown open and the rest go inside a details element, so the order of the
// vector decides what a reader sees at once: charts puts the scree plot first. A single chart gets
// no fold.
std::string chartSection(const std::vector<Chart>& all, int factors) {
  if (all.empty()) return "";
  std::string s = "<section id=\"charts\">\n<h2>Charts</h2>\n<figure class=\"chart\">\n" +
                  all.front().svg + "</figure>\n";
  if (all.size() > 1) {
    // Has to follow the same limit as charts, so that the summary names the factors really drawn:
    // with 5 factors and kChartedFactors at 3 it reads "the first 3 factors", with one factor
    // "factor 1".
    const int shown = std::min(factors, kChartedFactors);
    s += "<details id=\"more-charts\">\n<summary>Contributions and cos2 of " +
         (shown == 1 ? std::string("factor 1")
                     : "the first " + std::to_string(shown) + " factors") +
         "</summary>\n";
    for (std::size_t i = 1; i < all.size(); ++i)
      s += "<figure class=\"chart\">\n" + all[i].svg + "</figure>\n";
    s += "</details>\n";
  }
  return s + "</section>\n";
}

namespace {

// The scree plot, then the contributions and cos2 of the first factors
// folded; none with fewer than two factors, as there is no map.
std::string chartSections(const Results& r) {
  if (r.factors < 2 || r.eigenvalues.empty()) return "";
  return chartSection(charts(r), r.factors);
}

// How to read the maps: the symmetric map's reading, or what the other
// kind shows (kindNote) in its place; then the cos2 and the axes' signs.
std::string readingNote(const std::vector<SvgMap>& maps) {
  // An empty note selects the long paragraph on symmetric maps. Otherwise a bare paragraph is
  // opened. Both branches leave their paragraph open, because the sentence on cos2 that follows
  // belongs to it and closes it.
  const std::string note = kindNote(maps);
  return "<section id=\"reading\">\n<h2>Reading the maps</h2>\n" + note +
         (note.empty()
              ? "<p>Each map is symmetric: rows and columns are both drawn at their "
                "principal coordinates, on the same scale across and up. The distance between "
                "two rows shows how far apart their profiles are (their chi-square "
                "distance, as far as the two factors show it), and likewise between two "
                "columns. The distance between a row and a column has no such "
                "meaning: read them together by direction instead. A row and a "
                "column on the same side of the origin, both far from it along an axis, go "
                "together on that factor; points near the origin are close to the average "
                "profile. "
              : "<p>") +
         "A point is only well shown on a map when its cos2 on the map's two factors (in the "
         "tables below) is high.</p>\n"
         "<p>The sign of an axis carries no meaning. Any program may flip a factor, multiplying "
         "all its coordinates by -1, and the analysis stays the same: compare maps from "
         "different programs up to such a flip, and read the oppositions along an axis, not "
         "its direction.</p>\n</section>\n";
}

// The caller passes the verb along with the noun where the sentence needs one, so that both agree
// with the count: 1 gives "1 label is" and 0 or 3 gives "0 labels are" or "3 labels are".
std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

// Returns HTML, with the kind phrase and the point labels escaped here, so a caller must not
// escape the result again. Sentences are added only for what the map has to tell, such as points
// left out, leader lines or shades.
std::string mapCaption(const SvgMap& map) {
  const std::string h = std::to_string(map.h), v = std::to_string(map.v);
  std::string s = "Factor " + h + " across, factor " + v + " up. ";
  if (map.kind != MapKind::symmetric) s += escapedText(map.kind_phrase) + ". ";
  if (map.left_out_points)
    s += plural(map.left_out_points, "supplementary point is", "supplementary points are") +
         " left out, without a mass to scale by. ";
  // The three branches end without a full stop, so that the leader lines can be joined to the same
  // sentence before it is closed. With all labels placed and one leader this gives "Every label is
  // placed free; 1 label is tied by a leader line."
  if (map.plain) {
    s += "No labels are drawn";
  } else if (map.unplaced.empty()) {
    s += "Every label is placed free";
  } else {
    s += plural(map.unplaced.size(), "label is", "labels are") +
         " left out, with no free place near their marks: ";
    // Caps the names so that a crowded map does not get an endless caption; the count before them
    // is still the full one, and the remainder is given after them.
    const std::size_t named = std::min(map.unplaced.size(), kCaptionNames);
    for (std::size_t i = 0; i < named; ++i) s += (i ? ", " : "") + escapedText(map.unplaced[i]);
    if (named < map.unplaced.size())
      s += " and " + std::to_string(map.unplaced.size() - named) +
           " more (the map's description lists them all)";
  }
  if (map.leaders) s += "; " + plural(map.leaders, "label is", "labels are") + " tied by a leader line";
  s += ".";
  // Skipped on a plain map, where the caption has already said that no labels are drawn.
  if (map.unlabelled && !map.plain)
    s += " " + plural(map.unlabelled, "point", "points") +
         " contributing less are drawn lighter, without a label.";
  // The two entries are the two kinds of point, each with its own shade. A kind with zero points
  // has no shade and adds nothing.
  for (int kind = 0; kind < 2; ++kind)
    if (map.shades[kind].points)
      s += " The shade is the density of all " + groupedCount(map.shades[kind].points) + " " +
           map.shades[kind].name + "; " + groupedCount(map.shades[kind].marks) +
           (map.shades[kind].marks == 1 ? " is" : " are") +
           " drawn on it as marks, those contributing most and the farthest out.";
  return s;
}

namespace {

// The maps of the first three factors, then the others folded.
bool isFirst(const SvgMap& map) { return map.v <= 3; }

// The id, such as "map-1-2" for factors 1 and 2, is the target of the links that mapLinks writes,
// so the two formats must change together.
std::string mapSection(const SvgMap& map) {
  const std::string h = std::to_string(map.h), v = std::to_string(map.v);
  return "<section class=\"map\" id=\"map-" + h + "-" + v + "\">\n<h2>Factors " + h + " and " +
         v + "</h2>\n<figure>\n" + map.svg + "<figcaption>" + mapCaption(map) +
         "</figcaption>\n</figure>\n</section>\n";
}

// The maps the page holds: in their order while their SVGs total at most
// kPageMapBytes; the page of a very large table or of many factors leaves
// the others to --svg.
std::vector<bool> mapsOnThePage(const std::vector<SvgMap>& all) {
  std::vector<bool> on(all.size(), false);
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    // The size is added before the test, so the map that crosses the limit is left out, and the
    // loop stops there even if a later map would fit. With sizes of 40, 50 and 20 against a limit
    // of 80, only the first is kept. The maps on the page are therefore a leading run of the
    // vector, which may be empty when the first map alone is too large.
    bytes += all[i].svg.size();
    if (bytes > kPageMapBytes) break;
    on[i] = true;
  }
  return on;
}

}  // namespace

// Works in passes over the same vector: the first writes the open maps and counts the others,
// because the summary of the fold must state its number before its content. Each map ends up open,
// folded or named in the closing note, and in just one of these.
std::string mapSections(const std::vector<SvgMap>& all) {
  if (all.empty())
    return "<section id=\"maps\">\n<p>With fewer than two factors there is no "
           "map.</p>\n</section>\n";
  const std::vector<bool> on = mapsOnThePage(all);
  std::string s;
  std::size_t folded = 0, left = 0;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (!on[i]) {
      ++left;
    } else if (isFirst(all[i])) {
      s += mapSection(all[i]);
    } else {
      ++folded;
    }
  if (folded > 0) {
    s += "<details id=\"more-maps\">\n<summary>The other " + plural(folded, "map", "maps") +
         "</summary>\n";
    for (std::size_t i = 0; i < all.size(); ++i)
      if (on[i] && !isFirst(all[i])) s += mapSection(all[i]);
    s += "</details>\n";
  }
  if (left > 0) {
    s += "<p class=\"note\" id=\"maps-left-out\">" +
         plural(left, "more map is", "more maps are") +
         " left out of the page to keep it small (factors";
    // Here n counts the names written, not the maps passed over, so the first name gets a space
    // and the later ones a comma, wherever in the vector they stand: " 1-5, 2-5".
    for (std::size_t i = 0, n = 0; i < all.size(); ++i)
      if (!on[i])
        s += std::string(n++ ? ", " : " ") + std::to_string(all[i].h) + "-" +
             std::to_string(all[i].v);
    s += "): --svg writes every map.</p>\n";
  }
  return s;
}

// Links to the folded maps as well as the open ones, but not to those left off the page, whose
// anchors would not exist. Without maps the list item is dropped altogether.
std::string mapLinks(const std::vector<SvgMap>& all) {
  std::string s;
  if (all.empty()) return s;
  s += "<li>Maps of factors:";
  const std::vector<bool> on = mapsOnThePage(all);
  for (const SvgMap& map : all) {
    // The loop variable is a reference into the vector, so its distance from the start is the
    // index of the map. A copy in its place would break this.
    if (!on[&map - all.data()]) continue;
    const std::string id = std::to_string(map.h) + "-" + std::to_string(map.v);
    put(s, {" <a href=\"#map-", id, "\">", id, "</a>"});
  }
  return s + "</li>\n";
}

namespace {

// The anchors are spelled out here and must match the ids written elsewhere: "rows" and "columns"
// are the ids htmlPage passes to pointTable, the others stand in the sections' own functions.
std::string contents(const std::vector<SvgMap>& all) {
  std::string s =
      "<nav id=\"contents\">\n<h2>Contents</h2>\n<ul>\n"
      "<li><a href=\"#table\">The table</a></li>\n"
      "<li><a href=\"#eigenvalues\">Eigenvalues</a></li>\n";
  if (!all.empty()) s += "<li><a href=\"#charts\">Charts</a></li>\n";
  return s + "<li><a href=\"#reading\">Reading the maps</a></li>\n" + mapLinks(all) +
         "<li><a href=\"#descriptions\">Describing the factors</a></li>\n"
         "<li><a href=\"#rows\">Rows</a></li>\n"
         "<li><a href=\"#columns\">Columns</a></li>\n</ul>\n</nav>\n";
}

// The rows of a pole a factor's description shows at most, of each kind.
constexpr std::size_t kPoleRows = 10;

// One pole's rows of a kind: its points from the farthest out, with their
// figures on factor k.
std::string poleRows(const std::vector<Point>& points, const std::vector<DescribedPoint>& order,
                     Pole pole, std::size_t k) {
  // Keeps the order of the description, which runs from the lowest coordinate to the highest. A
  // point listed with a pole must have contributions and figures for factor k, as they are read
  // below without a test.
  std::vector<std::size_t> at;
  for (const DescribedPoint& d : order)
    if (d.pole == pole) at.push_back(d.point);
  // In ascending order the negative pole already begins with its farthest point, but the positive
  // one ends with it: 0.2, 0.5, 0.9 has to become 0.9, 0.5, 0.2 before the rows are cut at
  // kPoleRows.
  if (pole == Pole::Positive) std::reverse(at.begin(), at.end());
  const std::string side = pole == Pole::Negative ? "negative" : "positive";
  std::string s;
  for (std::size_t j = 0; j < std::min(at.size(), kPoleRows); ++j) {
    const Point& p = points[at[j]];
    s += "<tr><td>" + side + "</td>" + labelCell(p.label) + "</td><td>" +
         generalText(p.coordinates[k], 4) + "</td><td>" +
         generalText((*p.contributions)[k], 4) + "</td><td>" + generalText(p.cos2[k], 4) +
         "</td></tr>\n";
  }
  // With 13 points at a pole, ten get a row and this one says "and 3 more". The side's cell and
  // the span of 4 fill the five columns of poleTable.
  if (at.size() > kPoleRows)
    s += "<tr><td>" + side + "</td><td colspan=\"4\">and " + std::to_string(at.size() - kPoleRows) +
         " more (--csv: factor_descriptions.csv)</td></tr>\n";
  return s;
}

std::string poleTable(const std::vector<Point>& points, const std::vector<DescribedPoint>& order,
                      std::size_t k, std::string_view kind) {
  // Both poles are made before the table is opened, so that a kind without a point at either pole
  // gets a sentence in place of an empty table.
  const std::string rows =
      poleRows(points, order, Pole::Negative, k) + poleRows(points, order, Pole::Positive, k);
  if (rows.empty()) return "<p>" + std::string(kind) + ": none contributes above the average.</p>\n";
  return "<table class=\"description\">\n<caption>" + std::string(kind) +
         "</caption>\n<tr><th scope=\"col\">Pole</th><th scope=\"col\" class=\"label\">Label</th>"
         "<th scope=\"col\">coord</th><th scope=\"col\">ctr %</th><th scope=\"col\">cos2</th>"
         "</tr>\n" + rows + "</table>\n";
}

// Each factor's poles: the active points contributing above the average,
// the farthest first on each side.
std::string descriptions(const Results& r) {
  std::string s =
      "<section id=\"descriptions\">\n<h2>Describing the factors</h2>\n<p>On each factor, "
      "the rows and the columns whose contribution is above the average of their "
      "kind, at the pole of their coordinate's sign, the farthest first. The JSON and the CSV "
      "tables list every point, supplementary ones too, in the order of its coordinate.</p>\n";
  for (const FactorDescription& d : r.factor_descriptions) {
    // Factors are numbered from 1 but the figures of a point are indexed from 0, so factor 1 reads
    // entry 0. Each description holds indices into the points of its own kind, so the two must be
    // paired as below.
    const std::size_t k = static_cast<std::size_t>(d.factor - 1);
    s += "<section class=\"factor\" id=\"factor-" + std::to_string(d.factor) +
         "\">\n<h3>Factor " + std::to_string(d.factor) + "</h3>\n" +
         poleTable(r.individual_points, d.individuals, k, "Rows") +
         poleTable(r.attribute_points, d.attributes, k, "Columns") + "</section>\n";
  }
  return s + "</section>\n";
}

// A missing value is written as a dash, which keeps it apart from a real zero.
std::string optionalFixed(const std::optional<double>& v, int decimals) {
  return v ? fixedText(*v, decimals) : "&#8211;";
}

// The id serves both as the anchor of the section and as the plural noun in the note, so it has to
// be a word that reads well there. The legend's average is the threshold for bold type in the
// cells.
std::string pointTable(const Results& r, const std::vector<Point>& points, std::string_view id,
                       std::string_view title) {
  const std::size_t active = points.size() - supplementaryCount(points);
  const double average = averageContribution(points);
  const std::vector<std::size_t> rows = tableRows(points, r.factors);
  std::string s = "<section class=\"points\" id=\"" + std::string(id) + "\">\n<h2>" +
                  std::string(title) + "</h2>\n<p class=\"legend\">Contributions above the "
                  "average of " + fixedText(average, 2) +
                  " % (100 % over " + std::to_string(active) +
                  ") are in <b>bold</b>; a cos2 below 0.3, a factor that shows the point "
                  "poorly, is <span class=\"low-text\">grey</span>.</p>\n";
  if (rows.size() < points.size())
    s += "<p class=\"note\">Of the " + std::to_string(points.size()) + " " +
         std::string(id) + ", the table shows the " + std::to_string(rows.size()) +
         " among the " + std::to_string(kManyLabels) +
         " contributing most to a factor, in the table's order; every point is in the CSV "
         "tables (--csv).</p>\n";
  // The header has two rows: four cells spanning both, then for each factor a group over its three
  // columns. Every body row must write 4 + 3 × factors cells to stay aligned, 10 with two factors,
  // which is why a missing figure still gets its cell.
  s += "<div class=\"wide\">\n<table class=\"sortable\">\n<thead>\n<tr><th scope=\"col\" "
       "rowspan=\"2\">Label</th><th scope=\"col\" rowspan=\"2\">Mass</th>"
       "<th scope=\"col\" rowspan=\"2\">Quality</th><th scope=\"col\" "
       "rowspan=\"2\">Inertia %</th>";
  for (int k = 1; k <= r.factors; ++k)
    s += "<th scope=\"colgroup\" colspan=\"3\">Factor " + std::to_string(k) + "</th>";
  s += "</tr>\n<tr>";
  for (int k = 1; k <= r.factors; ++k)
    s += "<th scope=\"col\">coord</th><th scope=\"col\">ctr %</th><th scope=\"col\">cos2</th>";
  s += "</tr>\n</thead>\n<tbody>\n";
  for (std::size_t i : rows) {
    const Point& p = points[i];
    s += p.supplementary ? "<tr class=\"supplementary\">" : "<tr>";
    s += labelCell(p.label) + (p.supplementary ? " (supplementary)" : "") +
         "</td><td>" + optionalFixed(p.mass, 4) + "</td><td>" + fixedText(p.quality, 3) +
         "</td><td>" + optionalFixed(p.inertia_percent, 1) + "</td>";
    for (int k = 0; k < r.factors; ++k) {
      // Guards each list by its own length, as a point may have fewer figures than the factors
      // reported. A missing contribution shows as a dash, a missing coordinate or cos2 as an empty
      // cell.
      auto at = [&](const auto& values) { return k < static_cast<int>(values.size()); };
      const bool hasCtr = p.contributions && at(*p.contributions);
      // Both thresholds compare the unrounded figures, so type and text can seem to differ at the
      // edge: against an average of 8.33, a contribution of 8.34 is printed as 8.3 and is still
      // bold, and a cos2 of 0.2996 is printed as 0.300 and is still grey.
      const bool high = hasCtr && (*p.contributions)[k] > average;
      const bool low = at(p.cos2) && p.cos2[k] < 0.3;
      s += "<td>" + (at(p.coordinates) ? fixedText(p.coordinates[k], 4) : "") + "</td>" +
           (high ? "<td class=\"high\">" : "<td>") +
           (hasCtr ? fixedText((*p.contributions)[k], 1) : "&#8211;") + "</td>" +
           (low ? "<td class=\"low\">" : "<td>") + (at(p.cos2) ? fixedText(p.cos2[k], 3) : "") +
           "</td>";
    }
    s += "</tr>\n";
  }
  return s + "</tbody>\n</table>\n</div>\n</section>\n";
}

}  // namespace

// Up to kFewPoints points, every row is shown. Beyond that the result is the union, over the
// factors, of the kManyLabels points contributing most to each, so it holds at most factors ×
// kManyLabels rows, and fewer when a point leads on several factors.
std::vector<std::size_t> tableRows(const std::vector<Point>& points, int factors) {
  std::vector<std::size_t> all(points.size());
  std::iota(all.begin(), all.end(), 0);
  if (points.size() <= kFewPoints) return all;
  std::vector<bool> shown(points.size(), false);
  for (int k = 0; k < factors; ++k) {
    // A point without a contribution to this factor ranks at -1, behind even a contribution of
    // zero, so it is picked only when too few others are left to fill the places.
    auto contribution = [&](std::size_t i) {
      const auto& c = points[i].contributions;
      return c && k < static_cast<int>(c->size()) ? (*c)[k] : -1.0;
    };
    std::vector<std::size_t> order = all;
    const std::size_t n = std::min(kManyLabels, order.size());
    // Only the first n places need sorting. The sort is not stable, so ties are settled by index:
    // if points 4 and 9 contribute equally and one place is left, point 4 takes it on every
    // platform. Taking the smaller of kManyLabels and the size keeps the middle iterator in range.
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n), order.end(),
                      [&](std::size_t a, std::size_t b) {
                        return contribution(a) != contribution(b) ? contribution(a) > contribution(b)
                                                                  : a < b;
                      });
    for (std::size_t j = 0; j < n; ++j) shown[order[j]] = true;
  }
  // Collecting by index gives the rows back in the table's order, each once, whatever their ranks
  // on the factors were.
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (shown[i]) rows.push_back(i);
  return rows;
}

// Draws the maps with the default options and hands over to the overload below; a caller wanting
// other maps draws them first and passes them in.
std::string htmlPage(const Results& r, const PageOptions& o) { return htmlPage(r, svgMaps(r), o); }

// The title is inserted twice as HTML and must already be escaped. The extra style comes after the
// common sheet, so it can override rules of equal weight. The body is left open for pageClosing,
// which should be given the same value of interactive, or the page has the style without the
// script or the reverse.
std::string pageOpening(const std::string& title, std::string_view extra_style, bool interactive) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\" />\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n"
         "<meta name=\"color-scheme\" content=\"light dark\" />\n"
         "<title>" + title + "</title>\n<style>\n" + pageStyleSheet() + std::string(extra_style) +
         (interactive ? interactiveStyle() : std::string()) +
         "</style>\n</head>\n<body>\n<h1>" + title + "</h1>\n";
}

// The script stands at the end of the body, so that the tables and maps above it are already in
// the document when it runs.
std::string pageClosing(bool interactive) {
  return (interactive ? "<script>\n" + interactiveScript() + "</script>\n" : std::string()) +
         "</body>\n</html>\n";
}

// The maps must come from the same Results, as the tables beside them are made from r alone. The
// one interactive option governs the style, the controls and the script together, and the controls
// stand just before the maps.
std::string htmlPage(const Results& r, const std::vector<SvgMap>& all, const PageOptions& o) {
  return pageOpening("Correspondence analysis of " + html(r.input), "", o.interactive) +
         contents(all) + summary(r) + eigenvalues(r) + chartSections(r) + readingNote(all) +
         (o.interactive ? interactiveControls(all) : std::string()) + mapSections(all) +
         descriptions(r) + pointTable(r, r.individual_points, "rows", "Rows") +
         pointTable(r, r.attribute_points, "columns", "Columns") +
         pageClosing(o.interactive);
}

}  // namespace quelmaro::companion

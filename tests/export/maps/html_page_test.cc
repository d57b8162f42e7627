/*
 * Builds pages with htmlPage from sample and generated results and checks the text that comes
 * back: structure, links, contents, maps, point tables, factor poles, captions, size and style
 * rules. Many checks search for exact markup, so a change of spacing or attribute order in the
 * page can fail them; the structural ones parse the page with testing::readXml and walk its
 * elements. Expected values come from the JSON text of the same Results, from the maps' own
 * descriptions, or from a second computation inside the test. checkPointTable joins the parsed
 * page to the JSON and takes its rows from tableRows, whose choice is worked out independently in
 * the test of large tables.
 */
#include "export/maps/html_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "export/maps/xml_text.h"
#include "export/outputs/number.h"
#include "lib/factor_descriptions.h"
#include "export/outputs/json.h"
#include "map_check.h"
#include "sample_results.h"
#include "svg_reader.h"

namespace quelmaro::companion {
namespace {

using testing::smallResults;

// The maps inline in the page, the charts (class "chart") left out.
std::vector<std::string> inlineMaps(const std::string& page) {
  std::vector<std::string> maps;
  // The search resumes one character past each hit, so the maps come back in page order; callers
  // index them by that order.
  for (std::size_t b = page.find("<svg "); b != std::string::npos; b = page.find("<svg ", b + 1)) {
    // The 6 is the length of the closing tag: with the opening at 100 and the closing at 400, 306
    // characters are cut and the piece ends just after the tag.
    std::string svg = page.substr(b, page.find("</svg>", b) + 6 - b);
    // Looks at the opening tag alone, up to its first closing bracket, so a chart class on
    // something inside a map does not drop the map.
    if (svg.substr(0, svg.find('>')).find("class=\"chart") == std::string::npos)
      maps.push_back(std::move(svg));
  }
  return maps;
}

// Counts the places where `what` begins, overlapping ones included, since the search moves on by
// one character and not by the length of the match.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Written as polyglot markup, the page is also well-formed XML: xmllint and
// the test reader check its structure.
TEST(HtmlPage, IsWellFormedAndHoldsEveryMapInline) {
  Results r = smallResults();
  const std::string page = htmlPage(r);
  // rfind with position 0 can match nowhere but at the start, so this is a test of the prefix; a
  // blank line or a comment before the doctype fails it.
  EXPECT_EQ(
      page.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\" />", 0), 0u);
  testing::xmllintAccepts(page);
  auto html = testing::readXml(page);
  ASSERT_EQ(html->name, "html");
  ASSERT_NE(html->child("head"), nullptr);
  ASSERT_NE(html->child("body"), nullptr);
  // The expected title holds the bare characters, as the reader returns text with its entities
  // decoded; in the page itself the ampersand and the angle bracket have to be escaped.
  EXPECT_EQ(html->child("head")->child("title")->text,
            "Correspondence analysis of shops & \"markets\" <2024>.csv");

  std::vector<std::string> maps = inlineMaps(page);
  // Three factors give 3 x 2 / 2 = 3 pairs: 1-2, 1-3 and 2-3. It has to be an ASSERT, as the loop
  // below indexes maps without a check.
  ASSERT_EQ(maps.size(), 3u);
  int k = 0;
  // Runs through the pairs in the order the page is expected to hold them, so that maps[k++] is
  // the map of h and v.
  for (int h = 1; h <= 3; ++h)
    for (int v = h + 1; v <= 3; ++v) {
      EXPECT_NE(page.find("<section class=\"map\" id=\"map-" + std::to_string(h) + "-" +
                          std::to_string(v) + "\">"),
                std::string::npos);
      testing::checkMap(r, h, v, maps[k++]);
    }
}

// Every link is to a place in the page itself.
void checkLinksStayInThePage(const std::string& page) {
  auto html = testing::readXml(page);
  std::vector<const testing::XmlElement*> all;
  html->collect(all);
  // All ids are gathered before a link is looked at, because the contents link forward to sections
  // that come later in the page.
  std::set<std::string> ids;
  for (const testing::XmlElement* e : all) {
    if (e->attr("id").empty()) continue;
    // insert reports false in `second` for an id already in the set, so an id used twice fails
    // here; a link to it would have two targets.
    EXPECT_TRUE(ids.insert(e->attr("id")).second) << e->attr("id");
  }
  int links = 0;
  for (const testing::XmlElement* e : all) {
    // Asks whether the attribute exists, not whether it is empty: an empty href goes on to the
    // check below and fails, as it does not start with a hash.
    if (!e->attributes.count("href")) continue;
    ++links;
    const std::string href = e->attr("href");
    ASSERT_EQ(href.rfind('#', 0), 0u) << href;
    EXPECT_EQ(ids.count(href.substr(1)), 1u) << href << " names nothing in the page";
  }
  // Without a lower bound, a page that lost its links would pass the loop above with nothing
  // checked.
  EXPECT_GT(links, 3);
}

// The contents list the sections in the order the page shows them.
void checkContentsInThePagesOrder(const std::string& page) {
  // If the opening tag is missing, nav is npos and the search for the closing tag from there gives
  // npos too, so the one assertion below covers both.
  const std::size_t nav = page.find("<nav id=\"contents\">"), end = page.find("</nav>", nav);
  ASSERT_NE(end, std::string::npos);
  std::size_t last = end;
  int links = 0;
  // The loop also stops when no link is left, since npos is not below end. The 7 is the length of
  // the text searched for, so the id runs from there to the next quote.
  for (std::size_t at = page.find("href=\"#", nav); at < end; at = page.find("href=\"#", at + 1)) {
    const std::string id = page.substr(at + 7, page.find('"', at + 7) - at - 7);
    // Searches from the end of the contents, so that an id inside the contents themselves is not
    // taken for the section.
    const std::size_t target = page.find(" id=\"" + id + "\"", end);
    ASSERT_NE(target, std::string::npos) << id;
    // Strictly greater: two links to the same section give the same target twice and fail, just as
    // two links in the wrong order do.
    EXPECT_GT(target, last) << id << " is on the page before the section listed above it";
    last = target;
    ++links;
  }
  EXPECT_GT(links, 3);
}

// The banned strings cover the usual ways a page loads something: scripts, sources, style sheet
// imports and addresses, linked files and images.
TEST(HtmlPage, NeedsNoScriptAndNothingFromOutside) {
  const std::string page = htmlPage(testing::clusteredResults(3, 30, 6, 3));
  for (const char* banned : {"<script", " src=", "url(", "@import", "<link", "<img"})
    EXPECT_EQ(page.find(banned), std::string::npos) << banned;
  // The namespace name of SVG is an identifier that browsers do not fetch. As it holds "http"
  // once, equal counts mean that no other address stands in the page.
  EXPECT_EQ(count(page, "http"), count(page, "xmlns=\"http://www.w3.org/2000/svg\""));
  checkLinksStayInThePage(page);
  checkContentsInThePagesOrder(page);
}

// The interactive page: one inline script, still nothing from outside.
TEST(HtmlPage, InteractiveHasOneInlineScriptAndNothingFromOutside) {
  const std::string page = htmlPage(testing::clusteredResults(3, 30, 6, 4), PageOptions{true});
  // The two counts together say that the one script tag has no attributes, hence no source file: a
  // tag with an attribute would count in the first line and not in the second.
  EXPECT_EQ(count(page, "<script"), 1);
  EXPECT_EQ(count(page, "<script>\n"), 1);
  const std::size_t begin = page.find("<script>\n"), end = page.find("</script>");
  ASSERT_LT(begin, end);
  // The 9 is the length of the opening tag with its newline. The assertion above keeps the
  // subtraction from wrapping round.
  const std::string script = page.substr(begin + 9, end - begin - 9);
  // XML reads these two characters as markup, while HTML does not decode entities inside a script,
  // so escaping them would break the script in a browser. The script has to do without them, which
  // rules out a plain less-than or a double ampersand.
  EXPECT_EQ(script.find_first_of("<&"), std::string::npos) << "not well-formed XML";
  for (const char* banned : {" src=", "url(", "@import", "<link", "<img", "fetch(", "XMLHttp"})
    EXPECT_EQ(page.find(banned), std::string::npos) << banned;
  EXPECT_EQ(count(page, "http"), count(page, "xmlns=\"http://www.w3.org/2000/svg\""));
  // One option for each pair of the four factors: 4 x 3 / 2 = 6.
  EXPECT_EQ(count(page, "<option value=\"map-"), 6);
  testing::xmllintAccepts(page);
  checkLinksStayInThePage(page);
}

// The maps of the first three factors come first, the others folded in
// <details>, every one in the contents.
TEST(HtmlPage, FirstMapsComeFirstAndTheOthersAreFolded) {
  const Results r = testing::clusteredResults(5, 20, 6, 5);
  const std::string page = htmlPage(r);
  const std::size_t details = page.find("<details id=\"more-maps\">");
  ASSERT_NE(details, std::string::npos);
  // Five factors make 5 x 4 / 2 = 10 maps; the three among factors 1 to 3 stand in front, which
  // leaves 7.
  EXPECT_NE(page.find("<summary>The other 7 maps</summary>"), std::string::npos);
  for (int h = 1; h <= 5; ++h)
    for (int v = h + 1; v <= 5; ++v) {
      const std::string id = "map-" + std::to_string(h) + "-" + std::to_string(v);
      const std::size_t at = page.find("<section class=\"map\" id=\"" + id + "\">");
      ASSERT_NE(at, std::string::npos) << id;
      // As h is below v, testing v alone tells whether both factors are among the first three. Map
      // 2-3 must stand before the fold and map 1-4 after it.
      EXPECT_EQ(at < details, v <= 3) << id;
      // The closing quote in the pattern keeps an id from matching a longer one that begins the
      // same way.
      EXPECT_EQ(count(page, "<a href=\"#" + id + "\">"), 1) << id;
    }
  // With three factors the first maps are all the maps, so there must be no empty fold.
  EXPECT_EQ(htmlPage(smallResults()).find("<details id=\"more-maps\""), std::string::npos);
}

// The note on reading the maps speaks of the maps' own kind: a page of
// asymmetric maps or contribution biplots never calls them symmetric.
TEST(HtmlPage, TheReadingNoteIsOfTheMapsKind) {
  const Results r = smallResults();
  for (MapKind kind : {MapKind::symmetric, MapKind::row_principal, MapKind::column_principal,
                       MapKind::row_green, MapKind::column_green}) {
    SCOPED_TRACE(mapKindName(kind));
    MapOptions o;
    o.kind = kind;
    // htmlPage gets the results and the finished maps but not the options, so the kind it writes
    // about has to come from the maps.
    const std::string page = htmlPage(r, svgMaps(r, o));
    const std::size_t begin = page.find("<section id=\"reading\">");
    // The note is cut out first, so that the same words elsewhere in the page cannot satisfy or
    // upset the checks.
    const std::string note = page.substr(begin, page.find("</section>", begin) - begin);
    // Comparing "was it found" with "should it be there" tests both directions at once: the
    // sentence must appear for its own kind and be absent for the four others.
    EXPECT_EQ(note.find("Each map is symmetric") != std::string::npos, kind == MapKind::symmetric);
    EXPECT_EQ(note.find("The maps below are not symmetric: each is a " +
                        std::string(kind == MapKind::row_principal      ? "row-principal map ("
                                    : kind == MapKind::column_principal ? "column-principal map ("
                                                                        : "contribution biplot (")) !=
                  std::string::npos,
              kind != MapKind::symmetric);
    EXPECT_NE(note.find("A point is only well shown on a map when its cos2"), std::string::npos);
    // On a contribution biplot the other kind is scaled by the masses: the
    // principal points are averages of their standard coordinates, not of
    // the points as drawn.
    const bool green = kind == MapKind::row_green || kind == MapKind::column_green;
    EXPECT_EQ(note.find("are the averages of the others") != std::string::npos,
              kind == MapKind::row_principal || kind == MapKind::column_principal);
    EXPECT_EQ(note.find("show how much each point contributes") != std::string::npos, green);
  }
}

TEST(HtmlPage, ShowsTheFiguresOfTheAnalysis) {
  Results r = smallResults();
  const std::string page = htmlPage(r);
  // The header cell and its figure are matched as one piece, so a right figure beside the wrong
  // heading fails.
  EXPECT_NE(
      page.find("<tr><th scope=\"row\">Rows</th><td>3 (and 1 supplementary)</td></tr>"),
      std::string::npos);
  EXPECT_NE(page.find("<tr><th scope=\"row\">Chi-square</th><td>215.6</td></tr>"),
            std::string::npos);
  // Agrees with (rows - 1) x (columns - 1) over the active points: (3 - 1) x (2 - 1) = 2.
  EXPECT_NE(page.find("<tr><th scope=\"row\">Degrees of freedom</th><td>2</td></tr>"),
            std::string::npos);
  // Eigenvalues with their percents, each bar its share of the whole width.
  EXPECT_NE(page.find("<tr><td>1</td><td>0.076</td><td>43.5</td><td>43.5</td><td class=\"bar\">"
                      "<span style=\"width: 43.5%\"></span></td></tr>"),
            std::string::npos);
  // The third figure is the running total, 43.5 + 29.3 = 72.8, while the bar has the width of this
  // factor's own share.
  EXPECT_NE(page.find("<tr><td>2</td><td>0.0512</td><td>29.3</td><td>72.8</td><td class=\"bar\">"
                      "<span style=\"width: 29.3%\"></span></td></tr>"),
            std::string::npos);
  // Each point once in its table, escaped; supplementary points have no mass.
  EXPECT_EQ(count(page, "<td class=\"label\">A&lt;B &amp; &#39;C&#39;</td>"), 1);
  // The label of the sample already ends in "(sup.)"; the page adds its own word after it whatever
  // the label says. The entity is the en dash that stands for a missing figure.
  EXPECT_NE(
      page.find("<tr class=\"supplementary\"><td class=\"label\">Zürich (sup.) (supplementary)"
                "</td><td>&#8211;</td>"),
      std::string::npos);
  // Masses keep their trailing zeros, four decimals in all, unlike the eigenvalues above.
  EXPECT_NE(page.find("<td class=\"label\">NO</td><td>0.0500</td>"), std::string::npos);
  // Twice because the table of the rows and the table of the columns each have a heading for the
  // factor.
  EXPECT_EQ(count(page, "<th scope=\"colgroup\" colspan=\"3\">Factor 3</th>"), 2);
  EXPECT_NE(page.find("The sign of an axis carries no meaning."), std::string::npos);
}

// Gives the first match in the order of collect, or null when there is none, so callers have to
// assert before use. The pointer belongs to the tree of `root` and is good only as long as that
// tree lives.
const testing::XmlElement* byId(const testing::XmlElement& root, const std::string& id) {
  std::vector<const testing::XmlElement*> all;
  root.collect(all);
  for (const testing::XmlElement* e : all)
    if (e->attr("id") == id) return e;
  return nullptr;
}

// Same ownership and null result as byId. checkPointTable uses it to get the first paragraph and
// the first table of a section.
const testing::XmlElement* firstNamed(const testing::XmlElement& root, const std::string& name) {
  std::vector<const testing::XmlElement*> all;
  root.collect(all);
  for (const testing::XmlElement* e : all)
    if (e->name == name) return e;
  return nullptr;
}

// A cell that should hold `value` rounded to `decimals` places.
void expectCell(const testing::XmlElement& cell, const Json& value, int decimals,
                const std::string& what) {
  // A figure the JSON has as null, such as the mass of a supplementary point, must show as an en
  // dash and not as a zero or an empty cell.
  if (value.is_null()) {
    EXPECT_EQ(cell.text, "\u2013") << what;
    return;
  }
  ASSERT_FALSE(cell.text.empty()) << what;
  // Rounding moves a figure by at most half a unit of its last place: 12.34 shown as 12.3 is off
  // by 0.04, within 0.05 for one decimal. The 1e-12 allows for binary rounding at an exact half.
  // stod throws on text that is no number, so a dash where the JSON has a figure fails too.
  EXPECT_NEAR(std::stod(cell.text), value.get<double>(), 0.5 * std::pow(10.0, -decimals) + 1e-12)
      << what << ": " << cell.text << " for " << value;
}

// The point table `id` of the page against the JSON document, cell by
// cell: its two header rows, then one row per point the table shows, every
// figure where the JSON has it; contributions above the average in bold,
// cos2 below 0.3 grey.
void checkPointTable(const testing::XmlElement& html, const Json& json, const std::string& id,
                     const std::string& key, int factors) {
  SCOPED_TRACE(id);
  const testing::XmlElement* section = byId(html, id);
  ASSERT_NE(section, nullptr);
  const testing::XmlElement* table = firstNamed(*section, "table");
  ASSERT_NE(table, nullptr);
  const testing::XmlElement* head = table->child("thead");
  const testing::XmlElement* body = table->child("tbody");
  ASSERT_TRUE(head && body);
  ASSERT_EQ(head->children.size(), 2u) << "two header rows";
  const auto& top = head->children[0]->children;
  const auto& sub = head->children[1]->children;
  // Four fixed headings and one for each factor: 7 cells for three factors.
  ASSERT_EQ(top.size(), 4u + factors);
  const char* names[] = {"Label", "Mass", "Quality", "Inertia %"};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(top[c]->text, names[c]);
    // The fixed headings reach down over both header rows, which is why the second row holds cells
    // for the factors alone.
    EXPECT_EQ(top[c]->attr("rowspan"), "2");
  }
  for (int k = 0; k < factors; ++k) {
    EXPECT_EQ(top[4 + k]->text, "Factor " + std::to_string(k + 1));
    EXPECT_EQ(top[4 + k]->attr("colspan"), "3");
  }
  ASSERT_EQ(sub.size(), 3u * factors);
  for (int k = 0; k < factors; ++k) {
    EXPECT_EQ(sub[3 * k]->text, "coord");
    EXPECT_EQ(sub[3 * k + 1]->text, "ctr %");
    EXPECT_EQ(sub[3 * k + 2]->text, "cos2");
  }

  const Json& points = json[key];
  std::size_t active = 0;
  for (const Json& p : points) active += p["supplementary"].get<bool>() ? 0 : 1;
  // Contributions to a factor are percents that add up to 100 over the active points, so the
  // average is 100 over their number: 33.3 for three. Supplementary points must not be counted, or
  // the limit for bold would be too low.
  const double average = 100.0 / static_cast<double>(active);
  // The note above the table gives the average the bold cells pass.
  const testing::XmlElement* legend = firstNamed(*section, "p");
  ASSERT_NE(legend, nullptr);
  EXPECT_EQ(legend->text.rfind(testing::averageNote(active), 0), 0u) << legend->text;
  // Kept at the same indices as `points`, so that what tableRows returns can index the JSON
  // directly. A point whose contributions are null stays without any.
  std::vector<Point> shapes(points.size());  // contributions alone, for tableRows
  for (std::size_t i = 0; i < points.size(); ++i)
    if (!points[i]["contributions"].is_null())
      shapes[i].contributions = points[i]["contributions"].get<std::vector<double>>();
  // This takes the choice of rows from the code under test and checks that the page follows it;
  // the choice itself is tested in LargeTablesShowTheTopContributorsOfEachFactor.
  const std::vector<std::size_t> rows = tableRows(shapes, factors);
  ASSERT_EQ(body->children.size(), rows.size());
  std::size_t cells = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Json& p = points[rows[r]];
    const auto& row = body->children[r]->children;
    ASSERT_EQ(row.size(), 4u + 3 * factors) << "row " << r;
    const bool supplementary = p["supplementary"].get<bool>();
    // The page is parsed, so entities are already decoded and the label is compared after
    // cleanText, not after escaping.
    EXPECT_EQ(row[0]->text,
              companion::cleanText(p["label"].get<std::string>()) +
                  (supplementary ? " (supplementary)" : ""));
    expectCell(*row[1], p["mass"], 4, "mass");
    expectCell(*row[2], p["quality"], 3, "quality");
    expectCell(*row[3], p["inertia_percent"], 1, "inertia %");
    for (int k = 0; k < factors; ++k) {
      const std::string f = " on factor " + std::to_string(k + 1);
      // Factor k owns the cells 4 + 3k, 5 + 3k and 6 + 3k: for the second factor, k = 1, these are
      // 7, 8 and 9.
      expectCell(*row[4 + 3 * k], p["coordinates"][k], 4, "coordinate" + f);
      // Contributions may be null as a whole and not factor by factor, so the null is passed on
      // for each factor here: expectCell then wants a dash, and the cell must not be bold.
      const Json ctr = p["contributions"].is_null() ? Json(nullptr) : p["contributions"][k];
      expectCell(*row[5 + 3 * k], ctr, 1, "contribution" + f);
      // The figure in the JSON decides, not the rounded cell: with an average of 33.33, a
      // contribution of 33.34 shows as 33.3 and is still bold. One equal to the average is not.
      EXPECT_EQ(row[5 + 3 * k]->hasClass("high"), !ctr.is_null() && ctr.get<double>() > average)
          << "contribution" << f << " " << ctr;
      const double cos2 = p["cos2"][k].get<double>();
      expectCell(*row[6 + 3 * k], p["cos2"][k], 3, "cos2" + f);
      // Again the unrounded figure counts: a cos2 of 0.2996 shows as 0.300 and is still grey.
      EXPECT_EQ(row[6 + 3 * k]->hasClass("low"), cos2 < 0.3) << "cos2" << f << " " << cos2;
    }
    cells += row.size();
  }
  EXPECT_EQ(cells, rows.size() * (4 + 3 * factors));
}

TEST(HtmlPage, PointTablesHoldTheJsonCellByCell) {
  // The small sample brings labels that need escaping and supplementary points; the generated
  // results bring more rows and a fourth factor.
  for (const Results& r : {smallResults(), testing::clusteredResults(11, 60, 12, 4)}) {
    const std::string page = htmlPage(r);
    auto html = testing::readXml(page);
    const Json json = Json::parse(jsonText(r));
    checkPointTable(*html, json, "rows", "row_points", r.factors);
    checkPointTable(*html, json, "columns", "column_points", r.factors);
    EXPECT_NE(page.find("are in <b>bold</b>"), std::string::npos);
  }
}

// Past 200 points a kind, the table holds the 50 top contributors of each
// factor and says where the others are.
TEST(HtmlPage, LargeTablesShowTheTopContributorsOfEachFactor) {
  Results r = testing::clusteredResults(12, 450, 8, 3);
  for (std::size_t i = 0; i < r.individual_points.size(); ++i) {
    Point& p = r.individual_points[i];
    // Replaces the contributions with known figures, using the multipliers 7, 12 and 17. As 12
    // shares the divisor 6 with 450, the second factor has just 75 different values, each
    // repeating every 75 points. Ties therefore fall across the cut at 50, and the test also pins
    // down how they are broken.
    if (p.contributions)
      for (int k = 0; k < 3; ++k) (*p.contributions)[k] = double((i * (7 + 5 * k)) % 450) / 100;
  }
  const std::vector<std::size_t> rows = tableRows(r.individual_points, 3);
  // The bounds of a union of three lists of 50: 50 if the factors share their top points, 150 if
  // they have none in common.
  EXPECT_GE(rows.size(), 50u);
  EXPECT_LE(rows.size(), 150u);
  std::set<std::size_t> expected;
  for (int k = 0; k < 3; ++k) {
    std::vector<std::size_t> order(r.individual_points.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto ctr = [&](std::size_t i) {
      const auto& c = r.individual_points[i].contributions;
      // A point without contributions ranks below zero, so it comes after the points that have
      // them, even those contributing nothing.
      return c ? (*c)[k] : -1.0;
    };
    // Has to be stable: among equal contributions the point that comes first in the results wins a
    // place in the 50.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return ctr(a) > ctr(b); });
    expected.insert(order.begin(), order.begin() + 50);
  }
  // The set iterates in rising order without repeats, so tableRows must return its indices that
  // way as well: the table keeps the order of the results and shows a point once even if it leads
  // on several factors.
  EXPECT_EQ(std::vector<std::size_t>(expected.begin(), expected.end()), rows);
  const std::string page = htmlPage(r);
  EXPECT_NE(page.find("Of the 450 rows, the table shows the " +
                      std::to_string(rows.size()) + " among the 50 contributing most to a factor"),
            std::string::npos);
  auto html = testing::readXml(page);
  checkPointTable(*html, Json::parse(jsonText(r)), "rows", "row_points", 3);
  // The columns of the same results are few, so all of them stay in their table: the limit applies
  // to each kind apart.
  EXPECT_EQ(tableRows(r.attribute_points, 3).size(), r.attribute_points.size());
}

// Each factor's section: of each kind, the active points contributing
// above the average at the pole of their sign, the farthest out first, at
// most 10 a pole with the number left to the CSV.
TEST(HtmlPage, EachFactorsPolesFromTheFarthestOut) {
  Results r = testing::clusteredResults(3, 450, 8, 3);
  // The descriptions have to be in the results before the page is built, as htmlPage is given
  // nothing else to take them from.
  r.factor_descriptions = lib::describeFactors(r);
  const std::string page = htmlPage(r);
  int overflowing = 0;
  for (int k = 0; k < 3; ++k) {
    const std::size_t f = static_cast<std::size_t>(k);
    const std::size_t from = page.find("<section class=\"factor\" id=\"factor-" +
                                       std::to_string(k + 1) + "\">");
    ASSERT_NE(from, std::string::npos) << k;
    const std::string section = page.substr(from, page.find("</section>", from) - from);
    // Ends before the table of the columns, whose lines have the same form and would otherwise be
    // picked up by the pattern below.
    const std::string individuals =
        section.substr(0, section.find("<caption>Columns</caption>"));
    const double average =
        100.0 / double(std::count_if(r.individual_points.begin(), r.individual_points.end(),
                                     [](const Point& p) { return !p.supplementary; }));
    for (const char* pole : {"negative", "positive"}) {
      std::vector<double> at;
      // A coordinate of exactly zero is not below zero and so belongs to the positive pole.
      for (const Point& p : r.individual_points)
        if (p.contributions && (*p.contributions)[f] > average &&
            (p.coordinates[f] < 0) == (std::string(pole) == "negative"))
          at.push_back(p.coordinates[f]);
      // The sort need not be stable: within a pole all signs agree, so two values of equal size
      // are the same number and give the same text.
      std::sort(at.begin(), at.end(), [&](double a, double b) { return std::fabs(a) > std::fabs(b); });
      std::vector<std::string> want;
      for (std::size_t j = 0; j < std::min<std::size_t>(10, at.size()); ++j)
        want.push_back(generalText(at[j], 4));
      // Captures the third cell, the coordinate. The closing line "and ... more" does not match,
      // because its second cell has a colspan and no label class.
      const std::regex row(std::string("<tr><td>") + pole +
                           "</td><td class=\"label\"[^>]*>[^<]*</td><td>([^<]*)</td>");
      std::vector<std::string> shown;
      for (auto it = std::sregex_iterator(individuals.begin(), individuals.end(), row);
           it != std::sregex_iterator(); ++it)
        shown.push_back((*it)[1]);
      // Comparing whole lists checks the figures, their order and the cap of 10 together.
      EXPECT_EQ(shown, want) << "factor " << k + 1 << ", " << pole;
      // With 23 points at a pole the line must say "and 13 more". With 10 or fewer the difference
      // is 0, and the check below makes sure that no such line is written.
      const std::string more = "<tr><td>" + std::string(pole) + "</td><td colspan=\"4\">and " +
                               std::to_string(at.size() - want.size()) + " more (--csv: ";
      EXPECT_EQ(individuals.find(more) != std::string::npos, at.size() > 10)
          << "factor " << k + 1 << ", " << pole;
      overflowing += at.size() > 10;
    }
  }
  EXPECT_GT(overflowing, 0);  // the cap was reached somewhere
  checkContentsInThePagesOrder(page);
  EXPECT_NE(page.find("<li><a href=\"#descriptions\">Describing the factors</a></li>"),
            std::string::npos);
}

// The page of a 20,000 x 5,000 table with 8 factors (28 maps): under 5 MB,
// the maps past 4 MiB left out and named (and out of the contents); the
// first three maps always on it.
TEST(HtmlPage, APageOfAVeryLargeTableStaysUnderFiveMegabytes) {
  const Results r = testing::clusteredResults(5, 20000, 5000, 8);
  // The maps are made once and handed to the page, so the sizes added up below are those of the
  // very strings it was given.
  const std::vector<SvgMap> all = svgMaps(r);
  ASSERT_EQ(all.size(), 28u);
  const std::string page = htmlPage(r, all);
  EXPECT_LT(page.size(), 5u << 20) << page.size();
  std::size_t bytes = 0, on = 0;
  std::string leftOut;
  for (const SvgMap& map : all) {
    const std::string id = "map-" + std::to_string(map.h) + "-" + std::to_string(map.v);
    // The total goes on growing with maps that are left out, so once it passes the limit every
    // later map is out too, even one small enough to fit.
    bytes += map.svg.size();
    const bool expected = bytes <= kPageMapBytes;
    EXPECT_EQ(page.find("id=\"" + id + "\"") != std::string::npos, expected) << id;
    EXPECT_EQ(page.find("href=\"#" + id + "\"") != std::string::npos, expected) << id;
    // Builds the list as the page words it: a space before the first name and commas between the
    // others, with "map-" cut off, as in " 1-7, 2-7".
    if (!expected) leftOut += (leftOut.empty() ? " " : ", ") + id.substr(4);
    on += expected;
  }
  EXPECT_GE(on, 3u);
  ASSERT_LT(on, all.size()) << "the case no longer needs maps left out";
  const std::string more = all.size() - on == 1
                               ? std::string("1 more map is")
                               : std::to_string(all.size() - on) + " more maps are";
  EXPECT_NE(page.find(more + " left out of the page to keep it small (factors" + leftOut +
                      "): --svg writes every map."),
            std::string::npos);
  EXPECT_EQ(inlineMaps(page).size(), on);
}

// A caption says what the map's <desc> says: every label free, or the
// labels that are not, by name; the leaders and the unlabelled points.
TEST(HtmlPage, CaptionsAgreeWithTheMapsDescriptions) {
  Results r = testing::clusteredResults(4, 80, 20, 3);
  MapOptions o;
  // Fewer labels than the 80 rows and 20 columns, so that some points stay unlabelled; the
  // assertion on "Points drawn without a label" below needs them.
  o.labels = 30;
  for (const SvgMap& map : svgMaps(r, o)) {
    SCOPED_TRACE(map.v);
    const std::string caption = mapCaption(map);
    auto svg = testing::readXml(map.svg);
    const std::string desc = svg->child("desc")->text;
    const bool free = desc.find("Every label is placed free.") != std::string::npos;
    EXPECT_EQ(caption.find("Every label is placed free") != std::string::npos, free);
    std::size_t listed = 0;
    const std::string leftOut = "Labels left out, with no free place near their marks (";
    // Runs at most once, since its step sets the position to npos. If the phrase is missing,
    // `listed` stays 0 and must agree with an empty list of unplaced labels.
    for (std::size_t at = desc.find(leftOut); at != std::string::npos; at = std::string::npos) {
      listed = std::stoul(desc.substr(at + leftOut.size()));
      EXPECT_NE(caption.find(std::to_string(listed) + (listed == 1 ? " label is left out"
                                                                   : " labels are left out")),
                std::string::npos);
    }
    EXPECT_EQ(listed, map.unplaced.size());
    // The caption names no more than kCaptionNames labels, so the search stops there. The names
    // are escaped because the caption is markup.
    for (std::size_t i = 0; i < std::min(map.unplaced.size(), kCaptionNames); ++i)
      EXPECT_NE(caption.find(companion::escapedText(map.unplaced[i])), std::string::npos)
          << map.unplaced[i];
    const std::size_t tied = desc.find("leader line: ");
    if (tied != std::string::npos) {
      // The 13 is the length of the phrase searched for; stoul reads the digits after it and stops
      // at the first other character. The 30 further down works the same way.
      const std::string n = std::to_string(std::stoul(desc.substr(tied + 13)));
      EXPECT_NE(caption.find(n + (n == "1" ? " label is tied" : " labels are tied")),
                std::string::npos);
    }
    const std::size_t without = desc.find("Points drawn without a label (");
    ASSERT_NE(without, std::string::npos);
    EXPECT_NE(caption.find(std::to_string(std::stoul(desc.substr(without + 30))) +
                           " points contributing less are drawn lighter"),
              std::string::npos);
  }
  // A map with unplaced labels says so and names them.
  Results pile = smallResults();
  pile.individual_points.clear();
  // All 600 points lie on the same spot, so their labels compete for the same little space and
  // many cannot be placed.
  for (int i = 0; i < 600; ++i)
    pile.individual_points.push_back(
        testing::samplePoint(std::string("P") += std::to_string(i), {0.2f, 0.1f, 0.0f}));
  o.labels = kAllLabels;
  const SvgMap crowded = svgMap(pile, 1, 2, o);
  ASSERT_FALSE(crowded.unplaced.empty());
  EXPECT_NE(mapCaption(crowded).find(" left out, with no free place near their marks: " +
                                     crowded.unplaced.front()),
            std::string::npos);
  EXPECT_EQ(mapCaption(crowded).find("Every label is placed free"), std::string::npos);
  // Past the first ten, the caption counts the labels left out instead of
  // naming them: the tenth named, the eleventh not, the rest counted.
  ASSERT_GT(crowded.unplaced.size(), kCaptionNames + 1);
  const std::string caption = mapCaption(crowded);
  EXPECT_NE(caption.find(crowded.unplaced[kCaptionNames - 1] + " and " +
                         std::to_string(crowded.unplaced.size() - kCaptionNames) + " more"),
            std::string::npos);
  // The comma ends the name, so that a short label such as P5 is not found inside P57.
  EXPECT_EQ(caption.find(crowded.unplaced[kCaptionNames] + ","), std::string::npos);
  EXPECT_EQ(caption.find(crowded.unplaced.back() + "."), std::string::npos);
}

// The page's texts at their edges: no supplementary point (no "and 0
// supplementary"), no leader (no word of leaders), exactly 200 points a
// kind (every one in the table, no note) and one more (the note).
TEST(HtmlPage, TextsAtTheirEdges) {
  Results plain = smallResults();
  // In the sample the supplementary point is the last of each list, so this leaves 3 active rows
  // and 2 active columns.
  plain.individual_points.pop_back();
  plain.attribute_points.pop_back();
  const std::string page = htmlPage(plain);
  EXPECT_NE(page.find("<th scope=\"row\">Rows</th><td>3</td>"), std::string::npos);
  EXPECT_NE(page.find("<th scope=\"row\">Columns</th><td>2</td>"), std::string::npos);
  // The bracket makes the search cover both the count in the figures and the mark after a label,
  // but not the word in running text.
  EXPECT_EQ(page.find("supplementary)"), std::string::npos);
  const SvgMap map = svgMap(plain, 1, 2);
  ASSERT_EQ(map.leaders, 0u);
  // Compares the whole caption, so a stray sentence on leaders or missing labels fails, not only a
  // wrong one.
  EXPECT_EQ(mapCaption(map), "Factor 1 across, factor 2 up. Every label is placed free.");

  for (int n : {200, 201}) {
    SCOPED_TRACE(n);
    const Results r = testing::clusteredResults(3, n, 5, 2);
    const std::string big = htmlPage(r);
    const bool noted = big.find("Of the " + std::to_string(n) + " rows, the table shows") !=
                       std::string::npos;
    EXPECT_EQ(noted, n > 200);
    // At 201 the table falls back to the top 50 of each factor, at most 2 x 50 = 100 rows, so the
    // two sizes are sure to differ.
    EXPECT_EQ(tableRows(r.individual_points, 2).size() == r.individual_points.size(), n <= 200);
  }
}

// Matches the style rules character for character, line break and indent included, so reformatting
// the style sheet means changing these strings too.
TEST(HtmlPage, HasADarkModeAndMapsThatFillTheColumn) {
  const std::string page = htmlPage(smallResults());
  EXPECT_NE(page.find("@media (prefers-color-scheme: dark) {\n  body { color: #ddd; background: #181818; }"),
            std::string::npos);
  // The automatic width and height keep the proportions of a map while the two limits shrink it;
  // 92vh leaves it whole within one screen.
  EXPECT_NE(page.find("figure svg { display: block; width: auto; height: auto; max-width: 100%;"
                      " max-height: 92vh; margin: 0 auto; }"),
            std::string::npos);
}

TEST(HtmlPage, PrintsEachMapOnAPageOfItsOwn) {
  const std::string page = htmlPage(smallResults());
  // Matches up to the paper size alone, which leaves the margins free to change.
  EXPECT_NE(page.find("@page { size: A4;"), std::string::npos);
  EXPECT_NE(page.find("@media print {\n"), std::string::npos);
  EXPECT_NE(page.find("  section.map { break-before: page; break-inside: avoid; }"),
            std::string::npos);
}

TEST(HtmlPage, FewerThanTwoFactorsGiveNoMap) {
  Results r = smallResults();
  r.factors = 1;
  // Goes through pointers to change the points of r itself, cutting the coordinates to the one
  // factor now declared.
  for (auto* points : {&r.individual_points, &r.attribute_points})
    for (Point& p : *points) p.coordinates.resize(1);
  const std::string page = htmlPage(r);
  // Searches for any drawing at all, so this page may not hold a chart either.
  EXPECT_EQ(page.find("<svg"), std::string::npos);
  EXPECT_NE(page.find("With fewer than two factors there is no map."), std::string::npos);
  EXPECT_EQ(page.find("Maps of factors"), std::string::npos) << "maps in the contents";
  EXPECT_EQ(page.find("id=\"more-maps\""), std::string::npos);
  testing::xmllintAccepts(page);
}

}  // namespace
}  // namespace quelmaro::companion

#include "export/maps/html_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map_check.h"
#include "sample_results.h"
#include "svg_reader.h"

namespace quelmaro::companion {
namespace {

using testing::smallResults;

std::vector<std::string> inlineMaps(const std::string& page) {
  std::vector<std::string> maps;
  for (std::size_t b = page.find("<svg "); b != std::string::npos; b = page.find("<svg ", b + 1))
    maps.push_back(page.substr(b, page.find("</svg>", b) + 6 - b));
  return maps;
}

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
  EXPECT_EQ(
      page.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\" />", 0), 0u);
  testing::xmllintAccepts(page);
  auto html = testing::readXml(page);
  ASSERT_EQ(html->name, "html");
  ASSERT_NE(html->child("head"), nullptr);
  ASSERT_NE(html->child("body"), nullptr);
  EXPECT_EQ(html->child("head")->child("title")->text,
            "Correspondence analysis of shops & \"markets\" <2024>.csv");

  std::vector<std::string> maps = inlineMaps(page);
  ASSERT_EQ(maps.size(), 3u);
  int k = 0;
  for (int h = 1; h <= 3; ++h)
    for (int v = h + 1; v <= 3; ++v) {
      EXPECT_NE(page.find("<section class=\"map\" id=\"map-" + std::to_string(h) + "-" +
                          std::to_string(v) + "\">"),
                std::string::npos);
      testing::checkMap(r, h, v, maps[k++]);
    }
}

TEST(HtmlPage, NeedsNoScriptAndNothingFromOutside) {
  const std::string page = htmlPage(testing::clusteredResults(3, 30, 6, 3));
  for (const char* banned : {"<script", " src=", "href", "url(", "@import", "<link", "<img"})
    EXPECT_EQ(page.find(banned), std::string::npos) << banned;
  EXPECT_EQ(count(page, "http"), count(page, "xmlns=\"http://www.w3.org/2000/svg\""));
}

TEST(HtmlPage, ShowsTheFiguresOfTheAnalysis) {
  Results r = smallResults();
  const std::string page = htmlPage(r);
  EXPECT_NE(
      page.find("<tr><th scope=\"row\">Individuals</th><td>3 (and 1 supplementary)</td></tr>"),
      std::string::npos);
  EXPECT_NE(page.find("<tr><th scope=\"row\">Chi-square</th><td>215.58</td></tr>"),
            std::string::npos);
  EXPECT_NE(page.find("<tr><th scope=\"row\">Degrees of freedom</th><td>2</td></tr>"),
            std::string::npos);
  // Eigenvalues with their percents, each bar its share of the whole width.
  EXPECT_NE(page.find("<tr><td>1</td><td>0.076</td><td>43.5</td><td>43.5</td><td class=\"bar\">"
                      "<span style=\"width: 43.5%\"></span></td></tr>"),
            std::string::npos);
  EXPECT_NE(page.find("<tr><td>2</td><td>0.0512</td><td>29.3</td><td>72.8</td><td class=\"bar\">"
                      "<span style=\"width: 29.3%\"></span></td></tr>"),
            std::string::npos);
  // Each point once in its table, escaped; supplementary points have no mass.
  EXPECT_EQ(count(page, "<td class=\"label\">A&lt;B &amp; &#39;C&#39;</td>"), 1);
  EXPECT_NE(
      page.find("<tr class=\"supplementary\"><td class=\"label\">Zürich (sup.) (supplementary)"
                "</td><td>&#8211;</td>"),
      std::string::npos);
  EXPECT_NE(page.find("<td class=\"label\">NO</td><td>0.0500</td>"), std::string::npos);
  EXPECT_EQ(count(page, "<th scope=\"colgroup\" colspan=\"3\">Factor 3</th>"), 2);
  EXPECT_NE(page.find("The sign of an axis carries no meaning."), std::string::npos);
}

TEST(HtmlPage, PrintsEachMapOnAPageOfItsOwn) {
  const std::string page = htmlPage(smallResults());
  EXPECT_NE(page.find("@page { size: A4;"), std::string::npos);
  EXPECT_NE(page.find("@media print {\n"), std::string::npos);
  EXPECT_NE(page.find("  section.map { break-before: page; break-inside: avoid; }"),
            std::string::npos);
}

TEST(HtmlPage, FewerThanTwoFactorsGiveNoMap) {
  Results r = smallResults();
  r.factors = 1;
  for (auto* points : {&r.individual_points, &r.attribute_points})
    for (Point& p : *points) p.coordinates.resize(1);
  const std::string page = htmlPage(r);
  EXPECT_EQ(page.find("<svg"), std::string::npos);
  EXPECT_NE(page.find("With fewer than two factors there is no map."), std::string::npos);
  testing::xmllintAccepts(page);
}

}  // namespace
}  // namespace quelmaro::companion

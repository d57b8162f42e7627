#include "export/maps/html_page.h"

#include <algorithm>
#include <string_view>

#include "export/outputs/number.h"
#include "export/maps/style.h"
#include "export/maps/svg_map.h"
#include "export/maps/xml_text.h"

namespace quelmaro::companion {
namespace {

std::string html(std::string_view text) { return escapedText(cleanText(text)); }

// A point's label cell, opened: at most kShownLabelChars characters, the
// whole label in its title where it is longer.
std::string labelCell(std::string_view label) {
  const std::string whole = cleanText(label), shown = shownLabel(whole);
  if (shown == whole) return "<td class=\"label\">" + escapedText(whole);
  return "<td class=\"label\" title=\"" + escapedText(whole) + "\">" + escapedText(shown);
}

std::string styleSheet() {
  const std::string bar(style::kBarFill), rule(style::kRuleColour);
  return "body { font-family: " + std::string(style::kFontFamily) +
         "; color: #222; background: #fff; line-height: 1.4;"
         " max-width: 62rem; margin: 1.5rem auto; padding: 0 1rem; }\n"
         "h1 { font-size: 1.5rem; }\n"
         "h2 { font-size: 1.2rem; margin-top: 2rem; }\n"
         "table { border-collapse: collapse; font-size: 0.85rem; }\n"
         "th, td { padding: 0.15rem 0.5rem; text-align: right; border-bottom: 1px solid " +
         rule +
         "; white-space: nowrap; }\n"
         "th:first-child, td:first-child { text-align: left; }\n"
         "td.label { white-space: normal; }\n"
         "tr.supplementary td { font-style: italic; color: #555; }\n"
         ".wide { overflow-x: auto; }\n"
         "td.bar { width: 14rem; }\n"
         "td.bar span { display: block; height: 0.8rem; background: " +
         bar +
         "; print-color-adjust: exact; -webkit-print-color-adjust: exact; }\n"
         "figure { margin: 1rem 0; }\n"
         "figure svg { display: block; max-width: 100%; height: auto; }\n"
         "@page { size: A4; margin: 15mm; }\n"
         "@media print {\n"
         "  body { max-width: none; margin: 0; padding: 0; font-size: 10pt; }\n"
         "  section.map { break-before: page; break-inside: avoid; }\n"
         "  section.map svg { width: 100%; height: auto; max-height: 235mm; }\n"
         "  section.points { break-before: page; }\n"
         "  .wide { overflow: visible; }\n"
         "  table { font-size: 7pt; }\n"
         "}\n";
}

std::string row(std::string_view name, const std::string& value) {
  return "<tr><th scope=\"row\">" + std::string(name) + "</th><td>" + value + "</td></tr>\n";
}

std::size_t supplementaryCount(const std::vector<Point>& points) {
  return std::count_if(points.begin(), points.end(),
                       [](const Point& p) { return p.supplementary; });
}

std::string countWithSupplementary(int active, const std::vector<Point>& points) {
  std::string s = std::to_string(active);
  if (std::size_t sup = supplementaryCount(points))
    s += " (and " + std::to_string(sup) + " supplementary)";
  return s;
}

std::string summary(const Results& r) {
  return "<section id=\"table\">\n<h2>The table</h2>\n<table>\n" + row("Input", html(r.input)) +
         row("Individuals", countWithSupplementary(r.individuals, r.individual_points)) +
         row("Attributes", countWithSupplementary(r.attributes, r.attribute_points)) +
         row("Factors reported", std::to_string(r.factors)) +
         row("Grand total", shortestText(r.total)) +
         row("Total inertia", generalText(r.total_inertia, 6)) +
         row("Chi-square", generalText(r.chi_square, 6)) +
         row("Degrees of freedom", std::to_string(r.degrees_of_freedom)) + "</table>\n</section>\n";
}

std::string eigenvalues(const Results& r) {
  std::string s =
      "<section id=\"eigenvalues\">\n<h2>Eigenvalues</h2>\n<table>\n"
      "<tr><th scope=\"col\">Factor</th><th scope=\"col\">Eigenvalue</th>"
      "<th scope=\"col\">Percent</th><th scope=\"col\">Cumulative</th>"
      "<th scope=\"col\">Share of the total inertia</th></tr>\n";
  for (const Eigenvalue& e : r.eigenvalues) {
    const double share = std::clamp(static_cast<double>(e.percent), 0.0, 100.0);
    s += "<tr><td>" + std::to_string(e.factor) + "</td><td>" + shortestText(e.value) + "</td><td>" +
         fixedText(e.percent, 1) + "</td><td>" + fixedText(e.cumulative_percent, 1) +
         "</td><td class=\"bar\"><span style=\"width: " + fixedText(share, 1) +
         "%\"></span></td></tr>\n";
  }
  return s + "</table>\n</section>\n";
}

std::string readingNote() {
  return "<section id=\"reading\">\n<h2>Reading the maps</h2>\n"
         "<p>Each map is symmetric: individuals and attributes are both drawn at their principal "
         "coordinates, on the same scale across and up. The distance between two individuals "
         "shows how far apart their profiles are (their chi-square distance, as far as the two "
         "factors show it), and likewise between two attributes. The distance between an "
         "individual and an attribute has no such meaning: read them together by direction "
         "instead. An individual and an attribute on the same side of the origin, both far from "
         "it along an axis, go together on that factor; points near the origin are close to the "
         "average profile. A point is only well shown on a map when its cos2 on the map's two "
         "factors (in the tables below) is high.</p>\n"
         "<p>The sign of an axis carries no meaning. Any program may flip a factor, multiplying "
         "all its coordinates by -1, and the analysis stays the same: compare maps from "
         "different programs up to such a flip, and read the oppositions along an axis, not "
         "its direction.</p>\n</section>\n";
}

std::string maps(const std::vector<SvgMap>& all) {
  if (all.empty())
    return "<section id=\"maps\">\n<p>With fewer than two factors there is no "
           "map.</p>\n</section>\n";
  std::string s;
  for (const SvgMap& map : all) {
    const std::string h = std::to_string(map.h), v = std::to_string(map.v);
    s.append("<section class=\"map\" id=\"map-").append(h).append("-").append(v);
    s.append("\">\n<h2>Factors ").append(h).append(" and ").append(v).append("</h2>\n<figure>\n");
    s.append(map.svg).append("<figcaption>Factor ").append(h).append(" across, factor ");
    s.append(v).append(" up. ");
    if (map.unplaced.empty()) {
      s += "Every label is placed free.";
    } else {
      s += std::to_string(map.unplaced.size()) +
           (map.unplaced.size() == 1 ? " label" : " labels") +
           " could find no free place and may cover other text: ";
      for (std::size_t i = 0; i < map.unplaced.size(); ++i)
        s += (i ? ", " : "") + escapedText(map.unplaced[i]);
      s += ".";
    }
    s += "</figcaption>\n</figure>\n</section>\n";
  }
  return s;
}

std::string optionalFixed(const std::optional<double>& v, int decimals) {
  return v ? fixedText(*v, decimals) : "&#8211;";
}

std::string pointTable(const Results& r, const std::vector<Point>& points, std::string_view id,
                       std::string_view title) {
  std::string s = "<section class=\"points\" id=\"" + std::string(id) + "\">\n<h2>" +
                  std::string(title) +
                  "</h2>\n<div class=\"wide\">\n<table>\n<thead>\n<tr><th scope=\"col\" "
                  "rowspan=\"2\">Label</th><th scope=\"col\" rowspan=\"2\">Mass</th>"
                  "<th scope=\"col\" rowspan=\"2\">Quality</th><th scope=\"col\" "
                  "rowspan=\"2\">Inertia %</th>";
  for (int k = 1; k <= r.factors; ++k)
    s += "<th scope=\"colgroup\" colspan=\"3\">Factor " + std::to_string(k) + "</th>";
  s += "</tr>\n<tr>";
  for (int k = 1; k <= r.factors; ++k)
    s += "<th scope=\"col\">coord</th><th scope=\"col\">ctr %</th><th scope=\"col\">cos2</th>";
  s += "</tr>\n</thead>\n<tbody>\n";
  for (const Point& p : points) {
    s += p.supplementary ? "<tr class=\"supplementary\">" : "<tr>";
    s += labelCell(p.label) + (p.supplementary ? " (supplementary)" : "") +
         "</td><td>" + optionalFixed(p.mass, 4) + "</td><td>" + fixedText(p.quality, 3) +
         "</td><td>" + optionalFixed(p.inertia_percent, 1) + "</td>";
    for (int k = 0; k < r.factors; ++k) {
      auto at = [&](const auto& values) { return k < static_cast<int>(values.size()); };
      s += "<td>" + (at(p.coordinates) ? fixedText(p.coordinates[k], 4) : "") + "</td><td>" +
           (p.contributions && at(*p.contributions) ? fixedText((*p.contributions)[k], 1)
                                                    : "&#8211;") +
           "</td><td>" + (at(p.cos2) ? fixedText(p.cos2[k], 3) : "") + "</td>";
    }
    s += "</tr>\n";
  }
  return s + "</tbody>\n</table>\n</div>\n</section>\n";
}

}  // namespace

std::string htmlPage(const Results& r) { return htmlPage(r, svgMaps(r)); }

std::string htmlPage(const Results& r, const std::vector<SvgMap>& all) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\" />\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n"
         "<title>Correspondence analysis of " +
         html(r.input) + "</title>\n<style>\n" + styleSheet() +
         "</style>\n</head>\n<body>\n<h1>Correspondence analysis of " + html(r.input) + "</h1>\n" +
         summary(r) + eigenvalues(r) + readingNote() + maps(all) +
         pointTable(r, r.individual_points, "individuals", "Individuals") +
         pointTable(r, r.attribute_points, "attributes", "Attributes") + "</body>\n</html>\n";
}

}  // namespace quelmaro::companion

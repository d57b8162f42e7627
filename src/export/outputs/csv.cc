#include "export/outputs/csv.h"

#include "export/outputs/number.h"

namespace quelmaro::companion {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

class Line {
 public:
  Line& field(std::string_view text) {
    if (!first_) text_ += ',';
    first_ = false;
    appendCsvField(text_, text);
    return *this;
  }
  Line& number(const std::optional<double>& v) { return field(v ? shortestText(*v) : ""); }
  std::string end() {
    text_ += kLineEnd;
    return std::move(text_);
  }

 private:
  std::string text_;
  bool first_ = true;
};

std::string eigenvalues(const Results& r) {
  std::string s =
      Line().field("factor").field("value").field("percent").field("cumulative_percent").end();
  for (const Eigenvalue& e : r.eigenvalues)
    s += Line()
             .field(std::to_string(e.factor))
             .field(engineText(e.value, r.engine))
             .field(engineText(e.percent, r.engine))
             .number(e.cumulative_percent)
             .end();
  return s;
}

std::string points(const std::vector<Point>& points, int factors, Engine engine) {
  Line head;
  head.field("label").field("supplementary").field("mass").field("distance2").field("inertia");
  head.field("inertia_percent").field("quality");
  for (int f = 1; f <= factors; ++f) {
    const std::string k = std::to_string(f);
    head.field("F" + k).field("ctr" + k).field("cos2_" + k);
  }
  std::string s = head.end();
  for (const Point& p : points) {
    Line l;
    l.field(p.label).field(p.supplementary ? "true" : "false").number(p.mass).number(p.distance2);
    l.number(p.inertia).number(p.inertia_percent).number(p.quality);
    for (std::size_t f = 0; f < static_cast<std::size_t>(factors); ++f) {
      l.field(engineText(p.coordinates[f], engine));
      l.number(p.contributions ? std::optional<double>((*p.contributions)[f]) : std::nullopt);
      l.number(p.cos2[f]);
    }
    s += l.end();
  }
  return s;
}

}  // namespace

void appendCsvField(std::string& line, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    line += field;
    return;
  }
  line += '"';
  for (char c : field) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

std::vector<CsvFile> csvFiles(const Results& r) {
  return {{std::string(kCsvFileNames[0]), eigenvalues(r)},
          {std::string(kCsvFileNames[1]), points(r.individual_points, r.factors, r.engine)},
          {std::string(kCsvFileNames[2]), points(r.attribute_points, r.factors, r.engine)}};
}

}  // namespace quelmaro::companion

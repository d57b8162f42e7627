#include "export/outputs/csv.h"

#include <cmath>

#include "export/outputs/number.h"
#include "export/outputs/pieces.h"

namespace quelmaro::companion {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

void eigenvalues(const Results& r, Pieces& out) {
  out.add(CsvLine()
              .field("factor")
              .field("value")
              .field("percent")
              .field("cumulative_percent")
              .field("residual")
              .end());
  for (const Eigenvalue& e : r.eigenvalues)
    out.add(CsvLine()
                .field(std::to_string(e.factor))
                .field(engineText(e.value, r.engine))
                .field(engineText(e.percent, r.engine))
                .number(e.cumulative_percent)
                .number(e.residual)
                .end());
}

void points(const std::vector<Point>& points, int factors, Engine engine, CsvCells cells,
            Pieces& out) {
  CsvLine head;
  head.field("label").field("supplementary").field("mass").field("distance2").field("inertia");
  head.field("inertia_percent").field("quality");
  for (int f = 1; f <= factors; ++f) {
    const std::string k = std::to_string(f);
    head.field("F" + k).field("ctr" + k).field("cos2_" + k);
  }
  out.add(head.end());
  for (const Point& p : points) {
    CsvLine l(cells);
    l.text(p.label).flag(p.supplementary).number(p.mass).number(p.distance2);
    l.number(p.inertia).number(p.inertia_percent).number(p.quality);
    for (std::size_t f = 0; f < static_cast<std::size_t>(factors); ++f) {
      l.field(engineText(p.coordinates[f], engine));
      l.number(p.contributions ? std::optional<double>((*p.contributions)[f]) : std::nullopt);
      l.number(p.cos2[f]);
    }
    out.add(l.end());
  }
}

}  // namespace

CsvLine& CsvLine::field(std::string_view text) {
  if (!first_) text_ += ',';
  first_ = false;
  appendCsvField(text_, text);
  return *this;
}

// A cell that a spreadsheet would run as a formula.
bool looksLikeFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

CsvLine& CsvLine::text(std::string_view text) {
  if (cells_ == CsvCells::Raw || !looksLikeFormula(text)) return field(text);
  std::string guarded = "'";
  guarded += text;
  return field(guarded);
}

CsvLine& CsvLine::number(const std::optional<double>& v) {
  return field(v && std::isfinite(*v) ? shortestText(*v) : "");
}

std::string CsvLine::end() {
  text_ += kLineEnd;
  return std::move(text_);
}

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

void writeCsv(const Results& r, std::size_t which, const Sink& sink, CsvCells cells) {
  Pieces out(sink);
  if (which == 0) eigenvalues(r, out);
  if (which == 1) points(r.individual_points, r.factors, r.engine, cells, out);
  if (which == 2) points(r.attribute_points, r.factors, r.engine, cells, out);
  out.finish();
}

std::vector<CsvFile> csvFiles(const Results& r, CsvCells cells) {
  std::vector<CsvFile> files;
  for (std::size_t k = 0; k < kCsvFileNames.size(); ++k) {
    CsvFile f{std::string(kCsvFileNames[k]), {}};
    writeCsv(r, k, [&](std::string_view piece) { f.bytes += piece; }, cells);
    files.push_back(std::move(f));
  }
  return files;
}

}  // namespace quelmaro::companion

/*
 * Turns an analysis's results into CSV tables, streamed line by line to a sink or gathered in
 * memory. writeCsv picks a table by its index, and that table's function builds each record with a
 * CsvLine and adds it to a Pieces over the sink. Headers and records are written separately, so
 * their cells must keep the same order and number. Free text goes through CsvLine::text, which may
 * put an apostrophe in front, while figures and fixed words go through field; both end in
 * appendCsvField, which does the quoting.
 */
#include "export/outputs/csv.h"

#include <cmath>

#include "export/outputs/number.h"
#include "export/outputs/pieces.h"
#include "export/results/standard_coordinates.h"

namespace quelmaro::companion {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A figure in the engine's precision (float digits for the exact engine),
// or an empty cell.
std::string engineCell(const std::optional<double>& v, Engine engine) {
  // NaN and infinity are treated like a missing value. The caller still writes the empty cell, so
  // the later columns stay in place.
  return v && std::isfinite(*v) ? engineText(*v, engine) : "";
}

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
                .field(engineText(e.cumulative_percent, r.engine))
                .field(engineCell(e.residual, r.engine))
                .end());
}

// Each record has 7 fixed cells and 4 for each factor, so 2 factors give 15, in the header's
// order. The coordinates and cos2 of a point, and its contributions when present, must hold at
// least r.factors entries, as they are indexed unchecked.
void points(const Results& r, const std::vector<Point>& points, CsvCells cells, Pieces& out) {
  const Engine engine = r.engine;
  const std::vector<double> values = factorEigenvalues(r);
  out.add(pointsHeader({"label", "supplementary", "mass", "distance2", "inertia",
                        "inertia_percent", "quality"},
                       r.factors,
                       {"coordinates", "standard_coordinates", "contributions", "cos2"}));
  for (const Point& p : points) {
    CsvLine l(cells);
    l.text(p.label).flag(p.supplementary).field(engineCell(p.mass, engine));
    l.field(engineCell(p.distance2, engine)).field(engineCell(p.inertia, engine));
    l.field(engineCell(p.inertia_percent, engine)).field(engineCell(p.quality, engine));
    const std::vector<double> standard = standardCoordinates(p.coordinates, values);
    for (std::size_t f = 0; f < static_cast<std::size_t>(r.factors); ++f) {
      l.field(engineCell(p.coordinates[f], engine)).field(engineCell(standard[f], engine));
      l.field(engineCell(p.contributions ? std::optional<double>((*p.contributions)[f])
                                         : std::nullopt,
                         engine));
      l.field(engineCell(p.cos2[f], engine));
    }
    out.add(l.end());
  }
}

const char* poleText(Pole p) {
  return p == Pole::Negative ? "negative" : p == Pole::Positive ? "positive" : "";
}

// The entries of order are indices into points, so the two must belong together: individuals with
// individual_points, attributes with attribute_points. Factors count from 1 and vectors from 0, so
// factor 2 reads coordinates[1]; the rank is the position in order, plus 1.
void describedLines(const FactorDescription& d, const char* kind,
                    const std::vector<DescribedPoint>& order, const std::vector<Point>& points,
                    Engine engine, CsvCells cells, Pieces& out) {
  const std::size_t k = static_cast<std::size_t>(d.factor - 1);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Point& p = points[order[i].point];
    CsvLine l(cells);
    l.field(std::to_string(d.factor)).field(kind).field(std::to_string(i + 1));
    l.text(p.label).flag(p.supplementary).field(engineCell(p.coordinates[k], engine));
    l.field(engineCell(
        p.contributions ? std::optional<double>((*p.contributions)[k]) : std::nullopt, engine));
    l.field(engineCell(p.cos2[k], engine)).field(poleText(order[i].pole));
    out.add(l.end());
  }
}

void descriptions(const Results& r, CsvCells cells, Pieces& out) {
  out.add(CsvLine()
              .field("factor")
              .field("kind")
              .field("rank")
              .field("label")
              .field("supplementary")
              .field("coordinate")
              .field("contribution")
              .field("cos2")
              .field("pole")
              .end());
  for (const FactorDescription& d : r.factor_descriptions) {
    describedLines(d, "row", d.individuals, r.individual_points, r.engine, cells, out);
    describedLines(d, "column", d.attributes, r.attribute_points, r.engine, cells, out);
  }
}

}  // namespace

// The names are grouped by factor, not by figure: fixed {label}, 2 factors and {coordinates, cos2}
// give label,coordinates_1,cos2_1,coordinates_2,cos2_2. With 0 factors only the fixed names
// remain.
std::string pointsHeader(std::initializer_list<std::string_view> fixed, int factors,
                         std::initializer_list<std::string_view> per_factor) {
  CsvLine head;
  for (std::string_view f : fixed) head.field(f);
  for (int k = 1; k <= factors; ++k)
    for (std::string_view f : per_factor) head.field(std::string(f) + "_" + std::to_string(k));
  return head.end();
}

// first_ is kept apart from text_ because an empty first cell leaves text_ empty:
// field("").field("a") must still give ,a with its comma.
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

// The apostrophe is added before the quoting, so =A1,B1 is written as "'=A1,B1" with the quotes
// outermost. A label such as -5 is guarded too, but a coordinate of -0.5 goes through field and
// keeps its bare minus.
CsvLine& CsvLine::text(std::string_view text) {
  if (cells_ == CsvCells::Raw || !looksLikeFormula(text)) return field(text);
  std::string guarded = "'";
  guarded += text;
  return field(guarded);
}

// shortestText takes a float, so the digits are those of the value narrowed to float, whatever the
// engine.
CsvLine& CsvLine::number(const std::optional<double>& v) {
  return field(v && std::isfinite(*v) ? shortestText(*v) : "");
}

// The text is moved out and first_ is not reset, so this is the last call on a line; the next
// record needs a new CsvLine.
std::string CsvLine::end() {
  text_ += kLineEnd;
  return std::move(text_);
}

// Inner quotes are doubled and the whole field is wrapped, so a"b becomes "a""b". The comma
// between fields is left to the caller.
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

// The indices follow kCsvFileNames; one above 3 writes no lines. cells does not matter for table
// 0, which has no free text.
void writeCsv(const Results& r, std::size_t which, const Sink& sink, CsvCells cells) {
  Pieces out(sink);
  if (which == 0) eigenvalues(r, out);
  if (which == 1) points(r, r.individual_points, cells, out);
  if (which == 2) points(r, r.attribute_points, cells, out);
  if (which == 3) descriptions(r, cells, out);
  out.finish();
}

std::vector<CsvFile> csvFiles(const Results& r, CsvCells cells) {
  std::vector<CsvFile> files;
  for (std::size_t k = 0; k < kCsvFileNames.size(); ++k) {
    CsvFile f{std::string(kCsvFileNames[k]), {}};
    // The sink appends to f.bytes by reference, so f is moved into files only after writeCsv has
    // returned.
    writeCsv(r, k, [&](std::string_view piece) { f.bytes += piece; }, cells);
    files.push_back(std::move(f));
  }
  return files;
}

}  // namespace quelmaro::companion

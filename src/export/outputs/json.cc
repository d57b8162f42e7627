#include "export/outputs/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "export/outputs/chunks.h"
#include "export/outputs/number.h"
#include "export/outputs/version.h"
#include "export/results/standard_coordinates.h"

namespace quelmaro::companion {
namespace {

constexpr std::size_t kPiece = 1 << 16;

const char* engineName(Engine e) { return e == Engine::Exact ? "exact" : "double"; }

// The document's text, passed on to the sink in pieces, or kept whole
// (no sink) for a chunk of it. The last piece goes by flush(), never from
// the destructor: a sink may throw, and a destructor never does.
class Writer {
 public:
  explicit Writer(const Sink* sink) : sink_(sink) {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  Writer& raw(std::string_view s) {
    out_ += s;
    if (sink_ && out_.size() >= kPiece) flush();
    return *this;
  }
  // A string as JSON text: as it stands between quotes when nothing in it
  // needs an escape (the document's keys), else by nlohmann with its
  // escapes. Labels read from the program's format are made valid UTF-8 on
  // reading; replacing invalid bytes stays the safe answer for any other
  // string.
  Writer& string(const std::string& s) {
    const bool plain = std::all_of(s.begin(), s.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
    if (plain) {
      out_ += '"';
      out_ += s;
      out_ += '"';
      return *this;
    }
    return raw(Json(s).dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  // The shortest digits (shortestText's), formatted in place.
  Writer& number(double x) {
    if (!std::isfinite(x)) return raw("null");
    char buf[32];
    const char* end = std::to_chars(buf, buf + sizeof buf, x).ptr;
    return raw(std::string_view(buf, static_cast<std::size_t>(end - buf)));
  }
  Writer& number(const std::optional<double>& x) { return x ? number(*x) : raw("null"); }
  Writer& integer(long long x) { return raw(std::to_string(x)); }
  Writer& boolean(bool b) { return raw(b ? "true" : "false"); }
  Writer& numbers(const std::vector<double>& v) {
    raw("[");
    for (std::size_t k = 0; k < v.size(); ++k) (k ? raw(", ") : *this).number(v[k]);
    return raw("]");
  }
  Writer& engineNumbers(const std::vector<double>& v, Engine e) {
    raw("[");
    for (std::size_t k = 0; k < v.size(); ++k) (k ? raw(", ") : *this).number(engineValue(v[k], e));
    return raw("]");
  }
  Writer& strings(const std::vector<std::string>& v) {
    raw("[");
    for (std::size_t k = 0; k < v.size(); ++k) (k ? raw(", ") : *this).string(v[k]);
    return raw("]");
  }
  // "key": in an inline object (sep before all but the first) or at the
  // top level.
  Writer& key(const char* k, bool first = false) {
    raw(first ? "" : ", ");
    return string(k).raw(": ");
  }
  Writer& topKey(const char* k) {
    raw(first_ ? "  " : ",\n  ");
    first_ = false;
    return string(k).raw(": ");
  }
  // A top-level list of objects, one on a line; [] when empty.
  template <typename T, typename F>
  Writer& list(const std::vector<T>& items, F writeItem) {
    if (items.empty()) return raw("[]");
    raw("[\n");
    for (std::size_t k = 0; k < items.size(); ++k) {
      raw(k ? ",\n    " : "    ");
      writeItem(items[k]);
    }
    return raw("\n  ]");
  }
  // A top-level list of points, one on a line; their text formatted in
  // fixed chunks on the threads and handed on in order, so the same bytes
  // on any number of them.
  Writer& points(const std::vector<Point>& items, Engine e, const std::vector<double>& eigenvalues,
                 int threads);
  void flush() {
    if (sink_ && !out_.empty()) (*sink_)(out_);
    out_.clear();
  }
  std::string take() { return std::move(out_); }

 private:
  const Sink* sink_;
  std::string out_;
  bool first_ = true;
};

// One point: every figure in the engine's precision, so that an exact
// engine's line holds float digits alone.
void writePoint(Writer& w, const Point& p, Engine e, const std::vector<double>& eigenvalues) {
  auto value = [e](const std::optional<double>& x) {
    return x ? std::optional<double>(engineValue(*x, e)) : std::nullopt;
  };
  w.raw("{");
  w.key("label", true).string(p.label);
  w.key("supplementary").boolean(p.supplementary);
  w.key("mass").number(value(p.mass));
  w.key("distance2").number(engineValue(p.distance2, e));
  w.key("inertia").number(value(p.inertia));
  w.key("inertia_percent").number(value(p.inertia_percent));
  w.key("quality").number(engineValue(p.quality, e));
  w.key("coordinates").engineNumbers(p.coordinates, e);
  w.key("standard_coordinates").engineNumbers(standardCoordinates(p.coordinates, eigenvalues), e);
  w.key("contributions");
  if (p.contributions)
    w.engineNumbers(*p.contributions, e);
  else
    w.raw("null");
  w.key("cos2").engineNumbers(p.cos2, e);
  w.raw("}");
}

Writer& Writer::points(const std::vector<Point>& items, Engine e,
                       const std::vector<double>& eigenvalues, int threads) {
  if (items.empty()) return raw("[]");
  raw("[\n");
  formatInChunks(
      items.size(), threads,
      [&](std::size_t begin, std::size_t end) {
        Writer chunk(nullptr);
        for (std::size_t k = begin; k < end; ++k) {
          chunk.raw(k ? ",\n    " : "    ");
          writePoint(chunk, items[k], e, eigenvalues);
        }
        return chunk.take();
      },
      [this](std::string_view text) { raw(text); });
  return raw("\n  ]");
}

const char* poleName(Pole p) {
  return p == Pole::Negative ? "\"negative\"" : p == Pole::Positive ? "\"positive\"" : "null";
}

// One side's points in a factor's order, one a line, with their figures on
// that factor in the engine's precision.
void writeDescribed(Writer& w, const std::vector<DescribedPoint>& order,
                    const std::vector<Point>& points, std::size_t k, Engine e) {
  w.raw("[");
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Point& p = points[order[i].point];
    w.raw(i ? ",\n      {" : "\n      {");
    w.key("label", true).string(p.label);
    w.key("supplementary").boolean(p.supplementary);
    w.key("coordinate").number(engineValue(p.coordinates[k], e));
    w.key("contribution");
    if (p.contributions)
      w.number(engineValue((*p.contributions)[k], e));
    else
      w.raw("null");
    w.key("cos2").number(engineValue(p.cos2[k], e));
    w.key("pole").raw(poleName(order[i].pole));
    w.raw("}");
  }
  w.raw("]");
}

// Each factor's rows and columns in the order of their coordinates.
void writeDescriptions(Writer& w, const Results& r) {
  w.topKey("factor_descriptions");
  if (r.factor_descriptions.empty()) {
    w.raw("[]");
    return;
  }
  w.raw("[");
  for (std::size_t f = 0; f < r.factor_descriptions.size(); ++f) {
    const FactorDescription& d = r.factor_descriptions[f];
    const std::size_t k = static_cast<std::size_t>(d.factor - 1);
    w.raw(f ? ",\n    {" : "\n    {");
    w.key("factor", true).integer(d.factor);
    w.key("rows");
    writeDescribed(w, d.individuals, r.individual_points, k, r.engine);
    w.key("columns");
    writeDescribed(w, d.attributes, r.attribute_points, k, r.engine);
    w.raw("}");
  }
  w.raw("\n  ]");
}

}  // namespace

void writeJson(const Results& r, const Sink& sink, int threads) {
  Writer w(&sink);
  w.raw("{\n");
  w.topKey("schema_version").integer(kSchemaVersion);
  w.topKey("program").string(std::string(kProgram));
  w.topKey("version").string(std::string(version()));
  w.topKey("input").string(r.input);
  w.topKey("analysis").string("ca");
  w.topKey("engine").string(engineName(r.engine));
  w.topKey("rows").integer(r.individuals);
  w.topKey("columns").integer(r.attributes);
  w.topKey("factors").integer(r.factors);
  if (isWholeTotal(r.total, r.engine))
    w.topKey("total").raw(totalText(r.total, r.engine));
  else
    w.topKey("total").number(engineValue(r.total, r.engine));
  w.topKey("total_inertia").number(engineValue(r.total_inertia, r.engine));
  w.topKey("chi_square").number(engineValue(r.chi_square, r.engine));
  w.topKey("degrees_of_freedom").integer(r.degrees_of_freedom);
  if (!r.dropped_individuals.empty())
    w.topKey("dropped_rows").strings(r.dropped_individuals);
  if (!r.dropped_attributes.empty()) w.topKey("dropped_columns").strings(r.dropped_attributes);
  w.topKey("eigenvalues_complete").boolean(r.eigenvalues_complete);
  if (r.solver) {
    w.topKey("solver").raw("{");
    w.key("method", true).string(r.solver->method);
    w.key("products").integer(r.solver->products);
    w.key("restarts").integer(r.solver->restarts);
    w.raw("}");
  }
  w.topKey("eigenvalues").list(r.eigenvalues, [&](const Eigenvalue& e) {
    w.raw("{");
    w.key("factor", true).integer(e.factor);
    w.key("value").number(engineValue(e.value, r.engine));
    w.key("percent").number(engineValue(e.percent, r.engine));
    w.key("cumulative_percent").number(engineValue(e.cumulative_percent, r.engine));
    w.key("residual").number(e.residual ? std::optional<double>(engineValue(*e.residual, r.engine))
                                        : std::nullopt);
    w.raw("}");
  });
  const std::vector<double> eigenvalues = factorEigenvalues(r);
  w.topKey("row_points").points(r.individual_points, r.engine, eigenvalues, threads);
  w.topKey("column_points").points(r.attribute_points, r.engine, eigenvalues, threads);
  writeDescriptions(w, r);
  w.raw("\n}\n");
  w.flush();
}

std::string jsonText(const Results& r) {
  std::string text;
  writeJson(r, [&](std::string_view piece) { text += piece; });
  return text;
}

}  // namespace quelmaro::companion

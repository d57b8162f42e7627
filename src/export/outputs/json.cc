#include "export/outputs/json.h"

#include <algorithm>
#include <cmath>

#include "export/outputs/number.h"
#include "export/outputs/version.h"

namespace quelmaro::companion {
namespace {

constexpr std::size_t kPiece = 1 << 16;

const char* engineName(Engine e) { return e == Engine::Exact ? "exact" : "double"; }

// The document's text, passed on to the sink in pieces.
class Writer {
 public:
  explicit Writer(const Sink& sink) : sink_(sink) {}
  ~Writer() { flush(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  Writer& raw(std::string_view s) {
    out_ += s;
    if (out_.size() >= kPiece) flush();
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
  Writer& number(double x) { return raw(std::isfinite(x) ? shortestText(x) : "null"); }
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
  void flush() {
    if (!out_.empty()) sink_(out_);
    out_.clear();
  }

 private:
  const Sink& sink_;
  std::string out_;
  bool first_ = true;
};

void writePoint(Writer& w, const Point& p, Engine e) {
  w.raw("{");
  w.key("label", true).string(p.label);
  w.key("supplementary").boolean(p.supplementary);
  w.key("mass").number(p.mass);
  w.key("distance2").number(p.distance2);
  w.key("inertia").number(p.inertia);
  w.key("inertia_percent").number(p.inertia_percent);
  w.key("quality").number(p.quality);
  w.key("coordinates").engineNumbers(p.coordinates, e);
  w.key("contributions");
  if (p.contributions)
    w.numbers(*p.contributions);
  else
    w.raw("null");
  w.key("cos2").numbers(p.cos2);
  w.raw("}");
}

}  // namespace

void writeJson(const Results& r, const Sink& sink) {
  Writer w(sink);
  w.raw("{\n");
  w.topKey("program").string(std::string(kProgram));
  w.topKey("version").string(std::string(version()));
  w.topKey("input").string(r.input);
  w.topKey("analysis").string("ca");
  w.topKey("engine").string(engineName(r.engine));
  w.topKey("individuals").integer(r.individuals);
  w.topKey("attributes").integer(r.attributes);
  w.topKey("factors").integer(r.factors);
  w.topKey("total").number(engineValue(r.total, r.engine));
  w.topKey("total_inertia").number(r.total_inertia);
  w.topKey("chi_square").number(r.chi_square);
  w.topKey("degrees_of_freedom").integer(r.degrees_of_freedom);
  if (!r.dropped_individuals.empty())
    w.topKey("dropped_individuals").strings(r.dropped_individuals);
  if (!r.dropped_attributes.empty()) w.topKey("dropped_attributes").strings(r.dropped_attributes);
  w.topKey("eigenvalues_complete").boolean(r.eigenvalues_complete);
  w.topKey("eigenvalues").list(r.eigenvalues, [&](const Eigenvalue& e) {
    w.raw("{");
    w.key("factor", true).integer(e.factor);
    w.key("value").number(engineValue(e.value, r.engine));
    w.key("percent").number(engineValue(e.percent, r.engine));
    w.key("cumulative_percent").number(e.cumulative_percent);
    w.key("residual").number(e.residual);
    w.raw("}");
  });
  w.topKey("individual_points").list(r.individual_points, [&](const Point& p) {
    writePoint(w, p, r.engine);
  });
  w.topKey("attribute_points").list(r.attribute_points, [&](const Point& p) {
    writePoint(w, p, r.engine);
  });
  w.raw("\n}\n");
}

std::string jsonText(const Results& r) {
  std::string text;
  writeJson(r, [&](std::string_view piece) { text += piece; });
  return text;
}

}  // namespace quelmaro::companion

#include "export/outputs/json.h"

#include <algorithm>
#include <cmath>

#include "export/outputs/number.h"
#include "export/outputs/version.h"

namespace quelmaro::companion {
namespace {

Json floats(const std::vector<float>& v) {
  Json a = Json::array();
  for (float x : v) a.push_back(decimalValue(x));
  return a;
}

Json doubles(const std::vector<double>& v) {
  Json a = Json::array();
  for (double x : v) a.push_back(x);
  return a;
}

template <typename T>
Json orNull(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

Json pointOf(const Point& p) {
  Json j;
  j["label"] = p.label;
  j["supplementary"] = p.supplementary;
  j["mass"] = orNull(p.mass);
  j["distance2"] = p.distance2;
  j["inertia"] = orNull(p.inertia);
  j["inertia_percent"] = orNull(p.inertia_percent);
  j["quality"] = p.quality;
  j["coordinates"] = floats(p.coordinates);
  j["contributions"] = p.contributions ? doubles(*p.contributions) : Json(nullptr);
  j["cos2"] = doubles(p.cos2);
  return j;
}

Json pointsOf(const std::vector<Point>& points) {
  Json a = Json::array();
  for (const Point& p : points) a.push_back(pointOf(p));
  return a;
}

// A string as JSON text: as it stands between quotes when nothing in it
// needs an escape (the document's keys), else by nlohmann with its escapes.
// Labels read from the program's format are made valid UTF-8 on reading;
// replacing invalid bytes stays the safe answer for any other string.
void writeString(const std::string& s, std::string& out) {
  const bool plain = std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
  if (plain) {
    out += '"';
    out += s;
    out += '"';
  } else {
    out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

// One value on one line: objects and arrays inline, ", " and ": " between
// their parts.
void writeInline(const Json& v, std::string& out) {
  switch (v.type()) {
    case Json::value_t::object: {
      out += '{';
      const char* sep = "";
      for (const auto& [key, value] : v.items()) {
        out += sep;
        writeString(key, out);
        out += ": ";
        writeInline(value, out);
        sep = ", ";
      }
      out += '}';
      return;
    }
    case Json::value_t::array: {
      out += '[';
      const char* sep = "";
      for (const Json& value : v) {
        out += sep;
        writeInline(value, out);
        sep = ", ";
      }
      out += ']';
      return;
    }
    case Json::value_t::number_float: {
      const double x = v.get<double>();
      out += std::isfinite(x) ? shortestText(x) : "null";  // JSON has no NaN or infinity
      return;
    }
    case Json::value_t::string:
      writeString(v.get_ref<const std::string&>(), out);
      return;
    default:  // integers, booleans, null
      out += v.dump();
      return;
  }
}

bool isListOfObjects(const Json& v) { return v.is_array() && !v.empty() && v.front().is_object(); }

}  // namespace

Json jsonOf(const Results& r) {
  Json j;
  j["program"] = kProgram;
  j["version"] = version();
  j["input"] = r.input;
  j["individuals"] = r.individuals;
  j["attributes"] = r.attributes;
  j["factors"] = r.factors;
  j["total"] = decimalValue(r.total);
  j["total_inertia"] = r.total_inertia;
  j["chi_square"] = r.chi_square;
  j["degrees_of_freedom"] = r.degrees_of_freedom;
  Json e = Json::array();
  for (const Eigenvalue& v : r.eigenvalues) {
    Json x;
    x["factor"] = v.factor;
    x["value"] = decimalValue(v.value);
    x["percent"] = decimalValue(v.percent);
    x["cumulative_percent"] = v.cumulative_percent;
    e.push_back(std::move(x));
  }
  j["eigenvalues"] = std::move(e);
  j["individual_points"] = pointsOf(r.individual_points);
  j["attribute_points"] = pointsOf(r.attribute_points);
  return j;
}

std::string jsonText(const Json& document) {
  std::string out = "{\n";
  const char* sep = "";
  for (const auto& [key, value] : document.items()) {
    out += sep;
    out += "  ";
    writeString(key, out);
    out += ": ";
    if (isListOfObjects(value)) {
      out += "[\n";
      const char* itemSep = "";
      for (const Json& item : value) {
        out += itemSep;
        out += "    ";
        writeInline(item, out);
        itemSep = ",\n";
      }
      out += "\n  ]";
    } else {
      writeInline(value, out);
    }
    sep = ",\n";
  }
  out += "\n}\n";
  return out;
}

}  // namespace quelmaro::companion

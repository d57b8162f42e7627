// The extension module quelmaro._quelmaro: NumPy buffers handed to the
// library (include/quelmaro/) as views, without a copy, the analysis run with
// the GIL released, and its results returned as NumPy arrays and lists for
// the Python estimators to turn into DataFrames, with the results model
// itself, of which the library writes the command's JSON and maps; and the
// command's table readers, their arrays handed to NumPy without a copy.
//
// Contract of every function here: the arrays given must be one-dimensional
// (two for a dense table), contiguous and in the machine's byte order (the
// Python side makes them so); they are read, never written, and only while
// the call runs. Errors: ValueError with the library's message for a table or
// options it refuses, MemoryError when the run is out of memory,
// KeyboardInterrupt (or whatever Python's signal handler raised) when Ctrl-C
// stopped the run, RuntimeError for a fault of the library. Called from
// Python with the GIL held; the library's helper threads never touch Python.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quelmaro/ca.h"
#include "quelmaro/mca.h"
#include "quelmaro/outputs.h"
#include "quelmaro/read.h"
#include "quelmaro/solver.h"

namespace py = pybind11;

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// ---- Views of NumPy arrays -------------------------------------------------

void checkPlain(const py::array& a, const char* what) {
  const bool contiguous = (a.flags() & py::array::c_style) || (a.flags() & py::array::f_style);
  if (!contiguous) throw py::value_error(std::string(what) + ": the array is not contiguous");
  if (!a.dtype().attr("isnative").cast<bool>())
    throw py::value_error(std::string(what) + ": the array is not in the machine's byte order");
}

template <class T>
std::span<const T> spanOf(const py::array& a) {
  return {static_cast<const T*>(a.data()), static_cast<std::size_t>(a.size())};
}

// The values (or codes) of an array of any integer, boolean or floating dtype.
quelmaro::Values valuesOf(const py::array& a, const char* what) {
  checkPlain(a, what);
  const char kind = a.dtype().kind();
  const auto size = a.itemsize();
  if (kind == 'f' && size == 8) return spanOf<double>(a);
  if (kind == 'f' && size == 4) return spanOf<float>(a);
  if (kind == 'i') {
    if (size == 1) return spanOf<std::int8_t>(a);
    if (size == 2) return spanOf<std::int16_t>(a);
    if (size == 4) return spanOf<std::int32_t>(a);
    if (size == 8) return spanOf<std::int64_t>(a);
  }
  if (kind == 'u' || kind == 'b') {
    if (size == 1) return spanOf<std::uint8_t>(a);
    if (size == 2) return spanOf<std::uint16_t>(a);
    if (size == 4) return spanOf<std::uint32_t>(a);
    if (size == 8) return spanOf<std::uint64_t>(a);
  }
  throw py::type_error(std::string(what) + ": values of dtype " +
                       py::str(a.dtype()).cast<std::string>() +
                       " are neither integers nor 32- or 64-bit floats");
}

// The offsets or indices of a compressed table: 32- or 64-bit integers.
quelmaro::Indices indicesOf(const py::array& a, const char* what) {
  checkPlain(a, what);
  const char kind = a.dtype().kind();
  const auto size = a.itemsize();
  if (kind == 'i' && size == 4) return spanOf<std::int32_t>(a);
  if (kind == 'i' && size == 8) return spanOf<std::int64_t>(a);
  if (kind == 'u' && size == 4) return spanOf<std::uint32_t>(a);
  if (kind == 'u' && size == 8) return spanOf<std::uint64_t>(a);
  throw py::type_error(std::string(what) + ": indices of dtype " +
                       py::str(a.dtype()).cast<std::string>() + " are not 32- or 64-bit integers");
}

// A table as Python describes it: a dict with "rows", "columns", "layout"
// ("csr", "csc", "c" or "f"), "values" and, compressed, "offsets" and
// "indices". The view points into the dict's arrays.
quelmaro::TableView viewOf(const py::dict& t) {
  const auto rows = t["rows"].cast<std::size_t>();
  const auto columns = t["columns"].cast<std::size_t>();
  const auto layout = t["layout"].cast<std::string>();
  const quelmaro::Values values = valuesOf(t["values"].cast<py::array>(), "values");
  if (layout == "csr" || layout == "csc") {
    const quelmaro::Indices offsets = indicesOf(t["offsets"].cast<py::array>(), "offsets");
    const quelmaro::Indices indices = indicesOf(t["indices"].cast<py::array>(), "indices");
    return layout == "csr"
               ? quelmaro::TableView::compressedRows(rows, columns, offsets, indices, values)
               : quelmaro::TableView::compressedColumns(rows, columns, offsets, indices, values);
  }
  if (layout == "c" || layout == "f")
    return quelmaro::TableView::dense(
        rows, columns, values,
        layout == "c" ? quelmaro::Layout::RowMajor : quelmaro::Layout::ColumnMajor);
  throw py::value_error("layout: " + layout + " is none of csr, csc, c and f");
}

// ---- Running with the GIL released ------------------------------------------

// A Python exception raised while the GIL was released for a moment (by a
// signal handler or a callable), kept until the run has ended and raised
// again then, the first one only.
class KeptError {
 public:
  void keep(py::error_already_set e) {
    if (!kept_) kept_.emplace(std::move(e));
  }
  // Raises the exception kept, if one was.
  void raise() {
    if (kept_) {
      py::error_already_set e = std::move(*kept_);
      kept_.reset();
      throw e;
    }
  }

 private:
  std::optional<py::error_already_set> kept_;
};

// The progress callback of a run from Python: it takes the GIL for a moment
// to let Python's signal handlers run and, given a `progress` callable that
// is not None, to ask it (None or a true result goes on). A handler's
// exception (Ctrl-C's KeyboardInterrupt) or the callable's is kept in `kept`
// and stops the run, as a false result does. Both must outlive the run.
quelmaro::Progress interruptible(KeptError& kept, const py::object* progress = nullptr) {
  return [&kept, progress](std::string_view message) {
    py::gil_scoped_acquire gil;
    try {
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      if (!progress || progress->is_none()) return true;
      const py::object verdict = (*progress)(std::string(message));
      return verdict.is_none() || verdict.cast<bool>();
    } catch (py::error_already_set& e) {
      kept.keep(std::move(e));
      return false;
    }
  };
}

// Raises, with the GIL held, what a run's failure means in Python: the
// exception kept first (what stopped the run), else the library's error as
// ValueError, MemoryError or RuntimeError.
[[noreturn]] void raiseFailure(std::exception_ptr failure, KeptError& kept) {
  kept.raise();
  try {
    std::rethrow_exception(failure);
  } catch (const quelmaro::InputError& e) {
    throw py::value_error(e.what());
  } catch (const quelmaro::RunError& e) {
    if (e.reason() == quelmaro::RunError::Reason::OutOfMemory) throw std::bad_alloc();
    throw std::runtime_error(e.what());
  }
}

// Runs `run()` with the GIL released and turns its failures into Python's
// exceptions once the GIL is held again, the one kept in `kept` first.
template <class Run>
auto released(KeptError& kept, Run run) -> decltype(run()) {
  std::optional<decltype(run())> result;
  std::exception_ptr failure;
  {
    py::gil_scoped_release release;
    try {
      result.emplace(run());
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (failure) raiseFailure(failure, kept);
  return std::move(*result);
}

// ---- Results as arrays ---------------------------------------------------------

using Matrix = py::array_t<double>;

Matrix matrix(std::size_t rows, std::size_t columns) {
  return Matrix({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(columns)});
}
Matrix vector(std::size_t size) { return Matrix(static_cast<py::ssize_t>(size)); }

// Rows of per-factor figures laid into an n x K array; NaN where absent.
template <class Items, class Get>
Matrix byFactor(const Items& items, std::size_t K, Get get) {
  Matrix m = matrix(items.size(), K);
  auto out = m.template mutable_unchecked<2>();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::vector<double>* row = get(items[i]);
    for (std::size_t k = 0; k < K; ++k)
      out(i, k) = row && k < row->size() ? (*row)[k] : kNone;
  }
  return m;
}

template <class Items, class Get>
Matrix each(const Items& items, Get get) {
  Matrix m = vector(items.size());
  auto out = m.template mutable_unchecked<1>();
  for (std::size_t i = 0; i < items.size(); ++i) out(i) = get(items[i]);
  return m;
}

// One field of every item as a Python list (of texts, booleans, integers or
// lists of texts).
template <class Items, class Get>
py::list listOf(const Items& items, Get get) {
  py::list out;
  for (const auto& item : items) out.append(get(item));
  return out;
}

double orNone(const std::optional<double>& x) { return x ? *x : kNone; }

py::dict pointsOf(const std::vector<quelmaro::Point>& points, std::size_t K) {
  using P = quelmaro::Point;
  py::dict d;
  d["label"] = listOf(points, [](const P& p) { return p.label; });
  d["supplementary"] = listOf(points, [](const P& p) { return p.supplementary; });
  d["mass"] = each(points, [](const P& p) { return orNone(p.mass); });
  d["distance2"] = each(points, [](const P& p) { return p.distance2; });
  d["inertia"] = each(points, [](const P& p) { return orNone(p.inertia); });
  d["inertia_percent"] = each(points, [](const P& p) { return orNone(p.inertia_percent); });
  d["quality"] = each(points, [](const P& p) { return p.quality; });
  d["coordinates"] = byFactor(points, K, [](const P& p) { return &p.coordinates; });
  d["contributions"] = byFactor(points, K, [](const P& p) {
    return p.contributions ? &*p.contributions : nullptr;
  });
  d["cos2"] = byFactor(points, K, [](const P& p) { return &p.cos2; });
  return d;
}

py::dict caResultsOf(const quelmaro::Results& r) {
  py::dict d;
  const auto K = static_cast<std::size_t>(r.factors);
  using E = quelmaro::Eigenvalue;
  d["engine"] = r.engine == quelmaro::Engine::Exact ? "exact" : "double";
  d["individuals"] = r.individuals;
  d["attributes"] = r.attributes;
  d["factors"] = r.factors;
  d["total"] = r.total;
  d["total_inertia"] = r.total_inertia;
  d["chi_square"] = r.chi_square;
  d["degrees_of_freedom"] = r.degrees_of_freedom;
  d["eigenvalues_complete"] = r.eigenvalues_complete;
  d["eigenvalue"] = each(r.eigenvalues, [](const E& e) { return e.value; });
  d["percent"] = each(r.eigenvalues, [](const E& e) { return e.percent; });
  d["cumulative_percent"] = each(r.eigenvalues, [](const E& e) { return e.cumulative_percent; });
  d["residual"] = each(r.eigenvalues, [](const E& e) { return orNone(e.residual); });
  d["rows"] = pointsOf(r.individual_points, K);
  d["columns"] = pointsOf(r.attribute_points, K);
  d["dropped_rows"] = r.dropped_individuals;
  d["dropped_columns"] = r.dropped_attributes;
  d["warnings"] = r.warnings;
  return d;
}

// The results of a fit, held for the outputs the library writes of them.
struct CaModel {
  quelmaro::Results results;
};
struct McaModel {
  quelmaro::McaResults results;
};

std::optional<int> factorsOf(const py::object& factors) {
  if (factors.is_none()) return std::nullopt;
  return factors.cast<int>();
}

// analyse_ca(table, row_labels, column_labels, supplementary_rows,
//            supplementary_columns, more_rows, factors, threads, tolerance,
//            engine, solver): the correspondence analysis of `table` (a dict,
//            see viewOf), `more_rows` (None or such a dict) projected as
//            supplementary rows after the table's own.
py::dict analyseCa(const py::dict& table, const std::vector<std::string>& rowLabels,
                   const std::vector<std::string>& columnLabels,
                   std::vector<std::size_t> supplementaryRows,
                   std::vector<std::size_t> supplementaryColumns, const py::object& moreRows,
                   const py::object& factors, int threads, const py::object& tolerance,
                   const std::string& engine, const std::string& solver) {
  quelmaro::TableView view = viewOf(table);
  view.row_labels = rowLabels;
  view.column_labels = columnLabels;
  std::optional<quelmaro::TableView> more;
  if (!moreRows.is_none()) more = viewOf(moreRows.cast<py::dict>());
  quelmaro::CaOptions o;
  o.factors = factorsOf(factors);
  o.supplementary_rows = std::move(supplementaryRows);
  o.supplementary_columns = std::move(supplementaryColumns);
  o.more_supplementary_rows = more ? &*more : nullptr;
  o.threads = threads;
  if (!tolerance.is_none()) o.tolerance = tolerance.cast<double>();
  if (engine == "double")
    o.engine = quelmaro::Engine::Double;
  else if (engine == "exact")
    o.engine = quelmaro::Engine::Exact;
  else
    throw py::value_error("engine: " + engine + " is neither double nor exact");
  if (solver == "auto")
    o.solver = quelmaro::Solver::Automatic;
  else if (solver == "dense")
    o.solver = quelmaro::Solver::Dense;
  else if (solver == "lanczos")
    o.solver = quelmaro::Solver::Lanczos;
  else
    throw py::value_error("solver: " + solver + " is none of auto, dense and lanczos");
  KeptError kept;
  o.progress = interruptible(kept);
  const auto model = std::make_shared<CaModel>();
  model->results = released(kept, [&] { return quelmaro::analyse(view, o); });
  py::dict d = caResultsOf(model->results);
  d["model"] = py::cast(model);
  return d;
}

// ---- The multiple correspondence analysis -----------------------------------

py::dict adjustedOf(const std::vector<quelmaro::mca::AdjustedInertia>& a) {
  using A = quelmaro::mca::AdjustedInertia;
  py::dict d;
  d["factor"] = each(a, [](const A& x) { return static_cast<double>(x.factor); });
  d["value"] = each(a, [](const A& x) { return x.value; });
  d["percent"] = each(a, [](const A& x) { return x.percent; });
  return d;
}

py::dict categoriesOf(const quelmaro::McaResults& r, std::size_t K) {
  using C = quelmaro::mca::Category;
  const auto& cats = r.analysis.category_points;
  py::dict d;
  d["question"] = listOf(cats, [](const C& c) { return c.question; });
  d["code"] = listOf(cats, [](const C& c) { return c.code; });
  d["supplementary"] = listOf(cats, [](const C& c) { return c.supplementary; });
  d["count"] = each(cats, [](const C& c) { return static_cast<double>(c.count); });
  d["mass"] = each(cats, [](const C& c) { return c.supplementary ? kNone : c.mass; });
  d["distance2"] = each(cats, [](const C& c) { return c.distance2; });
  d["inertia"] = each(cats, [](const C& c) { return c.supplementary ? kNone : c.inertia; });
  d["coordinates"] = byFactor(cats, K, [](const C& c) { return &c.coordinates; });
  d["contributions"] = byFactor(cats, K, [](const C& c) {
    return c.supplementary || c.contributions.empty() ? nullptr : &c.contributions;
  });
  d["cos2"] = byFactor(cats, K, [](const C& c) { return &c.cos2; });
  d["v_test"] = byFactor(cats, K, [](const C& c) { return &c.v_test; });
  return d;
}

// Every respondent's figures, from the results' walk over them.
py::dict respondentsOf(const quelmaro::McaResults& r, std::size_t K) {
  const std::size_t n = r.respondents;
  py::dict d;
  Matrix coordinates = matrix(n, K), contributions = matrix(n, K), cos2 = matrix(n, K);
  Matrix mass = vector(n), distance2 = vector(n), inertia = vector(n), quality = vector(n);
  py::array_t<bool> supplementary(static_cast<py::ssize_t>(n));
  auto co = coordinates.mutable_unchecked<2>(), ct = contributions.mutable_unchecked<2>(),
       cs = cos2.mutable_unchecked<2>();
  auto m = mass.mutable_unchecked<1>(), d2 = distance2.mutable_unchecked<1>(),
       in = inertia.mutable_unchecked<1>(), q = quality.mutable_unchecked<1>();
  auto s = supplementary.mutable_unchecked<1>();
  quelmaro::RespondentWalk walk(r);
  for (std::size_t i = 0; i < n; ++i) {
    const quelmaro::RespondentFigures& f = walk.at(i);
    s(i) = f.supplementary;
    m(i) = f.supplementary ? kNone : f.mass;
    d2(i) = f.distance2;
    in(i) = f.supplementary ? kNone : f.inertia;
    q(i) = f.quality;
    for (std::size_t k = 0; k < K; ++k) {
      co(i, k) = k < f.coordinates.size() ? f.coordinates[k] : kNone;
      ct(i, k) = !f.supplementary && k < f.contributions.size() ? f.contributions[k] : kNone;
      cs(i, k) = k < f.cos2.size() ? f.cos2[k] : kNone;
    }
  }
  d["supplementary"] = supplementary;
  d["mass"] = mass;
  d["distance2"] = distance2;
  d["inertia"] = inertia;
  d["quality"] = quality;
  d["coordinates"] = coordinates;
  d["contributions"] = contributions;
  d["cos2"] = cos2;
  return d;
}

py::dict mcaResultsOf(const quelmaro::McaResults& r) {
  const auto& a = r.analysis;
  const auto K = static_cast<std::size_t>(a.factors);
  py::dict d;
  d["individuals"] = a.individuals;
  d["variables"] = a.variables;
  d["categories_active"] = a.categories;
  d["factors"] = a.factors;
  d["total_inertia"] = a.total_inertia;
  d["eigenvalue"] = a.eigenvalues;
  d["residual"] = a.residuals;
  d["benzecri"] = adjustedOf(a.benzecri);
  d["greenacre"] = adjustedOf(a.greenacre);
  using Q = quelmaro::mca::Question;
  d["question_names"] = listOf(r.questions, [](const Q& q) { return q.name; });
  d["question_supplementary"] = listOf(r.questions, [](const Q& q) { return q.supplementary; });
  d["question_categories"] = listOf(r.questions, [](const Q& q) { return q.categories; });
  d["categories"] = categoriesOf(r, K);
  using F = quelmaro::mca::QuestionFigures;
  d["eta2_question"] = listOf(a.question_figures, [](const F& f) { return f.question; });
  d["eta2"] = byFactor(a.question_figures, K, [](const F& f) { return &f.eta2; });
  d["quantitative_names"] = r.quantitative_names;
  d["correlations"] =
      byFactor(a.correlations, K, [](const std::vector<double>& c) { return &c; });
  if (r.individuals && !a.respondents.coordinates.empty())
    d["respondents"] = respondentsOf(r, K);
  else
    d["respondents"] = py::none();
  d["warnings"] = a.warnings;
  return d;
}

// analyse_mca(questions, quantitative, labels, supplementary_respondents,
//             factors, keep_respondents, threads): questions a list of
//             (name, codes, categories, supplementary, first_code),
//             quantitative a list of (name, float64 values).
py::dict analyseMca(const py::list& questions, const py::list& quantitative,
                    const std::vector<std::string>& labels, std::size_t respondents,
                    std::vector<std::size_t> supplementaryRespondents, const py::object& factors,
                    bool keepRespondents, int threads) {
  quelmaro::QuestionnaireView q;
  q.respondents = respondents;
  q.labels = labels;
  // The category names live here while the call runs.
  std::vector<std::vector<std::string>> names;
  names.reserve(questions.size());
  for (const py::handle item : questions) {
    const auto t = item.cast<py::tuple>();
    names.push_back(t[2].cast<std::vector<std::string>>());
    quelmaro::QuestionView v;
    v.name = t[0].cast<std::string>();
    v.codes = valuesOf(t[1].cast<py::array>(), "codes");
    v.categories = names.back();
    v.supplementary = t[3].cast<bool>();
    v.first_code = t[4].cast<int>();
    q.questions.push_back(std::move(v));
  }
  for (const py::handle item : quantitative) {
    const auto t = item.cast<py::tuple>();
    const auto values = t[1].cast<py::array>();
    checkPlain(values, "quantitative");
    if (values.dtype().kind() != 'f' || values.itemsize() != 8)
      throw py::type_error("quantitative: the values are not float64");
    q.quantitative.push_back({t[0].cast<std::string>(), spanOf<double>(values)});
  }
  quelmaro::McaOptions o;
  o.factors = factorsOf(factors);
  o.supplementary_respondents = std::move(supplementaryRespondents);
  o.keep_respondents = keepRespondents;
  o.threads = threads;
  KeptError kept;
  o.progress = interruptible(kept);
  const auto model = std::make_shared<McaModel>();
  model->results = released(kept, [&] { return quelmaro::analyse(q, o); });
  py::dict d = mcaResultsOf(model->results);
  d["model"] = py::cast(model);
  return d;
}

// ---- The outputs of the results ------------------------------------------------

// The results named `input` while `write` writes them (the JSON's "input",
// the maps' titles), their own name back afterwards. Called with the GIL
// held throughout, so that no other call sees the name.
template <class Results, class Write>
std::string named(Results& results, const std::string& input, Write write) {
  struct Restore {
    Results& r;
    std::string name;
    ~Restore() { r.input = std::move(name); }
  } restore{results, std::move(results.input)};
  results.input = input;
  KeptError none;
  try {
    return write();
  } catch (...) {
    raiseFailure(std::current_exception(), none);
  }
}

// ca_json(model, input, threads), mca_json(model, input): the command's
// JSON document of the results, its "input" the name given.
std::string caJson(CaModel& model, const std::string& input, int threads) {
  return named(model.results, input, [&] { return quelmaro::json(model.results, threads); });
}
std::string mcaJson(McaModel& model, const std::string& input) {
  return named(model.results, input, [&] { return quelmaro::json(model.results); });
}

// The map options from their keyword arguments: labels None, a count or
// "all"; kind and colour_by by the command's names.
quelmaro::MapOptions mapOptionsOf(const py::object& labels, const std::string& kind,
                                  const std::string& colourBy, double width, double fontSize,
                                  bool fullLabels, bool respondents) {
  quelmaro::MapOptions o;
  KeptError none;
  try {
    o.kind = quelmaro::mapKindNamed(kind);
    o.colour_by = quelmaro::colourByNamed(colourBy);
  } catch (...) {
    raiseFailure(std::current_exception(), none);
  }
  if (py::isinstance<py::str>(labels)) {
    if (labels.cast<std::string>() != "all")
      throw py::value_error("labels: '" + labels.cast<std::string>() +
                            "' is neither a count nor 'all'");
    o.labels = quelmaro::MapOptions::kAllLabels;
  } else if (!labels.is_none()) {
    const auto count = labels.cast<long long>();
    if (count < 0) throw py::value_error("labels: " + std::to_string(count) + " is below 0");
    o.labels = static_cast<std::size_t>(count);
  }
  o.width = width;
  o.font_size = fontSize;
  o.full_category_labels = fullLabels;
  o.respondents = respondents;
  return o;
}

// ca_map(model, h, v, input, labels, kind, colour_by, width, font_size),
// mca_map(..., full_category_labels, respondents): the command's SVG file
// of the map of factors h and v.
std::string caMap(CaModel& model, int h, int v, const std::string& input,
                  const py::object& labels, const std::string& kind, const std::string& colourBy,
                  double width, double fontSize) {
  const quelmaro::MapOptions o =
      mapOptionsOf(labels, kind, colourBy, width, fontSize, false, false);
  return named(model.results, input, [&] { return quelmaro::svgMap(model.results, h, v, o); });
}
std::string mcaMap(McaModel& model, int h, int v, const std::string& input,
                   const py::object& labels, const std::string& kind,
                   const std::string& colourBy, double width, double fontSize, bool fullLabels,
                   bool respondents) {
  const quelmaro::MapOptions o =
      mapOptionsOf(labels, kind, colourBy, width, fontSize, fullLabels, respondents);
  return named(model.results, input, [&] { return quelmaro::svgMap(model.results, h, v, o); });
}

// ---- The command's table readers ---------------------------------------------

// A NumPy array over a span of the table read, which the capsule `owner`
// keeps alive.
template <class Held, class T>
py::array heldArray(std::span<const T> values, const py::capsule& owner) {
  return py::array_t<Held>(static_cast<py::ssize_t>(values.size()),
                           reinterpret_cast<const Held*>(values.data()), owner);
}

// read_table(path, format, separator, long_table, header, row_labels,
// decimal, row_labels_file, column_labels_file, keep_missing, threads): the
// table as the command reads it, as a dict of rows, columns, offsets
// (int64), indices (int32 while the columns fit, else int64 copied), values
// (float64), row_labels, column_labels and missing ((row, column, line)
// each). The arrays are the reader's own, no copy.
py::dict readTable(const std::string& path, const std::string& format,
                   const std::optional<std::string>& separator, bool longTable, bool header,
                   bool rowLabels, const std::optional<std::string>& decimal,
                   const std::string& rowLabelsFile, const std::string& columnLabelsFile,
                   bool keepMissing, int threads) {
  quelmaro::ReadOptions o;
  if (format == "csv")
    o.format = quelmaro::TableFormat::Csv;
  else if (format == "tsv")
    o.format = quelmaro::TableFormat::Tsv;
  else if (format == "mtx")
    o.format = quelmaro::TableFormat::MatrixMarket;
  else if (format == "legacy")
    o.format = quelmaro::TableFormat::Legacy;
  else if (!format.empty())
    throw py::value_error("format: '" + format + "' is none of csv, tsv, mtx and legacy");
  if (separator) {
    if (separator->size() != 1)
      throw py::value_error("separator: '" + *separator + "' is not one character");
    o.separator = (*separator)[0];
  }
  if (decimal) {
    if (*decimal != "." && *decimal != ",")
      throw py::value_error("decimal: '" + *decimal + "' is neither '.' nor ','");
    o.decimal = (*decimal)[0];
  }
  o.long_table = longTable;
  o.header = header;
  o.row_labels = rowLabels;
  o.row_labels_file = rowLabelsFile;
  o.column_labels_file = columnLabelsFile;
  o.keep_missing = keepMissing;
  o.threads = threads;
  KeptError none;
  auto held = std::make_unique<quelmaro::TableRead>(
      released(none, [&] { return quelmaro::readTable(path, o); }));
  quelmaro::TableRead& t = *held;
  py::dict d;
  d["rows"] = t.rows;
  d["columns"] = t.columns;
  d["row_labels"] = std::move(t.row_labels);
  d["column_labels"] = std::move(t.column_labels);
  py::list missing;
  for (const quelmaro::MissingCell& m : t.missing) missing.append(py::make_tuple(m.row, m.column, m.line));
  d["missing"] = missing;
  const py::capsule owner(held.release(), [](void* p) { delete static_cast<quelmaro::TableRead*>(p); });
  d["offsets"] = heldArray<std::int64_t>(t.offsets, owner);
  d["values"] = heldArray<double>(t.values, owner);
  if (t.columns <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    d["indices"] = heldArray<std::int32_t>(t.indices, owner);
  else
    d["indices"] = py::array_t<std::int64_t>(py::array_t<std::uint32_t>(
        static_cast<py::ssize_t>(t.indices.size()), t.indices.data()));
  return d;
}

// ---- The eigensolver on products Python computes ------------------------------

// G x computed by a Python callable (x a float64 array, G x returned as one of
// the same size), for the solver running with the GIL released: each product
// takes the GIL for its call. A Python exception raised by the callable (or
// by the progress callable, or a signal handler) is kept and raised again
// once the solver has stopped.
class PythonGram final : public quelmaro::GramProduct {
 public:
  PythonGram(py::object apply, std::size_t size) : apply_(std::move(apply)), size_(size) {}

  std::size_t size() const override { return size_; }

  void apply(std::span<const double> x, std::span<double> y) override {
    py::gil_scoped_acquire gil;
    try {
      Matrix in = vector(size_);
      std::copy(x.begin(), x.end(), in.mutable_data());
      const auto out = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(
          apply_(std::move(in)));
      if (!out || static_cast<std::size_t>(out.size()) != size_)
        throw py::value_error("the product returned no vector of " + std::to_string(size_) +
                              " values");
      std::copy(out.data(), out.data() + size_, y.begin());
    } catch (py::error_already_set& e) {
      kept_.keep(std::move(e));
      throw std::runtime_error("the product raised a Python exception");
    } catch (const py::builtin_exception& e) {
      e.set_error();
      kept_.keep(py::error_already_set());
      throw std::runtime_error(e.what());
    }
  }

  KeptError& kept() { return kept_; }

 private:
  py::object apply_;
  std::size_t size_;
  KeptError kept_;
};

// largest_eigenpairs(apply, size, wanted, excluded, tolerance, basis, threads,
//                    progress): the library's thick-restart Lanczos on the
//                    products apply(x) returns; progress(message) is told
//                    "solving: N products" every 20 products and stops the
//                    run by returning False. Returns a dict of "values" (an
//                    array), "vectors" (wanted x size), "products",
//                    "restarts".
py::dict largestEigenpairs(const py::object& apply, std::size_t size, std::size_t wanted,
                           const py::object& excluded, const py::object& tolerance,
                           std::size_t basis, int threads, const py::object& progress) {
  PythonGram gram(apply, size);
  quelmaro::EigenOptions o;
  o.wanted = wanted;
  if (!excluded.is_none()) o.excluded = excluded.cast<std::vector<double>>();
  if (!tolerance.is_none()) o.tolerance = tolerance.cast<double>();
  o.basis = basis;
  o.threads = threads;
  o.progress = interruptible(gram.kept(), &progress);
  const quelmaro::Eigenpairs e =
      released(gram.kept(), [&] { return quelmaro::largestEigenpairs(gram, o); });
  py::dict d;
  d["values"] = each(e.values, [](double v) { return v; });
  Matrix vectors = matrix(e.vectors.size(), size);
  for (std::size_t k = 0; k < e.vectors.size(); ++k)
    std::copy(e.vectors[k].begin(), e.vectors[k].end(),
              vectors.mutable_data() + k * size);
  d["vectors"] = vectors;
  d["products"] = e.products;
  d["restarts"] = e.restarts;
  return d;
}

}  // namespace

PYBIND11_MODULE(_quelmaro, m) {
  m.doc() = "The quelmaro library's analyses on NumPy buffers (see quelmaro.CA, quelmaro.MCA).";
  m.def("analyse_ca", &analyseCa, py::arg("table"), py::arg("row_labels"),
        py::arg("column_labels"), py::arg("supplementary_rows"),
        py::arg("supplementary_columns"), py::arg("more_rows"), py::arg("factors"),
        py::arg("threads"), py::arg("tolerance"), py::arg("engine"), py::arg("solver"));
  m.def("analyse_mca", &analyseMca, py::arg("questions"), py::arg("quantitative"),
        py::arg("labels"), py::arg("respondents"), py::arg("supplementary_respondents"),
        py::arg("factors"), py::arg("keep_respondents"), py::arg("threads"));
  py::class_<CaModel, std::shared_ptr<CaModel>>(m, "CaModel",
                                                "The results of a fit, for its outputs.");
  py::class_<McaModel, std::shared_ptr<McaModel>>(m, "McaModel",
                                                  "The results of a fit, for its outputs.");
  m.def("ca_json", &caJson, py::arg("model"), py::arg("input"), py::arg("threads"));
  m.def("mca_json", &mcaJson, py::arg("model"), py::arg("input"));
  m.def("ca_map", &caMap, py::arg("model"), py::arg("h"), py::arg("v"), py::arg("input"),
        py::arg("labels"), py::arg("kind"), py::arg("colour_by"), py::arg("width"),
        py::arg("font_size"));
  m.def("mca_map", &mcaMap, py::arg("model"), py::arg("h"), py::arg("v"), py::arg("input"),
        py::arg("labels"), py::arg("kind"), py::arg("colour_by"), py::arg("width"),
        py::arg("font_size"), py::arg("full_category_labels"), py::arg("respondents"));
  m.def("read_table", &readTable, py::arg("path"), py::arg("format"), py::arg("separator"),
        py::arg("long_table"), py::arg("header"), py::arg("row_labels"), py::arg("decimal"),
        py::arg("row_labels_file"), py::arg("column_labels_file"), py::arg("keep_missing"),
        py::arg("threads"));
  m.def("largest_eigenpairs", &largestEigenpairs, py::arg("apply"), py::arg("size"),
        py::arg("wanted"), py::arg("excluded"), py::arg("tolerance"), py::arg("basis"),
        py::arg("threads"), py::arg("progress"));
}

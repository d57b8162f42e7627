// The package's entry points: R's tables and factors handed to the quelmaro
// library (include/quelmaro/) as views, without a copy, the analysis run, and
// its figures returned as plain R matrices and vectors for R/ to dress as
// FactoMineR's objects, with the library's results model itself (an external
// pointer), of which the library draws the command's SVG maps.
//
// Contract: called from R on R's main thread (the library calls the progress
// callback on that thread only, and it alone touches R). The R side hands a
// dense table as an integer or double matrix or as a list of integer,
// logical or double columns (a data.frame's), and a sparse one as a
// dgCMatrix or dgRMatrix; a questionnaire as a list of factors (integer codes from 1,
// NA_integer_ for a missing answer) and a list of double vectors. Errors:
// R errors with the library's message; Ctrl-C during a run is R's interrupt.
#include <Rcpp.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "quelmaro/ca.h"
#include "quelmaro/mca.h"
#include "quelmaro/outputs.h"

namespace {

// ---- Views of R's vectors --------------------------------------------------

std::span<const std::int32_t> intsOf(SEXP v) {
  return {INTEGER(v), static_cast<std::size_t>(XLENGTH(v))};
}

std::span<const double> doublesOf(SEXP v) {
  return {REAL(v), static_cast<std::size_t>(XLENGTH(v))};
}

// The values of an integer (or logical) or double vector.
quelmaro::Values valuesOf(SEXP v) {
  if (TYPEOF(v) == REALSXP) return doublesOf(v);
  if (TYPEOF(v) == INTSXP || TYPEOF(v) == LGLSXP) return intsOf(v);
  Rcpp::stop("quelmaro: the table's values are neither integers nor doubles");
}

// A table seen in place, with the list of its columns' views when it is a
// data.frame (which the view points into).
struct HeldView {
  std::vector<quelmaro::Values> columns;
  quelmaro::TableView view;
};

// A dense matrix (column-major, as R holds it), or a dgCMatrix or dgRMatrix.
quelmaro::TableView viewOf(SEXP x) {
  if (Rf_isS4(x)) {
    Rcpp::S4 m(x);
    Rcpp::IntegerVector dim = m.slot("Dim");
    const auto rows = static_cast<std::size_t>(dim[0]), columns = static_cast<std::size_t>(dim[1]);
    SEXP p = m.slot("p"), values = m.slot("x");
    if (m.is("dgCMatrix"))
      return quelmaro::TableView::compressedColumns(rows, columns, intsOf(p),
                                                    intsOf(m.slot("i")), valuesOf(values));
    if (m.is("dgRMatrix"))
      return quelmaro::TableView::compressedRows(rows, columns, intsOf(p), intsOf(m.slot("j")),
                                                 valuesOf(values));
    Rcpp::stop("quelmaro: a sparse table must be a dgCMatrix or a dgRMatrix");
  }
  SEXP dim = Rf_getAttrib(x, R_DimSymbol);
  if (Rf_isNull(dim) || XLENGTH(dim) != 2) Rcpp::stop("quelmaro: the table is not a matrix");
  return quelmaro::TableView::dense(static_cast<std::size_t>(INTEGER(dim)[0]),
                                    static_cast<std::size_t>(INTEGER(dim)[1]), valuesOf(x),
                                    quelmaro::Layout::ColumnMajor);
}

// As viewOf, and a data.frame (a list of columns of one length) as its
// separate column arrays, none copied.
void hold(SEXP x, HeldView& held) {
  if (TYPEOF(x) != VECSXP) {
    held.view = viewOf(x);
    return;
  }
  const R_xlen_t columns = XLENGTH(x);
  const std::size_t rows = columns > 0 ? static_cast<std::size_t>(XLENGTH(VECTOR_ELT(x, 0))) : 0;
  held.columns.clear();
  for (R_xlen_t j = 0; j < columns; ++j) {
    SEXP column = VECTOR_ELT(x, j);
    if (static_cast<std::size_t>(XLENGTH(column)) != rows)
      Rcpp::stop("quelmaro: the table's columns are not all of one length");
    held.columns.push_back(valuesOf(column));
  }
  held.view = quelmaro::TableView::columnArrays(rows, held.columns);
}

// 1-based R indices as the library's 0-based ones.
std::vector<std::size_t> indicesFrom(const Rcpp::IntegerVector& r) {
  std::vector<std::size_t> out;
  out.reserve(r.size());
  for (int i : r) out.push_back(static_cast<std::size_t>(i - 1));
  return out;
}

// The run's interrupt check: R_CheckUserInterrupt would jump out of the
// library's frames, so it runs inside R_ToplevelExec, which reports the jump.
void checkInterrupt(void*) { R_CheckUserInterrupt(); }

quelmaro::Progress interruptible() {
  return [](std::string_view) { return R_ToplevelExec(checkInterrupt, nullptr) == TRUE; };
}

// Runs an analysis, its failures as R conditions: Ctrl-C as R's interrupt,
// everything else an R error with the library's message.
template <class Run>
auto guarded(Run run) {
  try {
    return run();
  } catch (const quelmaro::RunError& e) {
    if (e.reason() == quelmaro::RunError::Reason::Stopped)
      throw Rcpp::internal::InterruptedException();
    Rcpp::stop(e.what());
  } catch (const quelmaro::Error& e) {
    Rcpp::stop(e.what());
  }
}

// ---- Results as R's vectors ------------------------------------------------

// Points' figures in rows, one column a factor.
struct PointTable {
  Rcpp::NumericMatrix coord, contrib, cos2;
  Rcpp::NumericVector mass, inertia;

  PointTable(std::size_t points, int factors, bool active)
      : coord(points, factors), cos2(points, factors) {
    if (active) {
      contrib = Rcpp::NumericMatrix(points, factors);
      mass = Rcpp::NumericVector(points);
      inertia = Rcpp::NumericVector(points);
    }
  }

  void set(std::size_t row, const std::vector<double>& coordinates,
           const std::vector<double>& squaredCosines) {
    for (std::size_t k = 0; k < coordinates.size(); ++k) {
      coord(row, k) = coordinates[k];
      cos2(row, k) = squaredCosines[k];
    }
  }
  void setContributions(std::size_t row, const std::vector<double>& contributions) {
    for (std::size_t k = 0; k < contributions.size(); ++k) contrib(row, k) = contributions[k];
  }

  Rcpp::List list() const {
    return Rcpp::List::create(Rcpp::Named("coord") = coord, Rcpp::Named("contrib") = contrib,
                              Rcpp::Named("cos2") = cos2, Rcpp::Named("mass") = mass,
                              Rcpp::Named("inertia") = inertia);
  }
};

// The active and the supplementary points of one side of a table, each
// group in the table's order.
Rcpp::List pointsOf(const std::vector<quelmaro::Point>& points, int factors) {
  std::size_t supplementary = 0;
  for (const auto& p : points) supplementary += p.supplementary;
  PointTable active(points.size() - supplementary, factors, true);
  PointTable projected(supplementary, factors, false);
  std::size_t a = 0, s = 0;
  for (const auto& p : points) {
    if (p.supplementary) {
      projected.set(s++, p.coordinates, p.cos2);
      continue;
    }
    active.set(a, p.coordinates, p.cos2);
    active.setContributions(a, *p.contributions);
    active.mass[a] = *p.mass;
    active.inertia[a] = *p.inertia;
    ++a;
  }
  return Rcpp::List::create(Rcpp::Named("active") = active.list(),
                            Rcpp::Named("supplementary") = projected.list());
}

// One figure of every eigenvalue.
template <class Get>
Rcpp::NumericVector eigenvalueFigure(const quelmaro::Results& r, Get get) {
  Rcpp::NumericVector out(r.eigenvalues.size());
  for (std::size_t k = 0; k < r.eigenvalues.size(); ++k) out[k] = get(r.eigenvalues[k]);
  return out;
}

// The categories of the questions, active and supplementary apart, with
// each question's index (from 1) and whether it was left out of the
// analysis (an active question's category placed as a supplementary one).
Rcpp::List categoriesOf(const quelmaro::McaResults& r) {
  const auto& points = r.analysis.category_points;
  const int factors = r.analysis.factors;
  std::size_t supplementary = 0;
  for (const auto& c : points) supplementary += c.supplementary;
  PointTable groups[2] = {PointTable(points.size() - supplementary, factors, true),
                          PointTable(supplementary, factors, false)};
  Rcpp::NumericMatrix vtest[2] = {Rcpp::NumericMatrix(points.size() - supplementary, factors),
                                  Rcpp::NumericMatrix(supplementary, factors)};
  Rcpp::IntegerVector question[2] = {Rcpp::IntegerVector(points.size() - supplementary),
                                     Rcpp::IntegerVector(supplementary)};
  Rcpp::LogicalVector excluded(points.size() - supplementary);
  std::size_t next[2] = {0, 0};
  for (const auto& c : points) {
    const int g = c.supplementary ? 1 : 0;
    const std::size_t row = next[g]++;
    groups[g].set(row, c.coordinates, c.cos2);
    for (int k = 0; k < factors; ++k) vtest[g](row, k) = c.v_test[k];
    question[g][row] = static_cast<int>(c.question + 1);
    if (g == 0 && c.excluded) {
      excluded[row] = true;
      groups[0].mass[row] = 0;
    } else if (g == 0) {
      groups[0].setContributions(row, c.contributions);
      groups[0].mass[row] = c.mass;
      groups[0].inertia[row] = c.inertia;
    }
  }
  Rcpp::List out(2);
  for (int g = 0; g < 2; ++g) {
    Rcpp::List l = groups[g].list();
    l["v.test"] = vtest[g];
    l["question"] = question[g];
    if (g == 0) l["excluded"] = excluded;
    out[g] = l;
  }
  out.names() = Rcpp::CharacterVector::create("active", "supplementary");
  return out;
}

// Each question's categories as the analysis named them (the "NA" one added
// where answers were missing).
Rcpp::List questionsOf(const quelmaro::McaResults& r) {
  const int factors = r.analysis.factors;
  Rcpp::List categories(r.questions.size());
  Rcpp::NumericMatrix eta2(r.questions.size(), factors);
  for (std::size_t q = 0; q < r.questions.size(); ++q) {
    categories[q] = Rcpp::wrap(r.questions[q].categories);
    const auto& figures = r.analysis.question_figures[q];
    for (int k = 0; k < factors; ++k) eta2(q, k) = figures.eta2[k];
  }
  return Rcpp::List::create(Rcpp::Named("categories") = categories, Rcpp::Named("eta2") = eta2);
}

Rcpp::List respondentsOf(const quelmaro::McaResults& r) {
  const int factors = r.analysis.factors;
  const std::size_t supplementary = r.supplementary_respondents.size();
  PointTable active(r.respondents - supplementary, factors, true);
  PointTable projected(supplementary, factors, false);
  quelmaro::RespondentWalk walk(r);
  std::size_t a = 0, s = 0;
  for (std::size_t i = 0; i < r.respondents; ++i) {
    const auto& f = walk.at(i);
    if (f.supplementary) {
      projected.set(s++, f.coordinates, f.cos2);
      continue;
    }
    active.set(a, f.coordinates, f.cos2);
    active.setContributions(a, f.contributions);
    ++a;
  }
  return Rcpp::List::create(Rcpp::Named("active") = active.list(),
                            Rcpp::Named("supplementary") = projected.list());
}

Rcpp::CharacterVector warningsOf(const std::vector<std::string>& warnings) {
  return Rcpp::wrap(warnings);
}

}  // namespace

// The correspondence analysis of `table` (a matrix, a data.frame's count
// columns, a dgCMatrix or dgRMatrix),
// its rows and columns named `row_names` and `col_names`, with its rows
// `row_sup` and columns `col_sup` (1-based) projected and, when not NULL,
// the rows of `more_rows` (a matrix over the same columns).
// [[Rcpp::export(.quelmaro_ca)]]
Rcpp::List quelmaroCa(SEXP table, Rcpp::CharacterVector row_names,
                      Rcpp::CharacterVector col_names, int factors, Rcpp::IntegerVector row_sup,
                      Rcpp::IntegerVector col_sup, SEXP more_rows, int threads) {
  HeldView held;
  hold(table, held);
  quelmaro::TableView& view = held.view;
  // The labels, so that the library's messages name the rows and columns.
  const auto rowLabels = Rcpp::as<std::vector<std::string>>(row_names);
  const auto columnLabels = Rcpp::as<std::vector<std::string>>(col_names);
  view.row_labels = rowLabels;
  view.column_labels = columnLabels;
  quelmaro::CaOptions options;
  if (factors > 0) options.factors = factors;
  options.supplementary_rows = indicesFrom(row_sup);
  options.supplementary_columns = indicesFrom(col_sup);
  quelmaro::TableView more;
  if (!Rf_isNull(more_rows)) {
    more = viewOf(more_rows);
    options.more_supplementary_rows = &more;
  }
  options.threads = threads;
  options.progress = interruptible();
  Rcpp::XPtr<quelmaro::Results> model(
      new quelmaro::Results(guarded([&] { return quelmaro::analyse(view, options); })));
  const quelmaro::Results& r = *model;
  return Rcpp::List::create(
      Rcpp::Named("eigenvalues") = eigenvalueFigure(r, [](const auto& e) { return e.value; }),
      Rcpp::Named("percent") = eigenvalueFigure(r, [](const auto& e) { return e.percent; }),
      Rcpp::Named("cumulative_percent") =
          eigenvalueFigure(r, [](const auto& e) { return e.cumulative_percent; }),
      Rcpp::Named("complete") = r.eigenvalues_complete, Rcpp::Named("factors") = r.factors,
      Rcpp::Named("total") = r.total, Rcpp::Named("total_inertia") = r.total_inertia,
      Rcpp::Named("rows") = pointsOf(r.individual_points, r.factors),
      Rcpp::Named("columns") = pointsOf(r.attribute_points, r.factors),
      Rcpp::Named("warnings") = warningsOf(r.warnings), Rcpp::Named("model") = model);
}

// The multiple correspondence analysis of the factors `questions` (a named
// list of integer codes from 1 with their "levels"), those flagged in
// `supplementary` projected, the numeric columns `quantitative` correlated
// with the factors, the respondents `ind_sup` (1-based) projected, and the
// active categories `excl` (1-based among them) left out.
// [[Rcpp::export(.quelmaro_mca)]]
Rcpp::List quelmaroMca(Rcpp::List questions, Rcpp::LogicalVector supplementary,
                       Rcpp::List quantitative, int respondents, int factors,
                       Rcpp::IntegerVector ind_sup, Rcpp::IntegerVector excl, int threads) {
  const Rcpp::CharacterVector names = questions.names();
  std::vector<std::vector<std::string>> levels(questions.size());
  quelmaro::QuestionnaireView view;
  view.respondents = static_cast<std::size_t>(respondents);
  for (R_xlen_t q = 0; q < questions.size(); ++q) {
    SEXP codes = questions[q];
    levels[q] = Rcpp::as<std::vector<std::string>>(Rf_getAttrib(codes, R_LevelsSymbol));
    quelmaro::QuestionView question;
    question.name = Rcpp::as<std::string>(names[q]);
    question.codes = intsOf(codes);
    question.categories = levels[q];
    question.supplementary = supplementary[q] == TRUE;
    question.first_code = 1;
    view.questions.push_back(std::move(question));
  }
  const Rcpp::CharacterVector quantitativeNames = quantitative.names();
  for (R_xlen_t v = 0; v < quantitative.size(); ++v)
    view.quantitative.push_back(
        {Rcpp::as<std::string>(quantitativeNames[v]), doublesOf(quantitative[v])});
  quelmaro::McaOptions options;
  if (factors > 0) options.factors = factors;
  options.supplementary_respondents = indicesFrom(ind_sup);
  options.excluded_categories = indicesFrom(excl);
  options.threads = threads;
  options.progress = interruptible();
  Rcpp::XPtr<quelmaro::McaResults> model(
      new quelmaro::McaResults(guarded([&] { return quelmaro::analyse(view, options); })));
  const quelmaro::McaResults& r = *model;
  Rcpp::NumericMatrix correlations(r.analysis.correlations.size(), r.analysis.factors);
  for (std::size_t v = 0; v < r.analysis.correlations.size(); ++v)
    for (int k = 0; k < r.analysis.factors; ++k) correlations(v, k) = r.analysis.correlations[v][k];
  return Rcpp::List::create(
      Rcpp::Named("eigenvalues") = Rcpp::wrap(r.analysis.eigenvalues),
      Rcpp::Named("factors") = r.analysis.factors,
      Rcpp::Named("total_inertia") = r.analysis.total_inertia,
      Rcpp::Named("questions") = questionsOf(r), Rcpp::Named("categories") = categoriesOf(r),
      Rcpp::Named("respondents") = respondentsOf(r),
      Rcpp::Named("correlations") = correlations,
      Rcpp::Named("warnings") = warningsOf(r.analysis.warnings), Rcpp::Named("model") = model);
}

// ---- The maps of the results -------------------------------------------------

// The results model an analysis above returned; an R error where the pointer
// is gone (results saved and read again: R keeps no external pointer).
template <class Results>
Results& modelOf(SEXP model) {
  if (TYPEOF(model) != EXTPTRSXP || R_ExternalPtrAddr(model) == nullptr)
    Rcpp::stop("quelmaro_map: these results hold no model of the analysis (results saved and "
               "read again keep none): run the analysis again");
  return *Rcpp::XPtr<Results>(model);
}

// The map options from quelmaro_map's arguments: labels NULL, a count or
// "all", the kind and colouring by the command's names.
quelmaro::MapOptions mapOptionsOf(SEXP labels, const std::string& kind,
                                  const std::string& colourBy, double width, double fontSize) {
  quelmaro::MapOptions o;
  guarded([&] {
    o.kind = quelmaro::mapKindNamed(kind);
    o.colour_by = quelmaro::colourByNamed(colourBy);
    return 0;
  });
  if (TYPEOF(labels) == STRSXP) {
    if (Rcpp::as<std::string>(labels) != "all")
      Rcpp::stop("labels: '" + Rcpp::as<std::string>(labels) + "' is neither a count nor \"all\"");
    o.labels = quelmaro::MapOptions::kAllLabels;
  } else if (!Rf_isNull(labels)) {
    const double count = Rcpp::as<double>(labels);
    if (!(count >= 0) || count != static_cast<double>(static_cast<long long>(count)))
      Rcpp::stop("labels: not a count of 0 or more");
    o.labels = static_cast<std::size_t>(count);
  }
  o.width = width;
  o.font_size = fontSize;
  return o;
}

// The results, named `input` while `draw` draws them (the maps' titles),
// their own name back afterwards.
template <class Results, class Draw>
Rcpp::String drawnAs(Results& results, const std::string& input, Draw draw) {
  std::string own = std::move(results.input);
  results.input = input;
  std::string svg;
  try {
    svg = guarded(draw);
  } catch (...) {
    results.input = std::move(own);
    throw;
  }
  results.input = std::move(own);
  return Rcpp::String(svg, CE_UTF8);
}

// The command's SVG file of the map of factors h and v of a CA's results.
// [[Rcpp::export(.quelmaro_ca_map)]]
Rcpp::String quelmaroCaMap(SEXP model, int h, int v, std::string input, SEXP labels,
                           std::string kind, std::string colour_by, double width,
                           double font_size) {
  auto& r = modelOf<quelmaro::Results>(model);
  const quelmaro::MapOptions o = mapOptionsOf(labels, kind, colour_by, width, font_size);
  return drawnAs(r, input, [&] { return quelmaro::svgMap(r, h, v, o); });
}

// The same of an MCA's results: the categories' map, or the respondents'.
// [[Rcpp::export(.quelmaro_mca_map)]]
Rcpp::String quelmaroMcaMap(SEXP model, int h, int v, std::string input, SEXP labels,
                            std::string kind, std::string colour_by, double width,
                            double font_size, bool full_category_labels, bool respondents) {
  auto& r = modelOf<quelmaro::McaResults>(model);
  quelmaro::MapOptions o = mapOptionsOf(labels, kind, colour_by, width, font_size);
  o.full_category_labels = full_category_labels;
  o.respondents = respondents;
  return drawnAs(r, input, [&] { return quelmaro::svgMap(r, h, v, o); });
}

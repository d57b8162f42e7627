// The results of one correspondence analysis, in double precision, with the
// engine that computed them: what analyse() (quelmaro/ca.h) returns. The
// exact engine's figures (eigenvalues, percents, coordinates, the grand
// total) are its floats, held exactly in doubles (the JSON writes them with
// their shortest float digits); everything else, and every figure of the
// double engine, is a double. Every
// output of quelmaro-export (JSON, CSV, maps, page) is written from this
// model alone. Plain values: copy, move and read them on any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quelmaro {

// exact: the program's own single-precision engine (80 x 20, the report's
// figures bit for bit); double: the double-precision engine for tables of
// any size.
enum class Engine { Exact, Double };

// A non-trivial factor, numbered from 1 (the largest eigenvalue).
struct Eigenvalue {
  int factor = 0;
  double value = 0.0;               // the engine's eigenvalue
  double percent = 0.0;             // percent of the total inertia (the report's, exact engine)
  double cumulative_percent = 0.0;  // running sum of the percents, factors 1 to this one
  // The norm of S v - sigma u for the unit singular vectors (double engine).
  std::optional<double> residual;
};

// One individual or attribute. Active points carry every figure;
// supplementary ones have no mass, inertia or contributions.
struct Point {
  std::string label;
  bool supplementary = false;
  std::optional<double> mass;
  double distance2 = 0.0;  // squared chi-square distance to the centroid
  std::optional<double> inertia;
  std::optional<double> inertia_percent;
  double quality = 0.0;              // sum of cos2 over the reported factors, in [0, 1]
  std::vector<double> coordinates;   // one per reported factor, the report's signs
  std::optional<std::vector<double>> contributions;  // percent of each factor's inertia
  std::vector<double> cos2;          // one per reported factor, in [0, 1]
};

// How the double engine found its eigenpairs: its method ("dense": the
// Gram matrix decomposed whole; "lanczos": iterations on the Gram
// operator), the products with the Gram operator the iterations took and
// their restarts (0 and 0 for the dense method).
struct SolverReport {
  std::string method;
  long long products = 0;
  long long restarts = 0;
};

// Where a point stands on a factor it helps to make: an active point whose
// contribution to the factor is above the average (100 / the active points
// of its kind, in percent) is at the pole of its coordinate's sign.
enum class Pole { None, Negative, Positive };

struct DescribedPoint {
  std::size_t point = 0;  // in Results::individual_points or attribute_points
  Pole pole = Pole::None;
};

// One factor described as FactoMineR's dimdesc describes a correspondence
// analysis's: every row and every column, active and supplementary, in
// ascending order of its coordinate on the factor (equal ones active first,
// then in the table's order), each with its pole.
struct FactorDescription {
  int factor = 0;
  std::vector<DescribedPoint> individuals, attributes;
};

struct Results {
  Engine engine = Engine::Exact;
  std::string input;     // the input file's name as given
  int individuals = 0;   // active rows
  int attributes = 0;    // active columns
  int factors = 0;       // reported factors K
  double total = 0.0;    // the grand total of the active table, as the engine summed it
  double total_inertia = 0.0;
  double chi_square = 0.0;
  long degrees_of_freedom = 0;          // (individuals - 1)(attributes - 1)
  // Every non-trivial eigenvalue, or (double engine, when the smaller side
  // is over 1,000) only the computed ones, with eigenvalues_complete false.
  std::vector<Eigenvalue> eigenvalues;
  bool eigenvalues_complete = true;
  std::optional<SolverReport> solver;  // the double engine's; none for the exact engine
  std::vector<Point> individual_points;  // in the table's order, supplementary in place
  std::vector<Point> attribute_points;
  // One for each reported factor, in order.
  std::vector<FactorDescription> factor_descriptions;
  // Labels of the empty rows and columns left out of the table (--drop-empty).
  std::vector<std::string> dropped_individuals, dropped_attributes;
  // What the analysis lowered or left out, one sentence each (the command
  // prints them as warnings).
  std::vector<std::string> warnings;
};

}  // namespace quelmaro

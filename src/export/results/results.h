// The results of one analysis as the companion reports them: the figures
// the engine computed, kept as its floats, beside the statistics derived
// from them in double precision. Every output of the companion (JSON, CSV,
// maps, page) is written from this model alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quelmaro::companion {

// A non-trivial factor, numbered from 1 (the largest eigenvalue).
struct Eigenvalue {
  int factor = 0;
  float value = 0.0f;               // the engine's eigenvalue
  float percent = 0.0f;             // the report's percentage of variation
  double cumulative_percent = 0.0;  // running sum of the percents, factors 1 to this one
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
  std::vector<float> coordinates;    // one per reported factor, the report's signs
  std::optional<std::vector<double>> contributions;  // percent of each factor's inertia
  std::vector<double> cos2;          // one per reported factor, in [0, 1]
};

struct Results {
  std::string input;     // the input file's name as given
  int individuals = 0;   // active rows
  int attributes = 0;    // active columns
  int factors = 0;       // reported factors K
  float total = 0.0f;    // the grand total of the active table, as the engine summed it
  double total_inertia = 0.0;
  double chi_square = 0.0;
  long degrees_of_freedom = 0;          // (individuals - 1)(attributes - 1)
  std::vector<Eigenvalue> eigenvalues;  // all attributes - 1 non-trivial ones
  std::vector<Point> individual_points;  // in the table's order, supplementary in place
  std::vector<Point> attribute_points;
};

}  // namespace quelmaro::companion

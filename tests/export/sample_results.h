// Test support: Results made by hand or at random, for the maps and the
// page. Only the figures a map or page shows need to be consistent.
#pragma once

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "export/results/results.h"

namespace quelmaro::testing {

inline companion::Point samplePoint(std::string label, std::vector<float> coordinates,
                                    bool supplementary = false) {
  companion::Point p;
  p.label = std::move(label);
  p.supplementary = supplementary;
  const std::size_t k = coordinates.size();
  p.coordinates.assign(coordinates.begin(), coordinates.end());
  p.distance2 = 0;
  for (double c : p.coordinates) p.distance2 += c * c;
  p.distance2 *= 1.25;
  for (double c : p.coordinates) p.cos2.push_back(p.distance2 > 0 ? c * c / p.distance2 : 0.0);
  for (double c : p.cos2) p.quality += c;
  if (!supplementary) {
    p.mass = 0.05;
    p.inertia = *p.mass * p.distance2;
    p.inertia_percent = 2.5;
    p.contributions = std::vector<double>(k, 4.0);
  }
  return p;
}

inline void setEigenvalues(companion::Results& r, std::vector<float> values) {
  float sum = 0;
  for (float v : values) sum += v;
  double cumulative = 0;
  for (std::size_t k = 0; k < values.size(); ++k) {
    float percent = 100 * values[k] / sum;
    cumulative += percent;
    r.eigenvalues.push_back({static_cast<int>(k) + 1, values[k], percent, cumulative, {}});
  }
  r.total_inertia = sum;
}

// Three factors, four individuals and three attributes, one of each
// supplementary, labels that need escaping and are not ASCII.
inline companion::Results smallResults() {
  companion::Results r;
  r.input = "shops & \"markets\" <2024>.csv";
  r.individuals = 3;
  r.attributes = 2;
  r.factors = 3;
  r.total = 1234.0f;
  setEigenvalues(r, {0.0760f, 0.0512f, 0.0231f, 0.0244f});
  r.chi_square = r.total * r.total_inertia;
  r.degrees_of_freedom = 2;
  r.individual_points = {samplePoint("NO", {0.42f, -0.11f, 0.05f}),
                         samplePoint("Île-de-France", {-0.30f, 0.25f, -0.02f}),
                         samplePoint("A<B & 'C'", {0.05f, 0.31f, 0.12f}),
                         samplePoint("Zürich (sup.)", {-0.12f, -0.28f, 0.07f}, true)};
  r.attribute_points = {samplePoint("X1", {0.35f, 0.02f, -0.09f}),
                        samplePoint("Très \"grand\"", {-0.22f, 0.18f, 0.03f}),
                        samplePoint("X3", {0.10f, -0.20f, 0.15f}, true)};
  return r;
}

// Points in a few tight clusters, so that labels crowd each other: the
// placement's hard case. Labels are a mix of two-character identifiers and
// long UTF-8 names; about one point in eight is supplementary.
inline companion::Results clusteredResults(unsigned seed, int individuals, int attributes,
                                           int factors) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::normal_distribution<float> noise(0.0f, 0.03f);
  companion::Results r;
  r.input = std::string("clusters-") + std::to_string(seed) + ".csv";
  r.individuals = individuals;
  r.attributes = attributes;
  r.factors = factors;
  r.total = 5000.0f;
  std::vector<float> values;
  for (int k = 0; k < attributes - 1; ++k) values.push_back(0.3f / float((k + 1) * (k + 1)));
  setEigenvalues(r, values);
  r.chi_square = r.total * r.total_inertia;
  r.degrees_of_freedom = long(individuals - 1) * (attributes - 1);

  const int clusters = 1 + static_cast<int>(rng() % 5);
  std::vector<std::vector<float>> centres(clusters);
  for (auto& c : centres)
    for (int k = 0; k < factors; ++k) c.push_back(unit(rng) * 0.6f / float(k + 1));
  static const char* kNames[] = {"Lyon",       "Île-de-France", "Å",    "Grand & Small <co.>",
                                 "\"quoted\"", "Kraków",        "東京", "a very long label indeed"};
  auto make = [&](std::string id) {
    std::vector<float> c = centres[rng() % clusters];
    for (float& x : c) x += noise(rng);
    if (rng() % 3 == 0) id.insert(0, std::string(kNames[rng() % std::size(kNames)]) += ' ');
    return samplePoint(id, c, rng() % 8 == 0);
  };
  auto numbered = [](char prefix, int n) { return std::string(1, prefix) += std::to_string(n); };
  for (int i = 0; i < individuals; ++i) r.individual_points.push_back(make(numbered('I', i + 1)));
  for (int j = 0; j < attributes; ++j) r.attribute_points.push_back(make(numbered('A', j + 1)));
  return r;
}

}  // namespace quelmaro::testing

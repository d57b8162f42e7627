#include "lib/analyse_exact.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <memory>

#include "analysis/analysis.h"
#include "analysis/input.h"
#include "text/byte_source.h"
#include "text/freeform_read.h"
#include "support/program.h"

namespace quelmaro::companion {
namespace {

using lib::analyse;
using lib::checkSupplementary;
using lib::SelectionError;

Table tableOf(std::vector<std::string> rows, std::vector<std::string> columns,
              std::vector<float> values) {
  Table t;
  t.rows = std::move(rows);
  t.columns = std::move(columns);
  t.values = std::move(values);
  return t;
}

Supplementary noneOf(const Table& t) {
  return {std::vector<bool>(t.rows.size(), false), std::vector<bool>(t.columns.size(), false)};
}

// Known figures of a point; -1 stands for a missing (null) one.
struct KnownPoint {
  double mass, distance2, inertia, inertiaPercent, quality;
  std::vector<double> coordinates, contributions, cos2;
};

struct Known {
  double totalInertia, chiSquare;
  std::vector<double> eigenvalues, percents;
  std::vector<KnownPoint> individuals, attributes;
};

// Agreement to 6 significant digits of the figure, or of its scale where
// the figure comes from the engine's single-precision factors: the engine
// finds the eigenvalues and eigenvectors to a few units of 1e-7 absolute
// (the trivial eigenvalue is 1), so a small eigenvalue, or a cos2 on a
// factor a point hardly lies on, is as exact as the larger figures of its
// kind and no more. The scales: the largest eigenvalue for eigenvalues, 100
// for percents and contributions, the factor's largest coordinate for
// coordinates, 1 for cos2 and quality. Masses, distances and inertias come
// from the table alone and agree to 6 digits of themselves.
void expectNear(double actual, double expected, const std::string& what, double scale = 0.0) {
  EXPECT_NEAR(actual, expected, 5e-6 * std::max(std::fabs(expected), scale) + 1e-12) << what;
}

void expectOptional(const std::optional<double>& actual, double expected, const std::string& what,
                    double scale = 0.0) {
  if (expected == -1) {
    EXPECT_FALSE(actual) << what;
  } else {
    ASSERT_TRUE(actual) << what;
    expectNear(*actual, expected, what, scale);
  }
}

// Every figure of the results against the known ones. The sign of each
// factor is the eigenvector's own; it is aligned on the first attribute.
void expectKnown(const Results& r, const Known& k) {
  expectNear(r.total_inertia, k.totalInertia, "total_inertia");
  expectNear(r.chi_square, k.chiSquare, "chi_square");
  ASSERT_EQ(r.eigenvalues.size(), k.eigenvalues.size());
  for (std::size_t f = 0; f < k.eigenvalues.size(); ++f) {
    expectNear(r.eigenvalues[f].value, k.eigenvalues[f], "eigenvalue", k.eigenvalues[0]);
    expectNear(r.eigenvalues[f].percent, k.percents[f], "percent", 100);
  }
  std::vector<double> sign, largest;
  for (std::size_t f = 0; f < k.attributes[0].coordinates.size(); ++f) {
    sign.push_back(
        (r.attribute_points[0].coordinates[f] < 0) == (k.attributes[0].coordinates[f] < 0) ? 1
                                                                                           : -1);
    double most = 0.0;
    for (const auto* known : {&k.individuals, &k.attributes})
      for (const KnownPoint& q : *known) most = std::max(most, std::fabs(q.coordinates[f]));
    largest.push_back(most);
  }
  const auto points = [&](const std::vector<Point>& actual, const std::vector<KnownPoint>& known) {
    ASSERT_EQ(actual.size(), known.size());
    for (std::size_t i = 0; i < known.size(); ++i) {
      const Point& p = actual[i];
      const KnownPoint& q = known[i];
      const std::string at = p.label;
      EXPECT_EQ(p.supplementary, q.mass == -1) << at;
      expectOptional(p.mass, q.mass, at + " mass");
      expectNear(p.distance2, q.distance2, at + " distance2");
      expectOptional(p.inertia, q.inertia, at + " inertia");
      expectOptional(p.inertia_percent, q.inertiaPercent, at + " inertia_percent");
      expectNear(p.quality, q.quality, at + " quality", 1);
      ASSERT_EQ(p.coordinates.size(), q.coordinates.size()) << at;
      ASSERT_EQ(p.cos2.size(), q.cos2.size()) << at;
      ASSERT_EQ(p.contributions.has_value(), !q.contributions.empty()) << at;
      for (std::size_t f = 0; f < q.coordinates.size(); ++f) {
        expectNear(sign[f] * p.coordinates[f], q.coordinates[f], at + " coordinate", largest[f]);
        expectNear(p.cos2[f], q.cos2[f], at + " cos2", 1);
        if (p.contributions)
          expectNear((*p.contributions)[f], q.contributions[f], at + " ctr", 100);
      }
    }
  };
  points(r.individual_points, k.individuals);
  points(r.attribute_points, k.attributes);
}

Results analysed(const Table& t, const Supplementary& s, std::optional<int> factors = {}) {
  std::vector<std::string> warnings;
  Results r = analyse(t, s, factors, "t", warnings);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  return r;
}

// Printed by tests/export/known_results.py, an independent double-precision
// analysis from the textbook definitions.
// clang-format off
const Known kSmall = {
    0.274645284, 22.246268,
    {0.244211606, 0.0304336787},
    {88.9189146, 11.0810854},
    {
        {0.160493827, 1.20431605, 0.193285291, 70.3763371, 1, {1.09437424, -0.0816153762}, {78.7088845, 3.51275497}, {0.994469002, 0.005530998}},
        {0.234567901, 0.204595079, 0.0479914383, 17.4739713, 1, {-0.35673633, -0.278090399}, {12.223539, 59.6054709}, {0.622013048, 0.377986952}},
        {0.296296296, 0.0806678922, 0.0239015977, 8.70271548, 1, {-0.270586059, 0.0863196203}, {8.88322696, 7.25422155}, {0.907632682, 0.092367318}},
        {0.308641975, 0.0306729412, 0.00946695715, 3.44697604, 1, {-0.0381923775, 0.170921864}, {0.184349549, 29.6275526}, {0.0475551951, 0.952444805}},
    },
    {
        {0.333333333, 0.487004798, 0.162334933, 59.1071254, 1, {0.697712599, 0.0142101017}, {66.4455005, 0.221166155}, {0.99958537, 0.000414630393}},
        {0.24691358, 0.228926316, 0.0565250162, 20.5810984, 1, {-0.394308845, 0.271010795}, {15.7199701, 59.5886719}, {0.679168161, 0.320831839}},
        {0.419753086, 0.132900358, 0.0557853354, 20.3117762, 1, {-0.322119509, -0.170702607}, {17.8345294, 40.1901619}, {0.780742651, 0.219257349}},
    },
};
// clang-format on

TEST(Analyse, KnownResultOfTheExampleTable) {
  const Table t = readLegacyTable(testing::example("small.txt"), "small.txt");
  const Results r = analysed(t, noneOf(t));
  EXPECT_EQ(r.individuals, 4);
  EXPECT_EQ(r.attributes, 3);
  EXPECT_EQ(r.factors, 2);
  EXPECT_EQ(r.total, 81.0f);
  EXPECT_EQ(r.degrees_of_freedom, 6);
  expectKnown(r, kSmall);
  // The report's own signs and figures (four decimals, as the tables print them).
  EXPECT_NEAR(r.attribute_points[0].coordinates[1], -0.0142, 5e-5);
  EXPECT_NEAR(r.individual_points[0].coordinates[0], 1.0944, 5e-5);
  EXPECT_NEAR(r.eigenvalues[1].cumulative_percent, 100.0, 1e-5);
}

// Greenacre's smoking table (staff groups by smoking habit; Theory and
// Applications of Correspondence Analysis, 1984), with the national average
// as a supplementary row and non-drinkers and drinkers as supplementary
// columns. Published: eigenvalues 0.07476, 0.01002, 0.00041; SM at
// (-0.066, 0.194), none at (-0.393, 0.030), up to the factors' signs.
// Figures printed by tests/export/known_results.py.
// clang-format off
const Known kSmoking = {
    0.0851898605, 16.4416431,
    {0.0747591059, 0.0100171805, 0.00041357408},
    {87.7558731, 11.7586535, 0.485473362},
    {
        {0.0569948187, 0.0468978133, 0.00267293236, 3.13761796, 0.892568415, {0.0657683839, 0.193737004}, {0.329765804, 21.3557601}, {0.0922320257, 0.80033639}},
        {0.0932642487, 0.12739262, 0.011881177, 13.9467032, 0.991082373, {-0.258958421, 0.243304575}, {8.36587123, 55.1150552}, {0.526399913, 0.464682461}},
        {0.264248705, 0.144992684, 0.0383141288, 44.9749871, 0.999816668, {0.380594887, 0.0106599072}, {51.2005549, 0.29976037}, {0.999032948, 0.000783719694}},
        {0.455958549, 0.0576118759, 0.0262686274, 30.8353919, 0.999810361, {-0.232951908, -0.0577439078}, {33.0973947, 15.1772191}, {0.941934118, 0.0578762422}},
        {0.129533679, 0.0467291211, 0.00605299496, 7.10529977, 0.998602503, {0.201089122, -0.0789112309}, {7.00641337, 8.05220523}, {0.865345506, 0.133256997}},
        {-1, 0.105861717, -1, -1, 0.761324371, {0.258368128, -0.117647847}, {}, {0.630578183, 0.130746188}},
    },
    {
        {0.316062176, 0.155622095, 0.049186258, 57.737221, 0.999994905, {0.393308449, 0.0304920711}, {65.3995829, 2.93359984}, {0.99402039, 0.00597451409}},
        {0.233160622, 0.0302745274, 0.00705882763, 8.28599506, 0.984015819, {-0.0994559208, -0.141064289}, {3.08498027, 46.3173682}, {0.326726163, 0.657289655}},
        {0.321243523, 0.0392544631, 0.012610242, 14.8025152, 0.983227672, {-0.196320956, -0.00735910859}, {16.5616501, 0.173675798}, {0.981848046, 0.00137962603}},
        {0.129533679, 0.126102593, 0.0163345328, 19.1742687, 0.994551986, {-0.293775985, 0.197765656}, {14.9537868, 50.5753561}, {0.684397739, 0.310154247}},
        {-1, 0.328786857, -1, -1, 0.438575109, {0.114828571, -0.361955979}, {}, {0.040103795, 0.398471314}},
        {-1, 0.00601827845, -1, -1, 0.438575109, {-0.0155356302, 0.0489705148}, {}, {0.040103795, 0.398471314}},
    },
};
// clang-format on

Table smoking() {
  return tableOf({"SM", "JM", "SE", "JE", "SC", "National average"},
                 {"none", "light", "medium", "heavy", "non-drinkers", "drinkers"},
                 {4,  2,  3,  2,  0,  11, 4,  3, 7, 4, 1, 17, 25, 10, 12, 4, 5, 46,
                  18, 24, 33, 13, 10, 78, 10, 6, 7, 2, 7, 18, 42, 29, 20, 9, 0, 0});
}

TEST(Analyse, KnownResultOfAPublishedTableWithSupplementaryPoints) {
  const Table t = smoking();
  const Supplementary s{{false, false, false, false, false, true},
                        {false, false, false, false, true, true}};
  const Results r = analysed(t, s, 2);
  EXPECT_EQ(r.individuals, 5);
  EXPECT_EQ(r.attributes, 4);
  EXPECT_EQ(r.total, 193.0f);
  EXPECT_EQ(r.degrees_of_freedom, 12);
  expectKnown(r, kSmoking);
}

TEST(Analyse, ContributionsSumTo100AndCos2StaysInItsRange) {
  const Table t = readLegacyTable(testing::example("survey.txt"), "survey.txt");
  const Results r = analysed(t, noneOf(t));
  for (const auto* points : {&r.individual_points, &r.attribute_points}) {
    for (int f = 0; f < r.factors; ++f) {
      double sum = 0.0;
      for (const Point& p : *points) sum += (*p.contributions)[static_cast<std::size_t>(f)];
      EXPECT_NEAR(sum, 100.0, 1e-3);
    }
    for (const Point& p : *points) {
      for (double c : p.cos2) EXPECT_TRUE(c >= 0.0 && c <= 1.0) << c;
      EXPECT_TRUE(p.quality >= 0.0 && p.quality <= 1.0) << p.quality;
    }
  }
  double sum = 0.0;
  for (const Eigenvalue& e : r.eigenvalues) sum += e.value;
  EXPECT_NEAR(r.total_inertia, sum, 1e-5 * sum);
}

// The same analysis by the program's own steps on the program's reading of
// the file.
std::unique_ptr<RunData> legacyRun(const std::string& bytes) {
  auto d = std::make_unique<RunData>();
  MemorySource src(bytes.data(), bytes.size());
  FreeReader reader(src, "input");
  readInput(reader, "input", *d);
  formAnalysisMatrix(*d);
  decompose(*d);
  percentageBase(*d);
  attributeCoordinates(*d);
  individualCoordinates(*d);
  return d;
}

bool sameBits(float a, Real b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b.value());
}

TEST(Analyse, EveryFigureOfTheEngineIsTheReportsBitForBit) {
  int examples = 0;
  for (const auto& e : std::filesystem::directory_iterator(
           std::filesystem::path(QUELMARO_SOURCE_DIR) / "examples")) {
    if (e.path().extension() != ".txt") continue;  // the program's tables, not questionnaires
    const std::string bytes = testing::readFile(e.path());
    const auto d = legacyRun(bytes);
    const Table t = readLegacyTable(bytes, "input");
    const Results r = analysed(t, noneOf(t));
    const std::string name = e.path().filename().string();
    ASSERT_EQ(r.factors, d->NUMFAC) << name;
    EXPECT_TRUE(sameBits(r.total, d->TOTAL)) << name;
    for (int f = 1; f < d->NUMATT; ++f) {
      EXPECT_TRUE(sameBits(r.eigenvalues[static_cast<std::size_t>(f - 1)].value,
                           d->EIGVAL[d->NUMATT - f - 1]))
          << name;
      EXPECT_TRUE(sameBits(r.eigenvalues[static_cast<std::size_t>(f - 1)].percent,
                           percentageOf(*d, d->NUMATT - f)))
          << name;
    }
    for (int f = 1; f <= d->NUMFAC; ++f) {
      for (int i = 1; i <= d->NUMIND; ++i)
        EXPECT_TRUE(sameBits(r.individual_points[static_cast<std::size_t>(i - 1)]
                                 .coordinates[static_cast<std::size_t>(f - 1)],
                             d->INDCOORD[atIND(i, f)]))
            << name << " individual " << i << " factor " << f;
      for (int j = 1; j <= d->NUMATT; ++j)
        EXPECT_TRUE(sameBits(r.attribute_points[static_cast<std::size_t>(j - 1)]
                                 .coordinates[static_cast<std::size_t>(f - 1)],
                             d->ATTCOORD[atATT(j, f)]))
            << name << " attribute " << j << " factor " << f;
    }
    ++examples;
  }
  EXPECT_GE(examples, 5);
}

TEST(Analyse, ASupplementaryCopyOfARowOrColumnGetsItsCoordinates) {
  // Row "copy" repeats row "b", row "thrice" is 3 times "c"; column "again"
  // repeats column "y".
  const Table t = tableOf(
      {"a", "b", "c", "d", "copy", "thrice"}, {"x", "y", "z", "w", "again"},
      {9, 1, 3, 2, 1, 2, 7, 1, 4, 7, 3, 3, 8, 1, 3, 1, 5, 2, 9, 5, 2, 7, 1, 4, 7, 9, 9, 24, 3, 9});
  const Supplementary s{{false, false, false, false, true, true},
                        {false, false, false, false, true}};
  const Results r = analysed(t, s, 3);
  const Point& b = r.individual_points[1];
  const Point& copy = r.individual_points[4];
  EXPECT_TRUE(copy.supplementary);
  EXPECT_FALSE(copy.mass || copy.inertia || copy.inertia_percent || copy.contributions);
  // The same values give the same proportions and sums, hence the same bits.
  EXPECT_EQ(copy.coordinates, b.coordinates);
  EXPECT_DOUBLE_EQ(copy.distance2, b.distance2);
  EXPECT_EQ(copy.cos2, b.cos2);
  const Point& c = r.individual_points[2];
  const Point& thrice = r.individual_points[5];
  const Point& y = r.attribute_points[1];
  const Point& again = r.attribute_points[4];
  for (std::size_t f = 0; f < 3; ++f) {
    EXPECT_NEAR(thrice.coordinates[f], c.coordinates[f], 1e-6);
    // A column's own coordinates come from the eigenvectors, its copy's by
    // the transition formula from the individuals: equal up to rounding.
    EXPECT_NEAR(again.coordinates[f], y.coordinates[f], 1e-5);
    EXPECT_NEAR(again.cos2[f], y.cos2[f], 1e-5);
  }
  EXPECT_NEAR(thrice.quality, c.quality, 1e-6);
}

TEST(Analyse, FactorsDefaultAndLowering) {
  const Table csv = tableOf({"a", "b", "c"}, {"x", "y", "z"}, {1, 2, 3, 3, 1, 2, 2, 3, 1});
  EXPECT_EQ(analysed(csv, noneOf(csv)).factors, 2);  // min(5, 3 - 1)
  EXPECT_EQ(analysed(csv, noneOf(csv), 0).factors, 0);
  std::vector<std::string> warnings;
  EXPECT_EQ(analyse(csv, noneOf(csv), 4, "t", warnings).factors, 2);
  EXPECT_EQ(
      warnings,
      (std::vector<std::string>{"the active table has 2 factors; reporting 2 of the 4 asked for"}));

  // Rows b and d are multiples of a: rank 1.
  const Table rank1 = tableOf({"a", "b", "c", "d"}, {"w", "x", "y", "z"},
                              {1, 2, 3, 4, 2, 4, 6, 8, 5, 1, 1, 1, 10, 2, 2, 2});
  warnings.clear();
  const Results r = analyse(rank1, noneOf(rank1), {}, "t", warnings);
  EXPECT_EQ(r.factors, 1);
  EXPECT_EQ(r.eigenvalues.size(), 3u);
  EXPECT_EQ(warnings,
            (std::vector<std::string>{"the active table has rank 1: only 1 factor with non-zero "
                                      "inertia; reporting 1 instead of the default 3"}));
  for (const Point& p : r.individual_points) EXPECT_NEAR(p.quality, 1.0, 1e-6);

  // The program's input lowers NUMFAC silently, also when supplementary
  // columns leave fewer attributes.
  Table legacy = readLegacyTable(testing::example("shops.txt"), "shops.txt");
  Supplementary s = noneOf(legacy);
  s.columns[0] = s.columns[1] = s.columns[2] = true;
  warnings.clear();
  EXPECT_EQ(analyse(legacy, s, {}, "t", warnings).factors, 2);
  EXPECT_TRUE(warnings.empty());
}

TEST(Analyse, AFailureOfTheEngineEndsAsItEndsTheProgram) {
  // A row of zeros in the program's input: the program ends with M6101.
  const Table t = readLegacyTable("3 2 1\n1\n'A' 1 2\n'B' 0 0\n'C' 2 1\n'X' 'Y'\n", "t");
  std::vector<std::string> warnings;
  try {
    analyse(t, noneOf(t), {}, "t", warnings);
    ADD_FAILURE() << "analysed";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.diagnostic.code, Code::M6101);  // 0 / 0 in the scaled table
  }
}

std::string selectionRefusal(const Table& t, const Supplementary& s) {
  try {
    checkSupplementary(t, s);
  } catch (const SelectionError& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(Analyse, SupplementaryChoicesThatLeaveNoTable) {
  const Table t = tableOf({"a", "b", "c"}, {"x", "y", "z"}, {1, 0, 0, 0, 2, 3, 0, 5, 1});
  const auto choice = [&](std::vector<bool> rows, std::vector<bool> columns) {
    return selectionRefusal(t, {std::move(rows), std::move(columns)});
  };
  EXPECT_EQ(choice({false, false, false}, {false, false, false}), "(accepted)");
  // A table of the program's format may have one attribute; the engine
  // takes it, as the program does.
  const Table one = tableOf({"a", "b"}, {"x"}, {1, 2});
  EXPECT_EQ(selectionRefusal(one, {{false, false}, {false}}), "(accepted)");
  EXPECT_EQ(choice({true, true, false}, {false, false, false}),
            "--supplementary-individuals leaves fewer than 2 active individuals");
  EXPECT_EQ(choice({false, false, false}, {false, true, true}),
            "--supplementary-attributes leaves fewer than 2 active attributes");
  EXPECT_EQ(choice({false, false, false}, {true, false, false}),
            "individual 'a' has only zeros in the active attributes (--supplementary-attributes)");
  EXPECT_EQ(choice({true, false, false}, {false, false, false}),
            "attribute 'x' has only zeros in the active individuals (--supplementary-individuals)");
  EXPECT_EQ(choice({true, false, false}, {true, false, false}),
            "supplementary individual 'a' has no counts in the active attributes");
  EXPECT_EQ(choice({false, false, true}, {false, false, true}), "(accepted)");
  const Table u = tableOf({"a", "b", "c"}, {"x", "y", "z"}, {1, 2, 0, 3, 4, 0, 0, 0, 5});
  EXPECT_EQ(selectionRefusal(u, {{false, false, true}, {false, false, false}}),
            "attribute 'z' has only zeros in the active individuals (--supplementary-individuals)");
  EXPECT_EQ(selectionRefusal(u, {{false, false, false}, {false, false, true}}),
            "individual 'c' has only zeros in the active attributes (--supplementary-attributes)");
  // A cell in a supplementary row and column counts for neither.
  EXPECT_EQ(selectionRefusal(u, {{false, false, true}, {false, false, true}}),
            "supplementary individual 'c' has no counts in the active attributes");
  const Table v = tableOf({"a", "b", "c"}, {"x", "y", "z"}, {1, 2, 0, 3, 4, 0, 5, 6, 7});
  EXPECT_EQ(selectionRefusal(v, {{false, false, true}, {false, false, true}}),
            "supplementary attribute 'z' has no counts in the active individuals");
}

}  // namespace
}  // namespace quelmaro::companion

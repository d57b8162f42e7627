// The double engine's JSON pinned byte for byte on three small tables
// (tests/golden/double), and every figure of those golden files checked
// against a computation of this test's own: the Jacobi SVD of the
// standardized residuals formed entry by entry, and each point's figures
// from their definitions (profiles, masses, the transition formula). A
// change in the last digits fails the first test; the second says whether
// the new digits are still right.
#include <gtest/gtest.h>

#include <Eigen/SVD>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/program.h"

namespace quelmaro {
namespace {

using Json = nlohmann::json;

const std::filesystem::path kGolden =
    std::filesystem::path(QUELMARO_SOURCE_DIR) / "tests" / "golden" / "double";

struct Case {
  const char* name;  // <name>.csv in, <name>.json out
  std::vector<std::string> options;
  std::vector<std::string> supplementaryRows, supplementaryColumns;
  int factors;
};

const Case kCases[] = {
    {"smoke", {}, {}, {}, 3},
    {"wine",
     {"--supplementary-individuals", "Paris again", "--supplementary-attributes", "Twice Red"},
     {"Paris again"},
     {"Twice Red"},
     2},
    {"wide", {"-k", "1"}, {}, {}, 1},
};

// A CSV table of counts as the golden inputs are written: a header of
// labels, then a label and the counts on each line; no quoting.
struct CsvTable {
  std::vector<std::string> rows, columns;
  std::vector<std::vector<double>> counts;
};

std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
  return fields;
}

CsvTable readCsv(const std::filesystem::path& path) {
  std::stringstream in(testing::readFile(path));
  CsvTable t;
  std::string line;
  std::getline(in, line);
  t.columns = fieldsOf(line);
  t.columns.erase(t.columns.begin());
  while (std::getline(in, line)) {
    std::vector<std::string> f = fieldsOf(line);
    t.rows.push_back(f[0]);
    std::vector<double> row;
    for (std::size_t j = 1; j < f.size(); ++j) row.push_back(std::stod(f[j]));
    t.counts.push_back(row);
  }
  return t;
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names)
    if (n == name) return true;
  return false;
}

// The independent analysis of the active table, and the figures of every
// point, active or supplementary, from their definitions.
struct Reference {
  double total = 0, inertia = 0;
  std::vector<double> eigenvalues;
  // Per side (0 rows, 1 columns), per point in the table's order.
  std::vector<Json> points[2];
};

Reference referenceOf(const CsvTable& t, const Case& c) {
  std::vector<std::size_t> activeRows, activeColumns;
  for (std::size_t i = 0; i < t.rows.size(); ++i)
    if (!listed(c.supplementaryRows, t.rows[i])) activeRows.push_back(i);
  for (std::size_t j = 0; j < t.columns.size(); ++j)
    if (!listed(c.supplementaryColumns, t.columns[j])) activeColumns.push_back(j);
  const auto I = static_cast<Eigen::Index>(activeRows.size());
  const auto J = static_cast<Eigen::Index>(activeColumns.size());
  Reference ref;
  Eigen::MatrixXd P(I, J);
  for (Eigen::Index i = 0; i < I; ++i)
    for (Eigen::Index j = 0; j < J; ++j)
      ref.total += P(i, j) = t.counts[activeRows[i]][activeColumns[j]];
  P /= ref.total;
  const Eigen::VectorXd r = P.rowwise().sum(), cm = P.colwise().sum().transpose();
  Eigen::MatrixXd S(I, J);
  for (Eigen::Index i = 0; i < I; ++i)
    for (Eigen::Index j = 0; j < J; ++j)
      S(i, j) = (P(i, j) - r[i] * cm[j]) / std::sqrt(r[i] * cm[j]);
  ref.inertia = S.squaredNorm();
  const Eigen::JacobiSVD<Eigen::MatrixXd> svd(S, Eigen::ComputeThinU | Eigen::ComputeThinV);
  const Eigen::Index K = std::min(I, J) - 1;
  for (Eigen::Index k = 0; k < K; ++k)
    ref.eigenvalues.push_back(std::pow(svd.singularValues()[k], 2));
  // Principal coordinates of the active points, each factor's sign set so
  // that its largest column coordinate is positive.
  Eigen::MatrixXd f(I, c.factors), g(J, c.factors);
  for (int k = 0; k < c.factors; ++k) {
    const double sigma = svd.singularValues()[k];
    for (Eigen::Index i = 0; i < I; ++i) f(i, k) = sigma * svd.matrixU()(i, k) / std::sqrt(r[i]);
    for (Eigen::Index j = 0; j < J; ++j) g(j, k) = sigma * svd.matrixV()(j, k) / std::sqrt(cm[j]);
    Eigen::Index largest = 0;
    g.col(k).cwiseAbs().maxCoeff(&largest);
    if (g(largest, k) < 0) {
      f.col(k) *= -1;
      g.col(k) *= -1;
    }
  }
  // One point from its counts over the other side's active points.
  const auto point = [&](const std::vector<double>& counts, const Eigen::VectorXd& otherMass,
                         const Eigen::MatrixXd& otherCoords, bool active, double mass) {
    double sum = 0;
    for (double x : counts) sum += x;
    double d2 = 0;
    for (std::size_t o = 0; o < counts.size(); ++o)
      d2 += std::pow(counts[o] / sum - otherMass[static_cast<Eigen::Index>(o)], 2) /
            otherMass[static_cast<Eigen::Index>(o)];
    Json p;
    p["distance2"] = d2;
    double quality = 0;
    for (int k = 0; k < c.factors; ++k) {
      double x = 0;  // the transition formula
      for (std::size_t o = 0; o < counts.size(); ++o)
        x += counts[o] / sum * otherCoords(static_cast<Eigen::Index>(o), k);
      x /= svd.singularValues()[k];
      p["coordinates"].push_back(x);
      p["standard_coordinates"].push_back(x / svd.singularValues()[k]);
      p["cos2"].push_back(x * x / d2);
      quality += x * x / d2;
      if (active)
        p["contributions"].push_back(100 * mass * x * x /
                                     ref.eigenvalues[static_cast<std::size_t>(k)]);
    }
    p["quality"] = quality;
    if (active) {
      p["mass"] = mass;
      p["inertia"] = mass * d2;
      p["inertia_percent"] = 100 * mass * d2 / ref.inertia;
    }
    return p;
  };
  // Each side's points: side 0 the rows (counts t.counts[k][o]), 1 the
  // columns (t.counts[o][k]), over the other side's active points.
  for (int side = 0; side < 2; ++side) {
    const std::vector<std::string>& labels = side == 0 ? t.rows : t.columns;
    const std::vector<std::string>& passive =
        side == 0 ? c.supplementaryRows : c.supplementaryColumns;
    const std::vector<std::size_t>& others = side == 0 ? activeColumns : activeRows;
    const Eigen::VectorXd& mass = side == 0 ? r : cm;
    for (std::size_t k = 0, a = 0; k < labels.size(); ++k) {
      std::vector<double> counts;
      for (std::size_t o : others) counts.push_back(side == 0 ? t.counts[k][o] : t.counts[o][k]);
      const bool active = !listed(passive, labels[k]);
      const double m = active ? mass[static_cast<Eigen::Index>(a++)] : 0;
      ref.points[side].push_back(point(counts, side == 0 ? cm : r, side == 0 ? g : f, active, m));
    }
  }
  return ref;
}

// Figures to 2e-14 of their size (of 1 for those below it), times the
// condition of what they depend on: the engine decomposes the Gram matrix
// S^T S, whose rounding is of the order of the largest eigenvalue, so a
// factor k's vectors, and the coordinates, cos2 and contributions on it,
// are known to lambda_1 / lambda_k of that.
void expectNear(const Json& got, double want, const std::string& what, double condition = 1.0) {
  ASSERT_TRUE(got.is_number()) << what << " is " << got;
  EXPECT_NEAR(got.get<double>(), want, 2e-14 * condition * std::max(1.0, std::fabs(want)))
      << what;
}

TEST(GoldenDouble, TheJsonIsTheGoldenFileByteForByte) {
  testing::TempDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string csv = std::string(c.name) + ".csv";
    testing::writeFile(dir / csv, testing::readFile(kGolden / csv));
    std::vector<std::string> args{csv};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const testing::Outcome o = testing::runExport(args, dir);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, testing::readFile(kGolden / (std::string(c.name) + ".json")));
  }
}

TEST(GoldenDouble, EveryFigureOfTheGoldenFilesAgreesWithTheDenseSvd) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const CsvTable t = readCsv(kGolden / (std::string(c.name) + ".csv"));
    const Reference ref = referenceOf(t, c);
    const Json j = Json::parse(testing::readFile(kGolden / (std::string(c.name) + ".json")));
    EXPECT_EQ(j["engine"], "double");
    EXPECT_EQ(j["rows"], t.rows.size() - c.supplementaryRows.size());
    EXPECT_EQ(j["columns"], t.columns.size() - c.supplementaryColumns.size());
    EXPECT_EQ(j["factors"], c.factors);
    EXPECT_EQ(j["total"].get<double>(), ref.total);
    expectNear(j["total_inertia"], ref.inertia, "total_inertia");
    expectNear(j["chi_square"], ref.total * ref.inertia, "chi_square");
    EXPECT_EQ(j["degrees_of_freedom"],
              (j["rows"].get<int>() - 1) * (j["columns"].get<int>() - 1));
    EXPECT_EQ(j["eigenvalues_complete"], true);
    ASSERT_EQ(j["eigenvalues"].size(), ref.eigenvalues.size());
    double cumulative = 0;
    for (std::size_t k = 0; k < ref.eigenvalues.size(); ++k) {
      const Json& e = j["eigenvalues"][k];
      const std::string what = "eigenvalue " + std::to_string(k + 1);
      EXPECT_EQ(e["factor"], k + 1);
      expectNear(e["value"], ref.eigenvalues[k], what);
      cumulative += 100 * ref.eigenvalues[k] / ref.inertia;
      expectNear(e["percent"], 100 * ref.eigenvalues[k] / ref.inertia, what + " percent");
      expectNear(e["cumulative_percent"], cumulative, what + " cumulative percent");
      if (k < static_cast<std::size_t>(c.factors))
        EXPECT_LT(e["residual"].get<double>(), 1e-14) << what;
      else
        EXPECT_TRUE(e["residual"].is_null()) << what;
    }
    std::vector<double> condition;
    for (int k = 0; k < c.factors; ++k)
      condition.push_back(ref.eigenvalues[0] / ref.eigenvalues[static_cast<std::size_t>(k)]);
    const char* sides[] = {"row_points", "column_points"};
    for (int side = 0; side < 2; ++side) {
      const Json& points = j[sides[side]];
      const std::vector<std::string>& labels = side == 0 ? t.rows : t.columns;
      ASSERT_EQ(points.size(), labels.size());
      for (std::size_t p = 0; p < labels.size(); ++p) {
        const Json &got = points[p], &want = ref.points[side][p];
        const std::string what = labels[p] + " ";
        EXPECT_EQ(got["label"], labels[p]);
        EXPECT_EQ(got["supplementary"], !want.contains("mass")) << what;
        for (const char* key : {"mass", "distance2", "inertia", "inertia_percent", "quality"})
          if (want.contains(key))
            expectNear(got[key], want[key].get<double>(), what + key,
                       std::string(key) == "quality" ? condition.back() : 1.0);
          else
            EXPECT_TRUE(got[key].is_null()) << what << key;
        for (const char* key : {"coordinates", "standard_coordinates", "contributions", "cos2"}) {
          if (!want.contains(key)) {
            EXPECT_TRUE(got[key].is_null()) << what << key;
            continue;
          }
          ASSERT_EQ(got[key].size(), want[key].size()) << what << key;
          for (std::size_t k = 0; k < want[key].size(); ++k)
            expectNear(got[key][k], want[key][k].get<double>(),
                       what + key + " " + std::to_string(k + 1), condition[k]);
        }
      }
    }
    // Each factor's description: every point of each side once, in
    // ascending order of its coordinate (points whose coordinates agree to
    // the tolerance, such as a supplementary copy of an active row, in
    // either order), with the reference's figures on that factor and the
    // pole its reference contribution gives (above 100 over the active
    // points of its side).
    ASSERT_EQ(j["factor_descriptions"].size(), static_cast<std::size_t>(c.factors));
    const char* described[] = {"rows", "columns"};
    for (int k = 0; k < c.factors; ++k) {
      const std::size_t f = static_cast<std::size_t>(k);
      const Json& d = j["factor_descriptions"][f];
      EXPECT_EQ(d["factor"], k + 1);
      for (int side = 0; side < 2; ++side) {
        const std::vector<std::string>& labels = side == 0 ? t.rows : t.columns;
        const std::vector<std::string>& supplementary =
            side == 0 ? c.supplementaryRows : c.supplementaryColumns;
        const Json& listed = d[described[side]];
        ASSERT_EQ(listed.size(), labels.size());
        const double average = 100.0 / static_cast<double>(labels.size() - supplementary.size());
        std::vector<std::string> seen;
        double previous = -INFINITY;
        for (std::size_t i = 0; i < listed.size(); ++i) {
          const Json& got = listed[i];
          const std::string what = std::string(described[side]) + " " + std::to_string(i + 1) +
                                   " of factor " + std::to_string(k + 1);
          const auto at = std::find(labels.begin(), labels.end(), got["label"].get<std::string>());
          ASSERT_NE(at, labels.end()) << what;
          seen.push_back(*at);
          const Json& want = ref.points[side][static_cast<std::size_t>(at - labels.begin())];
          const double coordinate = want["coordinates"][f].get<double>();
          EXPECT_GE(coordinate, previous - 2e-14 * condition[f]) << what;
          previous = coordinate;
          expectNear(got["coordinate"], coordinate, what, condition[f]);
          expectNear(got["cos2"], want["cos2"][f].get<double>(), what, condition[f]);
          if (!want.contains("contributions")) {
            EXPECT_TRUE(got["contribution"].is_null()) << what;
            EXPECT_TRUE(got["pole"].is_null()) << what;
            continue;
          }
          const double contribution = want["contributions"][f].get<double>();
          expectNear(got["contribution"], contribution, what, condition[f]);
          if (contribution > average)
            EXPECT_EQ(got["pole"], coordinate < 0 ? "negative" : "positive") << what;
          else
            EXPECT_TRUE(got["pole"].is_null()) << what;
        }
        std::sort(seen.begin(), seen.end());
        std::vector<std::string> all = labels;
        std::sort(all.begin(), all.end());
        EXPECT_EQ(seen, all) << described[side] << " of factor " << k + 1;
      }
    }
  }
}

}  // namespace
}  // namespace quelmaro

// The correspondence analysis of a small table through the quelmaro
// library: staff groups of a company by their smoking (Greenacre's table),
// given as compressed rows as SciPy or Eigen hold them, with one more group
// placed as a supplementary row. Prints the principal inertias and the
// groups' coordinates on the first two factors.
#include <quelmaro/ca.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

int main() {
  // Rows: senior managers, junior managers, senior employees, junior
  // employees, secretaries; columns: none, light, medium, heavy.
  const std::vector<std::int32_t> offsets{0, 4, 8, 12, 16, 20};
  const std::vector<std::int32_t> columns{0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
  const std::vector<double> counts{4, 2, 3, 2, 4, 3, 7, 4, 25, 10, 12, 4, 18, 24, 33, 13, 10, 6, 7, 2};
  const std::vector<std::string> groups{"SM", "JM", "SE", "JE", "SC"};
  const std::vector<std::string> smoking{"none", "light", "medium", "heavy"};
  quelmaro::TableView table = quelmaro::TableView::compressedRows(
      5, 4, std::span<const std::int32_t>(offsets), std::span<const std::int32_t>(columns),
      std::span<const double>(counts));
  table.row_labels = groups;
  table.column_labels = smoking;

  // A national survey's shares, as a supplementary row over the same columns.
  const std::vector<double> national{42, 29, 20, 9};
  const std::vector<std::string> nationalLabel{"national"};
  quelmaro::TableView more = quelmaro::TableView::dense(1, 4, std::span<const double>(national));
  more.row_labels = nationalLabel;

  quelmaro::CaOptions options;
  options.factors = 2;
  options.more_supplementary_rows = &more;
  try {
    const quelmaro::Results r = quelmaro::analyse(table, options);
    std::printf("total inertia %.6f\n", r.total_inertia);
    for (const quelmaro::Eigenvalue& e : r.eigenvalues)
      std::printf("factor %d: %.6f (%.2f%%)\n", e.factor, e.value, e.percent);
    for (const quelmaro::Point& p : r.individual_points)
      std::printf("%-8s %s %9.5f %9.5f\n", p.label.c_str(), p.supplementary ? "sup" : "   ",
                  p.coordinates[0], p.coordinates[1]);
  } catch (const quelmaro::InputError& e) {
    std::fprintf(stderr, "smoking: %s\n", e.what());
    return 1;
  } catch (const quelmaro::RunError& e) {
    std::fprintf(stderr, "smoking: %s\n", e.what());
    return 1;
  }
  return 0;
}

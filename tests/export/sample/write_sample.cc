// Test tool: writes the page and the maps of a sample Results into a
// folder (created if missing), for the browser test and for looking at
// them.
//   write_sample small|clusters DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "export/maps/html_page.h"
#include "export/maps/svg_map.h"
#include "sample_results.h"

namespace {

bool write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quelmaro::companion;
  const std::string kind = argc == 3 ? argv[1] : "";
  if (kind != "small" && kind != "clusters") {
    std::fprintf(stderr, "usage: write_sample small|clusters DIR\n");
    return 2;
  }
  Results r = kind == "small" ? quelmaro::testing::smallResults()
                              : quelmaro::testing::clusteredResults(7, 80, 20, 3);
  const std::string dir = argv[2];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::vector<SvgMap> maps = svgMaps(r);
  bool ok = write(dir + "/page.html", htmlPage(r, maps));
  for (const SvgMap& map : maps)
    ok = ok && write(dir + "/" + svgMapFileName(map.h, map.v), svgFile(map));
  if (!ok) std::fprintf(stderr, "write_sample: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}

// Writes the benchmarks' document-term table (zipf_table.h) in Matrix
// Market format, rows in order, as SciPy writes a CSR matrix:
//
//   generate_table ROWS COLUMNS NONZEROS [FILE]   (default: standard output)
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zipf_table.h"

namespace {

std::uint64_t number(const char* text) {
  std::uint64_t v = 0;
  const char* end = text + std::char_traits<char>::length(text);
  const auto r = std::from_chars(text, end, v);
  if (r.ec != std::errc() || r.ptr != end || v == 0) {
    std::fprintf(stderr, "generate_table: '%s' is not a positive whole number\n", text);
    std::exit(2);
  }
  return v;
}

class Out {
 public:
  explicit Out(std::FILE* f) : f_(f) {}
  ~Out() { flush(); }
  void put(std::string_view s) {
    buf_ += s;
    if (buf_.size() > (1 << 20)) flush();
  }
  void put(std::uint64_t v) {
    char b[24];
    const auto r = std::to_chars(b, b + sizeof b, v);
    buf_.append(b, r.ptr);
  }
  void flush() {
    if (std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size()) {
      std::perror("generate_table");
      std::exit(1);
    }
    buf_.clear();
  }

 private:
  std::FILE* f_;
  std::string buf_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: generate_table ROWS COLUMNS NONZEROS [FILE]\n");
    return 2;
  }
  const std::uint64_t rows = number(argv[1]), columns = number(argv[2]), nonzeros = number(argv[3]);
  if (nonzeros > rows * columns / 2) {
    std::fprintf(stderr, "generate_table: at most half the cells can be nonzero\n");
    return 2;
  }
  std::FILE* f = argc == 5 ? std::fopen(argv[4], "wb") : stdout;
  if (f == nullptr) {
    std::perror(argv[4]);
    return 1;
  }
  Out out(f);
  const auto sizes = [&] {
    for (std::uint64_t v : {rows, columns}) {
      out.put(v);
      out.put(" ");
    }
    out.put(nonzeros);
    out.put("\n");
  };
  out.put("%%MatrixMarket matrix coordinate integer general\n% generate_table ");
  sizes();
  sizes();
  quelmaro::bench::zipfTable(rows, columns, nonzeros,
                             [&](std::uint64_t r, std::uint64_t w, std::uint64_t count) {
                               out.put(r + 1);
                               out.put(" ");
                               out.put(w + 1);
                               out.put(" ");
                               out.put(count);
                               out.put("\n");
                             });
  out.flush();
  if (f != stdout && std::fclose(f) != 0) {
    std::perror(argv[4]);
    return 1;
  }
  return 0;
}

// The record reader's speed: a CSV table of 100,000 rows of 20 counts
// (about 6 MB), quoted labels included, read record by record from memory
// and from a pipe, in bytes a second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "export/tables/records.h"

namespace quelmaro::companion {
namespace {

// Built on the first call and kept, so both benchmarks read the same bytes.
const std::string& wideCsv() {
  static const std::string csv = [] {
    std::string s = "x";
    for (int j = 0; j < 20; ++j) {
      s += ",a";
      s += std::to_string(j);
    }
    s += "\r\n";
    for (int i = 0; i < 100000; ++i) {
      // Every tenth label holds a comma and so needs its quotes: "row, 10" still counts as one
      // field.
      s += i % 10 == 0 ? "\"row, " : "row";
      s += std::to_string(i);
      if (i % 10 == 0) s += '"';
      for (int j = 0; j < 20; ++j) {
        s += ',';
        // Values run from 0 to 999; i = 2, j = 3 gives 62 + 21 = 83.
        s += std::to_string((i * 31 + j * 7) % 1000);
      }
      s += "\r\n";
    }
    return s;
  }();
  return csv;
}

// Drains the reader, so each pass needs a new one; 100,001 records of 21 fields give 2,100,021.
std::size_t fieldsOf(RecordReader& r) {
  std::vector<std::string> fields;
  std::size_t n = 0;
  while (r.next(fields)) n += fields.size();
  return n;
}

void BM_RecordsFromMemory(benchmark::State& state) {
  for (auto _ : state) {
    RecordReader r(std::string_view(wideCsv()), "bench", ',');
    benchmark::DoNotOptimize(fieldsOf(r));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wideCsv().size()));
}
BENCHMARK(BM_RecordsFromMemory)->Unit(benchmark::kMillisecond);

void BM_RecordsFromAPipe(benchmark::State& state) {
  for (auto _ : state) {
    int p[2];
    if (::pipe(p) != 0) state.SkipWithError("no pipe");
    // A pipe holds far less than the table, so the writing needs its own thread while this one
    // reads; closing w lets the reader see the end.
    std::thread writer([w = p[1]] {
      const std::string& s = wideCsv();
      for (std::size_t at = 0; at < s.size();) {
        // A write may take only part of the bytes.
        const ssize_t n = ::write(w, s.data() + at, s.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      ::close(w);
    });
    RecordReader r(p[0], "bench", ',');
    benchmark::DoNotOptimize(fieldsOf(r));
    // Joined before the read end closes, as writing to a pipe without a reader raises SIGPIPE.
    writer.join();
    ::close(p[0]);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wideCsv().size()));
}
BENCHMARK(BM_RecordsFromAPipe)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelmaro::companion

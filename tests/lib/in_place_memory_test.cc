// A view the engine reads in place is not copied: while the library
// analyses a compressed view, the heap it holds at once (counted by this
// test program's own operator new) stays below 1.5 times the view's bytes,
// where a copy of the view and the engine's transpose of it (the route of
// a view it cannot read in place) would take twice them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "quelmaro/ca.h"

namespace {

// The heap held through operator new while counting is on, and its peak.
// Each block carries its size (and whether it was counted) in a header.
std::atomic<bool> counting{false};
std::atomic<std::int64_t> held{0}, peak{0};
constexpr std::size_t kHeader = 16;

void* allocate(std::size_t n) {
  auto* p = static_cast<unsigned char*>(std::malloc(n + kHeader));
  if (!p) throw std::bad_alloc();
  const bool counted = counting.load();
  *reinterpret_cast<std::size_t*>(p) = counted ? n : 0;
  if (counted) {
    const std::int64_t now = held += static_cast<std::int64_t>(n);
    std::int64_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
  }
  return p + kHeader;
}

void release(void* q) noexcept {
  if (!q) return;
  auto* p = static_cast<unsigned char*>(q) - kHeader;
  held -= static_cast<std::int64_t>(*reinterpret_cast<std::size_t*>(p));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace quelmaro {
namespace {

// A random 3,000 x 1,200 table of some 30 % nonzeros in compressed lines
// in order (rows, or columns): int32 offsets and indices, double values.
struct Lines {
  std::vector<std::int32_t> offsets{0}, indices;
  std::vector<double> values;
  std::size_t bytes() const {
    return offsets.size() * sizeof(std::int32_t) + indices.size() * sizeof(std::int32_t) +
           values.size() * sizeof(double);
  }
};

Lines randomLines(std::size_t outer, std::size_t inner) {
  std::mt19937 random(4);
  std::uniform_int_distribution<int> cell(0, 9);
  Lines l;
  for (std::size_t o = 0; o < outer; ++o) {
    for (std::size_t i = 0; i < inner; ++i)
      if (const int x = cell(random); x < 3 || i == o % inner) {
        l.indices.push_back(static_cast<std::int32_t>(i));
        l.values.push_back(x + 1);
      }
    l.offsets.push_back(static_cast<std::int32_t>(l.values.size()));
  }
  return l;
}

// The peak heap the analysis holds beyond what it started with.
std::int64_t peakOf(const TableView& view, const CaOptions& options) {
  peak = held.load();
  const std::int64_t before = held.load();
  counting = true;
  const Results r = analyse(view, options);
  counting = false;
  EXPECT_EQ(r.factors, 5);
  return peak.load() - before;
}

TEST(LibraryMemory, AViewReadInPlaceIsNotCopied) {
  constexpr std::size_t kRows = 3000, kColumns = 1200;
  CaOptions options;
  options.factors = 5;
  options.threads = 2;
  for (const bool byRow : {true, false}) {
    SCOPED_TRACE(byRow ? "compressed rows" : "compressed columns");
    const Lines l = byRow ? randomLines(kRows, kColumns) : randomLines(kColumns, kRows);
    const std::span<const std::int32_t> o(l.offsets), i(l.indices);
    const std::span<const double> v(l.values);
    const TableView view = byRow ? TableView::compressedRows(kRows, kColumns, o, i, v)
                                 : TableView::compressedColumns(kRows, kColumns, o, i, v);
    const std::int64_t grown = peakOf(view, options);
    EXPECT_LT(static_cast<double>(grown), 1.5 * static_cast<double>(l.bytes()))
        << grown << " bytes held at once for a view of " << l.bytes();
  }
}

}  // namespace
}  // namespace quelmaro

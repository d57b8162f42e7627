// Fuzz target: the free-form reader on arbitrary bytes.
//
// The first bytes choose the statement: byte 0 the number of items, byte 1
// the size of the windows the bytes are handed over in, then one byte per
// item for its type (integer, real, or a text of 1 to 4 characters). The
// rest is the text read, with that item list, statement after statement
// until the run ends or the bytes are used up.
//
// Besides not crashing, every statement must keep these: a failure is a
// read diagnostic for this statement and file; no item is written outside
// its place; every real read is finite; a completed statement leaves the
// source at the start of a line; the source is not asked again once it has
// reported its end. And the same text with CR LF line ends, handed over
// a byte at a time, must read the same values with the same ending.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "text/byte_source.h"
#include "fault/fault.h"
#include "text/freeform_read.h"
#include "require.h"

namespace quelmaro::fuzz {
namespace {

constexpr std::string_view kFileName = "fuzz-input";
constexpr int kMaxItems = 24;
constexpr unsigned char kGuard = 0xA5;
constexpr std::int32_t kIntSentinel = -123456789;
constexpr float kRealSentinel = 12345.0f;

// The text in windows of a fixed size; refuses to be asked after its end.
class WindowSource final : public ByteSource {
 public:
  WindowSource(const unsigned char* data, std::size_t size, std::size_t window)
      : data_(data), size_(size), window_(window) {
    cur_ = end_ = data_;
  }

  std::size_t consumed() const { return static_cast<std::size_t>(cur_ - data_); }
  bool ended() const { return ended_; }
  int lastByte() const { return consumed() == 0 ? -1 : data_[consumed() - 1]; }

 private:
  bool refill() override {
    require(!ended_, "the source was asked again after its end");
    const std::size_t at = consumed();
    if (at == size_) {
      ended_ = true;
      return false;
    }
    cur_ = data_ + at;
    end_ = data_ + std::min(size_, at + window_);
    return true;
  }

  const unsigned char* data_;
  std::size_t size_;
  std::size_t window_;
  bool ended_ = false;
};

// One item's place, with guard bytes around it.
struct Slot {
  std::array<unsigned char, 8> before;
  std::int32_t integer;
  Real real;
  std::array<char, 4> text;
  std::array<unsigned char, 8> after;
};

void fillGuards(Slot& s) {
  s.before.fill(kGuard);
  s.after.fill(kGuard);
  s.integer = kIntSentinel;
  s.real = kRealSentinel;
  s.text.fill(static_cast<char>(kGuard));
}

bool guardsHold(const Slot& s, const ReadItem& item) {
  auto guard = [](unsigned char c) { return c == kGuard; };
  if (!std::all_of(s.before.begin(), s.before.end(), guard)) return false;
  if (!std::all_of(s.after.begin(), s.after.end(), guard)) return false;
  const int textUsed = item.type == ReadItem::Type::Text ? item.len : 0;
  for (int k = textUsed; k < 4; ++k)
    if (static_cast<unsigned char>(s.text[static_cast<std::size_t>(k)]) != kGuard) return false;
  if (item.type != ReadItem::Type::Int && s.integer != kIntSentinel) return false;
  if (item.type != ReadItem::Type::Real && s.real.value() != kRealSentinel) return false;
  return true;
}

bool isReadCode(Code c) {
  switch (c) {
    case Code::F6501: case Code::F6100: case Code::F6101: case Code::F6302: case Code::F6303:
    case Code::F6103: case Code::F6104: case Code::F6502: case Code::F6503: case Code::F6504:
    case Code::F6505:
      return true;
    default:
      return false;
  }
}

ReadItem itemFor(unsigned char b, Slot& s) {
  switch (b % 3) {
    case 0: return ReadItem::integer(s.integer);
    case 1: return ReadItem::real(s.real);
    default: return ReadItem::text(s.text.data(), 1 + (b / 3) % 4);
  }
}

void checkSlots(const std::vector<Slot>& slots, const std::vector<ReadItem>& items) {
  for (std::size_t k = 0; k < items.size(); ++k) {
    require(guardsHold(slots[k], items[k]), "an item was written outside its place");
    if (items[k].type == ReadItem::Type::Real)
      require(std::isfinite(slots[k].real.value()), "a real item holds a value that is not finite");
  }
}

// What the statements read: the items after each statement, and how the
// last one ended.
struct Reading {
  std::vector<std::string> after;  // the items' bytes after each statement
  bool failed = false;
  Code code = Code::F6501;
  int stmt = 0;

  bool operator==(const Reading&) const = default;
};

std::string bytesOf(const std::vector<Slot>& slots) {
  std::string s;
  for (const Slot& slot : slots) {
    s.append(reinterpret_cast<const char*>(&slot.integer), sizeof slot.integer);
    s.append(reinterpret_cast<const char*>(&slot.real), sizeof slot.real);
    s.append(slot.text.data(), slot.text.size());
  }
  return s;
}

// Reads the text with the item list of the header, statement after
// statement, checking every statement's properties on the way.
Reading readStatements(std::span<const unsigned char> types, std::string_view text,
                       std::size_t window) {
  std::vector<Slot> slots(types.size());
  std::vector<ReadItem> items;
  for (std::size_t k = 0; k < types.size(); ++k) {
    fillGuards(slots[k]);
    items.push_back(itemFor(types[k], slots[k]));
  }

  WindowSource source(reinterpret_cast<const unsigned char*>(text.data()), text.size(), window);
  FreeReader reader(source, kFileName);
  Reading r;
  // Every statement but one of no items at the end takes at least a byte.
  const std::size_t maxStatements = text.size() + 1;
  int stmt = 1;
  try {
    for (std::size_t n = 0; n < maxStatements; ++n, ++stmt) {
      reader.read(stmt, items);
      checkSlots(slots, items);
      r.after.push_back(bytesOf(slots));
      require(source.ended() || source.lastByte() == '\n',
              "a statement did not end at the start of a line");
      if (source.ended()) break;
    }
  } catch (const RunEnd& end) {
    checkSlots(slots, items);
    require(!end.stopped, "the reader stopped the run");
    const Diagnostic& d = end.diagnostic;
    require(d.kind == Kind::Read, "a reader failure is not a read diagnostic");
    require(d.name == kFileName, "the diagnostic names another file", d.name);
    require(d.stmt == stmt, "the diagnostic names another statement");
    require(isReadCode(d.code), "a reader failure with a code of another kind",
            std::string(codeText(d.code)));
    require(d.code != Code::F6501 || source.ended(),
            "end of file reported before the bytes were used up");
    r.after.push_back(bytesOf(slots));
    r.failed = true;
    r.code = d.code;
    r.stmt = d.stmt;
  }
  return r;
}

}  // namespace
}  // namespace quelmaro::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quelmaro::fuzz;
  auto header = [&](std::size_t k) -> unsigned char { return k < size ? data[k] : 0; };
  const std::size_t count = header(0) % (kMaxItems + 1);
  const std::size_t window = header(1) < 16 ? 1 + header(1) : size + 1;
  std::vector<unsigned char> types(count);
  for (std::size_t k = 0; k < count; ++k) types[k] = header(2 + k);
  const std::size_t start = std::min(size, 2 + count);
  const std::string_view text(reinterpret_cast<const char*>(data) + start, size - start);

  const Reading first = readStatements(types, text, window);
  // The same statements on CR LF line ends, handed over a byte at a time.
  require(readStatements(types, withCrLf(text), 1) == first,
          "the reading changed with CR LF line ends or another window size");
  return 0;
}

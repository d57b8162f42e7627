// Formatted and free-form write statements.
//
// A format is written as text in the field notation of the printed records:
// literals in single or double quotes (a doubled quote stands for one), nX,
// /, Iw, Fw.d, Ew.d, Aw and repeat counts such as 7F10.4 or 40A2, separated
// by commas (optional around /). A statement applies its format to a list of
// items and hands each finished record to a sink; when items are left at
// the end of the format, the format reverts to its first descriptor.
//
// A Format is the text read into its descriptors; a constexpr Format is
// read when the program is compiled, and a fault in its text (an unknown
// descriptor, a literal without its closing quote, Fw or Ew without
// decimals) does not compile.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "text/iden.h"
#include "arith/real.h"

namespace quelmaro {

struct Item {
  enum class Type : std::uint8_t { Int, Real, Text };
  Type type = Type::Int;
  std::int32_t i = 0;
  float r = 0.0f;
  const char* text = nullptr;
  int len = 0;

  static Item integer(std::int32_t v) { return {Type::Int, v, 0.0f, nullptr, 0}; }
  static Item real(Real v) { return {Type::Real, 0, v.value(), nullptr, 0}; }
  static Item chars(const char* s, int n) { return {Type::Text, 0, 0.0f, s, n}; }
  static Item iden(const Iden& d) { return chars(d.data(), 2); }
};

// A fixed-capacity list of items for one statement.
template <int N>
class ItemList {
 public:
  ItemList& add(Item it) {
    items_[size_++] = it;
    return *this;
  }
  operator std::span<const Item>() const { return {items_.data(), static_cast<std::size_t>(size_)}; }

 private:
  std::array<Item, N> items_{};
  int size_ = 0;
};

// One descriptor of a format.
struct Descriptor {
  enum class Kind : std::uint8_t { Literal, Skip, EndRecord, Int, Fixed, Exp, Chars };
  Kind kind = Kind::Literal;
  int repeat = 1;
  int w = 0;        // the field width, or n of nX
  int d = 0;        // the digits after the point of Fw.d and Ew.d
  int textAt = 0;   // a literal's text: where it starts in the format's characters
  int textLen = 0;  // and its length

  constexpr bool isData() const {
    return kind == Kind::Int || kind == Kind::Fixed || kind == Kind::Exp || kind == Kind::Chars;
  }
};

// The descriptors of a format and the characters of its literals (a
// doubled quote already made one). It holds no pointer, so a constant
// Format needs no relocation when the program starts.
class Format {
 public:
  // No format of the program comes near these.
  static constexpr int kMaxDescriptors = 20;
  static constexpr int kMaxLiteralChars = 160;

  constexpr explicit Format(std::string_view text);

  constexpr std::span<const Descriptor> descriptors() const {
    return {list_.data(), static_cast<std::size_t>(count_)};
  }
  // The text of a literal descriptor.
  constexpr std::string_view literal(const Descriptor& d) const {
    return {chars_.data() + d.textAt, static_cast<std::size_t>(d.textLen)};
  }

 private:
  // Not constexpr: reaching it while a constant is read stops the compiler.
  static void fault(const char* what) {
    assert(false && "fault in a format");
    (void)what;
  }

  class Reader;

  constexpr void add(const Descriptor& d) {
    if (count_ == kMaxDescriptors) return fault("too many descriptors");
    list_[static_cast<std::size_t>(count_++)] = d;
  }
  constexpr bool addChar(char c) {
    if (used_ == kMaxLiteralChars) {
      fault("too much literal text");
      return false;
    }
    chars_[static_cast<std::size_t>(used_++)] = c;
    return true;
  }

  std::array<Descriptor, kMaxDescriptors> list_{};
  std::array<char, kMaxLiteralChars> chars_{};
  int count_ = 0;
  int used_ = 0;
};

// Reads a format text one descriptor at a time.
class Format::Reader {
 public:
  constexpr explicit Reader(std::string_view text) : text_(text) {}

  // Adds the next descriptor to f; false at the end of the text.
  constexpr bool next(Format& f) {
    using Kind = Descriptor::Kind;
    while (peek() == ' ' || peek() == ',') ++pos_;
    if (atEnd()) return false;
    const char c = peek();
    if (c == '\'' || c == '"') {
      literal(f);
      return true;
    }
    Descriptor d;
    if (c == '/') {
      ++pos_;
      d.kind = Kind::EndRecord;
      f.add(d);
      return true;
    }
    const int count = number();
    skipBlanks();
    const char letter = atEnd() ? '\0' : text_[pos_++];
    switch (letter) {
      case 'X':
        d.kind = Kind::Skip;
        d.w = count < 0 ? 1 : count;
        f.add(d);
        return true;
      case 'I': d.kind = Kind::Int; break;
      case 'F': d.kind = Kind::Fixed; break;
      case 'E': d.kind = Kind::Exp; break;
      case 'A': d.kind = Kind::Chars; break;
      default:
        fault("unknown descriptor");  // skipped when the program runs
        return true;
    }
    d.repeat = count < 0 ? 1 : count;
    const int w = number();
    d.w = w < 0 ? 0 : w;
    if (d.kind == Kind::Fixed || d.kind == Kind::Exp) {
      skipBlanks();
      if (peek() == '.') {
        ++pos_;
      } else {
        fault("Fw.d and Ew.d need their decimals");
      }
      const int decimals = number();
      d.d = decimals < 0 ? 0 : decimals;
    }
    f.add(d);
    return true;
  }

 private:
  constexpr bool atEnd() const { return pos_ >= text_.size(); }
  constexpr char peek() const { return atEnd() ? '\0' : text_[pos_]; }
  constexpr void skipBlanks() {
    while (peek() == ' ') ++pos_;
  }
  // An unsigned number, or -1 when none stands here.
  constexpr int number() {
    skipBlanks();
    int n = -1;
    while (peek() >= '0' && peek() <= '9') {
      n = (n < 0 ? 0 : n * 10) + (peek() - '0');
      ++pos_;
    }
    return n;
  }
  // A literal from its opening quote; a doubled quote stands for one.
  constexpr void literal(Format& f) {
    Descriptor d;
    d.kind = Descriptor::Kind::Literal;
    d.textAt = f.used_;
    const char quote = text_[pos_++];
    while (!atEnd()) {
      if (text_[pos_] == quote) {
        if (pos_ + 1 >= text_.size() || text_[pos_ + 1] != quote) break;
        ++pos_;
      }
      if (f.addChar(text_[pos_])) ++d.textLen;
      ++pos_;
    }
    if (atEnd()) fault("literal without its closing quote");
    if (!atEnd()) ++pos_;
    f.add(d);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

constexpr Format::Format(std::string_view text) {
  Reader reader{text};
  while (reader.next(*this)) {
  }
}

// Where finished records go: the console, a disk file or a device.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // One complete record; stmt is the statement that wrote it.
  virtual void record(int stmt, std::string_view chars) = 0;
};

// One formatted write statement. An item that its descriptor does not take
// (a real under Iw, an integer under Aw) fills its field with asterisks.
void formattedWrite(RecordSink& sink, int stmt, const Format& format,
                    std::span<const Item> items);
// The same with the format read from its text first.
void formattedWrite(RecordSink& sink, int stmt, std::string_view format,
                    std::span<const Item> items);

// One free-form write statement (list-directed output): texts as they
// stand, reals and integers right-justified in 15 columns.
void freeWrite(RecordSink& sink, int stmt, std::span<const Item> items);

}  // namespace quelmaro

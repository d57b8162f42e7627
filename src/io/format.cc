// Formatted and free-form write statements: the format text is read
// descriptor by descriptor as the items are written, and each record is
// built in a fixed buffer and handed to the sink when it ends.
#include "io/format.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstddef>

#include "io/fields.h"

namespace quelmaro {
namespace {

// Longer than any record of the program (the plot's grid rows are 81).
constexpr int kRecordSize = 256;

// Room of a free-form record, and the field width of a number in it.
constexpr int kFreeRoom = 79;
constexpr int kFreeField = 15;

// The record being built: its characters and the blanks that an nX has
// asked for but that no field or literal has followed yet.
class Record {
 public:
  Record(RecordSink& sink, int stmt) : sink_(sink), stmt_(stmt) {}

  void skip(int n) { pending_ += n; }

  // Writes the pending blanks, then the characters.
  void put(const char* s, int n) {
    writePending();
    append(s, n);
  }
  void put(char c) { put(&c, 1); }
  void blanks(int n) {
    for (int i = 0; i < n; ++i) put(' ');
  }

  // Ends the record; blanks still pending are dropped.
  void end() {
    sink_.record(stmt_, std::string_view(buf_.data(), static_cast<std::size_t>(len_)));
    len_ = 0;
    pending_ = 0;
  }

 private:
  void writePending() {
    const int n = pending_;
    pending_ = 0;
    for (int i = 0; i < n; ++i) append(" ", 1);
  }
  void append(const char* s, int n) {
    n = std::min(n, kRecordSize - len_);  // a longer record is cut
    std::copy_n(s, n, buf_.data() + len_);
    len_ += n;
  }

  RecordSink& sink_;
  int stmt_;
  int len_ = 0;
  int pending_ = 0;
  std::array<char, kRecordSize> buf_;
};

struct Descriptor {
  enum class Kind : std::uint8_t { End, Literal, Skip, EndRecord, Int, Fixed, Exp, Chars, Invalid };
  Kind kind = Kind::End;
  int repeat = 1;
  int w = 0;
  int d = 0;
  std::string_view text;  // a literal between its quotes, doubled quotes as written
  char quote = 0;

  static Descriptor of(Kind k) {
    Descriptor d;
    d.kind = k;
    return d;
  }
  bool isData() const {
    return kind == Kind::Int || kind == Kind::Fixed || kind == Kind::Exp || kind == Kind::Chars;
  }
};

// Reads a format text one descriptor at a time.
class FormatReader {
 public:
  explicit FormatReader(std::string_view text) : text_(text) {}

  Descriptor next();
  void restart() { pos_ = 0; }

 private:
  bool atEnd() const { return pos_ >= text_.size(); }
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }
  void skipBlanks() {
    while (peek() == ' ') ++pos_;
  }
  // An unsigned number, or -1 when none stands here.
  int number();
  Descriptor literal();

  std::string_view text_;
  std::size_t pos_ = 0;
};

int FormatReader::number() {
  skipBlanks();
  int n = -1;
  while (peek() >= '0' && peek() <= '9') {
    n = (n < 0 ? 0 : n * 10) + (peek() - '0');
    ++pos_;
  }
  return n;
}

Descriptor FormatReader::literal() {
  Descriptor d = Descriptor::of(Descriptor::Kind::Literal);
  d.quote = text_[pos_++];
  const std::size_t start = pos_;
  while (!atEnd()) {
    if (text_[pos_] == d.quote) {
      if (pos_ + 1 < text_.size() && text_[pos_ + 1] == d.quote) {
        pos_ += 2;  // a doubled quote stands for one
        continue;
      }
      break;
    }
    ++pos_;
  }
  assert(!atEnd() && "literal without its closing quote");
  d.text = text_.substr(start, pos_ - start);
  if (!atEnd()) ++pos_;
  return d;
}

Descriptor FormatReader::next() {
  using Kind = Descriptor::Kind;
  while (peek() == ' ' || peek() == ',') ++pos_;
  if (atEnd()) return Descriptor::of(Kind::End);
  const char c = peek();
  if (c == '\'' || c == '"') return literal();
  if (c == '/') {
    ++pos_;
    return Descriptor::of(Kind::EndRecord);
  }
  Descriptor d;
  const int count = number();
  skipBlanks();
  const char letter = atEnd() ? '\0' : text_[pos_++];
  switch (letter) {
    case 'X':
      d.kind = Kind::Skip;
      d.w = count < 0 ? 1 : count;
      return d;
    case 'I': d.kind = Kind::Int; break;
    case 'F': d.kind = Kind::Fixed; break;
    case 'E': d.kind = Kind::Exp; break;
    case 'A': d.kind = Kind::Chars; break;
    default:
      assert(false && "unknown descriptor in a format");
      return Descriptor::of(Kind::Invalid);
  }
  d.repeat = count < 0 ? 1 : count;
  d.w = std::max(number(), 0);
  if (d.kind == Kind::Fixed || d.kind == Kind::Exp) {
    skipBlanks();
    assert(peek() == '.' && "Fw.d and Ew.d need their decimals");
    if (peek() == '.') ++pos_;
    d.d = std::max(number(), 0);
  }
  return d;
}

void writeLiteral(Record& rec, const Descriptor& d) {
  for (std::size_t i = 0; i < d.text.size(); ++i) {
    rec.put(d.text[i]);
    if (d.text[i] == d.quote) ++i;  // the second of a doubled quote
  }
}

// Aw: a text right-justified in w columns, or its first w characters.
void charsField(char* out, int w, const Item& item) {
  const int len = std::max(item.len, 0);
  const int pad = std::max(w - len, 0);
  std::fill_n(out, pad, ' ');
  std::copy_n(item.text, w - pad, out + pad);
}

// The field of one item; an item whose type the descriptor does not take
// fills its field with asterisks.
void writeField(Record& rec, const Descriptor& d, const Item& item) {
  using Kind = Descriptor::Kind;
  std::array<char, kRecordSize> field;
  const int w = std::min(d.w, kRecordSize);
  if (d.kind == Kind::Int && item.type == Item::Type::Int) {
    fieldI(field.data(), w, item.i);
  } else if (d.kind == Kind::Fixed && item.type == Item::Type::Real) {
    fieldF(field.data(), w, d.d, item.r);
  } else if (d.kind == Kind::Exp && item.type == Item::Type::Real) {
    fieldE(field.data(), w, d.d, item.r);
  } else if (d.kind == Kind::Chars && item.type == Item::Type::Text) {
    charsField(field.data(), w, item);
  } else {
    std::fill_n(field.data(), w, '*');
  }
  rec.put(field.data(), w);
}

// The text of a number in a free-form record, not justified.
int freeNumberText(char* out, const Item& item) {
  if (item.type == Item::Type::Real) return freeRealText(out, item.r);
  return static_cast<int>(std::to_chars(out, out + 12, item.i).ptr - out);
}

}  // namespace

void formattedWrite(RecordSink& sink, int stmt, std::string_view format,
                    std::span<const Item> items) {
  using Kind = Descriptor::Kind;
  Record rec(sink, stmt);
  FormatReader reader(format);
  std::size_t next = 0;
  std::size_t passStart = 0;  // the first item of this pass through the format
  for (;;) {
    const Descriptor d = reader.next();
    if (d.kind == Kind::End) {
      // A format without data descriptors cannot take the items left.
      if (next == items.size() || next == passStart) break;
      rec.end();
      reader.restart();
      passStart = next;
      continue;
    }
    if (d.isData()) {
      int k = 0;
      for (; k < d.repeat && next < items.size(); ++k) writeField(rec, d, items[next++]);
      if (k < d.repeat) break;  // no item left for this descriptor
      continue;
    }
    switch (d.kind) {
      case Kind::Literal: writeLiteral(rec, d); break;
      case Kind::Skip: rec.skip(d.w); break;
      case Kind::EndRecord: rec.end(); break;
      default: break;
    }
  }
  rec.end();
}

void freeWrite(RecordSink& sink, int stmt, std::span<const Item> items) {
  Record rec(sink, stmt);
  rec.put(' ');
  int room = kFreeRoom;
  bool first = true;  // the next item is the first of its record
  for (const Item& item : items) {
    if (item.type == Item::Type::Text) {
      const char* s = item.text;
      int len = std::max(item.len, 0);
      while (len >= room) {  // does not fit: split it
        rec.put(s, room);
        s += room;
        len -= room;
        rec.end();
        rec.put(' ');
        room = kFreeRoom;
      }
      rec.put(s, len);
      room -= len;
      first = true;
      continue;
    }
    std::array<char, 16> text;
    const int len = freeNumberText(text.data(), item);
    const int width = std::max(len, kFreeField);
    const int need = width + (first ? 0 : 1);
    if (need >= room) {
      rec.end();
      room = kFreeRoom;
    }
    rec.blanks(need - len);
    rec.put(text.data(), len);
    room -= need;
    first = false;
  }
  rec.end();
}

}  // namespace quelmaro

// Formatted and free-form write statements: each record is built in a
// fixed buffer, fields written in place, and handed to the sink when it
// ends.
#include "text/format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>

#include "text/fields.h"

namespace quelmaro {
namespace {

// Longer than any record of the program (the plot's grid rows are 81).
constexpr int kRecordSize = 256;

// Room of a free-form record, and the field width of a number in it.
constexpr int kFreeRoom = 79;
constexpr int kFreeField = 15;

// The record being built: its characters and the blanks that an nX has
// asked for but that no field or literal has followed yet. A record longer
// than the buffer is cut.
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
    skip(n);
    writePending();
  }

  // Writes the pending blanks, then a field of w characters (w at most
  // kRecordSize) that fill(out) writes.
  template <typename Fill>
  void field(int w, Fill fill) {
    writePending();
    if (w <= kRecordSize - len_) {
      fill(buf_.data() + len_);
      len_ += w;
      return;
    }
    std::array<char, kRecordSize> cut;
    fill(cut.data());
    append(cut.data(), w);
  }

  // Ends the record; blanks still pending are dropped.
  void end() {
    sink_.record(stmt_, std::string_view(buf_.data(), static_cast<std::size_t>(len_)));
    len_ = 0;
    pending_ = 0;
  }

 private:
  void writePending() {
    if (pending_ == 0) return;
    const int n = std::min(pending_, kRecordSize - len_);
    pending_ = 0;
    std::memset(buf_.data() + len_, ' ', static_cast<std::size_t>(n));
    len_ += n;
  }
  void append(const char* s, int n) {
    n = std::min(n, kRecordSize - len_);
    std::memcpy(buf_.data() + len_, s, static_cast<std::size_t>(n));
    len_ += n;
  }

  RecordSink& sink_;
  int stmt_;
  int len_ = 0;
  int pending_ = 0;
  std::array<char, kRecordSize> buf_;
};

void writeLiteral(Record& rec, std::string_view text) {
  rec.put(text.data(), static_cast<int>(text.size()));
}

// Aw: a text right-justified in w columns, or its first w characters.
void charsField(char* out, int w, const Item& item) {
  const int len = std::max(item.len, 0);
  const int pad = std::max(w - len, 0);
  if (pad > 0) std::memset(out, ' ', static_cast<std::size_t>(pad));
  if (w > pad) std::memcpy(out + pad, item.text, static_cast<std::size_t>(w - pad));
}

// The field of one item; an item whose type the descriptor does not take
// fills its field with asterisks.
void writeField(Record& rec, const Descriptor& d, const Item& item) {
  using Kind = Descriptor::Kind;
  const int w = std::min(d.w, kRecordSize);
  rec.field(w, [&](char* out) {
    if (d.kind == Kind::Int && item.type == Item::Type::Int) {
      fieldI(out, w, item.i);
    } else if (d.kind == Kind::Fixed && item.type == Item::Type::Real) {
      fieldF(out, w, d.d, item.r);
    } else if (d.kind == Kind::Exp && item.type == Item::Type::Real) {
      fieldE(out, w, d.d, item.r);
    } else if (d.kind == Kind::Chars && item.type == Item::Type::Text) {
      charsField(out, w, item);
    } else {
      std::memset(out, '*', static_cast<std::size_t>(w));
    }
  });
}

// The text of a number in a free-form record, not justified.
int freeNumberText(char* out, const Item& item) {
  if (item.type == Item::Type::Real) return freeRealText(out, item.r);
  return static_cast<int>(std::to_chars(out, out + 12, item.i).ptr - out);
}

}  // namespace

void formattedWrite(RecordSink& sink, int stmt, const Format& format,
                    std::span<const Item> items) {
  using Kind = Descriptor::Kind;
  const std::span<const Descriptor> list = format.descriptors();
  Record rec(sink, stmt);
  std::size_t at = 0;         // the next descriptor
  std::size_t next = 0;       // the next item
  std::size_t passStart = 0;  // the first item of this pass through the format
  for (;;) {
    if (at == list.size()) {
      // A format without data descriptors cannot take the items left.
      if (next == items.size() || next == passStart) break;
      rec.end();
      at = 0;
      passStart = next;
      continue;
    }
    const Descriptor& d = list[at++];
    if (d.isData()) {
      int k = 0;
      for (; k < d.repeat && next < items.size(); ++k) writeField(rec, d, items[next++]);
      if (k < d.repeat) break;  // no item left for this descriptor
      continue;
    }
    switch (d.kind) {
      case Kind::Literal: writeLiteral(rec, format.literal(d)); break;
      case Kind::Skip: rec.skip(d.w); break;
      case Kind::EndRecord: rec.end(); break;
      default: break;
    }
  }
  rec.end();
}

void formattedWrite(RecordSink& sink, int stmt, std::string_view format,
                    std::span<const Item> items) {
  formattedWrite(sink, stmt, Format(format), items);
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

// Formatted and free-form write statements.
//
// A format is written as text in the field notation of the printed records:
// literals in single or double quotes (a doubled quote stands for one), nX,
// /, Iw, Fw.d, Ew.d, Aw and repeat counts such as 7F10.4 or 40A2, separated
// by commas (optional around /). A statement applies its format to a list of
// items and hands each finished record to a sink; when items are left at
// the end of the format, the format reverts to its first descriptor.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "io/iden.h"
#include "io/real.h"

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

// Where finished records go: the console, a disk file or a device.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // One complete record; stmt is the statement that wrote it.
  virtual void record(int stmt, std::string_view chars) = 0;
};

// One formatted write statement. An item that its descriptor does not take
// (a real under Iw, an integer under Aw) fills its field with asterisks.
void formattedWrite(RecordSink& sink, int stmt, std::string_view format,
                    std::span<const Item> items);

// One free-form write statement (list-directed output): texts as they
// stand, reals and integers right-justified in 15 columns.
void freeWrite(RecordSink& sink, int stmt, std::span<const Item> items);

}  // namespace quelmaro

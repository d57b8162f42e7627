// Free-form read statements on a unit's bytes.
//
// A statement fills a list of items (integers, reals, fixed-length texts)
// in order from the text: values are separated by blanks, tabs, a comma or
// a line end; null values, r*v repeat counts, quoted texts, a slash that
// ends the statement, and the integer and real forms follow the free-form
// rules. A statement starts at the beginning of a line and, once complete,
// skips the rest of its last line. A failure ends the run with the read
// diagnostic naming the unit's file.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "text/byte_source.h"
#include "fault/fault.h"
#include "arith/real.h"

namespace quelmaro {

struct ReadItem {
  enum class Type : std::uint8_t { Int, Real, Text };
  Type type = Type::Int;
  void* place = nullptr;
  int len = 0;  // texts only

  static ReadItem integer(std::int32_t& v) { return {Type::Int, &v, 0}; }
  static ReadItem real(Real& v) { return {Type::Real, &v, 0}; }
  static ReadItem text(char* s, int n) { return {Type::Text, s, n}; }
};

class FreeReader {
 public:
  // fileName is the name shown in diagnostics; both must outlive the reader.
  FreeReader(ByteSource& source, std::string_view fileName);

  // One read statement; stmt is its number in diagnostics.
  void read(int stmt, std::span<const ReadItem> items);

 private:
  static constexpr int kValueMax = 260;  // characters of one value's text

  int next();
  void skipLine();
  bool scanValue(const ReadItem& item);
  void takePlain(int c, const ReadItem& item);
  int takeChars(int c, const ReadItem& item);
  void takeQuoted();
  void endValue(int c);
  int repeatCount() const;
  void store(const ReadItem& item) const;
  std::int32_t toInteger() const;
  Real toReal() const;
  [[noreturn]] void refuse(Code code) const;

  ByteSource& src_;
  std::string_view name_;
  bool atEnd_ = false;  // the source has reported its end and is not asked again

  // The statement being read.
  int stmt_ = 0;
  bool afterComma_ = true;  // the last separator was a comma, or none yet
  bool slash_ = false;      // a slash has ended the statement
  bool lineEnded_ = false;  // the last value was ended by the line end
  int uses_ = 0;            // items still to receive the current value

  // The current value.
  bool null_ = false;
  bool quoted_ = false;
  int len_ = 0;
  std::array<char, kValueMax> text_{};
};

}  // namespace quelmaro

#include "text/freeform_read.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace quelmaro {
namespace {

constexpr std::int64_t kIntMax = 2147483647;
constexpr std::size_t kRealTextMax = 100;  // characters of a real value
constexpr int kExponentCap = 1000000;      // far beyond any float, even with 100 digits

// The largest real magnitude accepted, 3.4028235E38, as 0.34028235 x 10^39.
constexpr std::string_view kLimitDigits = "34028235";
constexpr int kLimitPoint = 39;

// Characters that end an unquoted value (-1 is the end of the input).
bool endsValue(int c) {
  return c < 0 || c == ' ' || c == '\t' || c == ',' || c == '/' || c == '\n' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSign(char c) { return c == '+' || c == '-'; }
bool isExponentLetter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// The value of c as a digit of bases up to 36; 99 when it is none.
int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return 99;
}

// v * base + digit, held at kIntMax + 1 once it is beyond kIntMax.
std::int64_t accumulate(std::int64_t v, std::int64_t base, int digit) {
  v = v * base + digit;
  return v > kIntMax ? kIntMax + 1 : v;
}

// The diagnostic for a value too long to hold, by the item it was meant for.
Code tooLongFor(ReadItem::Type type) {
  switch (type) {
    case ReadItem::Type::Int: return Code::F6101;
    case ReadItem::Type::Real: return Code::F6103;
    case ReadItem::Type::Text: break;
  }
  return Code::F6505;
}

// A real value as written: 0.digits x 10^point, with its sign. The digits
// have no leading or trailing zeros; none at all means zero.
struct Decimal {
  bool negative = false;
  std::array<char, kRealTextMax> digits{};
  int count = 0;
  int point = 0;
};

// Reads the digits of a real value's mantissa from s[i], with at most one
// point, and moves i past them; false when there is no digit.
bool readMantissa(std::string_view s, std::size_t& i, Decimal& d) {
  bool point = false;
  bool anyDigit = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!isDigit(c)) break;
    anyDigit = true;
    if (d.count == 0 && c == '0') {
      if (point) --d.point;  // a leading zero after the point
      continue;
    }
    d.digits[static_cast<std::size_t>(d.count++)] = c;
    if (!point) ++d.point;
  }
  return anyDigit;
}

// Splits the text of a real value; false when it is not a real.
bool parseDecimal(std::string_view s, Decimal& d) {
  std::size_t i = 0;
  if (i < s.size() && isSign(s[i])) d.negative = s[i++] == '-';
  if (!readMantissa(s, i, d)) return false;
  if (i < s.size()) {
    // E or D with an optional sign, or a sign alone, then the exponent's digits.
    if (isExponentLetter(s[i])) {
      ++i;
    } else if (!isSign(s[i])) {
      return false;
    }
    bool negative = false;
    if (i < s.size() && isSign(s[i])) negative = s[i++] == '-';
    if (i == s.size()) return false;
    int exponent = 0;
    for (; i < s.size(); ++i) {
      if (!isDigit(s[i])) return false;
      exponent = exponent * 10 + (s[i] - '0');
      if (exponent > kExponentCap) exponent = kExponentCap;
    }
    d.point += negative ? -exponent : exponent;
  }
  while (d.count > 0 && d.digits[static_cast<std::size_t>(d.count - 1)] == '0') --d.count;
  return true;
}

// Whether the magnitude is above 3.4028235E38, exactly as written.
bool aboveLimit(const Decimal& d) {
  if (d.count == 0) return false;
  if (d.point != kLimitPoint) return d.point > kLimitPoint;
  return std::string_view(d.digits.data(), static_cast<std::size_t>(d.count)) > kLimitDigits;
}

// The nearest float to a value not above the limit.
float nearestFloat(const Decimal& d) {
  const float zero = d.negative ? -0.0f : 0.0f;
  if (d.count == 0) return zero;
  // "-0.DIGITSe<point>": the form the standard conversion reads.
  std::array<char, kRealTextMax + 16> buf;
  char* p = buf.data();
  if (d.negative) *p++ = '-';
  *p++ = '0';
  *p++ = '.';
  for (int k = 0; k < d.count; ++k) *p++ = d.digits[static_cast<std::size_t>(k)];
  *p++ = 'e';
  p = std::to_chars(p, buf.data() + buf.size(), d.point).ptr;
  float f = 0.0f;
  // Out of range can only be an underflow here: the magnitude rounds to zero.
  if (std::from_chars(buf.data(), p, f).ec == std::errc::result_out_of_range) return zero;
  return f;
}

// The value of a whole number of at most nine digits with an optional sign,
// such as a count of the table; false for any other text.
bool shortWholeNumber(std::string_view s, float& value) {
  const bool negative = !s.empty() && s[0] == '-';
  if (!s.empty() && isSign(s[0])) s.remove_prefix(1);
  if (s.empty() || s.size() > 9) return false;
  std::uint32_t whole = 0;
  for (const char c : s) {
    if (!isDigit(c)) return false;
    whole = whole * 10 + static_cast<std::uint32_t>(c - '0');
  }
  // Converting the integer rounds once, to the nearest float.
  const float f = static_cast<float>(whole);
  value = negative ? -f : f;
  return true;
}

}  // namespace

FreeReader::FreeReader(ByteSource& source, std::string_view fileName)
    : src_(source), name_(fileName) {}

void FreeReader::read(int stmt, std::span<const ReadItem> items) {
  stmt_ = stmt;
  afterComma_ = true;
  slash_ = false;
  lineEnded_ = false;
  uses_ = 0;
  for (const ReadItem& item : items) {
    if (uses_ == 0 && (slash_ || !scanValue(item))) break;
    --uses_;
    store(item);
  }
  // The next statement starts on the next line; a count not used up is
  // dropped.
  if (!lineEnded_) skipLine();
}

int FreeReader::next() {
  if (atEnd_) return -1;
  const int c = src_.get();
  if (c < 0) atEnd_ = true;
  return c;
}

void FreeReader::skipLine() {
  for (int c = next(); c != '\n' && c >= 0; c = next()) {
  }
}

// Takes the next value for item, and the separator that ends it; false when
// a slash ends the statement first.
bool FreeReader::scanValue(const ReadItem& item) {
  null_ = false;
  quoted_ = false;
  len_ = 0;
  uses_ = 1;
  lineEnded_ = false;
  for (;;) {
    const int c = next();
    switch (c) {
      case -1:
        refuse(Code::F6501);
      case ' ':
      case '\t':
      case '\n':
        continue;
      case '\r':
        skipLine();
        continue;
      case ',':
        if (afterComma_) {
          null_ = true;
          return true;
        }
        afterComma_ = true;
        continue;
      case '/':
        slash_ = true;
        return false;
      case '\'':
        takeQuoted();
        return true;
      default:
        takePlain(c, item);
        return true;
    }
  }
}

// An unquoted value starting with c, or a repeat count r* and its value.
void FreeReader::takePlain(int c, const ReadItem& item) {
  c = takeChars(c, item);
  if (c == '*') {
    uses_ = repeatCount();
    len_ = 0;
    c = next();
    if (c == '\'') {
      takeQuoted();
      return;
    }
    c = takeChars(c, item);
    if (c == '*') refuse(Code::F6503);
    null_ = len_ == 0;
  }
  endValue(c);
}

// Adds c and the characters after it to the value text up to an asterisk
// or the end of the value; returns the character that stopped it.
int FreeReader::takeChars(int c, const ReadItem& item) {
  for (; !endsValue(c) && c != '*'; c = next()) {
    if (len_ == kValueMax) refuse(tooLongFor(item.type));
    text_[static_cast<std::size_t>(len_++)] = static_cast<char>(c);
  }
  return c;
}

// A text after its opening apostrophe, to the closing one. A text running
// past a line end goes on with the next line; the line end is not part of
// it. Characters beyond the value text's room are dropped.
void FreeReader::takeQuoted() {
  quoted_ = true;
  for (;;) {
    int c = next();
    if (c == '\'') {
      c = next();
      if (c != '\'') {
        endValue(c);  // the character after the text is its separator, whatever it is
        return;
      }
    } else if (c < 0) {
      refuse(Code::F6501);
    } else if (c == '\n') {
      continue;
    } else if (c == '\r') {
      skipLine();
      continue;
    }
    if (len_ < kValueMax) text_[static_cast<std::size_t>(len_++)] = static_cast<char>(c);
  }
}

// Notes the separator c that ended the current value.
void FreeReader::endValue(int c) {
  afterComma_ = c == ',';
  slash_ = c == '/';
  if (c == '\r') skipLine();
  lineEnded_ = c == '\n' || c == '\r' || c < 0;
}

// The repeat count held in the value text: an unsigned decimal integer
// from 1 to 2147483647.
int FreeReader::repeatCount() const {
  std::int64_t r = 0;
  for (int k = 0; k < len_; ++k) {
    const char c = text_[static_cast<std::size_t>(k)];
    if (!isDigit(c)) refuse(Code::F6502);
    r = accumulate(r, 10, c - '0');
  }
  if (r < 1 || r > kIntMax) refuse(Code::F6502);
  return static_cast<int>(r);
}

void FreeReader::store(const ReadItem& item) const {
  if (null_) return;
  switch (item.type) {
    case ReadItem::Type::Int:
      if (quoted_) refuse(Code::F6504);
      *static_cast<std::int32_t*>(item.place) = toInteger();
      return;
    case ReadItem::Type::Real:
      if (quoted_) refuse(Code::F6504);
      *static_cast<Real*>(item.place) = toReal();
      return;
    case ReadItem::Type::Text: {
      if (!quoted_) refuse(Code::F6505);
      if (len_ == 0) return;  // '' leaves the item as it was
      char* out = static_cast<char*>(item.place);
      for (int k = 0; k < item.len; ++k) {
        out[k] = k < len_ ? text_[static_cast<std::size_t>(k)] : ' ';
      }
      return;
    }
  }
}

// [sign] digits, a sign alone (0), or [sign] [b] # d in base b.
std::int32_t FreeReader::toInteger() const {
  const std::string_view s(text_.data(), static_cast<std::size_t>(len_));
  if (s.find('#') != s.rfind('#')) refuse(Code::F6302);
  std::size_t i = 0;
  bool negative = false;
  if (isSign(s[i])) negative = s[i++] == '-';
  std::int64_t v = 0;
  for (; i < s.size() && isDigit(s[i]); ++i) v = accumulate(v, 10, s[i] - '0');
  if (i < s.size()) {
    if (s[i++] != '#') refuse(Code::F6101);
    const std::int64_t base = v == 0 ? 16 : v;
    if (base < 2 || base > 36) refuse(Code::F6303);
    if (i == s.size()) refuse(Code::F6101);
    v = 0;
    for (; i < s.size(); ++i) {
      const int digit = digitValue(s[i]);
      if (digit >= base) refuse(Code::F6101);
      v = accumulate(v, base, digit);
    }
  }
  if (v > kIntMax) refuse(Code::F6100);
  return static_cast<std::int32_t>(negative ? -v : v);
}

Real FreeReader::toReal() const {
  const std::string_view s(text_.data(), static_cast<std::size_t>(len_));
  if (float whole; shortWholeNumber(s, whole)) return Real(whole);
  Decimal d;
  if (s.size() > kRealTextMax || !parseDecimal(s, d)) refuse(Code::F6103);
  if (aboveLimit(d)) refuse(Code::F6104);
  return Real(nearestFloat(d));
}

void FreeReader::refuse(Code code) const { fail(stmt_, code, Kind::Read, name_); }

}  // namespace quelmaro

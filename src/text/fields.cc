// Field texts of printed numbers, from the first eight significant digits
// of a float's exact decimal expansion and the program's own rounding.
#include "text/fields.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "text/float_digits.h"

namespace quelmaro {
namespace {

constexpr int kMaxSignificant = 7;
constexpr int kFreeDecimals = 6;

constexpr std::array<std::uint32_t, 9> kPowersOfTen = {1,      10,      100,      1000,     10000,
                                                      100000, 1000000, 10000000, 100000000};

// A real as x = 0.d1 d2 ... d8 ... x 10^p, by its first eight significant
// digits: rounding to at most seven looks at no digit after the eighth.
// Zero has the digits 0 and p = 0.
struct Decimal {
  std::uint32_t digits = 0;  // d1 ... d8 as one number
  int p = 0;
  bool negative = false;

  // True when every digit is 0, which also keeps a sign from being shown.
  bool zero() const { return digits == 0; }
  bool showsSign() const { return negative && !zero(); }
};

Decimal exactDecimal(float v) {
  LeadingDigits lead;
  leadingDigits(v, lead);
  return {lead.digits, lead.p, std::signbit(v)};
}

// The last n of the eight digits (n from 1 to 8); each divisor is a
// constant, which the compiler turns into a multiplication.
std::uint32_t lastDigits(std::uint32_t digits, int n) {
  switch (n) {
    case 1: return digits % 10;
    case 2: return digits % 100;
    case 3: return digits % 1000;
    case 4: return digits % 10000;
    case 5: return digits % 100000;
    case 6: return digits % 1000000;
    case 7: return digits % 10000000;
    default: return digits;
  }
}

// Keeps the first `keep` digits (0 to 7), rounding up when the first
// dropped digit is 5 or more; a carry out of the leading digit raises p.
void roundTo(Decimal& x, int keep) {
  const std::uint32_t unit = kPowersOfTen[static_cast<std::size_t>(8 - keep)];
  const std::uint32_t dropped = lastDigits(x.digits, 8 - keep);
  x.digits -= dropped;
  if (dropped >= unit / 2) x.digits += unit;
  if (x.digits == kPowersOfTen[8]) {
    x.digits = kPowersOfTen[7];
    ++x.p;
  }
}

// Rounds x to the p + d digits that Fw.d shows, at most seven significant.
void roundForFixed(Decimal& x, int d) {
  if (x.p + d < 0) {  // nothing but zeros is shown
    x.digits = 0;
    x.p = 0;
    return;
  }
  roundTo(x, std::min(x.p + d, kMaxSignificant));
}

// The significant digits of a rounded x as characters; those past the
// eighth read as 0.
class DigitText {
 public:
  explicit DigitText(std::uint32_t digits) {
    for (int i = 7; i >= 0; --i) {
      text_[static_cast<std::size_t>(i)] = static_cast<char>('0' + digits % 10);
      digits /= 10;
    }
  }
  char at(int i) const { return i >= 0 && i < 8 ? text_[static_cast<std::size_t>(i)] : '0'; }

 private:
  std::array<char, 8> text_;
};

int fixedLength(const Decimal& x, int d) {
  const int before = x.p > 0 ? x.p : (d == 0 ? 1 : 0);
  return (x.showsSign() ? 1 : 0) + before + 1 + d;
}

// The text of a rounded x with d digits after the point; returns its end.
char* writeFixed(char* out, const Decimal& x, int d) {
  const DigitText digit(x.digits);
  if (x.showsSign()) *out++ = '-';
  if (x.p > 0) {
    for (int i = 0; i < x.p; ++i) *out++ = digit.at(i);
  } else if (d == 0) {
    *out++ = '0';  // no digit at all would be shown
  }
  *out++ = '.';
  for (int j = 0; j < d; ++j) *out++ = digit.at(x.p + j);
  return out;
}

char* writeExponent(char* out, int e) {
  *out++ = e < 0 ? '-' : '+';
  e = std::abs(e);  // a float's decimal exponent has at most two digits
  *out++ = static_cast<char>('0' + e / 10 % 10);
  *out++ = static_cast<char>('0' + e % 10);
  return out;
}

int asterisks(char* out, int w) {
  std::fill_n(out, std::max(w, 0), '*');
  return w;
}

// Blanks up to the start of a text of `len` characters right-justified in
// w columns; returns where the text goes.
char* justify(char* out, int w, int len) {
  std::fill_n(out, w - len, ' ');
  return out + (w - len);
}

}  // namespace

int fieldI(char* out, int w, std::int32_t v) {
  std::array<char, 12> text;
  const int len = static_cast<int>(std::to_chars(text.data(), text.data() + text.size(), v).ptr -
                                   text.data());
  if (len > w) return asterisks(out, w);
  std::memcpy(justify(out, w, len), text.data(), static_cast<std::size_t>(len));
  return w;
}

int fieldF(char* out, int w, int d, float v) {
  if (!std::isfinite(v)) return asterisks(out, w);
  Decimal x = exactDecimal(v);
  roundForFixed(x, d);
  const int len = fixedLength(x, d);
  if (len > w) return asterisks(out, w);
  writeFixed(justify(out, w, len), x, d);
  return w;
}

int fieldE(char* out, int w, int d, float v) {
  if (!std::isfinite(v)) return asterisks(out, w);
  Decimal x = exactDecimal(v);
  roundTo(x, std::min(d, kMaxSignificant));
  const int len = (x.showsSign() ? 1 : 0) + 1 + d + 4;
  if (len > w) return asterisks(out, w);
  const DigitText digit(x.digits);
  char* o = justify(out, w, len);
  if (x.showsSign()) *o++ = '-';
  *o++ = '.';
  for (int i = 0; i < d; ++i) *o++ = digit.at(i);
  *o++ = 'E';
  writeExponent(o, x.p);
  return w;
}

int freeRealText(char* out, float v) {
  constexpr int kFreeWidth = 15;
  if (!std::isfinite(v)) return asterisks(out, kFreeWidth);
  Decimal x = exactDecimal(v);
  if (x.p >= 1 && x.p <= kMaxSignificant) {
    // A carry from p = 7 to 8 would make the text 16 characters long, but
    // no float rounds up there: those from 2^23 on are whole numbers.
    roundForFixed(x, kFreeDecimals);
    return static_cast<int>(writeFixed(out, x, kFreeDecimals) - out);
  }
  roundTo(x, kMaxSignificant);
  const DigitText digit(x.digits);
  char* o = out;
  if (x.showsSign()) *o++ = '-';
  *o++ = digit.at(0);
  *o++ = '.';
  for (int i = 1; i <= kFreeDecimals; ++i) *o++ = digit.at(i);
  *o++ = 'E';
  o = writeExponent(o, x.zero() ? 0 : x.p - 1);
  return static_cast<int>(o - out);
}

}  // namespace quelmaro

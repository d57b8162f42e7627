// Field texts of printed numbers, from the exact decimal expansion of a
// float and the program's own rounding.
#include "io/fields.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace quelmaro {
namespace {

// Digits after the point in scientific form that give every digit of a
// float's exact decimal expansion.
constexpr int kExactPrecision = 112;
constexpr int kMaxSignificant = 7;
constexpr int kFreeDecimals = 6;

// A real as x = 0.d1 d2 d3 ... x 10^p: its significant digits up to the
// last non-zero one; zero has none and p = 0. Digits past len read as 0.
struct Decimal {
  std::array<char, kExactPrecision + 1> digit{};
  int len = 0;
  int p = 0;
  bool negative = false;

  char at(int i) const { return i >= 0 && i < len ? digit[i] : '0'; }
  // True when every digit is 0, which also keeps a sign from being shown.
  bool zero() const { return len == 0; }
  bool showsSign() const { return negative && !zero(); }
};

Decimal exactDecimal(float v) {
  Decimal x;
  x.negative = std::signbit(v);
  if (v == 0.0f) return x;
  std::array<char, kExactPrecision + 16> buf;
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v,
                                 std::chars_format::scientific, kExactPrecision);
  // "-d.ddd...e+xx"
  const char* s = buf.data() + (x.negative ? 1 : 0);
  x.digit[0] = s[0];
  std::memcpy(x.digit.data() + 1, s + 2, kExactPrecision);
  // Most expansions end in a long run of zeros: drop it eight at a time.
  int len = kExactPrecision + 1;
  while (len >= 8 && std::memcmp(x.digit.data() + len - 8, "00000000", 8) == 0) len -= 8;
  while (len > 0 && x.digit[len - 1] == '0') --len;
  x.len = len;
  const char* e = s + 2 + kExactPrecision + 1;
  const bool minus = *e == '-';
  int exponent = 0;
  std::from_chars(e + 1, res.ptr, exponent);
  x.p = (minus ? -exponent : exponent) + 1;
  return x;
}

// Keeps the first `keep` digits, rounding up when the first dropped digit
// is 5 or more; a carry out of the leading digit raises p.
void roundTo(Decimal& x, int keep) {
  if (keep >= x.len) return;
  const bool up = x.digit[keep] >= '5';
  x.len = keep;
  if (!up) return;
  int i = keep - 1;
  while (i >= 0 && x.digit[i] == '9') --i;
  if (i < 0) {
    x.digit[0] = '1';
    x.len = 1;
    ++x.p;
    return;
  }
  ++x.digit[i];
  x.len = i + 1;
}

// Rounds x to the p + d digits that Fw.d shows, at most seven significant.
void roundForFixed(Decimal& x, int d) {
  if (x.p + d < 0) {  // nothing but zeros is shown
    x.len = 0;
    x.p = 0;
    return;
  }
  roundTo(x, std::min(x.p + d, kMaxSignificant));
}

int fixedLength(const Decimal& x, int d) {
  const int before = x.p > 0 ? x.p : (d == 0 ? 1 : 0);
  return (x.showsSign() ? 1 : 0) + before + 1 + d;
}

// The text of a rounded x with d digits after the point; returns its end.
char* writeFixed(char* out, const Decimal& x, int d) {
  if (x.showsSign()) *out++ = '-';
  if (x.p > 0) {
    for (int i = 0; i < x.p; ++i) *out++ = x.at(i);
  } else if (d == 0) {
    *out++ = '0';  // no digit at all would be shown
  }
  *out++ = '.';
  for (int j = 0; j < d; ++j) *out++ = x.at(x.p + j);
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
  char* o = justify(out, w, len);
  if (x.showsSign()) *o++ = '-';
  *o++ = '.';
  for (int i = 0; i < d; ++i) *o++ = x.at(i);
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
  char* o = out;
  if (x.showsSign()) *o++ = '-';
  *o++ = x.at(0);
  *o++ = '.';
  for (int i = 1; i <= kFreeDecimals; ++i) *o++ = x.at(i);
  *o++ = 'E';
  o = writeExponent(o, x.zero() ? 0 : x.p - 1);
  return static_cast<int>(o - out);
}

}  // namespace quelmaro

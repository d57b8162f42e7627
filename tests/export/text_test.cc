/*
 * Checks the text helpers of the export: numbers in fixed or general form, text escaped and
 * cleaned for XML, and the width of a string at a font size. The tests share no state; they
 * compare results for chosen inputs, most of them edge cases.
 */
#include <gtest/gtest.h>

#include "export/number.h"
#include "export/text_width.h"
#include "export/xml_text.h"

namespace quelmaro::companion {
namespace {

TEST(NumberText, FixedRoundsExactlyAndNeverWritesMinusZero) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // Rounding works on the exact stored value: 1.005 is stored slightly below that and gives 1.00,
  // while 2.5 is a true tie and goes to the even 2. The sign goes when the digits are all zero, so
  // -0.001 gives 0.00 but -0.005001 gives -0.01.
  for (Case c : {Case{0.07600000500679016, 4, "0.0760"},
                 {43.5, 1, "43.5"},
                 {1.005, 2, "1.00"},
                 {2.5, 0, "2"},
                 {-0.001, 2, "0.00"},
                 {-0.0, 1, "0.0"},
                 {-0.005001, 2, "-0.01"},
                 {1234.5678, 2, "1234.57"}})
    EXPECT_EQ(fixedText(c.value, c.decimals), c.text) << c.value;
}

TEST(NumberText, General) {
  EXPECT_EQ(generalText(0.123456789, 6), "0.123457");
  EXPECT_EQ(generalText(1e-7, 6), "1e-07");
}

TEST(XmlText, EscapesTheFiveSpecialCharacters) {
  EXPECT_EQ(escapedText("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&#39;f");
  EXPECT_EQ(escapedText("Île 東京"), "Île 東京");
}

TEST(XmlText, CleansWhatXmlCannotHold) {
  // Bytes that form no allowed character are replaced one by one, so a refused sequence of three
  // gives three U+FFFD.
  const std::string r = "\xEF\xBF\xBD";
  EXPECT_EQ(cleanText("Zürich"), "Zürich");
  EXPECT_EQ(cleanText("a\tb\nc\x01"), "a b c ");
  EXPECT_EQ(cleanText("\xC3"), r);                  // cut short
  EXPECT_EQ(cleanText("\xC0\xAF"), r + r);          // overlong
  EXPECT_EQ(cleanText("\xED\xA0\x80"), r + r + r);  // a surrogate
  EXPECT_EQ(cleanText("\xEF\xBF\xBF"), r + r + r);  // U+FFFF
  EXPECT_EQ(cleanText("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
  // The length is given because a plain literal would end at its zero byte.
  EXPECT_EQ(cleanText(std::string("a\0b", 3)), "a b");
}

}  // namespace
}  // namespace quelmaro::companion

namespace quelmaro::companion {
namespace {

TEST(TextWidth, DejaVuSansAdvancesForAsciiAndEmsForWideCharacters) {
  struct Case {
    const char* text;
    double ems;
  };
  // A broken byte counts 0.7 em and does not swallow what follows, so C3 and A give 0.7 + 0.684,
  // or 13.84 at size 10. That literal is split because A would otherwise be read as a further hex
  // digit.
  for (Case c : {Case{"", 0},
                 {"AB", 0.684 + 0.686},
                 {"il", 0.278 * 2},
                 {"W m", 0.989 + 0.318 + 0.974},
                 {"東京", 2.0},
                 {"Île", 0.7 + 0.278 + 0.615},
                 {"\xF0\x9F\x98\x80", 0.7},
                 {"\xC3", 0.7},
                 {"\xC3"
                  "A",
                  0.7 + 0.684}})
    EXPECT_NEAR(textWidth(c.text, 10), 10 * c.ems, 1e-9) << c.text;
}

}  // namespace
}  // namespace quelmaro::companion

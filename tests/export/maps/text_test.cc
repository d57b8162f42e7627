#include <gtest/gtest.h>

#include "export/maps/text_width.h"
#include "export/maps/xml_text.h"

namespace quelmaro::companion {
namespace {

TEST(XmlText, EscapesTheFiveSpecialCharacters) {
  EXPECT_EQ(escapedText("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&#39;f");
  EXPECT_EQ(escapedText("Île 東京"), "Île 東京");
}

TEST(XmlText, CleansWhatXmlCannotHold) {
  // U+FFFD in UTF-8. One stands in for each refused byte, so a three-byte surrogate yields three.
  const std::string r = "\xEF\xBF\xBD";
  EXPECT_EQ(cleanText("Zürich"), "Zürich");
  EXPECT_EQ(cleanText("a\tb\nc\x01"), "a b c ");
  EXPECT_EQ(cleanText("\xC3"), r);                  // cut short
  EXPECT_EQ(cleanText("\xC0\xAF"), r + r);          // overlong
  EXPECT_EQ(cleanText("\xED\xA0\x80"), r + r + r);  // a surrogate
  EXPECT_EQ(cleanText("\xEF\xBF\xBF"), r + r + r);  // U+FFFF
  EXPECT_EQ(cleanText("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
  // The length is given because a plain literal would end at the zero byte.
  EXPECT_EQ(cleanText(std::string("a\0b", 3)), "a b");
}

// Of each ASCII character the wider advance of the two faces (DejaVu
// Sans's A, B and m, Liberation Sans's F and J, as their font files give
// them, rounded up to the thousandth), non-ASCII ones by their class.
TEST(TextWidth, TheWiderFacesAdvancesForAsciiAndEmsForWideCharacters) {
  struct Case {
    const char* text;
    double ems;
  };
  for (Case c : {Case{"", 0},
                 {"AB", 0.685 + 0.687},
                 {"il", 0.278 * 2},
                 {"W m", 0.989 + 0.318 + 0.975},
                 {"FJ", 0.611 + 0.500},
                 {"東京", 2.0},
                 {"Île", 0.7 + 0.278 + 0.616},
                 {"\xF0\x9F\x98\x80", 0.7},
                 {"\xC3", 0.7},
                 {"\xC3"
                  "A",
                  0.7 + 0.685}})
    EXPECT_NEAR(textWidth(c.text, 10), 10 * c.ems, 1e-9) << c.text;
}

}  // namespace
}  // namespace quelmaro::companion

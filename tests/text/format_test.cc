/*
 * Checks the record text that formattedWrite and freeWrite produce, by comparing whole strings
 * column for column. A Recorder stands in for the output unit: the helpers pass it to the writer
 * with a statement number and a list of items, check that this number comes back with the records,
 * and hand the collected strings to the test. The formatted tests first rebuild report lines,
 * including the carriage-control column at the front, then take the format rules one at a time.
 * The free-form tests fix the column widths of numbers and the points where a record is broken.
 */
#include "text/format.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace quelmaro {
namespace {

// n must not be negative: the cast would turn it into a huge length and std::string would throw.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Right-justified in w columns.
std::string right(const std::string& text, int w) {
  // A text longer than w makes the count negative, so w must be at least the text's length.
  // right("4", 10) gives nine blanks and the 4.
  return blanks(w - static_cast<int>(text.size())) + text;
}

// The two vectors run in parallel: stmts[k] is the statement number that came with records[k].
class Recorder final : public RecordSink {
 public:
  void record(int stmt, std::string_view chars) override {
    stmts.push_back(stmt);
    // Builds a string of its own from the view, so the record stays valid after the writer reuses
    // its buffer.
    records.emplace_back(chars);
  }
  std::vector<int> stmts;
  std::vector<std::string> records;
};

Item text(const char* s) { return Item::chars(s, static_cast<int>(std::char_traits<char>::length(s))); }
Item real(float v) { return Item::real(v); }
Item integer(int v) { return Item::integer(v); }

using Records = std::vector<std::string>;

// The number 7 has no meaning beyond being compared with what the sink receives.
Records write(std::string_view format, std::initializer_list<Item> items = {}) {
  Recorder sink;
  formattedWrite(sink, 7, format, std::span<const Item>(items.begin(), items.size()));
  for (const int s : sink.stmts) EXPECT_EQ(s, 7);
  return sink.records;
}

Records writeFree(std::initializer_list<Item> items) {
  Recorder sink;
  freeWrite(sink, 9, std::span<const Item>(items.begin(), items.size()));
  for (const int s : sink.stmts) EXPECT_EQ(s, 9);
  return sink.records;
}

// --- The records of the reports, as their tables give them. -----------------

TEST(FormattedWrite, EigenvalueSummaryHeading) {
  // Slashes separate records, so three of them give four: two with text, then two empty ones. The
  // 15X is spelled as the carriage-control blank plus 14.
  EXPECT_EQ(write("'0', 10X, 'EIGENVALUE SUMMARY', /, 15X, 'EIGENVALUE', 10X, "
                  "'PERCENT VARIATION', /, /"),
            (Records{"0" + blanks(10) + "EIGENVALUE SUMMARY",
                     " " + blanks(14) + "EIGENVALUE" + blanks(10) + "PERCENT VARIATION", "", ""}));
}

TEST(FormattedWrite, EigenvalueLine) {
  // A magnitude below one has no zero before the point: 0.25 becomes .2500000, eight characters
  // behind seven blanks.
  EXPECT_EQ(write("10X, F15.7, 10X, F10.3", {real(0.25f), real(62.5f)}),
            (Records{blanks(10) + right(".2500000", 15) + blanks(10) + right("62.500", 10)}));
}

TEST(FormattedWrite, ListingCountsAndHeading) {
  EXPECT_EQ(write("'0', 9X, 'NUMBER OF INDIVIDUALS = ', I10, /, "
                  "10X, 'NUMBER OF ATTRIBUTES  = ', I10, /, "
                  "10X, 'NUMBER OF FACTORS     = ', I10",
                  {integer(4), integer(3), integer(2)}),
            (Records{"0" + blanks(9) + "NUMBER OF INDIVIDUALS = " + right("4", 10),
                     blanks(10) + "NUMBER OF ATTRIBUTES  = " + right("3", 10),
                     blanks(10) + "NUMBER OF FACTORS     = " + right("2", 10)}));
  EXPECT_EQ(write("'0', 9X, 'CONTINGENCY TABLE, Y', /, /, 1X, 'IDEN', /"),
            (Records{"0" + blanks(9) + "CONTINGENCY TABLE, Y", "", " IDEN", ""}));
}

// The page of the example table: each record is its screen line with the
// carriage-control blank before it.
TEST(FormattedWrite, ListingPageOfTheExample) {
  // Only three of the seven A10 fields have an item, and the record ends after the third with no
  // padding for the other four.
  Records page = write("5X, 7A10", {text("X1"), text("X2"), text("X3")});
  struct Row {
    const char* iden;
    float y[3];
  };
  const Row rows[] = {
      {"AA", {11, 0, 2}}, {"AB", {3, 4, 12}}, {"AC", {5, 8, 11}}, {"AD", {8, 8, 9}}};
  for (const Row& r : rows) {
    const Records row =
        write("A5, 7E10.2", {text(r.iden), real(r.y[0]), real(r.y[1]), real(r.y[2])});
    page.insert(page.end(), row.begin(), row.end());
  }
  const char* screen[] = {
      "            X1        X2        X3",
      "  AA   .11E+02   .00E+00   .20E+01",
      "  AB   .30E+01   .40E+01   .12E+02",
      "  AC   .50E+01   .80E+01   .11E+02",
      "  AD   .80E+01   .80E+01   .90E+01",
  };
  Records expected;
  // The screen lines lack the carriage-control column, so one blank is put back before comparing.
  for (const char* line : screen) expected.push_back(std::string(" ") + line);
  EXPECT_EQ(page, expected);
  EXPECT_EQ(page[0].size(), 5u + 10u * 3);
}

TEST(FormattedWrite, ListingPageLineAndEmptyHeader) {
  EXPECT_EQ(write("10X, 'PAGE TWO OF TWO', /"), (Records{blanks(10) + "PAGE TWO OF TWO", ""}));
  // No attributes: the header's 5X is followed only by a data descriptor.
  EXPECT_EQ(write("5X, 7A10"), (Records{""}));
}

TEST(FormattedWrite, FactorTable) {
  EXPECT_EQ(write("'0', 10X, 'FACTORS FOR ATTRIBUTES', /, /, 1X, 'IDEN', 5X, "
                  "'FACTORS:  1 TO NUMFAC', /"),
            (Records{"0" + blanks(10) + "FACTORS FOR ATTRIBUTES", "",
                     " IDEN" + blanks(5) + "FACTORS:  1 TO NUMFAC", ""}));
  // Factor F in printed columns 10F - 5 to 10F + 4, one more counting column 1.
  const Records row = write("3X, A2, 7F10.4", {text("AA"), real(0.5f), real(-0.25f)});
  // An ASSERT rather than an EXPECT, since row[0] below must exist.
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0], "   AA     .5000    -.2500");
  // For factor 1 the printed columns are 5 to 14. The carriage-control character sits at offset 0,
  // so these are also offsets 5 to 14 of the string.
  EXPECT_EQ(row[0].substr(5, 10), "     .5000");
  EXPECT_EQ(row[0].substr(15, 10), "    -.2500");
  EXPECT_EQ(write("3X, A2, 7F10.4", {text("AB")}), (Records{"   AB"}));
}

TEST(FormattedWrite, PlotRecords) {
  const char* heading =
      "'0', 10X, 'CORRESPONDENCE ANALYSIS PLOT', /, "
      "10X, 'FACTOR ', I2, ' VERSUS FACTOR ', I2, /";
  EXPECT_EQ(write(heading, {integer(1), integer(2)}),
            (Records{"0" + blanks(10) + "CORRESPONDENCE ANALYSIS PLOT",
                     blanks(10) + "FACTOR  1 VERSUS FACTOR  2", ""}));
  // A two-digit number fills I2, leaving just the literal's own blank before it; a one-digit
  // number shows two blanks.
  EXPECT_EQ(write(heading, {integer(10), integer(3)})[1], blanks(10) + "FACTOR 10 VERSUS FACTOR  3");

  std::vector<Item> cells(40, text("++"));
  Recorder sink;
  formattedWrite(sink, 440, "1X, 40A2", cells);
  // 40 cells of two characters plus the blank make a record of 81 characters.
  EXPECT_EQ(sink.records, (Records{" " + std::string(80, '+')}));

  // Neighbouring skips add up: 10X and 1X put 11 blanks before the literal.
  EXPECT_EQ(write("'0', 10X, 'HORIZ AXIS IS LOCATED AT Y = ', E20.7, /, "
                  "10X, 1X, 'VERT  AXIS IS LOCATED AT X = ', E20.7",
                  {real(1.0f), real(0.5f)}),
            (Records{"0" + blanks(10) + "HORIZ AXIS IS LOCATED AT Y = " + right(".1000000E+01", 20),
                     blanks(11) + "VERT  AXIS IS LOCATED AT X = " + right(".5000000E+00", 20)}));

  const Records over = write("10X, A10, ' PRINTS OVER', A10", {text("AB"), text("CD")});
  EXPECT_EQ(over, (Records{blanks(18) + "AB PRINTS OVER" + blanks(8) + "CD"}));
  // 10 skipped columns, a field of 10, a literal of 12 and another field of 10.
  EXPECT_EQ(over[0].size(), 42u);
}

// --- The engine's own rules. ------------------------------------------------

TEST(FormattedWrite, PendingBlanksOnlyBeforeAFieldOrLiteral) {
  // Blanks from X are held back until something is written after them, so the trailing 5X leaves
  // no trace. In the next case the 3X before the slash is dropped in the same way.
  EXPECT_EQ(write("1X, A2, 5X", {text("AA")}), (Records{" AA"}));
  EXPECT_EQ(write("2X, 'A', 3X, /, 'B'"), (Records{"  A", "B"}));
  EXPECT_EQ(write("2X, 3X, 'A'"), (Records{"     A"}));
  EXPECT_EQ(write("X, 'A'"), (Records{" A"}));
}

TEST(FormattedWrite, EmptyRecords) {
  // A write produces at least one record, even from an empty format; n slashes give n + 1.
  EXPECT_EQ(write(""), (Records{""}));
  EXPECT_EQ(write("/"), (Records{"", ""}));
  EXPECT_EQ(write("'A'//'B'"), (Records{"A", "", "B"}));
  EXPECT_EQ(write("4X, /, 'B'"), (Records{"", "B"}));
}

TEST(FormattedWrite, ItemsLeftRevertToTheFirstDescriptor) {
  // Each pass takes two items and begins a new record with the literal again. The third pass has
  // one item left and stops at the second I1.
  EXPECT_EQ(write("'A', I1, I1", {integer(1), integer(2), integer(3), integer(4), integer(5)}),
            (Records{"A12", "A34", "A5"}));
  EXPECT_EQ(write("1X, I2, 3X", {integer(1), integer(2)}), (Records{"  1", "  2"}));
  // The slash ends the record holding the number, and reverting ends the empty one after it, so
  // each item yields two records.
  EXPECT_EQ(write("I2, /", {integer(1), integer(2)}), (Records{" 1", "", " 2", ""}));
}

TEST(FormattedWrite, NoItemLeftStopsAtTheNextDataDescriptor) {
  // Literals and slashes after the last used item are still carried out. Output stops at the
  // second I2, which drops the pending 2X and never reaches 'NOT'.
  EXPECT_EQ(write("I2, ' END', /, 'TAIL', 2X, I2, 'NOT'", {integer(1)}),
            (Records{" 1 END", "TAIL"}));
  EXPECT_EQ(write("'0', 5X, 'HEAD', 3X, I3, 'NOT'"), (Records{"0     HEAD"}));
  // A format that takes no items at all still ends.
  EXPECT_EQ(write("'A'", {integer(1)}), (Records{"A"}));
}

TEST(FormattedWrite, RepeatCounts) {
  // The second repetition of I3 finds no item and stops the write, so the literal behind it
  // appears only when both repetitions are filled.
  EXPECT_EQ(write("2I3, 'X'", {integer(1)}), (Records{"  1"}));
  EXPECT_EQ(write("2I3, 'X'", {integer(1), integer(2)}), (Records{"  1  2X"}));
  EXPECT_EQ(write("2I3, 'X'", {integer(1), integer(2), integer(3)}),
            (Records{"  1  2X", "  3"}));
  EXPECT_EQ(write("1X, 3A2", {text("AB"), text("CD"), text("EF")}), (Records{" ABCDEF"}));
  EXPECT_EQ(write("12I1", {integer(1), integer(2), integer(3)}), (Records{"123"}));
}

TEST(FormattedWrite, LiteralsAndSeparators) {
  // Inside a literal a doubled delimiter stands for one, while the other kind of quote is an
  // ordinary character.
  EXPECT_EQ(write("'IT''S', \"A \"\"Q\"\"\", 'B\"C'"), (Records{"IT'SA \"Q\"B\"C"}));
  EXPECT_EQ(write("'A'/'B',/,'C' , 'D'"), (Records{"A", "B", "CD"}));
  EXPECT_EQ(write("''"), (Records{""}));
}

TEST(FormattedWrite, TextFields) {
  // Short texts are padded on the left, a text that is too long keeps its first characters (EF in
  // A1 gives E), and an empty one gives blanks.
  EXPECT_EQ(write("A5, A2, A1, A10", {text("AB"), text("CD"), text("EF"), text("")}),
            (Records{"   ABCDE" + blanks(10)}));
}

TEST(FormattedWrite, ItemOfTheWrongTypeGivesAsterisks) {
  // No conversion between integer and real takes place: each mismatched field is filled with
  // asterisks over its full width, 18 in all.
  EXPECT_EQ(write("I3, F5.1, A2, E8.1", {real(1.0f), integer(1), integer(2), text("AB")}),
            (Records{std::string(3 + 5 + 2 + 8, '*')}));
}

TEST(FormattedWrite, OverlongRecordIsCutNotOverrun) {
  const Records r = write("300X, 'A'");
  ASSERT_EQ(r.size(), 1u);
  // The exact limit is left open: at least the 81 characters of a plot record must fit, and fewer
  // than the 301 asked for may come out. The closing 'A' must be lost.
  EXPECT_GE(r[0].size(), 81u);
  EXPECT_LT(r[0].size(), 301u);
  EXPECT_EQ(r[0], blanks(static_cast<int>(r[0].size())));
}

// A constexpr Format is read by the compiler: its descriptors and literal
// texts are constants.
constexpr Format kCompiled{"'0', 10X, 'IT''S', 2I3, /, F10.4, E20.7, 40A2"};
// A repeated field such as 2I3 counts as one descriptor, as does the slash. These checks fail the
// build, not a test run.
static_assert(kCompiled.descriptors().size() == 8);
static_assert(kCompiled.literal(kCompiled.descriptors()[0]) == "0");
static_assert(kCompiled.descriptors()[1].kind == Descriptor::Kind::Skip &&
              kCompiled.descriptors()[1].w == 10);
static_assert(kCompiled.literal(kCompiled.descriptors()[2]) == "IT'S");
static_assert(kCompiled.descriptors()[3].repeat == 2 && kCompiled.descriptors()[3].w == 3);
static_assert(kCompiled.descriptors()[4].kind == Descriptor::Kind::EndRecord);
static_assert(kCompiled.descriptors()[6].kind == Descriptor::Kind::Exp &&
              kCompiled.descriptors()[6].w == 20 && kCompiled.descriptors()[6].d == 7);
static_assert(kCompiled.descriptors()[7].repeat == 40);

TEST(FormattedWrite, CompiledFormatWritesAsItsText) {
  const std::initializer_list<Item> items = {integer(1), integer(22), real(0.5f), real(-5.0f)};
  Recorder sink;
  formattedWrite(sink, 7, kCompiled, std::span<const Item>(items.begin(), items.size()));
  // The same text read at run time must give the same records. The four items run out before 40A2,
  // so that descriptor adds nothing.
  EXPECT_EQ(sink.records, write("'0', 10X, 'IT''S', 2I3, /, F10.4, E20.7, 40A2", items));
  EXPECT_EQ(sink.records, (Records{"0" + blanks(10) + "IT'S  1 22",
                                   right(".5000", 10) + right("-.5000000E+01", 20)}));
}

// --- Free-form write. -------------------------------------------------------

// The record group of an identifier and reals by the score file's columns:
// the blank and the identifier, the first real in 15 columns, three more in
// 16 each; further records four reals of 16 columns each.
Records scoreGroup(const char* iden, const std::vector<std::string>& texts) {
  Records r{std::string(" ") + iden};
  for (std::size_t k = 0; k < texts.size(); ++k) {
    // Starts a new record before the fifth and the ninth real, which covers up to twelve.
    if (k == 4 || k == 8) r.emplace_back();
    // The first real follows a text and has no separator blank, hence 15 columns; the others have
    // 15 plus a separator.
    r.back() += right(texts[k], k == 0 ? 15 : 16);
  }
  return r;
}

TEST(FreeWrite, ScoreRecordLayouts) {
  const float values[] = {1.5f, -2.0f, 0.5f, 12345678.0f, -0.25f, 0.0f, 123.456f, 9999999.0f,
                          1.0e-10f, -0.0f};
  // Paired by index with values. Among these samples, magnitudes from 1 to 9999999 come out in
  // fixed form and the rest with an exponent; negative zero loses its sign.
  const std::vector<std::string> texts = {
      "1.500000",     "-2.000000",     "5.000000E-01", "1.234568E+07", "-2.500000E-01",
      "0.000000E+00", "123.456000",    "9999999.000000", "1.000000E-10", "0.000000E+00"};
  // The counts lie on both sides of a record break: 4 and 8 just fill a record, 5 and 9 open the
  // next.
  for (const int n : {0, 2, 4, 5, 8, 9, 10}) {
    SCOPED_TRACE(n);
    std::vector<Item> items{text("AA")};
    for (int k = 0; k < n; ++k) items.push_back(real(values[k]));
    Recorder sink;
    freeWrite(sink, 117, items);
    EXPECT_EQ(sink.records,
              scoreGroup("AA", std::vector<std::string>(texts.begin(), texts.begin() + n)));
  }
}

TEST(FreeWrite, RecordLengthsOfTenFactors) {
  std::vector<Item> items{text("ZZ")};
  for (int k = 1; k <= 10; ++k) items.push_back(real(static_cast<float>(k)));
  Recorder sink;
  freeWrite(sink, 117, items);
  ASSERT_EQ(sink.records.size(), 3u);
  // 1 + 2 + 15 + 3 * 16 = 66 for the first record, then 4 * 16 and 2 * 16.
  EXPECT_EQ(sink.records[0].size(), 66u);
  EXPECT_EQ(sink.records[1].size(), 64u);
  EXPECT_EQ(sink.records[2].size(), 32u);
  EXPECT_EQ(sink.records[0].substr(0, 18), " ZZ       1.000000");
  EXPECT_EQ(sink.records[1].substr(0, 16), "        5.000000");
  EXPECT_EQ(sink.records[2], "        9.000000       10.000000");
}

TEST(FreeWrite, ExampleRecord) {
  EXPECT_EQ(writeFree({text("AA"), real(1.094374f), real(0.08161545f)}),
            (Records{" AA       1.094374    8.161545E-02"}));
}

TEST(FreeWrite, FlagAndRoomRules) {
  // The leading blank is written even when there are no items.
  EXPECT_EQ(writeFree({}), (Records{" "}));
  EXPECT_EQ(writeFree({real(0.5f)}), (Records{" " + right("5.000000E-01", 15)}));
  // A number right after a text has no separator blank.
  EXPECT_EQ(writeFree({text("AA"), real(1.5f), text("BB"), real(-2.0f)}),
            (Records{" AA" + right("1.500000", 15) + "BB" + right("-2.000000", 15)}));
  EXPECT_EQ(writeFree({text("AA"), integer(42)}), (Records{" AA" + right("42", 15)}));
}

// An item fits only when it needs fewer columns than the room.
TEST(FreeWrite, NumberThatNeedsTheWholeRoomStartsARecord) {
  const std::string t63(63, 'T');
  const std::string t64(64, 'T');
  // With 64 columns used, 16 of 80 remain and the 15 of the number fit. One more letter leaves
  // exactly 15, so the number moves to a new record, which here gets no leading blank.
  EXPECT_EQ(writeFree({Item::chars(t63.data(), 63), real(1.5f)}),
            (Records{" " + t63 + right("1.500000", 15)}));
  EXPECT_EQ(writeFree({Item::chars(t64.data(), 64), real(1.5f)}),
            (Records{" " + t64, right("1.500000", 15)}));
}

TEST(FreeWrite, TextThatDoesNotFitIsSplit) {
  const std::string long_text(100, 'T');
  // Each piece of a split text has its own leading blank, leaving 79 characters per record.
  EXPECT_EQ(writeFree({Item::chars(long_text.data(), 100)}),
            (Records{" " + std::string(79, 'T'), " " + std::string(21, 'T')}));
  const std::string fits(78, 'U');
  EXPECT_EQ(writeFree({Item::chars(fits.data(), 78)}), (Records{" " + fits}));
  const std::string full(79, 'V');
  // A text that exactly fills the record still opens another one, which holds only the blank.
  EXPECT_EQ(writeFree({Item::chars(full.data(), 79)}), (Records{" " + full, " "}));
}

}  // namespace
}  // namespace quelmaro

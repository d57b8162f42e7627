/*
 * Runs FreeReader over small inputs and checks which values reach the items, which inputs end the
 * run, and how many bytes are taken. Most cases go through readAll: a StrictSource supplies the
 * bytes, one reader executes the statements in turn, and Items renders what each of them stored as
 * a short string, with a dot for an item left alone. Refusals arrive as a thrown RunEnd whose
 * diagnostic is compared field by field. The tables are run with LF and with CR LF line ends. The
 * last tests use random bytes and random real texts with fixed seeds.
 */
#include "text/freeform_read.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/byte_source.h"
#include "fault/fault.h"

namespace quelmaro {
namespace {

// Given to the reader as its file name and expected back in the diagnostics.
constexpr std::string_view kFile = "in.dat";
constexpr int kFirstStmt = 100;  // statement k of a case reads as number kFirstStmt + k

// Hands out its bytes in windows of one byte, counts them, and fails the
// test when it is asked for more after it has reported its end.
class StrictSource final : public ByteSource {
 public:
  // Keeps only a view, so the bytes must outlive the source.
  explicit StrictSource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t taken() const { return pos_; }

 protected:
  bool refill() override {
    // Reporting the end once is normal; only a further call after that is a failure. The call
    // still returns false, so the reader can finish.
    if (ended_) ADD_FAILURE() << "the source was read after its end";
    if (pos_ == bytes_.size()) {
      ended_ = true;
      return false;
    }
    // A window of one byte puts a refill between any two characters, so no value can rely on lying
    // in one piece. It also makes pos_ the exact number of bytes the reader has asked for.
    cur_ = reinterpret_cast<const unsigned char*>(bytes_.data()) + pos_++;
    end_ = cur_ + 1;
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
  bool ended_ = false;
};

// The items of one statement, from a string of types: I integer, R real,
// T two-character text, W six-character text. Every item starts from a
// value that no case reads, so an item left unchanged shows as ".".
class Items {
 public:
  explicit Items(std::string_view types) : types_(types) {
    for (std::size_t k = 0; k < types.size(); ++k) {
      Slot& s = slots_[k];
      switch (types[k]) {
        case 'I': list_[k] = ReadItem::integer(s.i); break;
        case 'R': list_[k] = ReadItem::real(s.r); break;
        case 'T': list_[k] = ReadItem::text(s.t.data(), 2); break;
        default: list_[k] = ReadItem::text(s.t.data(), 6); break;
      }
    }
  }

  // Only the entries named by the type string are passed on; an empty string gives an empty list.
  std::span<const ReadItem> list() const { return {list_.data(), types_.size()}; }

  // "7 . [AB] 1.5": the items in order.
  std::string render() const {
    std::string out;
    for (std::size_t k = 0; k < types_.size(); ++k) {
      if (k > 0) out += ' ';
      out += renderSlot(types_[k], slots_[k]);
    }
    return out;
  }

 private:
  // A case that really read this number would be rendered as unchanged, so no table may use it.
  static constexpr std::int32_t kUnsetInt = -777777;
  static constexpr float kUnsetReal = -777.25f;

  struct Slot {
    std::int32_t i = kUnsetInt;
    Real r = kUnsetReal;
    std::array<char, 6> t = {'~', '~', '~', '~', '~', '~'};
  };

  static std::string renderSlot(char type, const Slot& s) {
    switch (type) {
      case 'I': return s.i == kUnsetInt ? "." : std::to_string(s.i);
      case 'R': {
        // Compares the bits, so only the exact starting value counts as unchanged.
        if (std::memcmp(&s.r, &kUnsetReal, sizeof(float)) == 0) return ".";
        std::array<char, 64> buf;
        // to_chars writes the shortest text that converts back to the same float. The expected
        // strings of the real tests rest on this: 16777219 rounds to a float that prints as
        // 16777220.
        const auto end = std::to_chars(buf.begin(), buf.end(), s.r.value()).ptr;
        return std::string(buf.begin(), end);
      }
      default: {
        // Takes the full item length instead of stopping at a zero byte, so padding blanks and
        // zero bytes show up in the result.
        const std::size_t len = type == 'T' ? 2 : 6;
        const std::string text(s.t.data(), len);
        return text == std::string(len, '~') ? "." : "[" + text + "]";
      }
    }
  }

  std::string_view types_;
  std::array<Slot, 24> slots_{};
  std::array<ReadItem, 24> list_{};
};

// Reads the statements in turn from input; their items, " | " between
// statements.
std::string readAll(std::string_view input, const std::vector<std::string_view>& stmts) {
  StrictSource src(input);
  // One reader serves all the statements, so what a statement leaves of its line is seen by the
  // next. The Items are new for each one.
  FreeReader reader(src, kFile);
  std::string out;
  for (std::size_t k = 0; k < stmts.size(); ++k) {
    Items items(stmts[k]);
    reader.read(kFirstStmt + static_cast<int>(k), items.list());
    if (k > 0) out += " | ";
    out += items.render();
  }
  return out;
}

// The same text with CR LF line ends.
std::string withCrLf(std::string_view input) {
  std::string out;
  for (char c : input) {
    // A lone CR already in the input is kept, so the CR cases run in this form too.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

struct Case {
  std::string input;
  std::vector<std::string_view> stmts;
  std::string expect;
};

// Every case is read with LF line ends and again with CR LF.
void expectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE("input: \"" + c.input + "\"");
    // Catching the refusal here turns it into a failure of this one case, and the remaining cases
    // still run.
    try {
      EXPECT_EQ(readAll(c.input, c.stmts), c.expect) << "LF";
      EXPECT_EQ(readAll(withCrLf(c.input), c.stmts), c.expect) << "CR LF";
    } catch (const RunEnd& e) {
      ADD_FAILURE() << "refused with " << codeText(e.diagnostic.code);
    }
  }
}

TEST(FreeRead, SeparatorsAndLines) {
  // Blanks, tabs, line ends and a single comma among them form one separator. That is why "1,\n2"
  // holds two values with no null value between them, and blank lines count for nothing.
  expectCases({
      {"1 2 3\n", {"III"}, "1 2 3"},
      {"1\t2  \t 3\n", {"III"}, "1 2 3"},
      {"1,2,3\n", {"III"}, "1 2 3"},
      {"1 , 2 ,\t3\n", {"III"}, "1 2 3"},
      {"1 2\n3\n", {"III"}, "1 2 3"},
      {"1\n\n  \n\t\n2\n3\n", {"III"}, "1 2 3"},
      {"\n\n  4\n", {"I"}, "4"},
      {"1,\n2\n", {"II"}, "1 2"},
      {"1\n,2\n", {"II"}, "1 2"},  // a comma after a line end separates
      {"1 2", {"II"}, "1 2"},      // last line without a line end
      {"5", {"I"}, "5"},
      {"1\n2", {"I", "I"}, "1 | 2"},
      {"4 3 2\n1", {"III", "I"}, "4 3 2 | 1"},
  });
}

TEST(FreeRead, CarriageReturnEndsTheValuesOfItsLine) {
  // What stands between a CR and the line end is ignored. In "\r7\n8\n9\n" the 7 is therefore
  // never seen and the first statement reads 8. The same rule lets CR LF files read like LF files.
  expectCases({
      {"1\r2 3\n4\n", {"II"}, "1 4"},
      {"1 \rjunk\n2\n", {"I", "I"}, "1 | 2"},
      {"1\rjunk 5\n7\n", {"I", "I"}, "1 | 7"},
      {"\r7\n8\n9\n", {"I", "I"}, "8 | 9"},
      {"'AB'\rjunk\n'CD'\n", {"T", "T"}, "[AB] | [CD]"},
      {"1\r", {"I"}, "1"},
  });
}

// After its last item a statement skips the rest of its line, unless the
// value that filled it was ended by the line end itself.
TEST(FreeRead, NextStatementStartsOnTheNextLine) {
  // In "1\n2\n" the line end itself closes the value, and skipping once more would lose the 2. In
  // "1,\n2\n" the comma closes it, so the rest of the line still has to be skipped. Repetitions
  // left over, as in "3*7" for two items, are dropped and do not carry over to the next statement.
  expectCases({
      {"1 2 3 4\n5\n", {"II", "I"}, "1 2 | 5"},
      {"1\n2\n", {"I", "I"}, "1 | 2"},
      {"1 \n2\n", {"I", "I"}, "1 | 2"},
      {"1,\n2\n", {"I", "I"}, "1 | 2"},
      {"1,2\n3\n", {"I", "I"}, "1 | 3"},
      {"1/\n2\n", {"II", "I"}, "1 . | 2"},
      {"'AB'\n'CD'\n", {"T", "T"}, "[AB] | [CD]"},
      {"'AB' \n'CD'\n", {"T", "T"}, "[AB] | [CD]"},
      {"'AB'x\n'CD'\n", {"T", "T"}, "[AB] | [CD]"},
      {"'AB',\n'CD'\n", {"T", "T"}, "[AB] | [CD]"},
      {"2*7\n9\n", {"II", "I"}, "7 7 | 9"},
      {"3*7\n9\n", {"II", "I"}, "7 7 | 9"},
      {"3*7 8\n9\n", {"II", "I"}, "7 7 | 9"},
      {"1 2*\n9\n", {"III", "I"}, "1 . . | 9"},
      {"1,,\n9\n", {"II", "I"}, "1 . | 9"},
      {"1\n2\n3\n", {"", "I"}, " | 2"},  // an empty list skips a line
  });
}

TEST(FreeRead, NullValuesLeaveTheirItems) {
  // A null value uses up its item without storing anything. It needs two commas with only blanks
  // or a line end between them, or a comma before the first value: "1,\n,3" gives 1, unchanged, 3.
  expectCases({
      {"1,,3\n", {"III"}, "1 . 3"},
      {",2\n", {"II"}, ". 2"},
      {" , 2\n", {"II"}, ". 2"},
      {"1 , , 2\n", {"III"}, "1 . 2"},
      {"1,\n,3\n", {"III"}, "1 . 3"},
      {",,,\n", {"RTI"}, ". . ."},
      {"'AB',,'CD'\n", {"TTT"}, "[AB] . [CD]"},
      {"'AB' ,, 'CD'\n", {"TTT"}, "[AB] . [CD]"},
  });
}

TEST(FreeRead, SlashEndsTheStatement) {
  // The slash leaves the remaining items as they were, and the rest of its line is skipped. A
  // repetition before it is completed first: "2*5/ 6" fills two of four items. When all items are
  // already filled it has no effect on the next statement.
  expectCases({
      {"1 2 /\n9\n", {"IIII", "I"}, "1 2 . . | 9"},
      {"1 2/ 7\n9\n", {"IIII", "I"}, "1 2 . . | 9"},
      {"/\n5\n", {"I", "I"}, ". | 5"},
      {"1,/\n", {"III"}, "1 . ."},
      {"1\n/ 7\n9\n", {"III", "I"}, "1 . . | 9"},
      {"1 2 3/\n4\n", {"III", "I"}, "1 2 3 | 4"},
      {"'AB'/ 'CD'\n", {"TT"}, "[AB] ."},
      {"2*5/ 6\n", {"IIII"}, "5 5 . ."},
      {"2*/ 6\n", {"III"}, ". . ."},
      {"1*'X'/ 'Y'\n", {"TT"}, "[X ] ."},
  });
}

TEST(FreeRead, RepeatCounts) {
  // A count with nothing after the asterisk stands for that many null values, and one following
  // comma merely closes the group: "2*,5" leaves two items and reads 5, while "2*,,5" leaves
  // three. A repeated value is converted afresh by the type of each item, so "2*3" can fill an
  // integer and a real. A count larger than the list is allowed.
  expectCases({
      {"3*7\n", {"III"}, "7 7 7"},
      {"2* 5\n", {"III"}, ". . 5"},
      {"2*,5\n", {"III"}, ". . 5"},
      {"2* ,5\n", {"III"}, ". . 5"},
      {"2*,,5\n", {"IIII"}, ". . . 5"},
      {"2*5,,6\n", {"IIII"}, "5 5 . 6"},
      {"2*\n5\n", {"III"}, ". . 5"},
      {"2*5 6\n", {"III"}, "5 5 6"},
      {"2*3,4\n", {"III"}, "3 3 4"},
      {"2*-3\n", {"II"}, "-3 -3"},
      {"02*4\n", {"II"}, "4 4"},
      {"2*1.5\n", {"RR"}, "1.5 1.5"},
      {"2*3\n", {"IR"}, "3 3"},
      {"2*16#1F\n", {"II"}, "31 31"},
      {"2*'AB'\n", {"TT"}, "[AB] [AB]"},
      {"2*'A' 'B'\n", {"TTT"}, "[A ] [A ] [B ]"},
      {"2*'A''B'\n", {"WW"}, "[A'B   ] [A'B   ]"},
      {"2*''\n", {"TT"}, ". ."},
      {"2147483647*1\n", {"II"}, "1 1"},
  });
}

TEST(FreeRead, QuotedTexts) {
  // Texts are cut or padded with blanks on the right to the item's length, but an empty text
  // leaves the item unchanged. The one character after the closing apostrophe is consumed whatever
  // it is: in "'AB'1 2" the 1 is lost and the integer reads 2. A line end inside a text adds no
  // character.
  expectCases({
      {"'AB' 'CD'\n", {"TT"}, "[AB] [CD]"},
      {"'ABC'\n", {"T"}, "[AB]"},
      {"'A'\n", {"T"}, "[A ]"},
      {"''\n", {"T"}, "."},
      {"'AB' ''\n", {"TT"}, "[AB] ."},
      {"'O''K'\n", {"T"}, "[O']"},
      {"''''\n", {"T"}, "[' ]"},
      {"'ab'\n", {"T"}, "[ab]"},
      {"  'AB'  \n", {"T"}, "[AB]"},
      {"'AB'", {"T"}, "[AB]"},
      {"'A B,/C'\n", {"W"}, "[A B,/C]"},
      {"'A*B'\n", {"W"}, "[A*B   ]"},
      {"'ABCDEFGH'\n", {"W"}, "[ABCDEF]"},
      // The character after the closing apostrophe is its separator.
      {"'AB'X'CD'\n", {"TT"}, "[AB] [CD]"},
      {"'AB'1 2\n", {"TI"}, "[AB] 2"},
      {"'AB'*'CD'\n", {"TT"}, "[AB] [CD]"},
      // A text running past a line end goes on with the next line.
      {"'AB\nCD'\n", {"W"}, "[ABCD  ]"},
      {"'A\n\nB'\n", {"W"}, "[AB    ]"},
      {"'A\rjunk\nB'\n", {"W"}, "[AB    ]"},
      {"'AB\n' 'CD'\n", {"TT"}, "[AB] [CD]"},
  });
}

TEST(FreeRead, Integers) {
  // The digits before # give the base, and a missing or zero base means 16. The sign comes before
  // the base and applies to the whole value: "-16#10" is -16. Letters count as digits in either
  // case, up to Z = 35, so "36#Zz" is 35 * 36 + 35 = 1295.
  expectCases({
      {"+5 -5 0005 0 -0\n", {"IIIII"}, "5 -5 5 0 0"},
      {"+ -\n", {"II"}, "0 0"},  // a sign alone reads 0
      {"2147483647 -2147483647\n", {"II"}, "2147483647 -2147483647"},
      {"00000000000000000000002147483647\n", {"I"}, "2147483647"},
      {"16#1F 16#1f #FF 0#ff 00#10\n", {"IIIII"}, "31 31 255 255 16"},
      {"2#101 8#17 10#99 36#Zz 36#zZ\n", {"IIIII"}, "5 15 99 1295 1295"},
      {"-16#10 +8#17 -#A\n", {"III"}, "-16 15 -10"},
      {"16#7FFFFFFF 36#ZIK0ZJ -16#7fffffff\n", {"III"}, "2147483647 2147483647 -2147483647"},
      {"2#1111111111111111111111111111111\n", {"I"}, "2147483647"},
      {"16#000000000000000000001\n", {"I"}, "1"},
  });
}

TEST(FreeRead, Reals) {
  // The exponent letter may be E or D, or be left out if a sign is there: "1.5+3" is 1500.
  // 16777217 lies midway between two floats and goes to the even one, 16777216, but any digit
  // above the midpoint, as in 16777217.000001, must tip it to 16777218. The last two texts have
  // exactly 100 characters, the most a real may have.
  expectCases({
      {"1E2 1.0D2 1.0+2\n", {"RRR"}, "100 100 100"},
      {"12 -.5 5. +3.25 0\n", {"RRRRR"}, "12 -0.5 5 3.25 0"},
      {"1.5+3 1.5-3 1e+2 1E-2 2d1 2D-1\n", {"RRRRRR"}, "1500 0.0015 100 0.01 20 0.2"},
      {"1+3 .5+1 5.E1 7e0\n", {"RRRR"}, "1000 5 50 7"},
      {"-0 -0.0E5\n", {"RR"}, "-0 -0"},
      {"0.1 0.100000001490116119384765625\n", {"RR"}, "0.1 0.1"},
      // Nearest float, ties to even.
      {"16777217 16777219 16777217.000001\n", {"RRR"}, "16777216 16777220 16777218"},
      {"1.000000059604644775390625\n", {"R"}, "1"},
      {"1.000000059604644775390625000000000001\n", {"R"}, "1.0000001"},
      {"1.17549435E-38 1.0E-45 7.1E-46\n", {"RRR"}, "1.1754944e-38 1e-45 1e-45"},
      // A tiny magnitude rounds to zero, silently.
      {"7.0E-46 1E-50 -1E-50 1E-99999999999 0E99999999999\n", {"RRRRR"}, "0 0 -0 0 0"},
      {"1." + std::string(98, '0') + "\n", {"R"}, "1"},  // 100 characters
      {"0." + std::string(97, '0') + "1\n", {"R"}, "0"},
  });
}

// 3.4028235E38 is the largest magnitude accepted, compared as written.
TEST(FreeRead, RealLimitAccepted) {
  // The decimal 3.4028235E38 is slightly above the largest float, 3.4028234663852886E38, yet it is
  // accepted and stored as that float. Moving the point or adding zeros at the end does not change
  // the outcome.
  expectCases({
      {"3.4028235E38 -3.4028235E38 3.4028235+38\n", {"RRR"},
       "3.4028235e+38 -3.4028235e+38 3.4028235e+38"},
      {"340282350000000000000000000000000000000\n", {"R"}, "3.4028235e+38"},
      {"0.34028235E39 34028235E31 0.00034028235D42\n", {"RRR"},
       "3.4028235e+38 3.4028235e+38 3.4028235e+38"},
      {"3.402823500000000000000000E38 3.40282349999E38\n", {"RR"}, "3.4028235e+38 3.4028235e+38"},
      {"3.4028234663852886E38 1E38\n", {"RR"}, "3.4028235e+38 1e+38"},
  });
}

TEST(FreeRead, ValueTextHolds260Characters) {
  // 259 zeros and a 7 make exactly 260 characters. The prefix "2*" is not counted against them, as
  // the second case shows.
  const std::string digits260 = std::string(259, '0') + "7";
  const std::string long300(300, 'Q');
  expectCases({
      {digits260 + "\n", {"I"}, "7"},
      {"2*" + digits260 + "\n", {"II"}, "7 7"},
      {std::string(258, '0') + "2*5\n", {"II"}, "5 5"},
      // A longer quoted text is cut; what follows it is read as usual.
      {"'AB" + long300 + "' 'CD'\n9\n", {"TT", "I"}, "[AB] [CD] | 9"},
      {"'" + long300 + "'\n9\n", {"W", "I"}, "[QQQQQQ] | 9"},
  });
}

// The example input file, with the identifiers first.
TEST(FreeRead, ExampleInputFile) {
  // The second input has the identifiers last. Its words after the last item of a statement are
  // skipped, one statement runs over two lines, and the final line has no line end.
  expectCases({
      {"4 3 2\n1\n'AA' 11 0 2\n'AB' 3 4 12\n'AC' 5 8 11\n'AD' 8 8 9\n'X1' 'X2' 'X3'\n",
       {"III", "I", "TRRR", "TRRR", "TRRR", "TRRR", "TTT"},
       "4 3 2 | 1 | [AA] 11 0 2 | [AB] 3 4 12 | [AC] 5 8 11 | [AD] 8 8 9 | [X1] [X2] [X3]"},
      {"4 3 2 extra\n0 junk\n11 0\n 2 'AA' 'ZZ'\n3 4 12 'AB'\n'X1' 'X2' 'X3'",
       {"III", "I", "RRRT", "RRRT", "TTT"},
       "4 3 2 | 0 | 11 0 2 [AA] | 3 4 12 [AB] | [X1] [X2] [X3]"},
  });
}

struct Refusal {
  std::string input;
  std::vector<std::string_view> stmts;
  Code code;
};

// Each case ends the run in its last statement with the read diagnostic.
void expectRefusals(const std::vector<Refusal>& cases) {
  // Statements before the last one must succeed, because the number in the diagnostic is checked
  // against that of the last.
  for (const Refusal& c : cases) {
    for (const std::string& input : {c.input, withCrLf(c.input)}) {
      SCOPED_TRACE("input: \"" + input + "\"");
      try {
        readAll(input, c.stmts);
        // Reached only if no statement threw.
        ADD_FAILURE() << "not refused";
      } catch (const RunEnd& e) {
        EXPECT_FALSE(e.stopped);
        EXPECT_EQ(codeText(e.diagnostic.code), codeText(c.code));
        EXPECT_EQ(e.diagnostic.kind, Kind::Read);
        EXPECT_EQ(e.diagnostic.name, kFile);
        // Statement k has number kFirstStmt + k, so three statements expect 102.
        EXPECT_EQ(e.diagnostic.stmt, kFirstStmt + static_cast<int>(c.stmts.size()) - 1);
      }
    }
  }
}

TEST(FreeReadRefusal, EndOfFile) {
  // A comma before the end of the file does not supply a null value, so "1,2," is short of its
  // third item. In "2*" the two nulls are used up and the third item finds nothing. In "'AB''" the
  // doubled apostrophe belongs to the text, which is then never closed.
  expectRefusals({
      {"", {"I"}, Code::F6501},
      {"\n\n \n", {"I"}, Code::F6501},
      {"1 2\n", {"III"}, Code::F6501},
      {"1,2,\n", {"III"}, Code::F6501},
      {"2*\n", {"III"}, Code::F6501},
      {"1\n", {"I", "I"}, Code::F6501},
      {"1 2 3\n", {"I", "I"}, Code::F6501},  // the rest of the line is not read
      {"'AB", {"T"}, Code::F6501},
      {"'AB\n", {"T"}, Code::F6501},
      {"'AB''", {"T"}, Code::F6501},
  });
}

TEST(FreeReadRefusal, Integers) {
  // The range is symmetric, so -2147483648 is refused although the type can hold it. The cases
  // also fix which fault wins when there are several: a bad character beats overflow
  // ("99999999999X"), and a second # beats both a bad digit ("2#12#") and a base outside 2 to 36
  // ("99#1#1"). In "16#1 F" the first value is fine and the F alone is refused.
  expectRefusals({
      {"2147483648\n", {"I"}, Code::F6100},
      {"-2147483648\n", {"I"}, Code::F6100},
      {"99999999999999999999\n", {"I"}, Code::F6100},
      {"16#80000000\n", {"I"}, Code::F6100},
      {"16#FFFFFFFF\n", {"I"}, Code::F6100},
      {"2#10000000000000000000000000000000\n", {"I"}, Code::F6100},
      {"1.5\n", {"I"}, Code::F6101},
      {"1E2\n", {"I"}, Code::F6101},
      {"12a\n", {"I"}, Code::F6101},
      {"++1\n", {"I"}, Code::F6101},
      {"1-\n", {"I"}, Code::F6101},
      {"99999999999X\n", {"I"}, Code::F6101},
      {"A#1\n", {"I"}, Code::F6101},
      {"16#G\n", {"I"}, Code::F6101},
      {"2#102\n", {"I"}, Code::F6101},
      {"16#\n", {"I"}, Code::F6101},
      {"#\n", {"I"}, Code::F6101},
      {"16#-1\n", {"I"}, Code::F6101},
      {"16#1 F\n", {"II"}, Code::F6101},
      {"16#1#2\n", {"I"}, Code::F6302},
      {"#1#\n", {"I"}, Code::F6302},
      {"2#12#\n", {"I"}, Code::F6302},
      {"99#1#1\n", {"I"}, Code::F6302},
      {"1#1\n", {"I"}, Code::F6303},
      {"37#1\n", {"I"}, Code::F6303},
      {"-1#0\n", {"I"}, Code::F6303},
      {"99999999999#1\n", {"I"}, Code::F6303},
  });
}

TEST(FreeReadRefusal, Reals) {
  // F6103 is for texts that are not a number and F6104 for numbers above the limit. The limit is
  // compared in decimal: 3.4028235 with a single 1 far behind it is refused, though it would round
  // to the same float as the accepted value. A real of 101 characters counts as malformed, even
  // when its value is plainly 1.
  expectRefusals({
      {"AB\n", {"R"}, Code::F6103},
      {"1.2.3\n", {"R"}, Code::F6103},
      {"1E\n", {"R"}, Code::F6103},
      {"1E+\n", {"R"}, Code::F6103},
      {"1.5+\n", {"R"}, Code::F6103},
      {"1E+-5\n", {"R"}, Code::F6103},
      {"1E5.0\n", {"R"}, Code::F6103},
      {"1.5E3+2\n", {"R"}, Code::F6103},
      {".\n", {"R"}, Code::F6103},
      {"+\n", {"R"}, Code::F6103},
      {"E5\n", {"R"}, Code::F6103},
      {"16#1F\n", {"R"}, Code::F6103},
      {"INF\n", {"R"}, Code::F6103},
      {"nan\n", {"R"}, Code::F6103},
      {"0x1p3\n", {"R"}, Code::F6103},
      {"1.5Q\n", {"R"}, Code::F6103},
      {"1." + std::string(99, '0') + "\n", {"R"}, Code::F6103},  // 101 characters
      {"3.40282351E38\n", {"R"}, Code::F6104},
      {"-3.40282351E38\n", {"R"}, Code::F6104},
      {"3.4028236E38\n", {"R"}, Code::F6104},
      {"3.40282350000000000000000000000000001E38\n", {"R"}, Code::F6104},
      {"340282350000000000000000000000000000001\n", {"R"}, Code::F6104},
      {"3.40282351+38\n", {"R"}, Code::F6104},
      {"1E39\n", {"R"}, Code::F6104},
      {"1E99999999999\n", {"R"}, Code::F6104},
  });
}

TEST(FreeReadRefusal, RepeatCounts) {
  // F6502 covers a count that is absent, zero, negative, not an integer or above 2147483647; F6503
  // covers a second asterisk. In "2 *5" the blank ends the value 2, so the asterisk has no count
  // of its own.
  expectRefusals({
      {"0*5\n", {"I"}, Code::F6502},
      {"0* \n", {"I"}, Code::F6502},
      {"*5\n", {"I"}, Code::F6502},
      {"2 *5\n", {"II"}, Code::F6502},
      {"-1*5\n", {"I"}, Code::F6502},
      {"A*5\n", {"I"}, Code::F6502},
      {"1.0*5\n", {"R"}, Code::F6502},
      {"2147483648*5\n", {"I"}, Code::F6502},
      {"2*3*4\n", {"I"}, Code::F6503},
      {"2**\n", {"I"}, Code::F6503},
      {"2*3*\n", {"R"}, Code::F6503},
  });
}

TEST(FreeReadRefusal, ValueForTheWrongItem) {
  // Numbers must be unquoted and texts quoted. The check is made item by item: "2*'AB'" fills the
  // text item before the integer item refuses it. An apostrophe inside a value, as in "A'B'", does
  // not open a text.
  expectRefusals({
      {"'5'\n", {"I"}, Code::F6504},
      {"'5'\n", {"R"}, Code::F6504},
      {"''\n", {"I"}, Code::F6504},
      {"2*'AB'\n", {"TI"}, Code::F6504},
      {"AB\n", {"T"}, Code::F6505},
      {"5\n", {"T"}, Code::F6505},
      {"A'B'\n", {"T"}, Code::F6505},
      {"2*5\n", {"IT"}, Code::F6505},
  });
}

TEST(FreeReadRefusal, ValueLongerThan260Characters) {
  // One character more than the reader holds. The code depends on the type of the item being read,
  // not on the length, and the last case shows that an overlong count is refused in the same way.
  const std::string digits261 = std::string(260, '0') + "7";
  expectRefusals({
      {digits261 + "\n", {"I"}, Code::F6101},
      {digits261 + "\n", {"R"}, Code::F6103},
      {std::string(261, 'A') + "\n", {"T"}, Code::F6505},
      {"2*" + digits261 + "\n", {"II"}, Code::F6101},
      {std::string(261, '0') + "2*5\n", {"II"}, Code::F6101},
  });
}

// A zero byte is an ordinary character: kept inside a quoted text, part of
// the value it stands in elsewhere, and skipped with the rest of a line
// after a statement's last item.
TEST(FreeRead, ZeroBytesAreOrdinaryCharacters) {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes; a plain literal converted to a string would end at the
  // first one.
  expectCases({
      {"'A\0B'\n"s, {"W"}, "[A\0B   ]"s},
      {"'\0\0' 'C\0'\n"s, {"TT"}, "[\0\0] [C\0]"s},
      {"'AB\0CD'\n"s, {"T"}, "[AB]"},
      {"1 2 \0 junk\n3\n"s, {"II", "I"}, "1 2 | 3"},
  });
  // A zero byte does not act as a blank, so "2*\0" repeats a bad value instead of giving two
  // nulls.
  expectRefusals({
      {"1\0 2\n"s, {"II"}, Code::F6101},
      {"\0\n"s, {"I"}, Code::F6101},
      {"1.5\0\n"s, {"R"}, Code::F6103},
      {"1 \0\n"s, {"RR"}, Code::F6103},
      {"\0\n"s, {"T"}, Code::F6505},
      {"2*\0\n"s, {"II"}, Code::F6101},
  });
}

// Bytes taken from the source after each statement: a statement reads no
// further than the end of the line where it ends.
TEST(FreeRead, ReadsNoFurtherThanItsLastLine) {
  struct Step {
    std::string_view types;
    // Counted from the start of the input, not from the previous statement.
    std::size_t taken;
  };
  // The X after a line end must stay untaken. In the first case the second statement needs only
  // the 3 but skips the rest of its line, so the count goes from 4 to 8.
  const struct {
    std::string_view input;
    std::vector<Step> steps;
  } cases[] = {
      {"1 2\n3 4\n", {{"II", 4}, {"I", 8}}},
      {"1 2 junk\nX", {{"II", 9}}},
      {"'A'\nX", {{"T", 4}}},
      {"1/\nX", {{"III", 3}}},
      {"1\r\nX", {{"I", 3}}},
      {"1\rjunk\nX", {{"I", 7}}},
      {"\n\n1,\nX", {{"I", 5}}},
      {"3*7\nX", {{"II", 4}}},
      {"5", {{"I", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input));
    StrictSource src(c.input);
    FreeReader reader(src, kFile);
    for (const Step& step : c.steps) {
      Items items(step.types);
      reader.read(1, items.list());
      EXPECT_EQ(src.taken(), step.taken);
    }
  }
}

// Random bytes never crash or hang the reader: every statement returns or
// ends the run with a read diagnostic, the source is never read after its
// end, and each statement takes at least one byte or ends the run.
TEST(FreeReadProperty, RandomBytes) {
  // Some characters appear twice so that they are drawn more often, among them the apostrophe, the
  // line end and the characters of the prefix 16#.
  constexpr std::string_view kAlphabet = "0123456789+-.#*/,' \t\n\r\n EeDdAZaz'16#";
  constexpr std::string_view kTypes = "IRTW";
  // mt19937 yields the same sequence for the same seed, so a failing round can be repeated.
  std::mt19937 rng(20240611);
  for (int round = 0; round < 20000; ++round) {
    std::string input(rng() % 48, ' ');
    // Every fourth round draws from all 256 byte values, the others from the alphabet.
    const bool anyByte = round % 4 == 0;
    for (char& c : input) {
      c = anyByte ? static_cast<char>(rng() % 256) : kAlphabet[rng() % kAlphabet.size()];
    }
    StrictSource src(input);
    FreeReader reader(src, kFile);
    std::string types;
    bool ended = false;
    // Each statement that returns has taken a byte, so at most input.size() can return and the
    // next one must end the run. The bound leaves room for that and turns endless progress without
    // input into a failure.
    for (std::size_t stmt = 0; stmt <= input.size() + 1 && !ended; ++stmt) {
      types.assign(1 + rng() % 5, ' ');
      for (char& t : types) t = kTypes[rng() % kTypes.size()];
      // Items views the string types, which is therefore changed only before this object is built
      // in each round.
      Items items(types);
      const std::size_t before = src.taken();
      try {
        reader.read(7, items.list());
        ASSERT_GT(src.taken(), before) << "a statement took no byte: \"" << input << "\"";
      } catch (const RunEnd& e) {
        ASSERT_EQ(e.diagnostic.kind, Kind::Read);
        ASSERT_EQ(e.diagnostic.name, kFile);
        ended = true;
      }
    }
    ASSERT_TRUE(ended) << "\"" << input << "\"";
  }
}

// Random real texts of every written form read as the C library's
// correctly rounded conversion of the same number.
TEST(FreeReadProperty, RealsRoundToNearest) {
  std::mt19937 rng(77);
  auto digits = [&rng](std::string& s, int n) {
    for (int k = 0; k < n; ++k) s += static_cast<char>('0' + rng() % 10);
  };
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    if (rng() % 3 == 0) text += rng() % 2 ? '-' : '+';
    const int whole = static_cast<int>(rng() % 12);
    digits(text, whole);
    // Without digits before the point, a point and at least one digit after it are forced, so the
    // text always has a digit.
    if (whole == 0 || rng() % 2) {
      text += '.';
      digits(text, (whole == 0 ? 1 : 0) + static_cast<int>(rng() % 14));
    }
    std::string plain = text;  // the same number in the C library's form
    if (rng() % 4 != 0) {
      // Runs from -70 to 19. With at most 11 digits before the point the value stays below 1E30,
      // so no text may be refused as too large, while the low end reaches values that round to
      // zero.
      const int exponent = static_cast<int>(rng() % 90) - 70;
      const std::string number = std::to_string(exponent < 0 ? -exponent : exponent);
      const std::string sign = exponent < 0 ? "-" : (rng() % 2 ? "+" : "");
      const std::string_view markers[] = {"E", "e", "D", "d", ""};
      std::string_view marker = markers[rng() % 5];
      // With neither a letter nor a sign, the exponent digits would merge with the number before
      // them.
      if (marker.empty() && sign.empty()) marker = "E";
      text += std::string(marker) + sign + number;
      // strtof does not know the letter D or an exponent without a letter, so its copy is written
      // with e throughout.
      plain += "e" + sign + number;
    }
    errno = 0;
    const float expected = std::strtof(plain.c_str(), nullptr);
    Real got = 0.5f;
    const ReadItem item[] = {ReadItem::real(got)};
    const std::string line = text + "\n";
    MemorySource src(line.data(), line.size());
    FreeReader reader(src, kFile);
    try {
      reader.read(1, item);
    } catch (const RunEnd& e) {
      FAIL() << text << " refused with " << codeText(e.diagnostic.code);
    }
    const float value = got.value();
    // Comparing bytes also tells -0 from 0, which == would treat as equal.
    ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0)
        << text << " read as " << value << ", not " << expected;
  }
}

}  // namespace
}  // namespace quelmaro

/*
 * Checks how delimited text becomes a Table and how bad input is turned away. Accepted inputs are
 * compared by their labels and values, often with several spellings of one table expected to read
 * the same. Refused inputs go through a helper that reads the bytes, looks for missing cells and
 * returns the error's text, so the tests pin whole messages, with the line, the column and any
 * option suggested. Layouts other than the default are read through a RecordReader and a
 * TableShape.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/tables/table.h"

namespace quelmaro::companion {
namespace {

// Returns the error's message, or "(read)" when both steps pass. Reading alone does not settle
// empty cells, because they are allowed where two supplementary lines cross; the flags passed here
// are all false, so any empty cell is refused. Only TableError is caught: another exception fails
// the test.
std::string refusal(const std::string& bytes, char sep = ',') {
  try {
    const Table t = readDelimitedTable(bytes, sep);
    checkMissingCells(t, {std::vector<bool>(t.rows.size()), std::vector<bool>(t.columns.size())});
  } catch (const TableError& e) {
    return e.what();
  }
  return "(read)";
}

TEST(DelimitedTable, ReadsLabelsAndValues) {
  const Table t = readDelimitedTable("corner,Red wine,White\nParis,1,2.5\nLyon,0,4e1\n", ',');
  EXPECT_EQ(t.columns, (std::vector<std::string>{"Red wine", "White"}));
  EXPECT_EQ(t.rows, (std::vector<std::string>{"Paris", "Lyon"}));
  // 4e1 is read as 40, so exponents are accepted; the values run row by row.
  EXPECT_EQ(t.values, (std::vector<float>{1, 2.5f, 0, 40}));
  // A delimited table carries no number of factors, so the field stays unset.
  EXPECT_FALSE(t.factors);
}

TEST(DelimitedTable, QuotingLineEndsAndByteOrderMark) {
  const std::vector<float> values{1, 2, 3, 4};
  const std::vector<std::string> columns{"a,b", "say \"hi\""};
  const std::vector<std::string> rows{"r 1", "Zoë ☕"};
  // Besides the quoting, this has an empty corner cell, a quoted number, blanks around the 3, a
  // plus sign and no line end after the last record.
  const std::string quoted = "\"\",\"a,b\",\"say \"\"hi\"\"\"\n\"r 1\",1,\"2\"\nZoë ☕, 3 ,+4";
  // Blank lines stand after the header, between records and at the end; none of them may become a
  // record.
  const std::string crlf = "x,\"a,b\",\"say \"\"hi\"\"\"\r\n\r\nr 1,1,2\r\n\r\nZoë ☕,3,4\r\n\r\n";
  // Each form is read with and without the byte order mark. Left in place, the mark would come
  // before the opening quote of the first field.
  for (const std::string& bytes :
       {quoted, std::string("\xEF\xBB\xBF") + quoted, crlf, std::string("\xEF\xBB\xBF") + crlf}) {
    const Table t = readDelimitedTable(bytes, ',');
    EXPECT_EQ(t.columns, columns) << bytes;
    EXPECT_EQ(t.rows, rows) << bytes;
    EXPECT_EQ(t.values, values) << bytes;
  }
  // A lone CR ends a line too, and TSV reads the same rules with tabs.
  EXPECT_EQ(readDelimitedTable("x,a,b\rr,1,2\rs,3,4", ',').values, values);
  // With tabs as separator a comma is an ordinary character, so "a,b" needs no quotes.
  const Table tsv = readDelimitedTable("x\ta,b\t\"c\"\n\"r \"\"q\"\"\"\t1\t2\ns\t3\t4\n", '\t');
  EXPECT_EQ(tsv.columns, (std::vector<std::string>{"a,b", "c"}));
  EXPECT_EQ(tsv.rows.front(), "r \"q\"");
  EXPECT_EQ(tsv.values, values);
}

// Layouts other than a header line and a column of labels: each read to
// the same table, or refused with the option that reads it.
TEST(DelimitedTable, LayoutsReadTheSameOrNameTheirOption) {
  struct Case {
    std::string bytes;
    char separator;
    TableShape shape;
    std::vector<std::string> rows, columns;
  };
  const std::vector<std::string> ab{"a", "b"}, rs{"r", "s"}, numbered{"R1", "R2"};
  // An empty shape means the defaults: a header, row labels, and a decimal mark that may be a
  // comma under a semicolon. Under a bar the comma must be asked for. A header one cell shorter
  // than the data lines is read as having no corner cell.
  const std::vector<Case> cases = {
      {"x,a,b\nr,1,2.5\ns,3,4\n", ',', {}, rs, ab},
      {"a\tb\nr\t1\t2.5\ns\t3\t4\n", '\t', {}, rs, ab},  // R's write.table: no corner
      {"\"\";\"a\";\"b\"\n\"r\";1;2,5\n\"s\";3;4\n", ';', {}, rs, ab},  // write.csv2
      {"x;a;b\nr;1;2.5\ns;3;4\n", ';', {}, rs, ab},  // a point still reads under ;
      {"x|a|b\nr|1|2,5\ns|3|4\n", '|', {.decimal = ','}, rs, ab},
      {"a,b\n1,2.5\n3,4\n", ',', {.row_labels = false}, numbered, ab},
      {"r,1,2.5\ns,3,4\n", ',', {.header = false}, rs, {"C1", "C2"}},
      {"1,2.5\n3,4\n", ',', {.header = false, .row_labels = false}, numbered, {"C1", "C2"}},
  };
  for (const Case& c : cases) {
    // The reader is given a view of the case's bytes, which must stay alive while it reads. A new
    // reader is made for each case, since reading uses up its records.
    RecordReader records(std::string_view(c.bytes), "t", c.separator);
    const Table t = readDelimitedTable(records, c.shape);
    EXPECT_EQ(t.rows, c.rows) << c.bytes;
    EXPECT_EQ(t.columns, c.columns) << c.bytes;
    EXPECT_EQ(t.values, (std::vector<float>{1, 2.5f, 3, 4})) << c.bytes;
  }
  // The headerless table of counts, and counts under a corner cell
  // (write.csv with row.names = FALSE), with repeated numbers too.
  EXPECT_EQ(refusal("1,2,3\n4,5,6\n7,8,10\n"),
            "line 1: the header line holds numbers only: for a table without one, --no-header "
            "reads it as data (columns C1, C2, ...; with --no-row-labels as well when the first "
            "column is counts too)");
  const std::string counts =
      "line 1, column 1: the first column holds numbers under 'a': if they are counts, "
      "--no-row-labels reads every column as counts (rows R1, R2, ...); if they are labels, an "
      "empty corner cell keeps them as labels";
  EXPECT_EQ(refusal("a,b,c\n1,2,3\n4,5,6\n"), counts);
  // The first column repeats 1, yet the advice about counts must come first, not a complaint about
  // a duplicate label.
  EXPECT_EQ(refusal("a,b,c\n1,2,3\n4,5,6\n1,5,5\n"), counts);
  // The empty corner cell is what marks numbers in the first column as labels.
  EXPECT_EQ(refusal(",b,c\n1,2,3\n4,5,6\n"), "(read)");  // R's row names 1, 2, ...
  // Words among the counts: a questionnaire, or a long table.
  EXPECT_EQ(refusal("id,q1,q2\nr1,tea,milk\nr2,coffee,water\n"),
            "line 2, column 2: 'tea' is not a number (a questionnaire of answers? "
            "quelmaro-export mca reads it)");
  // Text in the second column with numbers in the third draws the hint about long tables, where
  // the questionnaire above has words in both.
  EXPECT_EQ(refusal("row,col,n\nr1,a,3\nr2,b,4\n"),
            "line 2, column 2: 'a' is not a number (a long table of row, column, count? --long "
            "reads it)");
  // A mistyped number in a table that otherwise reads well gets the plain message, with no guess
  // at another layout.
  EXPECT_EQ(refusal("x,a,b\nr,1,2\ns,3,1.2.3\n"), "line 3, column 3: '1.2.3' is not a number");
  // Without row labels, a cell is named by its column in the file, not by
  // the made-up label's.
  RecordReader records(std::string_view("1,2,3\n4,x,6\n7,8,10\n"), "t", ',');
  try {
    // The table is discarded, since only the exception matters here; the failure on the next line
    // keeps the test from passing if nothing is thrown.
    readDelimitedTable(records, {.header = false, .row_labels = false});
    ADD_FAILURE() << "read";
  } catch (const TableError& e) {
    EXPECT_STREQ(e.what(), "line 2, column 2: 'x' is not a number");
  }
}

TEST(DelimitedTable, ValuesRoundAsFloats) {
  // 16777217 is 2^24 + 1, which a float cannot hold; it lies halfway between two floats and goes
  // to the even one, 16777216. 3.4028234e38 rounds to the largest float and must still be
  // accepted.
  const Table t = readDelimitedTable("x,a,b\nr,0.1,16777217\ns,3.4028234e38,1e-3\n", ',');
  EXPECT_EQ(t.values[0], 0.1f);
  EXPECT_EQ(t.values[1], 16777216.0f);
  EXPECT_EQ(t.values[2], 3.4028234e38f);
  EXPECT_EQ(t.values[3], 1e-3f);
}

TEST(DelimitedTable, EveryRefusalNamesLineAndColumn) {
  std::string wide = "x";
  // The corner cell is column 1, so attribute 21 stands in column 22, the one the message names.
  // The header alone is enough for the refusal.
  for (int j = 1; j <= 21; ++j) {
    wide += ",a";
    wide += std::to_string(j);
  }
  std::string tall = "x,a,b\n";
  for (int i = 1; i <= 81; ++i) {
    tall += "r";
    tall += std::to_string(i);
    tall += ",1,1\n";
  }
  const struct {
    std::string bytes, message;
  } cases[] = {
      {"", "line 1: no header line: the table is empty"},
      {"x,a,b\nr,1\ns,1,1\n", "line 2, column 3: missing cell (the header has 3 columns)"},
      {"x,a,b\nr,1,1,1\ns,1,1\n", "line 2, column 4: extra cell (the header has 3 columns)"},
      {"x,a,b\nr,1,1\ns,1,one\n", "line 3, column 3: 'one' is not a number"},
      {"x,a,b\nr,1,1\ns,1,1.5.2\n", "line 3, column 3: '1.5.2' is not a number"},
      {"x,a,b\nr,1,1\ns,1,\"1,5\"\n", "line 3, column 3: '1,5' is not a number"},
      {"x,a,b\nr,1,1\ns,1,inf\n", "line 3, column 3: 'inf' is not a number"},
      {"x,a,b\nr,1,1\ns,1,\n", "line 3, column 3: empty cell, not a number (a cell may be empty or NA only where a "
       "supplementary individual meets a supplementary attribute)"},
      {"x,a,b\nr,1,-2\ns,1,1\n", "line 2, column 3: negative value '-2'"},
      {"x,a,b\nr,1,1e39\ns,1,1\n",
       "line 2, column 3: '1e39' is beyond the engine's range of single-precision numbers"},
      {"x,a,b\nr,1,1\ns,0,0.0\n", "line 3: individual 's' has only zeros"},
      {"x,a,b\nr,0,1\ns,0,1\n", "line 1, column 2: attribute 'a' has only zeros"},
      {"x,a,a\nr,1,1\ns,1,1\n", "line 1, column 3: duplicate label 'a' (also column 2)"},
      {"x,a,b\nr,1,1\nr,1,1\n", "line 3, column 1: duplicate label 'r' (also line 2)"},
      {"x,a,\nr,1,1\ns,1,1\n", "line 1, column 3: empty label"},
      {"x,a,b\n\"\",1,1\ns,1,1\n", "line 2, column 1: empty label"},
      {"x,a,\"b\x01\"\nr,1,1\ns,1,1\n",
       "line 1, column 3: the label is not printable UTF-8 text (U+0001)"},
      {"x,a,b\xFF\nr,1,1\ns,1,1\n", "line 1, column 3: the label is not printable UTF-8 text"},
      {"x,a,b\xEF\xBF\xBF\nr,1,1\ns,1,1\n",
       "line 1, column 3: the label is not printable UTF-8 text (U+FFFF)"},
      {"x,a,\"b\"c\nr,1,1\n", "line 1, column 3: characters after the closing quote"},
      {"\"\";\"a\";\"b\"\n\"r\";1;1\n",
       "line 1, column 1: ';' after the closing quote: --separator ';' reads a table separated "
       "by semicolons"},
      {"\"x\"\t\"a\"\t\"b\"\n", "line 1, column 1: a tab after the closing quote: --separator "
                                 "tab reads a table separated by tabs"},
      {"x,a,b\nr,1,1\n\"s,1,1\n", "line 3, column 1: the quoted field is not closed"},
      {"x,a,b\n\"r\ns\",1,1\n", "line 2, column 1: the label is not printable UTF-8 text (U+000A)"},
      {"x,a,\"b\tc\"\nr,1,1\n", "line 1, column 3: the label is not printable UTF-8 text (U+0009)"},
      {"x,a\nr,1\ns,1\n", "line 1: fewer than 2 attributes"},
      {"x,a,b\n\nr,1,1\n", "line 3: fewer than 2 individuals"},
      {wide + "\n",
       "line 1, column 22: more than 20 attributes (quelmaro's own format and its legacy engine "
       "hold at most 80 x 20)"},
      {tall,
       "line 82: more than 80 individuals (quelmaro's own format and its legacy engine hold at "
       "most 80 x 20)"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.bytes), c.message) << c.bytes;
  // The decimal comma that is accepted under a semicolon is refused under a tab.
  EXPECT_EQ(refusal("x\ta\tb\nr\t1\t1,5\ns\t1\t1\n", '\t'),
            "line 2, column 3: '1,5' is not a number");
}

TEST(DelimitedTable, QuotedLineEndsCountAsLinesAndShowEscaped) {
  // The cell runs over a line end but is named by the line it opens on. The break is shown as a
  // backslash and a letter, so the message stays on one line.
  EXPECT_EQ(refusal("x,a,b\nr,1,\"2\n\"\ns,1,x\n"), "line 2, column 3: '2\\n' is not a number");
  EXPECT_EQ(refusal("x,a,b\nr,1,\"\r\n\r\"\ns,1,1\n"),
            "line 2, column 3: '\\r\\n\\r' is not a number");
  // Of the CR and LF inside the label, the message names the first, U+000D.
  EXPECT_EQ(refusal("x,\"a\r\nb\",c\r\nr,1,1\r\ns,1,x\r\n"),
            "line 1, column 2: the label is not printable UTF-8 text (U+000D)");
}

}  // namespace
}  // namespace quelmaro::companion

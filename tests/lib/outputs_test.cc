// The public interface's outputs and readers: a table read by readTable,
// analysed, and written by json() and svgMap() gives the very bytes
// quelmaro-export writes for the same file and options; the readers refuse
// what the command refuses, naming the file and line; the map writer's
// refusals and a sink's own exception reach the caller as the contract says.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "quelmaro/ca.h"
#include "quelmaro/outputs.h"
#include "quelmaro/read.h"
#include "support/program.h"

namespace quelmaro {
namespace {

using testing::readFile;
using testing::runExport;
using testing::TempDir;
using testing::writeFile;

// Eight rows by five columns. The tests below count on its order, shape and two zero cells:
// counting from 0, chablis is row 3 and rose column 4, and 40 cells less 2 zeros leave 38 stored
// values.
constexpr const char* kWine =
    "wine,dry,sweet,red,white,rose\n"
    "anjou,12,3,4,9,30\n"
    "beaujolais,20,1,45,2,3\n"
    "bordeaux,33,5,60,22,4\n"
    "chablis,25,2,1,40,0\n"
    "medoc,18,4,52,6,2\n"
    "muscadet,14,9,0,35,1\n"
    "sancerre,22,3,8,31,5\n"
    "vouvray,6,24,2,28,7\n";

// Each case says the same thing twice, in `args` for the command and in the fields after it for
// the library. The byte comparison only means something while the two agree, so a change to one
// needs the matching change to the other.
struct Case {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes; the first is the table
  std::vector<std::string> args;                           // the command's, after the table
  ReadOptions read = {};
  std::vector<std::size_t> rowSup = {}, columnSup = {};
  std::optional<int> factors = {};
  MapOptions map = {};
};

std::vector<Case> cases() {
  std::vector<Case> all;
  {
    Case c{"csv-supplementary", {{"t.csv", kWine}},
           {"--row-sup", "chablis", "--col-sup", "rose", "-k", "3", "--labels", "3", "--map",
            "rowprincipal"}};
    // The command takes names and the library takes positions from 0: chablis is the fourth row,
    // hence 3, and rose the fifth column, hence 4.
    c.rowSup = {3};
    c.columnSup = {4};
    c.factors = 3;
    c.map.labels = 3;
    c.map.kind = MapKind::RowPrincipal;
    all.push_back(c);
  }
  {
    // Tabs separate the cells, which leaves the comma free as the decimal mark: `1,5` is 1.5 and
    // `0,25` is 0.25.
    Case c{"tsv-no-header-comma-decimals",
           {{"t.tsv", "a\t1,5\t2\t7\nb\t3\t0,25\t1\nc\t4\t4\t4\nd\t9\t1\t0,5\n"}},
           {"--no-header", "--decimal", ",", "--colour-by", "cos2", "--width", "500"}};
    c.read.header = false;
    c.read.decimal = ',';
    c.map.colour_by = ColourBy::Cos2;
    c.map.width = 500;
    all.push_back(c);
  }
  {
    // The pair x,p occurs twice, with counts 3 and 2, so the case also covers a repeated cell,
    // which both sides must treat alike.
    Case c{"long",
           {{"t.csv",
             "row,column,count\nx,p,3\ny,q,5\nz,p,1\nx,q,2\nz,r,6\ny,r,1\nw,p,4\nw,s,2\n"
             "x,s,1\nx,p,2\n"}},
           {"--long", "--font-size", "10", "--labels", "all"}};
    c.read.long_table = true;
    c.map.font_size = 10;
    c.map.labels = MapOptions::kAllLabels;
    all.push_back(c);
  }
  {
    // Coordinates in this format count from 1, and the size line announces 4 rows, 4 columns and 9
    // entries. The order of the files matters: the test takes the second for row labels and the
    // third for column labels. Their paths can't be set here, because the directory exists only
    // once the test runs.
    Case c{"matrix-market-labels",
           {{"t.mtx",
             "%%MatrixMarket matrix coordinate integer general\n4 4 9\n1 1 5\n1 2 1\n2 2 7\n"
             "2 3 2\n3 3 6\n3 4 1\n4 4 8\n4 1 2\n2 4 1\n"},
            {"rows.txt", "north\nsouth\neast\nwest\n"},
            {"cols.txt", "spring\nsummer\nautumn\nwinter\n"}},
           {"--row-labels", "rows.txt", "--column-labels", "cols.txt", "--map", "colgreen"}};
    c.map.kind = MapKind::ColumnGreen;
    all.push_back(c);
  }
  return all;
}

// The command runs first and leaves its files in the directory; the library then reads the same
// table from there, and its strings are compared with those files byte for byte.
TEST(PublicOutputs, TheCommandsBytesForTheSameFileAndOptions) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, since the cases reuse names such as t.csv and out.json.
    TempDir dir;
    for (const auto& [name, bytes] : c.files) writeFile(dir / name, bytes);
    const std::string table = c.files.front().first;
    std::vector<std::string> args{"ca", table, "-o", "out.json", "--svg", "maps"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const testing::Outcome run = runExport(args, dir);
    // Fatal on purpose: without a successful run there are no output files to compare with.
    ASSERT_EQ(run.status, 0) << run.err;

    ReadOptions read = c.read;
    // Three files mark a case that brings label files; the other cases have the table alone.
    if (c.files.size() == 3) {
      read.row_labels_file = (dir / c.files[1].first).string();
      read.column_labels_file = (dir / c.files[2].first).string();
    }
    const TableRead t = readTable((dir / table).string(), read);
    CaOptions options;
    // The bare name the command was given, not the full path that readTable() opened, so that both
    // sides are told the same input.
    options.input = table;
    options.supplementary_rows = c.rowSup;
    options.supplementary_columns = c.columnSup;
    options.factors = c.factors;
    const Results r = analyse(t.view(), options);
    EXPECT_EQ(json(r), readFile(dir / "out.json"));
    // Asking for all cores must not change a single byte.
    EXPECT_EQ(json(r, kAllCores), readFile(dir / "out.json"));
    // The map of factors 1 and 2 needs both. The tab-separated case has just enough: 4 rows by 3
    // columns give at most min(4, 3) - 1 = 2 factors.
    ASSERT_GE(r.factors, 2);
    EXPECT_EQ(svgMap(r, 1, 2, c.map), readFile(dir / "maps" / "map-1-2.svg"));
  }
}

TEST(PublicOutputs, TheTableReadOwnsItsArraysAfterCopies) {
  TempDir dir;
  writeFile(dir / "t.csv", kWine);
  // Declared outside the block so that it outlives the table it is copied from; the checks below
  // would fail or read freed memory if the copy still pointed into `t`.
  TableRead copy;
  {
    const TableRead t = readTable((dir / "t.csv").string());
    copy = t;
  }
  ASSERT_EQ(copy.rows, 8u);
  ASSERT_EQ(copy.columns, 5u);
  // One offset for each of the 8 rows and a closing one, which equals the number of stored values.
  ASSERT_EQ(copy.offsets.size(), 9u);
  EXPECT_EQ(copy.offsets.back(), copy.values.size());
  EXPECT_EQ(copy.values.size(), 38u);  // chablis' rose and muscadet's red, zeros, not stored
  EXPECT_EQ(copy.row_labels.front(), "anjou");
  EXPECT_EQ(copy.column_labels.back(), "rose");
  EXPECT_EQ(copy.values[0], 12.0);
  // The row of anjou has no zeros, so its third stored value is in column 2, red.
  EXPECT_EQ(copy.indices[2], 2u);
}

TEST(PublicOutputs, ReadingRefusesAsTheCommandDoes) {
  TempDir dir;
  writeFile(dir / "na.csv", ",a,b\nx,1,NA\ny,2,3\n");
  writeFile(dir / "negative.csv", ",a,b\nx,1,2\ny,-2,3\n");
  // A well-formed file, so the refusal expected for it can only come from the options.
  writeFile(dir / "t.mtx", "%%MatrixMarket matrix coordinate integer general\n1 1 1\n1 1 1\n");
  const std::string na = (dir / "na.csv").string();
  struct Refusal {
    std::string path;
    ReadOptions options;
    InputError::Origin origin;
    // A piece of text that the message must contain, not the whole message.
    std::string says;
  };
  ReadOptions longMatrix;
  longMatrix.long_table = true;
  longMatrix.format = TableFormat::MatrixMarket;
  // Neither this case nor the next may get as far as the table: na.csv has a bad cell of its own,
  // yet the error must be laid to the options. The file rows.txt is never written either.
  ReadOptions labelsOfCsv;
  labelsOfCsv.row_labels_file = "rows.txt";
  ReadOptions badDecimal;
  badDecimal.decimal = ';';
  const Refusal refusals[] = {
      {(dir / "none.csv").string(), {}, InputError::Origin::Table, "none.csv"},
      {na, {}, InputError::Origin::Table, na + ": line 2"},
      {(dir / "negative.csv").string(), {}, InputError::Origin::Table,
       (dir / "negative.csv").string() + ": line 3"},
      {(dir / "t.mtx").string(), longMatrix, InputError::Origin::Options, "long_table"},
      {na, labelsOfCsv, InputError::Origin::Options, "Matrix Market"},
      {na, badDecimal, InputError::Origin::Options, "decimal"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.says);
    try {
      readTable(r.path, r.options);
      ADD_FAILURE() << "read";
    } catch (const InputError& e) {
      EXPECT_EQ(e.origin(), r.origin);
      EXPECT_NE(std::string(e.what()).find(r.says), std::string::npos) << e.what();
    }
  }
  ReadOptions keep;
  keep.keep_missing = true;
  const TableRead t = readTable(na, keep);
  ASSERT_EQ(t.missing.size(), 1u);
  EXPECT_EQ(t.missing[0].row, 0u);
  EXPECT_EQ(t.missing[0].column, 1u);
  EXPECT_EQ(t.missing[0].line, 2u);
}

TEST(PublicOutputs, MapRefusalsAreTheCallersOptions) {
  TempDir dir;
  writeFile(dir / "t.csv", kWine);
  // The temporary table lives until the end of this full expression, so the view holds throughout
  // analyse(). Afterwards `r` is used without it.
  const Results r = analyse(readTable((dir / "t.csv").string()).view(), {});
  MapOptions narrow;
  narrow.width = 100;
  MapOptions tiny;
  tiny.font_size = 2;
  // The first four pairs break the rule 1 <= h < v <= factors: reversed, equal, below 1 and past
  // the last factor. The last two use the good pair 1, 2, so only the width or the font size can
  // be at fault.
  const struct {
    int h, v;
    MapOptions options;
  } refused[] = {{2, 1, {}}, {1, 1, {}}, {0, 2, {}}, {1, r.factors + 1, {}}, {1, 2, narrow},
                 {1, 2, tiny}};
  for (const auto& m : refused) {
    try {
      svgMap(r, m.h, m.v, m.options);
      ADD_FAILURE() << m.h << "-" << m.v;
    } catch (const InputError& e) {
      EXPECT_EQ(e.origin(), InputError::Origin::Options);
    }
  }
  EXPECT_EQ(mapKindNamed("colprincipal"), MapKind::ColumnPrincipal);
  EXPECT_EQ(colourByNamed("contribution"), ColourBy::Contribution);
  // A name that only resembles an accepted one is refused, not matched to the nearest.
  EXPECT_THROW(mapKindNamed("column"), InputError);
  EXPECT_THROW(colourByNamed(""), InputError);
}

TEST(PublicOutputs, ASinksOwnExceptionReachesTheCaller) {
  TempDir dir;
  writeFile(dir / "t.csv", kWine);
  const Results r = analyse(readTable((dir / "t.csv").string()).view(), {});
  // Unrelated to any other exception type, so catching it shows that the writer passed it on
  // without wrapping or replacing it.
  struct Full {};
  std::size_t pieces = 0;
  EXPECT_THROW(writeJson(r,
                         [&](std::string_view) {
                           ++pieces;
                           throw Full{};
                         }),
               Full);
  // After the throw the sink must not be called again.
  EXPECT_EQ(pieces, 1u);
  EXPECT_THROW(json(r, -1), InputError);
}

}  // namespace
}  // namespace quelmaro

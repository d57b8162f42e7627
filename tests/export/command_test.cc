// End-to-end runs of the built quelmaro-export: exit status, messages,
// files, and the figures against the program's own report and score file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/program.h"

namespace quelmaro {
namespace {

namespace fs = std::filesystem;
using testing::example;
using testing::filesIn;
using testing::Outcome;
using testing::readFile;
using testing::runExport;
using testing::TempDir;
using testing::writeFile;

// Four rows and three columns, so seven points; tests below rely on these counts and on the row
// order. The first two letters of the labels differ within each side (Pa, Ly, Ni, Br and Re, Wh,
// Ro), so writing quelmaro's format from it gives no repeated identifiers, and the é takes a
// non-ASCII label through the readers and writers.
const std::string kTable = "x,Red,White,Rosé\nParis,10,4,2\nLyon,3,9,4\nNice,1,2,8\nBrest,5,5,1\n";

// A command line and the one line it must end with.
struct Refusal {
  // Handed to runExport as they stand, without the program's name; an empty list is the bare
  // command.
  std::vector<std::string> args;
  // The bare text: expectRefusals puts the program's name before it and the newline after it, so
  // neither belongs here.
  std::string message;
};

// Runs the cases in order in one shared folder, so a file left by one case would be there for the
// next. The checks are EXPECTs: a case that fails does not hide those after it.
void expectRefusals(const std::vector<Refusal>& cases, int status, const TempDir& dir) {
  for (const Refusal& c : cases) {
    const Outcome o = runExport(c.args, dir);
    EXPECT_EQ(o.status, status) << c.message;
    EXPECT_EQ(o.out, "");
    // Compares the whole of standard error, not a part of it, so an added warning, a note or a
    // second line fails the case too.
    EXPECT_EQ(o.err, "quelmaro-export: " + c.message + "\n");
  }
}

TEST(ExportCommand, HelpAndVersionOnStandardOutput) {
  // The folder stays empty: the t.csv that two of the help cases name does not exist, so help has
  // to win before the input is opened.
  TempDir dir;
  // The program's help lists its commands; each command's, its options.
  const std::vector<std::pair<std::vector<std::string>, std::string>> helps = {
      {{"--help"}, "Usage: quelmaro-export COMMAND [OPTIONS] INPUT\n"},
      {{"t.csv", "-h"}, "Usage: quelmaro-export COMMAND [OPTIONS] INPUT\n"},
      {{"ca", "--help"}, "Usage: quelmaro-export ca [OPTIONS] TABLE\n"},
      {{"mca", "t.csv", "-h"}, "Usage: quelmaro-export mca [OPTIONS] QUESTIONNAIRE\n"},
      {{"convert", "--help"}, "Usage: quelmaro-export convert [OPTIONS] TABLE\n"},
  };
  for (const auto& [args, first] : helps) {
    const Outcome help = runExport(args, dir);
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with(first)) << help.out;
    std::istringstream lines(help.out);
    // getline drops the newline, so the limit is 79 bytes of text a line. It counts bytes, not
    // characters: a non-ASCII letter in the help would use up more than one.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
    EXPECT_EQ(help.err, "");
  }
  const Outcome top = runExport({"--help"}, dir);
  // The newline and the two spaces tie each name to the start of an indented line, so a command
  // merely mentioned in running text does not count as listed.
  for (const char* command : {"\n  ca ", "\n  mca ", "\n  convert "})
    EXPECT_NE(top.out.find(command), std::string::npos) << command;
  const Outcome ca = runExport({"ca", "--help"}, dir);
  for (const char* option : {"--row-sup", "--col-sup", "--engine legacy|double", "--color-by",
                             "--threads", "--force", "--svg"})
    EXPECT_NE(ca.out.find(option), std::string::npos) << option;
  // An option that ca does not take must be absent from its help; finding the ca options above
  // would not show that the commands' lists are kept apart.
  EXPECT_EQ(ca.out.find("--quali-sup"), std::string::npos);
  const Outcome version = runExport({"--version"}, dir);
  EXPECT_EQ(version.status, 0);
  // Compared whole, so a change of the version number has to be made here as well.
  EXPECT_EQ(version.out, "quelmaro-export 1.0.0\n");
  EXPECT_EQ(version.err, "");
}

TEST(ExportCommand, BadCommandLinesExitWith2AndOneLine) {
  TempDir dir;
  // Of the inputs named in the cases, t.csv and twice.txt alone are written. The cases with u.csv,
  // r.txt and t.mtx expect a message about the command line, not about a missing file, and 'cq'
  // must not exist or it would be taken for an input.
  writeFile(dir / "t.csv", kTable);
  // Two rows carry the identifier 'A', so choosing A as supplementary is ambiguous and is refused
  // with the number of matches, 2.
  writeFile(dir / "twice.txt", "3 2 1\n1\n'A' 1 2\n'A' 2 1\n'B' 3 3\n'X' 'Y'\n");
  // Status 2 also covers options that can be judged only against the table's labels, such as
  // 'Rome' or 'red': the input is read by then, but the fault is in the command line. A fault in
  // the input itself ends with 1.
  expectRefusals(
      {
          {{}, "no INPUT given (--help shows the usage)"},
          {{"t.csv", "--bogus"},
           "unknown option --bogus (quelmaro-export ca --help lists the options)"},
          {{"--suplementary-rows", "Nice", "t.csv"},
           "unknown option --suplementary-rows; did you mean --supplementary-rows? "
           "(quelmaro-export ca --help lists the options)"},
          {{"ca", "t.csv", "--row-sup=Nice", "--colr-by", "cos2"},
           "unknown option --colr-by; did you mean --color-by? "
           "(quelmaro-export ca --help lists the options)"},
          {{"mca", "t.csv", "--engine", "double"},
           "unknown option --engine (quelmaro-export mca --help lists the options)"},
          {{"cq", "t.csv"}, "'cq' is neither a command nor a file; did you mean ca?"},
          {{"ca"}, "no TABLE given (quelmaro-export ca --help shows the usage)"},
          {{"mca"}, "no QUESTIONNAIRE given (quelmaro-export mca --help shows the usage)"},
          {{"t.csv", "u.csv"}, "'u.csv': a second INPUT ('t.csv' is the INPUT)"},
          {{"ca", "--", "t.csv", "-o"}, "'-o': a second TABLE ('t.csv' is the TABLE)"},
          {{"t.csv", "-k", "x"}, "Could not convert: --factors = x"},
          {{"t.csv", "-k", "11", "--engine", "exact"},
           "--factors: 11 is not 0 to 10 (the exact engine holds at most 10 factors)"},
          {{"ca", "t.csv", "-k", "11", "--engine", "legacy"},
           "--factors: 11 is not 0 to 10 (the legacy engine holds at most 10 factors)"},
          {{"convert", "t.csv", "-k", "11"},
           "--factors: 11 is not 0 to 10 (quelmaro's format holds at most 10 factors)"},
          {{"t.csv", "--factors=-1"}, "--factors: -1 is below 0"},
          {{"t.csv", "--table-format", "xls"}, "--table-format: xls not in {legacy,csv,tsv,mtx}"},
          {{"t.csv", "--engine", "fast"}, "--engine: fast not in {legacy,exact,double}"},
          {{"t.csv", "--threads", "0"}, "--threads: 0 is not 1 or more"},
          {{"t.csv", "--progress", "--no-progress"},
           "--progress and --no-progress: one or the other"},
          {{"t.csv", "--row-labels", "r.txt"},
           "--row-labels and --column-labels name the labels of a Matrix Market file"},
          {{"t.csv", "--table-format", "mtx", "--engine", "exact"},
           "--engine exact: a Matrix Market file is for the double engine (--engine double)"},
          {{"t.csv", "--long", "--engine", "exact"},
           "--engine exact: a long table (--long) is for the double engine (--engine double)"},
          {{"ca", "t.csv", "--long", "--engine", "exact"},
           "--engine legacy: a long table (--long) is for the double engine (--engine double)"},
          {{"t.csv", "--engine", "double", "--write-input", "w.txt"},
           "--write-input: quelmaro's format is the exact engine's (--engine exact)"},
          {{"t.csv", "--supplementary-individuals", "Lyon,Rome"},
           "--supplementary-individuals: no individual 'Rome' in the table"},
          {{"t.csv", "--supplementary-attributes", "red"},
           "--supplementary-attributes: no attribute 'red' in the table; did you mean 'Red'?"},
          {{"ca", "t.csv", "--col-sup", "Rosee"},
           "--col-sup: no column 'Rosee' in the table; did you mean 'Rosé'?"},
          {{"twice.txt", "--supplementary-individuals", "A"},
           "--supplementary-individuals: 'A' names 2 individuals"},
          {{"t.csv", "--supplementary-attributes", "Red,White"},
           "--supplementary-attributes leaves fewer than 2 active attributes"},
          {{"ca", "t.csv", "--long", "--no-header"},
           "--no-header, --no-row-labels and --decimal are for a CSV or TSV table (not --long)"},
          {{"convert", "t.mtx", "--no-row-labels"},
           "--no-header, --no-row-labels and --decimal are for a CSV or TSV table (not --long)"},
          {{"ca", "t.csv", "--decimal", ";"}, "--decimal: ; not in {.,,}"},
          {{"t.csv", "--labels", "many"}, "--labels: 'many' is neither a number of points nor all"},
          {{"t.csv", "--labels", "-3"}, "--labels: '-3' is neither a number of points nor all"},
          {{"t.csv", "--labels", "5x"}, "--labels: '5x' is neither a number of points nor all"},
          {{"t.csv", "--colour-by", "mass"},
           "--colour-by: mass not in {kind,contribution,cos2}"},
          {{"t.csv", "--width", "200"}, "--width: 200 is not 300 to 4000 pixels"},
          {{"t.csv", "--font-size", "60"}, "--font-size: 60 is not 6 to 48 pixels"},
      },
      2, dir);
}

// The manual's example: options before the input, a list option that
// takes its one argument and leaves the input alone, the old form's note.
TEST(ExportCommand, TheManualsExampleRunsAndNotesTheNewForm) {
  TempDir dir;
  // The added row is the fifth of the table, hence index 4 in the JSON below.
  writeFile(dir / "wine.csv", kTable + "Average,4,5,4\n");
  const Outcome o = runExport({"-o", "wine.json", "--csv", "wine", "--supplementary-individuals",
                               "Average", "wine.csv", "--write-input", "wine.txt"},
                              dir);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err,
            "quelmaro-export: note: the form without a command goes in the next release; say "
            "quelmaro-export convert TABLE -o FILE, and ca TABLE --engine legacy for the JSON\n");
  const nlohmann::json j = nlohmann::json::parse(readFile(dir / "wine.json"));
  // A supplementary row keeps its place in the table's order and is marked by its flag, so the
  // index counts active and supplementary rows together.
  EXPECT_EQ(j["row_points"][4]["label"], "Average");
  EXPECT_EQ(j["row_points"][4]["supplementary"], true);
  EXPECT_TRUE(fs::exists(dir / "wine" / "eigenvalues.csv"));
  // The header says 4 rows though the CSV has 5, because the supplementary row is left out of this
  // format. Labels are cut to two letters: the row Paris,10,4,2 becomes 'Pa' 10 4 2, and the
  // column labels close the file.
  const std::string legacy = "4 3 2\n1\n'Pa' 10 4 2\n'Ly' 3 9 4\n'Ni' 1 2 8\n'Br' 5 5 1\n"
                             "'Re' 'Wh' 'Ro'\n";
  EXPECT_EQ(readFile(dir / "wine.txt"), legacy);
  // convert writes the same file, on standard output by default.
  const Outcome converted = runExport({"convert", "--row-sup", "Average", "wine.csv"}, dir);
  ASSERT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(converted.out, legacy);
  // The form with a command prints no note about the old form, so standard error stays empty here,
  // unlike in the run above.
  EXPECT_EQ(converted.err, "");
}

// A list option's values: one CSV record (a quoted label holds a comma),
// or the option repeated, before or after the input, or as --opt=value;
// -- ends the options.
TEST(ExportCommand, ListOptionsTakeOneRecordOrRepeat) {
  TempDir dir;
  // The rows are Paris 0, the Lyon label 1, Nice 2, Brest 3 and Pau 4. Unquoted, the comma in the
  // Lyon label would split it into two names that the table does not have.
  writeFile(dir / "t.csv", "x,Red,White,Rosé\nParis,10,4,2\n\"Lyon, Rhône\",3,9,4\nNice,1,2,8\n"
                           "Brest,5,5,1\nPau,2,2,2\n");
  // The same bytes under a name that starts with a dash, which the last form can give as an input
  // because it comes after the -- argument.
  writeFile(dir / "-t.csv", readFile(dir / "t.csv"));
  const std::vector<std::vector<std::string>> forms = {
      {"ca", "t.csv", "--row-sup", "\"Lyon, Rhône\",Pau"},
      {"ca", "--row-sup", "\"Lyon, Rhône\"", "t.csv", "--row-sup", "Pau"},
      {"ca", "--row-sup=Pau", "--supplementary-rows", "\"Lyon, Rhône\"", "t.csv"},
      {"ca", "--row-sup", "\"Lyon, Rhône\",Pau", "--", "-t.csv"},
  };
  // Holds the JSON of the first form; the later forms are compared with it.
  std::string first;
  for (const auto& args : forms) {
    const Outcome o = runExport(args, dir);
    // The message indexes args[3], so a form added to the list needs at least four arguments.
    ASSERT_EQ(o.status, 0) << args[3] << o.err;
    EXPECT_EQ(o.err, "");
    nlohmann::json j = nlohmann::json::parse(o.out);
    EXPECT_EQ(j["row_points"][1]["supplementary"], true);
    EXPECT_EQ(j["row_points"][4]["supplementary"], true);
    EXPECT_EQ(j["row_points"][0]["supplementary"], false);
    // The JSON records the input's name, which is -t.csv in the last form and t.csv in the others.
    // It is blanked so that the comparison covers the analysis alone.
    j["input"] = "";
    // The first pass stores its dump and then compares it with itself; the check works from the
    // second form on. dump writes object keys in sorted order, so the order of keys in the
    // program's output plays no part.
    if (first.empty()) first = j.dump();
    EXPECT_EQ(j.dump(), first);
  }
}

// The map options reach the maps and the page: two labels a kind, the
// fill by cos2 with its legend, the width and font size, the script.
TEST(ExportCommand, MapOptionsShapeTheMapsAndThePage) {
  TempDir dir;
  writeFile(dir / "t.csv", kTable);
  Outcome o = runExport({"t.csv", "-o", "t.json", "--svg", "maps", "--html", "t.html", "--labels",
                         "2", "--colour-by", "cos2", "--width", "600", "--font-size", "15",
                         "--interactive"},
                        dir);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string svg = readFile(dir / "maps" / "map-1-2.svg");
  EXPECT_NE(svg.find("width=\"600.00\""), std::string::npos);
  // Two labels for each of the two kinds of point, individuals and attributes, make 4. With
  // --labels all, further down, the same table gives 4 + 3 = 7.
  EXPECT_NE(svg.find("4 labels, placed in the order"), std::string::npos);
  EXPECT_NE(svg.find("class=\"label individual\""), std::string::npos);
  EXPECT_NE(svg.find("font-size=\"15.00\""), std::string::npos);
  EXPECT_NE(svg.find(">cos2 on factors 1 and 2:</text>"), std::string::npos);
  const std::string page = readFile(dir / "t.html");
  EXPECT_NE(page.find("<script>"), std::string::npos);
  // The interactive page's map is the file's with the data its zooming
  // reads beside.
  const std::regex zoomData(" data-(frame|origin|scale|font|labels|x|y|r|w|label)=\"[^\"]*\"");
  // Shows that the page does carry zoom data. Without this, a page that had lost the data would
  // still pass the next check, where removing it would change nothing.
  EXPECT_NE(page.find(" data-frame=\""), std::string::npos);
  // The page is stripped of the zoom attributes and must then contain the file's map character for
  // character. The comparison starts at the svg tag, since whatever the file has before it need
  // not be in the page.
  EXPECT_NE(std::regex_replace(page, zoomData, "").find(svg.substr(svg.find("<svg "))),
            std::string::npos);
  Outcome all = runExport({"t.csv", "-o", "u.json", "--svg", "all", "--labels", "all"}, dir);
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_NE(readFile(dir / "all" / "map-1-2.svg").find("7 labels, placed"), std::string::npos);
}

TEST(ExportCommand, BadInputsExitWith1AndNameTheirFile) {
  TempDir dir;
  writeFile(dir / "bad.csv", "x,a,b\nr,1,2\ns,1,-3\n");
  writeFile(dir / "bad.txt", "2 2 1\n1\n'A' 1 2\n'B' 3 x\n'X' 'Y'\n");
  // This file reads without error, but row 'B' has no counts, so the failure comes from the
  // analysis and not from the reader. That is what tests that out.json is not left behind.
  writeFile(dir / "zero.txt", "3 2 1\n1\n'A' 1 2\n'B' 0 0\n'C' 2 1\n'X' 'Y'\n");
  // A CSV table under another extension is read as quelmaro's format, where the leading x is no
  // integer; the message then adds the hint about the file's name.
  writeFile(dir / "table.dat", kTable);
  std::string wide = "x";
  // One column over the limit of 20. With the corner cell as column 1, c21 stands in column 22,
  // the position that the message names.
  for (int j = 1; j <= 21; ++j) wide.append(",c").append(std::to_string(j));
  wide += "\nr";
  for (int j = 1; j <= 21; ++j) wide += ",1";
  writeFile(dir / "wide.csv", wide + "\n");
  expectRefusals(
      {
          {{"convert", "wide.csv"},
           "wide.csv: line 1, column 22: more than 20 attributes (quelmaro's own format and its "
           "legacy engine hold at most 80 x 20)"},
          {{"missing.txt"}, "missing.txt: No such file or directory"},
          {{"."}, ".: Is a directory"},
          {{"bad.csv"}, "bad.csv: line 3, column 3: negative value '-3'"},
          {{"--table-format", "tsv", "bad.csv"}, "bad.csv: line 1: fewer than 2 attributes"},
          {{"bad.txt"}, "bad.txt: line 4: run-time error F6103: invalid REAL"},
          {{"table.dat"},
           "table.dat: line 1: run-time error F6101: invalid INTEGER; the input looks like a CSV "
           "or TSV table: name it .csv or .tsv, or give --table-format csv or tsv"},
          {{"zero.txt", "-o", "out.json"},
           "zero.txt: run-time error M6101: floating-point error: invalid"},
      },
      1, dir);
  // Nothing was created: not the missing input, not the JSON of the failed analysis.
  EXPECT_EQ(filesIn(dir.path()),
            (std::vector<std::string>{"bad.csv", "bad.txt", "table.dat", "wide.csv", "zero.txt"}));
  // The program itself ends the same table with the same code.
  EXPECT_NE(testing::runProgram({"zero.txt", "zero.sco"}, "", dir.path()).err.find("M6101"),
            std::string::npos);
}

TEST(ExportCommand, StandardInputOnlyWhenTold) {
  TempDir dir;
  // The third argument is the text for standard input. With no file name to go by, the text is
  // read as quelmaro's format; the CSV run below has to name its format.
  const Outcome legacy = runExport({"-"}, dir, example("small.txt"));
  EXPECT_EQ(legacy.status, 0) << legacy.err;
  EXPECT_EQ(nlohmann::json::parse(legacy.out)["input"], "-");
  const Outcome csv = runExport({"--table-format", "csv", "-"}, dir, kTable);
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(nlohmann::json::parse(csv.out)["rows"], 4);
  // The first line lacks its third number and the text ends there, so the reader meets the end of
  // the file. The message calls the source standard input, while the JSON above records it as "-".
  const Outcome bad = runExport({"-"}, dir, "2 2\n");
  EXPECT_EQ(
      bad.err,
      "quelmaro-export: standard input: line 1: run-time error F6501: end of file encountered\n");
}

TEST(ExportCommand, OutputFilesAreNewOrForcedAndNeverHalfWritten) {
  TempDir dir;
  writeFile(dir / "t.csv", kTable);
  // Neither tables nor tables/a exists yet, so --csv has to create both. The folder of an -o file
  // is not created: see the no/such case below.
  const Outcome first = runExport({"ca", "t.csv", "-o", "out.json", "--csv", "tables/a"}, dir);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "");
  EXPECT_EQ(first.err, "");
  // Kept to be compared with the forced rewrite further down.
  const std::string json = readFile(dir / "out.json");
  EXPECT_EQ(nlohmann::json::parse(json)["columns"], 3);
  EXPECT_EQ(filesIn(dir / "tables/a"),
            (std::vector<std::string>{"columns.csv", "eigenvalues.csv", "factor_descriptions.csv",
                                      "rows.csv"}));
  EXPECT_TRUE(readFile(dir / "tables/a/columns.csv").find("\r\nRosé,false,") !=
              std::string::npos);

  // An existing file is refused before any work, and left as it was.
  writeFile(dir / "out.json", "keep");
  // The exact message has no note about the old form, although no command is given: the refusal
  // comes first. The text "keep" is no JSON, so any write to the file would show.
  const Outcome again = runExport({"t.csv", "-o", "out.json"}, dir);
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "quelmaro-export: out.json: the file exists (--force replaces it)\n");
  EXPECT_EQ(readFile(dir / "out.json"), "keep");
  // Without -o the JSON would go to standard output; it must stay empty, so the existing tables
  // stop the whole run and not just their own part.
  const Outcome csvAgain = runExport({"t.csv", "--csv", "tables/a"}, dir);
  EXPECT_EQ(csvAgain.status, 1);
  EXPECT_EQ(csvAgain.out, "");
  EXPECT_EQ(runExport({"t.csv", "-o", "out.json", "--csv", "tables/a", "--force"}, dir).status, 0);
  // The forced run gives no command and the first one said ca, yet the bytes are the same: both
  // forms make the same document from a .csv table.
  EXPECT_EQ(readFile(dir / "out.json"), json);

  // A failed write leaves no file of the set and no temporary file.
  writeFile(dir / "plain", "a file, not a folder");
  // The JSON alone could have been written, but the tables cannot, because plain is a file. The
  // listing below shows that new.json is not left behind by the half that could succeed.
  const Outcome failed = runExport({"t.csv", "-o", "new.json", "--csv", "plain/sub"}, dir);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "quelmaro-export: plain/sub/eigenvalues.csv: Not a directory\n");
  EXPECT_EQ(runExport({"t.csv", "-o", "twice", "--write-input", "twice"}, dir).err,
            "quelmaro-export: twice: named for two outputs (-o and --write-input)\n");
  const Outcome noFolder = runExport({"t.csv", "-o", "no/such/out.json"}, dir);
  EXPECT_EQ(noFolder.err, "quelmaro-export: no/such/out.json: No such file or directory\n");
  // Checked after three failed runs at once: new.json, twice, the folder no and temporary files
  // must all be absent.
  EXPECT_EQ(filesIn(dir.path()),
            (std::vector<std::string>{"out.json", "plain", "t.csv", "tables"}));
  // The forced replacement above wrote into this folder, so an extra name here would be a leftover
  // of that run.
  EXPECT_EQ(filesIn(dir / "tables/a"),
            (std::vector<std::string>{"columns.csv", "eigenvalues.csv", "factor_descriptions.csv",
                                      "rows.csv"}));
}

TEST(ExportCommand, AFailedWriteToStandardOutputIsAFailure) {
  TempDir dir;
  // The shell is there for the redirection. exec replaces it by the export, so the status that
  // comes back is the export's own; the quotes keep paths with spaces in one piece. /dev/full is a
  // Linux device on which writes fail with "No space left on device".
  const std::string cmd = std::string("exec '") + QUELMARO_EXPORT_EXE + "' '" +
                          QUELMARO_SOURCE_DIR + "/examples/small.txt' > /dev/full";
  const Outcome o = testing::runExecutable("/bin/sh", {"-c", cmd}, "", dir.path());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "quelmaro-export: standard output: No space left on device\n");
}

// The score file's records: identifier, then the coordinates.
std::vector<std::pair<std::string, std::vector<double>>> scoreRecords(const std::string& text) {
  // A record can run over several lines: a line with an identifier opens a new one, and the
  // numbers of the lines after it are added to the same record until the next identifier.
  std::vector<std::pair<std::string, std::vector<double>>> records;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    // The identifier is the two characters after the first, so a non-blank second character marks
    // the start of a record. In " Pa 0.5" that is the P: the record is named "Pa" and reading goes
    // on at position 3.
    if (line.size() > 3 && line[1] != ' ') {
      records.push_back({line.substr(1, 2), {}});
      // Skips the identifier; otherwise the first extraction would stop at its letters and the
      // line would give no numbers.
      fields.seekg(3);
    }
    // Numbers go to the latest record, so the first line that holds any must be one that opened a
    // record. Extraction stops at the end of the line or at the first text that is no number.
    double v;
    while (fields >> v) records.back().second.push_back(v);
  }
  return records;
}

// Every example through both programs: the JSON's coordinates are the
// report's floats (the score file gives them to 7 significant digits), and
// --write-input gives the program the table that reproduces them.
TEST(ExportCommand, EveryExampleAgreesWithTheProgramsScoreFile) {
  for (const char* name :
       {"small.txt", "small-values-first.txt", "shops.txt", "survey.txt", "largest.txt"}) {
    // A new folder for each example, so that again.txt and the score files of one cannot be taken
    // for those of the next.
    TempDir dir;
    writeFile(dir / "in.txt", example(name));
    const Outcome o = runExport({"in.txt", "--write-input", "again.txt"}, dir);
    ASSERT_EQ(o.status, 0) << o.err;
    const nlohmann::json j = nlohmann::json::parse(o.out);
    // One JSON document is held against two runs of the program: on the original table and on the
    // one that --write-input produced. The second shows that the written table loses nothing that
    // the coordinates depend on.
    for (const char* input : {"in.txt", "again.txt"}) {
      const std::string scores = std::string(input) + ".sco";
      const Outcome legacy = testing::runProgram({input, scores}, "", dir.path());
      ASSERT_EQ(legacy.status, 0) << name << legacy.err;
      const auto records = scoreRecords(readFile(dir / scores));
      // Pointers into j, which is const and outlives them, save copying the points. Rows come
      // first and then columns, the order of the score file's records, since the two are matched
      // by position.
      std::vector<const nlohmann::json*> points;
      for (const auto& p : j["row_points"]) points.push_back(&p);
      for (const auto& p : j["column_points"]) points.push_back(&p);
      // An ASSERT, because the loop below indexes both lists with the same k.
      ASSERT_EQ(records.size(), points.size()) << name;
      for (std::size_t k = 0; k < records.size(); ++k) {
        const auto& coords = (*points[k])["coordinates"];
        ASSERT_EQ(coords.size(), records[k].second.size()) << name;
        for (std::size_t f = 0; f < coords.size(); ++f) {
          // Narrowed to float and widened again, so that the comparison is with the
          // single-precision value that the program holds.
          const double c = static_cast<float>(coords[f].get<double>());
          // Seven significant digits leave an error of at most half a unit in the last, which is
          // relatively largest just above a power of ten: 5e-7 for 1.000000. A printed 1.234567
          // may stand for 1.2345674, 4e-7 away, where the tolerance is about 6.2e-7. For a
          // coordinate of 0 the tolerance is 0.
          EXPECT_NEAR(records[k].second[f], c, 5e-7 * std::fabs(c))
              << name << " " << records[k].first;
        }
      }
    }
  }
}

TEST(ExportCommand, WriteInputWarnsOfRepeatedIdentifiers) {
  TempDir dir;
  // Paris and Pau are both cut to 'Pa', while Red, Rosé and White stay distinct, so the warning
  // names individuals alone. The file is still written, with both rows under the same identifier.
  writeFile(dir / "t.csv", "x,Red,Rosé,White\nParis,10,4,2\nPau,3,9,4\nNice,1,2,8\n");
  const Outcome o = runExport({"t.csv", "--write-input", "t.txt", "-o", "-"}, dir);
  EXPECT_EQ(o.status, 0);
  // The order is part of the check: the warning first, then the note on the old form.
  EXPECT_EQ(o.err,
            "quelmaro-export: warning: --write-input: individuals 'Paris' and 'Pau' have the same "
            "identifier 'Pa'\n"
            "quelmaro-export: note: the form without a command goes in the next release; say "
            "quelmaro-export convert TABLE -o FILE, and ca TABLE --engine legacy for the JSON\n");
  EXPECT_EQ(readFile(dir / "t.txt"),
            "3 3 2\n1\n'Pa' 10 4 2\n'Pa' 3 9 4\n'Ni' 1 2 8\n'Re' 'Ro' 'Wh'\n");
  EXPECT_EQ(nlohmann::json::parse(o.out)["rows"], 3);
}

TEST(ExportCommand, LoweredFactorsAreAWarningNotAFailure) {
  TempDir dir;
  // Row b is twice a, and d is twice c. The rows thus have two distinct profiles, which lie on one
  // line and leave a single factor with inertia, although a 4 x 4 table could have 3.
  writeFile(dir / "rank1.tsv",
            "\tw\tx\ty\tz\na\t1\t2\t3\t4\nb\t2\t4\t6\t8\nc\t5\t1\t1\t1\nd\t10\t2\t2\t2\n");
  const Outcome o = runExport({"ca", "rank1.tsv", "-k", "3"}, dir);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(
      o.err,
      "quelmaro-export: warning: the active table has rank 1: only 1 factor with non-zero inertia; "
      "reporting 1 of the 3 asked for\n");
  const nlohmann::json j = nlohmann::json::parse(o.out);
  EXPECT_EQ(j["factors"], 1);
  // The factors reported drop to 1, but the list of eigenvalues keeps its full length, min(4, 4) -
  // 1 = 3.
  EXPECT_EQ(j["eigenvalues"].size(), 3u);
}

// The program's own inputs, each with a diagnostic or none: the export ends
// where the program ends, with the same code in its one line, or succeeds
// where the program does; a table of lower rank than its factors is the one
// case the export takes on with a warning instead, and a negative count the
// one it refuses where the program may not (as its CSV reader refuses it).
bool hasNegativeCount(const std::string& input) {
  std::istringstream lines(input);
  std::string line;
  std::getline(lines, line);  // the sizes and the option: no counts
  std::getline(lines, line);
  // The minus must open a field, and a non-zero digit must follow before the number's digits and
  // points end. So -3 and -0.05 match, while -0.0, which is a count of 0, and the exponent of 1e-5
  // do not. The regex is static so that it is built once and not for every input.
  static const std::regex negative(R"((^|[\s,])-[0-9.]*[1-9])");
  while (std::getline(lines, line))
    if (std::regex_search(line, negative)) return true;
  return false;
}

TEST(ExportCommand, EveryInputEndsAsItEndsTheProgram) {
  // Counts the inputs that end in one of the program's errors. The floor at the end keeps the test
  // from passing on a corpus that has shrunk to nothing.
  int failures = 0;
  for (const auto& e : fs::directory_iterator(fs::path(QUELMARO_SOURCE_DIR) / "fuzz/corpus/run")) {
    TempDir dir;
    // Copied under a fixed name, which gives the messages below a known prefix. The name has no
    // extension, so the export reads it as quelmaro's format.
    writeFile(dir / "in", readFile(e.path()));
    const Outcome legacy = testing::runProgram({"in", "sc"}, "", dir.path());
    const Outcome o = runExport({"ca", "in"}, dir);
    const std::string name = e.path().filename().string();
    // Tested before the program's status is looked at, because that status decides nothing for
    // these inputs: the export must refuse them whichever way the program ended.
    if (hasNegativeCount(readFile(e.path()))) {
      EXPECT_EQ(o.status, 1) << name;
      EXPECT_NE(o.err.find("negative value '-"), std::string::npos) << name << o.err;
      continue;
    }
    // Here too the program's own ending is left aside; what counts is that the export succeeded
    // with its warning.
    if (o.err.find("warning: the active table has rank") != std::string::npos) {
      EXPECT_EQ(o.status, 0) << name;
      continue;
    }
    if (legacy.status == 0) {
      EXPECT_EQ(o.status, 0) << name << o.err;
      EXPECT_EQ(o.err, "") << name;
      continue;
    }
    ++failures;
    EXPECT_EQ(o.status, 1) << name;
    EXPECT_EQ(o.out, "") << name;
    const std::size_t at = legacy.err.find("run-time error ");
    // Must stop the test here: with no match, substr on the next line would throw.
    ASSERT_NE(at, std::string::npos) << name;
    // "run-time error " is 15 characters and the code 5, which makes the 20.
    const std::string code = legacy.err.substr(at, 20);  // "run-time error F6103"
    EXPECT_TRUE(o.err.starts_with("quelmaro-export: in: ")) << name << o.err;
    EXPECT_NE(o.err.find(code + ": "), std::string::npos) << name << o.err;
    // The prefix, the code and the final newline could all be right in a message of several lines;
    // the count of newlines rules that out.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << name;
    EXPECT_TRUE(o.err.ends_with("\n")) << name;
  }
  EXPECT_GE(failures, 25);
}

// Labels, questions and answers that a spreadsheet would run as formulas
// are written to the CSV tables after an apostrophe, and as they are to the
// JSON document and with --csv-raw; numbers are never changed.
TEST(ExportCommand, CsvCellsAreSafeForSpreadsheets) {
  TempDir dir;
  // The labels start with each of =, +, @ and -, the characters that are guarded, beside plain
  // ones (c, t, u) that must come through unchanged.
  writeFile(dir / "t.csv",
            "x,=HYPERLINK(\"http://e.x\"),+b,c\n@r,1,2,3\n-s,3,1,2\nt,2,2,5\nu,4,1,1\n");
  Outcome o = runExport({"t.csv", "--csv", "c", "-o", "r.json"}, dir);
  ASSERT_EQ(o.status, 0) << o.err;
  o = runExport({"t.csv", "--csv", "raw", "--csv-raw", "-o", "raw.json"}, dir);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string attributes = readFile(dir / "c/columns.csv");
  // The apostrophe is added to the label before the CSV quoting, so it stands inside the outer
  // quotes, and the label's own quotes are doubled.
  EXPECT_NE(attributes.find("\r\n\"'=HYPERLINK(\"\"http://e.x\"\")\",false,"), std::string::npos)
      << attributes;
  EXPECT_NE(attributes.find("\r\n'+b,false,"), std::string::npos) << attributes;
  EXPECT_NE(attributes.find("\r\nc,false,"), std::string::npos) << attributes;
  const std::string individuals = readFile(dir / "c/rows.csv");
  EXPECT_NE(individuals.find("\r\n'@r,false,"), std::string::npos) << individuals;
  EXPECT_NE(individuals.find("\r\n'-s,false,"), std::string::npos) << individuals;
  // The raw tables differ by the apostrophes alone; negative coordinates
  // are numbers in both.
  for (const char* table : {"rows.csv", "columns.csv", "eigenvalues.csv"}) {
    std::string guarded = readFile(dir / "c" / table);
    // The rows and columns tables must hold a negative coordinate written without an apostrophe,
    // or the comparison below would not show that numbers are left alone. The eigenvalues table
    // has none to look for.
    if (table[0] != 'e') {
      EXPECT_NE(guarded.find(",-0."), std::string::npos) << table;
    }
    // Finds a guarded cell at the start of a record, plain or quoted, and erases its first
    // apostrophe. at holds the position of whichever search matched; each pass removes one
    // character, so the loop ends when neither form is left.
    for (std::size_t at; (at = guarded.find("\n'")) != std::string::npos ||
                         (at = guarded.find("\n\"'")) != std::string::npos;)
      guarded.erase(guarded.find('\'', at), 1);
    EXPECT_EQ(guarded, readFile(dir / "raw" / table)) << table;
  }
  // Shows that --csv-raw has no effect on the JSON, where labels are written as they are in both
  // runs.
  EXPECT_EQ(readFile(dir / "r.json"), readFile(dir / "raw.json"));
  const nlohmann::json j = nlohmann::json::parse(readFile(dir / "r.json"));
  EXPECT_EQ(j["column_points"][0]["label"], "=HYPERLINK(\"http://e.x\")");

  // Formula-like text as a question (=q1) and as answers to both questions. The first answer has
  // apostrophes of its own, which must not be mistaken for the one that is added.
  writeFile(dir / "q.csv", ",=q1,q2\n1,=cmd|' /C calc'!A0,x\n2,b,-y\n3,b,x\n4,=cmd|' /C calc'!A0,-y\n");
  o = runExport({"--mca", "q.csv", "--csv", "m", "-o", "m.json"}, dir);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string categories = readFile(dir / "m/categories.csv");
  // Question and answer are separate cells, so each gets its own apostrophe. The answer holds no
  // comma or double quote, so it is not quoted, and its inner apostrophes are not doubled.
  EXPECT_NE(categories.find(",'=q1,'=cmd|' /C calc'!A0,false,2,"), std::string::npos) << categories;
  EXPECT_NE(categories.find(",q2,'-y,false,2,"), std::string::npos) << categories;
  EXPECT_NE(readFile(dir / "m/variables.csv").find("\r\n'=q1,false,2,"), std::string::npos);
  o = runExport({"--mca", "q.csv", "--csv", "mr", "--csv-raw", "-o", "mr.json"}, dir);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(readFile(dir / "mr/categories.csv").find(",=q1,=cmd|' /C calc'!A0,false,2,"),
            std::string::npos);
  EXPECT_NE(readFile(dir / "m.json").find("\"=cmd|' /C calc'!A0\""), std::string::npos);
}

}  // namespace
}  // namespace quelmaro

/*
 * Turns the arguments of quelmaro-export into a finished run and an exit status. The command table
 * supplies each command's help and run function; parse() registers the options that command takes,
 * validates them and fills one Options value, which the later steps only read. From it formatOf()
 * and engineOf() settle how the table is read and computed, and the run functions read the input,
 * call the library or the questionnaire analysis, and hand an output plan and result writers to
 * the code that writes the files. Problems travel upwards as exceptions, which exportCommand()
 * turns into one message and a status.
 */
#include "export/command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/failure.h"
#include "export/mca_command.h"
#include "export/mca/mca_outputs.h"
#include "export/progress.h"
#include "export/pipeline.h"
#include "export/tables/spelling.h"
#include "export/outputs/csv.h"
#include "export/tables/fault_text.h"
#include "export/outputs/files.h"
#include "export/maps/charts.h"
#include "export/maps/html_page.h"
#include "export/outputs/json.h"
#include "export/outputs/legacy_format.h"
#include "export/outputs/number.h"
#include "export/maps/svg_map.h"
#include "export/tables/table.h"
#include "export/outputs/version.h"
#include "lib/program.h"
#include "quelmaro/ca.h"
#include "threads/workers.h"

namespace quelmaro::companion {
namespace {

// The help texts: the program's, listing its commands, and each command's,
// made of its own options and those it shares with the others.
constexpr std::string_view kCaUsage =
    R"(  TABLE                      a CSV/TSV table, a Matrix Market file or a
                             file in quelmaro's input format (by its
                             extension .csv, .tsv or .mtx, or
                             --table-format); - reads standard input
      --row-sup LABEL,...    rows to project instead of analyse, one CSV
                             record: quote a label holding a comma or a
                             quote ('"r,1",r2'); or repeat the option
      --col-sup LABEL,...    columns to project instead of analyse (the same)
  -k, --factors K            factors to report (default: the input's
                             NUMFAC; otherwise the smaller of 5 and the
                             rank); at most 10 with --engine legacy
      --engine legacy|double legacy (or exact): quelmaro's own single-
                             precision arithmetic, its figures bit for bit,
                             at most 80 x 20 (the default for its format);
                             double: double precision, any size (the
                             default for the other formats)
      --long                 the CSV/TSV table is long: row, column, count
                             on each line after a header
      --row-labels FILE, --column-labels FILE
                             labels of a Matrix Market file's rows or
                             columns, one a line (default R1..., C1...)
      --drop-empty           leave out empty rows and columns (double)
      --separator CHAR       the separator of a CSV-like table: ; | or tab
                             (reads TABLE as CSV-like whatever its name)
      --table-format legacy|csv|tsv|mtx
                             the format of TABLE, whatever its name
      --no-header            the CSV/TSV table has no header line: columns
                             C1, C2, ... (a header of numbers alone is
                             refused without it)
      --no-row-labels        no column of labels: every column is counts,
                             rows R1, R2, ... (numbers under a corner cell
                             that is not empty are refused without it)
      --decimal .|,          the counts' decimal mark (default: a point, and
                             with --separator ';' a comma as well); a TSV
                             header one cell short (R's write.table) reads
                             as having an empty corner cell
)";

// The help texts are written by hand and nothing ties them to the parser: an option added, renamed
// or given another range in parse() has to be changed here as well.
constexpr std::string_view kMcaUsage =
    R"(  QUESTIONNAIRE              a CSV/TSV table: a header of question names,
                             one respondent a line; - reads standard input
      --id-column NAME       the respondents' identifiers (default: the first
                             column when its header cell is empty)
      --no-id                no identifiers: respondents R1, R2, ...
      --ind-sup ID,...       respondents to project instead of analyse, one
                             CSV record (quote a label holding a comma or a
                             quote), or repeat the option
      --quali-sup NAME,...   questions to project instead of analyse
      --quanti-sup NAME,...  numeric columns: their correlation with each
                             factor
      --exclude NAME,...     columns left out
      --categorical NAME,... questions of numbers whose values are categories
                             (one of more than 10 numbers is refused without
                             it, or --quanti-sup)
      --no-individuals       no respondents in the JSON, CSV, maps and page
      --category-labels short|full
                             the categories on the maps and the page: the
                             answer alone where no other question has it
                             and it reads alone: not a bare number nor NA
                             (short, the default) or question=answer
  -k, --factors K            factors to report (default: the smaller of 5
                             and J - Q)
      --separator CHAR       the separator: ; | or tab (default: by the
                             extension, .tsv a tab, else a comma)
      --table-format csv|tsv the format of QUESTIONNAIRE, whatever its name
)";

// This text describes -o itself, because helpOf() leaves the shared output options out for
// convert, where -o names the converted table instead of the JSON document.
constexpr std::string_view kConvertUsage =
    R"(  TABLE                      a CSV/TSV table of up to 80 rows and 20
                             columns, quelmaro's own limits (the same
                             options as ca's); - reads standard input
  -o, --output FILE          the table in quelmaro's input format, for its
                             line-printer report (default: standard output)
      --row-sup LABEL,...    rows left out of the table written (one CSV
                             record, or repeat the option)
      --col-sup LABEL,...    columns left out (the same)
  -k, --factors K            the file's number of factors, 0 to 10
                             (default: the smaller of 5 and the rank)
      --separator CHAR       the separator: ; | or tab
      --table-format legacy|csv|tsv
                             the format of TABLE, whatever its name
      --no-header, --no-row-labels, --decimal .|,
                             as for ca
)";

// Printed for the commands whose `maps` entry is true. It has to match the options that parse()
// registers when the command is not convert.
constexpr std::string_view kOutputUsage =
    R"(  -o, --output FILE          the JSON document (default: standard output);
                             - for FILE is standard output, for every option
                             naming a file
      --csv DIR              also the CSV tables in DIR (created if
                             missing); a text cell beginning with = + - @
                             or a tab is written after an apostrophe (a
                             spreadsheet runs no formula)
      --csv-raw              the CSV tables' text cells as they are
      --svg DIR              also one map per pair of reported factors H < V,
                             DIR/map-H-V.svg, and the charts (DIR created if
                             missing)
      --html FILE            also one self-contained page: the whole analysis
                             and every map
      --labels N|all         label the N points of each kind contributing most
                             to a map's two factors (default: all of a kind of
                             up to 200 marks, else 50, as the map's area
                             allows; 0: plain marks)
      --map symmetric|rowprincipal|colprincipal|rowgreen|colgreen
                             the map kind: both kinds at principal
                             coordinates (default); one at standard
                             coordinates (rowprincipal: the columns,
                             colprincipal: the rows); a contribution biplot
                             (standard times the square root of the mass:
                             rowgreen the rows, colgreen the columns)
      --colour-by, --color-by kind|contribution|cos2
                             what the marks' fill shows (default: kind)
      --width PX             a map's width, 300 to 4000 (default: 800)
      --font-size PX         the labels' size, 6 to 48 (default: 13)
      --interactive          the page with one inline script: highlight,
                             toggles, zoom and pan (labels placed again for
                             the view), a factor pair list, sorting
)";

constexpr std::string_view kSharedUsage =
    R"(      --threads N            threads (default: all cores, and at most
                             those); the results are the same on any number
      --progress, --no-progress
                             a progress line on stderr (default: when it
                             is a terminal)
      --force                replace output files that exist (a device, a
                             FIFO or a descriptor is written in place)
  -h, --help                 this text

Options go before or after the input; -- ends them. An option of several
names takes one argument, a CSV record, and may be repeated.

Exit status: 0 success, 1 a bad table, a missing file, a failed analysis or
a failed write, 2 a bad command line.
)";

// The form without a command: quelmaro-export [OPTIONS] INPUT, as before.
constexpr std::string_view kLegacyUsage =
    R"(
Without a command, quelmaro-export [OPTIONS] INPUT runs as before (ca, or
mca with --mca TABLE, or also convert with --write-input FILE), with its
old option names (--supplementary-individuals, --supplementary-attributes,
--supplementary-variables, --supplementary-quantitative, --ignore); it
says its new form on stderr and goes in the next release.
)";

// The commands; Legacy is the form without a command name, every option
// in one parser, kept for one release.
enum class Command { Legacy, Ca, Mca, Convert };

// Everything the command line asked for. parse() is the one place that fills it; after that it is
// passed as const, and the writers made by outputsOf() keep a reference to it, so it has to live
// until the outputs are written.
struct Options {
  Command command = Command::Legacy;
  std::string input;
  std::string output;
  std::string csvDir;
  std::string svgDir;
  std::string htmlFile;
  // Not empty when a table in quelmaro's format is to be written. For convert parse() derives it
  // from -o, with "-" when -o is absent, so the later steps need one test for both ways of asking.
  // It also makes engineOf() choose the exact engine.
  std::string writeInput;
  std::string tableFormat;
  std::optional<char> separator;
  // Unset when -k was not given, which is not the same as 0: an unset value lets the input's own
  // number or the library's default apply.
  std::optional<int> factors;
  MapOptions map;
  bool interactive = false;
  std::string engine;  // "exact", "double" or empty: by the format
  int threads = 0;     // as asked, 0 for all cores; parse() makes it 1 to the cores
  std::string threadsWarning;  // why threads is fewer than asked
  bool longTable = false, dropEmpty = false, parseOnly = false;
  TableShape shape;  // --no-header, --no-row-labels, --decimal
  // Unset when neither flag was given; the double engine's run then shows progress if stderr is a
  // terminal.
  std::optional<bool> progress;
  std::string rowLabels, columnLabels, solver;
  // These lists, like those of the questionnaire below, hold the raw arguments at first. parse()
  // replaces them by single labels through idsOf(), so that "a,b" given once becomes the two
  // entries a and b.
  std::vector<std::string> suppIndividuals, suppAttributes;
  bool force = false, help = false, showVersion = false;
  bool csvRaw = false;  // the CSV tables' text cells as they are
  // The multiple correspondence analysis.
  std::string mca, idColumn, categoryLabels = "short";
  std::vector<std::string> suppVariables, suppQuantitative, ignored, categorical;
  bool noId = false, noIndividuals = false;
};


std::string_view commandNameOf(Command c) {
  return c == Command::Ca        ? "ca"
         : c == Command::Mca     ? "mca"
         : c == Command::Convert ? "convert"
                                 : "";
}

// How the help of a command is asked for.
std::string helpCommandOf(Command c) {
  // The form without a command has an empty name, so its messages point to the help of ca, where
  // the table options are listed.
  return "quelmaro-export " + std::string(commandNameOf(c == Command::Legacy ? Command::Ca : c)) +
         " --help";
}

// What the input of a command is called in its usage.
std::string inputWordOf(Command c) {
  return c == Command::Mca ? "QUESTIONNAIRE" : c == Command::Legacy ? "INPUT" : "TABLE";
}

// The names the messages give the supplementary options and their points:
// the commands' own spellings, and the old ones for the old form.
struct OptionNames {
  // The members point to string literals, so a copy of the struct stays valid for the whole run.
  const char* rowSup;
  const char* row;
  const char* colSup;
  const char* column;
  const char* qualiSup;
  const char* quantiSup;
  const char* exclude;
};

// The words "row" and "column" are read by chosenPoints(), which the questionnaire does not pass
// through; from mca's set the option names alone are used.
OptionNames optionNamesOf(Command c) {
  if (c == Command::Legacy)
    return {"--supplementary-individuals", "individual", "--supplementary-attributes", "attribute",
            "--supplementary-variables", "--supplementary-quantitative", "--ignore"};
  return {c == Command::Mca ? "--ind-sup" : "--row-sup", "row", "--col-sup", "column",
          "--quali-sup", "--quanti-sup", "--exclude"};
}

// The count of --labels: a number of points, or "all".
std::size_t labelCount(const std::string& text) {
  // kAllLabels stands for "all" in the same integer type, so the map options need no separate
  // flag.
  if (text == "all") return kAllLabels;
  std::size_t end = 0;
  unsigned long n = 0;
  try {
    // stoul stops at the first character it cannot use and reports that position in `end`: "12x"
    // gives 12 with end 2, which differs from the length 3 and is refused below. An empty text or
    // a number out of range throws and ends up as end 0.
    n = std::stoul(text, &end);
  } catch (const std::exception&) {
    end = 0;
  }
  // The sign is tested because stoul accepts one, and "-1" would wrap round to a huge count
  // instead of failing. An empty text is caught by end == 0, before text[0] is looked at.
  if (end == 0 || end != text.size() || text[0] == '-' || text[0] == '+')
    throw UsageError("--labels: '" + text + "' is neither a number of points nor all");
  return n;
}

// Refuses an empty name, a folder option given "-", and more than one
// output on standard output.
void checkOutputNames(const CLI::App& app, const Options& o) {
  // Each option is paired with the address of the field it fills, which also serves below to tell
  // the folder options from the file options.
  const std::pair<const char*, const std::string*> names[] = {
      {"-o", &o.output},       {"--csv", &o.csvDir},           {"--svg", &o.svgDir},
      {"--html", &o.htmlFile}, {"--write-input", &o.writeInput}};
  std::vector<std::string> onStdout;
  // Without -o the JSON goes to standard output, so it takes the one place there even though
  // nobody named it. For example "ca t.csv --html -" is refused, because both the page and the
  // JSON would be written to it. For convert the default needs no entry, as -o is its single
  // output.
  if (app.count("--output") == 0 && o.command != Command::Convert)
    onStdout.push_back("-o (by default)");
  for (const auto& [option, name] : names) {
    // A command registers only part of these options, and the lookup that throws would fail on the
    // others; here an absent option gives a null pointer and is passed over. The table holds "-o"
    // for the messages, while the lookup uses the long name.
    const CLI::Option* given =
        app.get_option_no_throw(option == std::string_view("-o") ? "--output" : option);
    if (given == nullptr || given->count() == 0) continue;
    // An option given with an empty value has to be told from one not given, since the rest of the
    // program reads an empty string as "no such output".
    if (name->empty()) throw UsageError(std::string(option) + ": an empty name");
    const bool folder = name == &o.csvDir || name == &o.svgDir;
    if (*name == "-" && folder)
      throw UsageError(std::string(option) + ": names a folder; - (standard output) is for a file");
    if (*name == "-") onStdout.push_back(option);
  }
  if (onStdout.size() > 1)
    throw UsageError("at most one output on standard output (" + onStdout[0] + " and " +
                         onStdout[1] + ")");
}

// Refuses an empty value given to any option (-k '', --row-labels ''),
// which would read as 0 or as no option at all; the outputs' names have
// their own check.
void checkEmptyValues(const CLI::App& app) {
  for (const CLI::Option* option : app.get_options()) {
    // A flag takes no value, so its type size is 0, and INPUT is positional; parse() checks for a
    // missing input itself, with a message that names the command's help.
    if (!option->nonpositional() || option->get_type_size_min() == 0) continue;  // INPUT, flags
    const std::string name = option->get_name();
    // checkOutputNames() refuses empty values for these, so each of them is reported by one check.
    const auto outputs = {"--output", "--csv", "--svg", "--html", "--write-input"};
    if (std::find(outputs.begin(), outputs.end(), name) != outputs.end()) continue;
    for (const std::string& value : option->results())
      if (value.empty()) throw UsageError(name + ": an empty value");
  }
}

// The identifiers of a supplementary option: each of its values one CSV
// record, so that a label with a comma or a quote can be named quoted.
std::vector<std::string> idsOf(const std::vector<std::string>& values, const char* option) {
  // Runs after checkEmptyValues(), so no value is empty as a whole; what is left to catch here is
  // an empty field inside a record.
  std::vector<std::string> ids;
  for (const std::string& v : values) {
    RecordReader records(std::string_view(v), option, ',');
    std::vector<std::string> fields;
    try {
      // The loop reads every record of the value, so a value that holds a line break gives the
      // labels of all its lines. Example: '"r,1",r2' gives the two labels r,1 and r2, and "a,,b"
      // is refused for its empty middle field.
      while (records.next(fields))
        for (std::string& f : fields) {
          if (f.empty()) throw UsageError(std::string(option) + ": an empty name");
          ids.push_back(std::move(f));
        }
    } catch (const TableError& e) {
      // The reader reports a malformed record as a fault of a table. Here the text came from the
      // command line, so the error is changed into a usage error that names the option.
      throw UsageError(std::string(option) + ": " + e.what());
    }
  }
  return ids;
}

// A separator: one character, or "tab"; not one that a value or a quoted
// field holds.
char separatorOf(const std::string& text) {
  // The word "tab" is accepted because a real tab is awkward to type in a shell; both spellings
  // give the same character.
  if (text == "tab" || text == "\t") return '\t';
  // Refused are the quote and line ends, which structure the records, and the signs, digits,
  // points and exponent letters of a number, since a count such as 1.5e3 would be split at them.
  // The length is counted in bytes, so a character that UTF-8 writes in several bytes is refused
  // too. The comma is allowed.
  if (text.size() != 1 || std::string_view("\"\r\n.+-eE0123456789").find(text[0]) !=
                              std::string_view::npos)
    throw UsageError("--separator: '" + text +
                         "' is not a separator (one character such as ; or |, or tab)");
  return text[0];
}

// The options of --mca: no INPUT beside it, none of the two-way analysis's
// own, and any number of factors.
void checkMcaOptions(Options& o, std::optional<int> factors) {
  // parse() moves the mca command's positional argument into o.mca and clears o.input before
  // calling this, so the first test catches the old form with both --mca and an input.
  if (!o.input.empty()) throw UsageError("--mca TABLE takes the place of INPUT: give one of them");
  if (!o.suppAttributes.empty() || !o.writeInput.empty() || o.tableFormat == "legacy")
    throw UsageError("--supplementary-attributes, --write-input and --table-format legacy are "
                     "not for --mca");
  if (!o.engine.empty() || o.longTable || o.dropEmpty || !o.rowLabels.empty() ||
      !o.columnLabels.empty())
    throw UsageError("--engine, --long, --drop-empty, --row-labels and --column-labels are not "
                     "for --mca");
  if (o.noId && !o.idColumn.empty()) throw UsageError("--no-id and --id-column exclude each other");
  // There is no upper limit here, unlike the exact engine's in engineOf(). An absent -k arrives as
  // an unset value and stays unset.
  if (factors && *factors < 0)
    throw UsageError("--factors: " + std::to_string(*factors) + " is negative");
  o.factors = factors;
}

// The threads as asked, or every core the process may run on; more than
// those would only wait for one another, so they are lowered, with a
// warning.
void limitThreads(Options& o) {
  // Example: 16 threads asked for on 8 cores gives the warning text and a lower count. The text is
  // stored, not printed, because parse() has no stream; runCommand() prints it once the whole
  // command line has been accepted.
  const int cores = threads::coresAvailable();
  if (o.threads > cores)
    o.threadsWarning = "--threads: " + std::to_string(o.threads) + " asked for, and " +
                       std::to_string(cores) + (cores == 1 ? " core is" : " cores are") +
                       " available: " + std::to_string(cores) + " used";
  o.threads = threads::usableThreads(o.threads);
}

// A multi-value option: each occurrence takes one argument (a CSV record
// of names), and the option may be repeated; it never takes the input.
CLI::Option* addList(CLI::App& app, const std::string& names, std::vector<std::string>& values) {
  // TakeAll keeps the values of all occurrences in order: "--row-sup a --row-sup b,c" stores "a"
  // and "b,c", and idsOf() splits them later. Without allow_extra_args(false) the option could go
  // on to swallow the argument after its value, which may be the input.
  return app.add_option(names, values)
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false);
}

// Every spelling of the options of app, "--name" and "-n".
std::vector<std::string> spellingsOf(const CLI::App& app) {
  // CLI11 returns the names without their dashes; they are put back so that the list can be
  // compared with what the user typed and quoted in a suggestion.
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& n : option->get_lnames()) names.push_back("--" + n);
    for (const std::string& n : option->get_snames()) names.push_back("-" + n);
  }
  return names;
}

// Refuses what the parser left over: an unknown option, with the nearest
// spelling, and a second input.
void refuseExtras(const CLI::App& app, const Options& o) {
  // Has to run while o.input still holds the first input: the message for a second one quotes it,
  // and for mca parse() moves it away afterwards.
  bool positional = false;  // after "--" every argument is an input
  for (const std::string& extra : app.remaining()) {
    if (!positional && extra == "--") {
      positional = true;
      continue;
    }
    // A lone "-" means standard input, so it counts as an input and not as an option; the length
    // test keeps it out of this branch.
    if (!positional && extra.size() > 1 && extra[0] == '-') {
      // Only the part before "=" is compared, so that "--widht=900" is matched as "--widht".
      // Without "=", find gives npos and substr keeps the whole text.
      const std::string option = extra.substr(0, extra.find('='));
      const std::vector<std::string> names = spellingsOf(app);
      const std::optional<std::string> near = closestSpelling(option, names);
      throw UsageError("unknown option " + option +
                           (near ? "; did you mean " + *near + "?" : std::string()) + " (" +
                           helpCommandOf(o.command) + " lists the options)");
    }
    throw UsageError("'" + extra + "': a second " + inputWordOf(o.command) + " ('" + o.input +
                         "' is the " + inputWordOf(o.command) + ")");
  }
}

// The options of a command. Shared by all: the JSON's (or for convert,
// the file's) name, threads, progress and force; by all but convert the
// other outputs and the maps. The form without a command takes them all,
// in their old spellings too.
Options parse(std::span<const char* const> args, Command command) {
  // The steps after the CLI11 call depend on their order: help leaves first, then leftovers and
  // empty values are refused, then the values shared by all commands are checked. Next the
  // questionnaire takes its own way out, and what follows is for tables alone.
  Options o;
  o.command = command;
  const bool legacy = command == Command::Legacy;
  const bool twoWay = legacy || command == Command::Ca;
  const bool mca = legacy || command == Command::Mca;
  const bool convert = command == Command::Convert;
  CLI::App app;
  // Removes CLI11's built-in help flag, so that -h can be registered below as a plain flag and
  // runCommand() can print the texts of this program.
  app.set_help_flag();
  // Keeps an argument that begins with a slash, such as an absolute path, from being read as an
  // option.
  app.allow_windows_style_options(false);
  // Unknown arguments are collected instead of making CLI11 throw, which lets refuseExtras()
  // suggest a near spelling or name the second input.
  app.allow_extras();
  int factors = 0;
  app.add_option("INPUT", o.input);
  // Shared by every command.
  app.add_option("-o,--output", o.output);
  // The option is kept because its count tells "--threads 0", which is refused, from the default
  // 0, which means all cores.
  auto* threads = app.add_option("--threads", o.threads);
  bool progress = false, noProgress = false;
  app.add_flag("--progress", progress);
  app.add_flag("--no-progress", noProgress);
  app.add_flag("--force", o.force);
  app.add_flag("-h,--help", o.help);
  // How the table is read.
  auto* k = app.add_option("-k,--factors", factors);
  std::string separator;
  auto* sep = app.add_option("--separator", separator);
  app.add_option("--table-format", o.tableFormat)
      ->check(CLI::IsMember(command == Command::Mca ? std::vector<std::string>{"csv", "tsv"}
                            : convert ? std::vector<std::string>{"legacy", "csv", "tsv"}
                                      : std::vector<std::string>{"legacy", "csv", "tsv", "mtx"}));
  // The outputs and the maps.
  std::string labels, colourBy = "kind", mapKind = "symmetric";
  // Stays null for convert, which has no maps; later uses have to test it.
  CLI::Option* labelOption = nullptr;
  if (!convert) {
    app.add_option("--csv", o.csvDir);
    app.add_flag("--csv-raw", o.csvRaw);
    app.add_option("--svg", o.svgDir);
    app.add_option("--html", o.htmlFile);
    app.add_option("--map", mapKind)
        ->check(CLI::IsMember(
            {"symmetric", "rowprincipal", "colprincipal", "rowgreen", "colgreen"}));
    labelOption = app.add_option("--labels", labels);
    app.add_option("--colour-by,--color-by", colourBy)
        ->check(CLI::IsMember({"kind", "contribution", "cos2"}));
    app.add_option("--width", o.map.width);
    app.add_option("--font-size", o.map.font_size);
    app.add_flag("--interactive", o.interactive);
  }
  // The supplementary points: rows and columns of a table, respondents of
  // a questionnaire.
  if (twoWay || convert) {
    // The old form has one list for both analyses, so --ind-sup joins the row spellings there.
    // With --mca it names respondents, otherwise rows.
    addList(app,
            legacy ? "--supplementary-individuals,--row-sup,--supplementary-rows,--ind-sup"
                   : "--row-sup,--supplementary-rows,--supplementary-individuals",
            o.suppIndividuals);
    addList(app,
            legacy ? "--supplementary-attributes,--col-sup,--supplementary-columns"
                   : "--col-sup,--supplementary-columns,--supplementary-attributes",
            o.suppAttributes);
  } else {
    addList(app, "--ind-sup,--supplementary-individuals", o.suppIndividuals);
  }
  std::string decimal;
  CLI::Option* decimalOption = nullptr;
  if (twoWay || convert) {
    // The {false} suffix makes CLI11 store false when the flag is given, since the fields say what
    // the table has while the options say what it lacks. engineOf() takes a false in either field
    // as a request to shape the table.
    app.add_flag("--no-header{false}", o.shape.header);
    app.add_flag("--no-row-labels{false}", o.shape.row_labels);
    decimalOption = app.add_option("--decimal", decimal)->check(CLI::IsMember({".", ","}));
  }
  if (twoWay) {
    app.add_option("--engine", o.engine)->check(CLI::IsMember({"legacy", "exact", "double"}));
    app.add_flag("--long", o.longTable);
    app.add_option("--row-labels", o.rowLabels);
    app.add_option("--column-labels", o.columnLabels);
    app.add_flag("--drop-empty", o.dropEmpty);
    // For the benchmarks: read and parse the input only; the double
    // engine's method.
    app.add_flag("--parse-only", o.parseOnly)->group("");
    // The empty group keeps the option out of CLI11's own listing while it is still parsed.
    app.add_option("--solver", o.solver)->check(CLI::IsMember({"dense", "lanczos"}))->group("");
  }
  if (legacy) {
    app.add_option("--write-input", o.writeInput);
    app.add_option("--mca", o.mca);
    app.add_flag("--version", o.showVersion);
  }
  // Set under `mca` alone. The old form registers these options too, so the check for a missing
  // --mca further down can use the three pointers without a null test.
  CLI::Option* noId = nullptr;
  CLI::Option* noIndividuals = nullptr;
  CLI::Option* categoryLabels = nullptr;
  if (mca) {
    app.add_option("--id-column", o.idColumn);
    noId = app.add_flag("--no-id", o.noId);
    // The first name is the one the messages give: the old one in the old
    // form.
    addList(app,
            legacy ? "--supplementary-variables,--quali-sup"
                   : "--quali-sup,--supplementary-variables",
            o.suppVariables);
    addList(app,
            legacy ? "--supplementary-quantitative,--quanti-sup"
                   : "--quanti-sup,--supplementary-quantitative",
            o.suppQuantitative);
    addList(app, legacy ? "--ignore,--exclude" : "--exclude,--ignore", o.ignored);
    addList(app, "--categorical", o.categorical);
    noIndividuals = app.add_flag("--no-individuals", o.noIndividuals);
    categoryLabels = app.add_option("--category-labels", o.categoryLabels)
                         ->check(CLI::IsMember({"short", "full"}));
  }
  // CLI11 takes the first element as the program's name and skips it, but args begins after that
  // name, so one is put in front.
  std::vector<const char*> argv{kProgram.data()};
  argv.insert(argv.end(), args.begin(), args.end());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    // CLI11's errors, such as a missing value or a word outside an IsMember list, leave as usage
    // errors like those found by the checks here.
    throw UsageError(e.what());
  }
  // Leaves before any further check, so help is given even when the input is missing. The Options
  // returned here is not ready for a run: the threads are not settled and the lists not split.
  if (o.help || o.showVersion) return o;
  refuseExtras(app, o);
  checkEmptyValues(app);
  // Two spellings, one engine: from here on the code compares with "exact" alone, and engineOf()
  // chooses the word for its messages by the command.
  if (o.engine == "legacy") o.engine = "exact";
  if (o.csvRaw && o.csvDir.empty()) throw UsageError("--csv-raw: the CSV tables need --csv");
  // Must come before limitThreads(), where 0 stands for all cores and would be accepted without a
  // word.
  if (threads->count() > 0 && o.threads < 1)
    throw UsageError("--threads: " + std::to_string(o.threads) + " is not 1 or more");
  limitThreads(o);
  if (labelOption && labelOption->count() > 0) o.map.labels = labelCount(labels);
  // The kinds are tried by their printed names, so those names and the words in the IsMember list
  // above have to agree. A word without a partner would leave the default kind in place.
  for (MapKind kind : {MapKind::symmetric, MapKind::row_principal, MapKind::column_principal,
                       MapKind::row_green, MapKind::column_green})
    if (mapKindName(kind) == mapKind) o.map.kind = kind;
  o.map.colour_by = colourBy == "contribution" ? ColourBy::contribution
                    : colourBy == "cos2"       ? ColourBy::cos2
                                               : ColourBy::kind;
  // Written as a negated range so that a value that is not a number, for which every comparison is
  // false, is refused as well. Both 300 and 4000 are accepted.
  if (!(o.map.width >= 300 && o.map.width <= 4000))
    throw UsageError("--width: " + generalText(o.map.width, 6) + " is not 300 to 4000 pixels");
  if (!(o.map.font_size >= 6 && o.map.font_size <= 48))
    throw UsageError("--font-size: " + generalText(o.map.font_size, 6) + " is not 6 to 48 pixels");
  if (command == Command::Mca) {
    if (o.input.empty())
      throw UsageError("no QUESTIONNAIRE given (" + helpCommandOf(command) + " shows the usage)");
    // From here the mca command and the old --mca look the same, and one branch below serves both.
    // The string moved from has an unspecified content, so it is cleared: checkMcaOptions() would
    // otherwise take a leftover for a second input.
    o.mca = std::move(o.input);
    o.input.clear();
  }
  const OptionNames names = optionNamesOf(command);
  // Covers both forms of the questionnaire and returns from inside. The lists are split with the
  // option names of the form in use, so an error quotes the spelling of that form.
  if (!o.mca.empty()) {
    checkOutputNames(app, o);
    o.suppIndividuals = idsOf(o.suppIndividuals, names.rowSup);
    o.suppVariables = idsOf(o.suppVariables, names.qualiSup);
    o.suppQuantitative = idsOf(o.suppQuantitative, names.quantiSup);
    o.ignored = idsOf(o.ignored, names.exclude);
    o.categorical = idsOf(o.categorical, "--categorical");
    if (sep->count() > 0) o.separator = separatorOf(separator);
    checkMcaOptions(o, k->count() > 0 ? std::optional<int>(factors) : std::nullopt);
    return o;
  }
  // The old form registers the questionnaire's options for every run, so they have to be refused
  // when --mca is absent; otherwise they would be accepted and have no effect. For ca and convert
  // the options do not exist and get_option would throw, hence the condition.
  if (legacy)
    for (const CLI::Option* mcaOnly :
         {app.get_option("--id-column"), noId, app.get_option("--supplementary-variables"),
          app.get_option("--supplementary-quantitative"), app.get_option("--ignore"),
          app.get_option("--categorical"),
          noIndividuals, categoryLabels})
      if (mcaOnly->count() > 0) throw UsageError(mcaOnly->get_name() + " needs --mca");
  if (o.input.empty())
    throw UsageError(legacy ? std::string("no INPUT given (--help shows the usage)")
                            : "no TABLE given (" + helpCommandOf(command) + " shows the usage)");
  // Has to come before convert's rearrangement at the end of this function, which changes the
  // output names this check looks at.
  checkOutputNames(app, o);
  o.suppIndividuals = idsOf(o.suppIndividuals, names.rowSup);
  o.suppAttributes = idsOf(o.suppAttributes, names.colSup);
  if (sep->count() > 0) {
    o.separator = separatorOf(separator);
    // formatOf() puts --table-format before the separator, so the separator would be ignored
    // without this refusal.
    if (o.tableFormat == "legacy")
      throw UsageError(
          "--separator: the table is read in quelmaro's format (--table-format legacy)");
  }
  if (progress && noProgress) throw UsageError("--progress and --no-progress: one or the other");
  // One of the two is set here and not both, so the value of `progress` alone gives the answer:
  // true for --progress, false for --no-progress.
  if (progress || noProgress) o.progress = progress;
  // IsMember has limited the text to one of two single characters. Without the option the field
  // keeps its own default, and engineOf() takes any value other than 0 as a mark that was asked
  // for.
  if (decimalOption && decimalOption->count() > 0) o.shape.decimal = decimal[0];
  if (k->count() > 0) {
    if (factors < 0) throw UsageError("--factors: " + std::to_string(factors) + " is below 0");
    o.factors = factors;
  }
  if (convert) {
    // The one output is the table in quelmaro's format, -o's file.
    o.writeInput = o.output.empty() ? "-" : o.output;
    // The file's name has moved to writeInput. Leaving it here as well would give two fields
    // naming one file.
    o.output.clear();
    o.engine = "exact";
  }
  return o;
}

// The input's format, and with it the default engine.
enum class Format { Legacy, Csv, Tsv, MatrixMarket };

// What the user states outranks what the name suggests: --table-format first, then --separator or
// --long, then the extension. So "t.dat" with --separator ';' is CSV. A name with none of the
// three known extensions falls to quelmaro's own format, as does standard input given as "-".
Format formatOf(const Options& o) {
  if (o.tableFormat == "csv") return Format::Csv;
  if (o.tableFormat == "tsv") return Format::Tsv;
  if (o.tableFormat == "mtx") return Format::MatrixMarket;
  if (o.tableFormat == "legacy") return Format::Legacy;
  if (o.separator || o.longTable) return Format::Csv;
  const std::string ext = extensionOf(o.input);
  if (ext == ".csv") return Format::Csv;
  if (ext == ".tsv") return Format::Tsv;
  if (ext == ".mtx") return Format::MatrixMarket;
  return Format::Legacy;
}

// The engine: as asked, or exact for the program's own format (its users
// compare with the report) and for --write-input (that format's engine),
// double otherwise. Refuses options the
// engine or the format does not take.
Engine engineOf(const Options& o, Format format) {
  // Examples: t.csv alone gives the double engine, t.csv with --write-input the exact one, and a
  // file in quelmaro's format the exact one unless --engine double is given. The refusals below
  // follow the choice because some of them depend on it.
  const Engine e = o.engine == "exact"    ? Engine::Exact
                   : o.engine == "double" ? Engine::Double
                   : format == Format::Legacy || !o.writeInput.empty() ? Engine::Exact
                                                                       : Engine::Double;
  if (format != Format::MatrixMarket && (!o.rowLabels.empty() || !o.columnLabels.empty()))
    throw UsageError("--row-labels and --column-labels name the labels of a Matrix Market file");
  if (o.longTable && (format == Format::Legacy || format == Format::MatrixMarket))
    throw UsageError("--long: a long table is a CSV or TSV file");
  // A decimal mark of 0 means that none was asked for. These three settings reach the delimited
  // readers alone, so with any other reader they would be silently ignored.
  const bool shaped = !o.shape.header || !o.shape.row_labels || o.shape.decimal != 0;
  if (shaped && (o.longTable || format == Format::Legacy || format == Format::MatrixMarket))
    throw UsageError("--no-header, --no-row-labels and --decimal are for a CSV or TSV table "
                     "(not --long)");
  if (o.command == Command::Convert && format == Format::MatrixMarket)
    throw UsageError("convert: quelmaro's own format holds a table of up to 80 rows and 20 "
                     "columns, read from a CSV or TSV file; a Matrix Market file is not converted");
  if (e == Engine::Exact) {
    // The engine as the command names it; convert's limit is its format's.
    const std::string engine = o.command == Command::Legacy ? "exact" : "legacy";
    const char* why = format == Format::MatrixMarket ? "a Matrix Market file"
                      : o.longTable                  ? "a long table (--long)"
                      : o.dropEmpty                  ? "--drop-empty"
                                                     : nullptr;
    // Past this point the exact engine is left with quelmaro's format or a plain CSV or TSV table,
    // which is what lets runTwoWay() choose between just two readers.
    if (why)
      throw UsageError("--engine " + engine + ": " + why +
                       " is for the double engine (--engine double)");
    // A negative number has been refused by parse(), so the upper limit is all that is tested. The
    // limit does not apply to the double engine.
    if (o.factors && *o.factors > kMostExactFactors)
      throw UsageError("--factors: " + std::to_string(*o.factors) + " is not 0 to 10 (" +
                       (o.command == Command::Convert ? "quelmaro's format"
                                                      : "the " + engine + " engine") +
                       " holds at most 10 factors)");
  } else if (!o.writeInput.empty()) {
    // Reached when --engine double was given explicitly, because --write-input selects the exact
    // engine when no engine is named.
    throw UsageError("--write-input: quelmaro's format is the exact engine's (--engine exact)");
  }
  return e;
}

// The flags of the points named by the identifiers, from an option.
std::vector<bool> named(const std::vector<std::string>& labels, const std::vector<std::string>& ids,
                        const char* option, const char* what) {
  // One flag per label, in the labels' order: with labels A, B, C and the identifier C the result
  // is false, false, true. Naming a point twice sets the same flag again and does no harm.
  std::vector<bool> flags(labels.size(), false);
  for (const std::string& id : ids) {
    // Nothing before the first match can match, so counting from there still counts every
    // occurrence. With no match `first` is the end and `at` is one past the last flag, which is
    // why `at` is used after the test for 0.
    const auto first = std::find(labels.begin(), labels.end(), id);
    const auto found = std::count(first, labels.end(), id);
    const auto at = static_cast<std::size_t>(first - labels.begin());
    if (found == 0) {
      const std::optional<std::string> near = closestSpelling(id, labels);
      throw UsageError(std::string(option) + ": no " + what + " '" + id + "' in the table" +
                           (near ? "; did you mean '" + *near + "'?" : std::string()));
    }
    // A label borne by several points does not say which one is meant, so it is refused instead of
    // marking the first. Duplicate labels that no option names are accepted here.
    if (found > 1)
      throw UsageError(std::string(option) + ": '" + id + "' names " + std::to_string(found) + " " +
                           what + "s");
    flags[at] = true;
  }
  return flags;
}

// The supplementary points the options name among the table's labels; a
// missing cell outside them is the table's fault.
Supplementary chosenPoints(const Options& o, const std::vector<std::string>& rows,
                           const std::vector<std::string>& columns,
                           const std::vector<Table::Missing>& missing, const std::string& name) {
  const OptionNames names = optionNamesOf(o.command);
  Supplementary supp{named(rows, o.suppIndividuals, names.rowSup, names.row),
                     named(columns, o.suppAttributes, names.colSup, names.column)};
  // The reader lists missing cells instead of failing on them, because whether one is allowed
  // depends on the points chosen here. A wrong label is the user's error and a missing cell the
  // table's, so they leave as different exceptions.
  try {
    checkMissingCells(missing, supp);
  } catch (const TableError& e) {
    throw RunFailure(name + ": " + e.what());
  }
  return supp;
}

// The files the command line names: the inputs given, and its outputs
// with the CSV tables given.
OutputPlan outputPlanOf(const Options& o, std::vector<OutputPlan::Input> inputs,
                        std::vector<std::string> csvTables) {
  OutputPlan plan;
  plan.inputs = std::move(inputs);
  // Convert writes no JSON, so the field is left as it was constructed. For the other commands an
  // absent -o becomes "-", standard output.
  if (o.command != Command::Convert) plan.json = o.output.empty() ? "-" : o.output;
  plan.csvDir = o.csvDir;
  plan.csvTables = std::move(csvTables);
  plan.svgDir = o.svgDir;
  plan.html = o.htmlFile;
  plan.file = o.writeInput;
  // The spelling the user knows for this file: the same field is filled by -o in convert and by
  // --write-input in the old form.
  plan.fileOption = o.command == Command::Convert ? "-o" : "--write-input";
  plan.force = o.force;
  return plan;
}

// The two-way analysis's plan: the table and the label files it reads.
OutputPlan tablePlanOf(const Options& o) {
  // The label files are listed with the table because they are read too. outputPlanOf() receives
  // them together with the outputs, each with the words that name it.
  std::vector<OutputPlan::Input> inputs = {{o.input, "the table"}};
  if (!o.rowLabels.empty()) inputs.push_back({o.rowLabels, "--row-labels"});
  if (!o.columnLabels.empty()) inputs.push_back({o.columnLabels, "--column-labels"});
  return outputPlanOf(o, std::move(inputs), {kCsvFileNames.begin(), kCsvFileNames.end()});
}

// What the two-way analysis's results give each output; legacy is the
// table in quelmaro's format (--write-input, convert).
ResultOutputs outputsOf(const Results& r, const Options& o, std::string legacy) {
  // The functions stored here hold references to the results and the options, so both have to
  // outlive the ResultOutputs. The callers ensure it by passing the value to finish() while their
  // own results are still in scope.
  const CsvCells cells = o.csvRaw ? CsvCells::Raw : CsvCells::Guarded;
  ResultOutputs outputs;
  outputs.factors = r.factors;
  outputs.json = [&r, threads = o.threads](const Sink& sink) { writeJson(r, sink, threads); };
  outputs.csv = [&r, cells](std::string_view table, const Sink& sink) {
    // The writer takes a table by its position, so the name is looked up in the list that
    // tablePlanOf() gave to the plan. A name from elsewhere would give a position past the end.
    const auto at = std::find(kCsvFileNames.begin(), kCsvFileNames.end(), table);
    writeCsv(r, static_cast<std::size_t>(at - kCsvFileNames.begin()), sink, cells);
  };
  outputs.mapNames = {svgMapFileName};
  outputs.charts = [&r, &o] { return charts(r, o.map); };
  outputs.draw = [&r, &o](bool page) {
    // The interactive page's maps carry what its zooming reads; the files
    // keep their bytes.
    const bool zoomed = page && o.interactive;
    // An interactive page draws its own zoomable maps, so when no folder of maps is asked for the
    // plain ones would be work for nothing. With --svg both sets are drawn; without --interactive
    // one set serves the page and the files.
    std::vector<SvgMap> maps =
        zoomed && o.svgDir.empty() ? std::vector<SvgMap>{} : svgMaps(r, o.map);
    Drawings drawn;
    if (page)
      drawn.page = htmlPage(r, zoomed ? svgMaps(r, zoomableOptions(o.map)) : maps, {o.interactive});
    // Comes after the page, which may read the same maps: moving them out first would leave it
    // empty drawings. The file name is computed from h and v before the map is moved into its
    // place.
    for (SvgMap& map : maps) drawn.maps.emplace_back(svgMapFileName(map.h, map.v), std::move(map));
    return drawn;
  };
  outputs.file = std::move(legacy);
  return outputs;
}

// A table read for the double engine, and its default factors.
struct DoubleInput {
  // The number of factors is set for quelmaro's own format alone, where the file states one. The
  // other readers leave it unset.
  SparseRead read;
  std::optional<int> factors;
};

DoubleInput readForDouble(const Options& o, Format format, int fd, const std::string& name,
                          Progress& progress) {
  DoubleInput in;
  // The shift by 20 divides by 1048576 and drops the rest: 5242880 bytes show as 5 MB, and
  // anything under one megabyte as 0 MB.
  const auto bytesRead = [&](std::uint64_t bytes) {
    progress.show("reading: " + std::to_string(bytes >> 20) + " MB");
  };
  if (format == Format::Legacy) {
    // This format is read as a full table and then converted, so that the analysis receives the
    // same sparse form whatever the input was.
    const Table t = readLegacyTable(fd, o.input);
    in.read.table = lib::sparseOf(t);
    in.factors = t.factors;
  } else if (format == Format::MatrixMarket) {
    in.read.table = readMatrixMarket(fd, name, o.rowLabels, o.columnLabels, o.threads, bytesRead);
  } else {
    // An explicit separator wins; otherwise the format decides, a comma for CSV and a tab for TSV.
    // Of the two readers below, the delimited one returns the whole result with its list of
    // missing cells, the long one a table alone.
    RecordReader records(fd, name, o.separator.value_or(format == Format::Csv ? ',' : '\t'));
    if (o.longTable)
      in.read.table = readLongTable(records);
    else
      in.read = readDelimitedSparse(records, o.shape);
  }
  return in;
}

// The table opened and read for the double engine, a refusal named by its
// file.
DoubleInput openForDouble(const Options& o, Format format, int stdinFd, const std::string& name,
                          Progress& progress) {
  try {
    const InputFile input(o.input, stdinFd);
    // The descriptor is borrowed from `input`, so all reading has to end inside this block; what
    // is returned no longer needs it.
    return readForDouble(o, format, input.fd(), name, progress);
  } catch (const TableError& e) {
    // A fault may lie in a label file and not in the table. Such an error carries its file's name,
    // and the table's name is used when it carries none.
    throw RunFailure((e.file.empty() ? name : e.file) + ": " + e.what());
  }
}

// The library's options for the analysis of the table read: its input's
// name and the supplementary points chosen.
CaOptions analysisOptions(const Options& o, const Supplementary& supp) {
  // Turns the flags into positions counted from 0, in ascending order: false, true, true becomes
  // 1, 2. Factors and engine settings are left to the callers, which treat them differently.
  CaOptions options;
  options.input = o.input;
  for (std::size_t i = 0; i < supp.rows.size(); ++i)
    if (supp.rows[i]) options.supplementary_rows.push_back(i);
  for (std::size_t j = 0; j < supp.columns.size(); ++j)
    if (supp.columns[j]) options.supplementary_columns.push_back(j);
  return options;
}

// For the benchmarks (--parse-only): the table read, its size on out, no
// output checked or written.
int countOnly(const Options& o, Format format, int stdinFd, std::ostream& out, std::ostream& err) {
  Progress progress(err, o.progress.value_or(::isatty(STDERR_FILENO) == 1));
  const DoubleInput in = openForDouble(o, format, stdinFd, inputName(o.input), progress);
  const ca::SparseTable& table = in.read.table;
  // The progress line is removed before the result is printed, since both may go to the same
  // terminal.
  progress.clear();
  out << table.rows() << " rows, " << table.columns() << " columns, " << table.nonzeros()
      << " nonzeros\n";
  out.flush();
  // The flush before this forces the write, so a full disk or a closed pipe shows in the stream's
  // state and becomes status 1.
  return out ? 0 : 1;
}

// The double engine's run: the table read as a stream into compressed
// rows, the analysis, the same outputs.
int runDouble(const Options& o, Format format, int stdinFd, std::ostream& err) {
  // The plan is handed over before the input is opened, so the files to be written are known from
  // the options alone and not from the data.
  AnalysisRun run(tablePlanOf(o), stdinFd);
  const std::string name = inputName(o.input);
  Progress progress(err, o.progress.value_or(::isatty(STDERR_FILENO) == 1));
  DoubleInput in = openForDouble(o, format, stdinFd, name, progress);
  ca::SparseTable& table = in.read.table;
  // Must be done before the analysis, which takes the table by move: after that its labels can no
  // longer be relied on. `supp` holds flags of its own and stays valid.
  const Supplementary supp =
      chosenPoints(o, table.row_labels, table.column_labels, in.read.missing, name);
  CaOptions options = analysisOptions(o, supp);
  // The number asked for on the command line comes before the one in the file. If neither exists
  // the value stays unset and the library decides.
  options.factors = o.factors.has_value() ? o.factors : in.factors;
  options.threads = o.threads;
  options.drop_empty = o.dropEmpty;
  options.solver = o.solver == "dense"     ? Solver::Dense
                   : o.solver == "lanczos" ? Solver::Lanczos
                                           : Solver::Automatic;
  options.progress = [&](std::string_view what) {
    progress.show(std::string(what));
    return true;
  };
  const Results results =
      analysed(name, [&] { return lib::analyseTable(std::move(table), options); });
  progress.clear();
  run.finish(outputsOf(results, o, {}), {{}, results.warnings}, name, err);
  return 0;
}

// The run of ca and convert: the double engine's, or the exact engine's
// on the table read whole.
int runTwoWay(const Options& o, int stdinFd, std::ostream& out, std::ostream& err) {
  // Format and engine are settled before anything is opened, so an option that does not fit is
  // refused without reading the input.
  const Format format = formatOf(o);
  const Engine engine = engineOf(o, format);
  if (engine == Engine::Double)
    return o.parseOnly ? countOnly(o, format, stdinFd, out, err)
                       : runDouble(o, format, stdinFd, err);
  AnalysisRun run(tablePlanOf(o), stdinFd);
  const std::string name = inputName(o.input);
  Table table;
  try {
    const InputFile input(o.input, stdinFd);
    if (format == Format::Legacy) {
      table = readLegacyTable(input.fd(), o.input);
    } else {
      // Only CSV and TSV arrive here: engineOf() has refused Matrix Market files and long tables
      // for the exact engine.
      RecordReader records(input.fd(), name,
                           o.separator.value_or(format == Format::Csv ? ',' : '\t'));
      table = readDelimitedTable(records, o.shape);
    }
  } catch (const TableError& e) {
    throw RunFailure(name + ": " + e.what());
  }

  const Supplementary supp = chosenPoints(o, table.rows, table.columns, table.missing, name);
  CaOptions options = analysisOptions(o, supp);
  options.factors = o.factors;
  options.engine = Engine::Exact;
  // The table is passed without a move, unlike in the double run, because legacyInput() still
  // needs it below.
  const Results results = analysed(name, [&] { return lib::analyseTable(table, options); });
  // The library's warnings are copied into the message list first, and the list is handed to
  // legacyInput(). That call has to be finished before the messages are moved into finish(), which
  // is why its result is held in a variable.
  Messages messages{{}, results.warnings};
  std::string legacy = o.writeInput.empty()
                           ? std::string()
                           : legacyInput(table, supp, results.factors, messages.warnings);
  run.finish(outputsOf(results, o, std::move(legacy)), std::move(messages), name, err);
  return 0;
}

McaRequest mcaRequestOf(const Options& o, int stdinFd) {
  McaRequest q;
  q.table = o.mca;
  q.stdin_fd = stdinFd;
  // Order of precedence: --separator, then --table-format, then the extension. So "x.tsv" with
  // --table-format csv is read with commas, and "x.tsv" alone with tabs.
  q.separator = o.separator.value_or(
      o.tableFormat == "tsv" || (o.tableFormat.empty() && extensionOf(o.mca) == ".tsv") ? '\t'
                                                                                        : ',');
  q.factors = o.factors;
  q.csv_raw = o.csvRaw;
  q.map = o.map;
  q.interactive = o.interactive;
  q.full_category_labels = o.categoryLabels == "full";
  const OptionNames names = optionNamesOf(o.command);
  // The initializers are named, and C++ requires them in the order in which the members are
  // declared; a member added to the questionnaire's options has to be placed here accordingly.
  q.questionnaire = {.id_column = o.idColumn,
                     .numbered = o.noId,
                     .supplementary_variables = o.suppVariables,
                     .supplementary_quantitative = o.suppQuantitative,
                     .ignored = o.ignored,
                     .categorical = o.categorical,
                     .supplementary_individuals = o.suppIndividuals,
                     .keep_labels = !o.noIndividuals,
                     .input_bytes = 0,
                     .option_names = {.quali_sup = names.qualiSup,
                                      .quanti_sup = names.quantiSup,
                                      .exclude = names.exclude,
                                      .ind_sup = names.rowSup}};
  q.threads = o.threads;
  // The list of CSV files depends on the request: whether quantitative columns were named and
  // whether respondents are reported decide which names are planned.
  q.outputs = outputPlanOf(o, {{o.mca, "the questionnaire"}},
                           mcaCsvFileNames(!o.suppQuantitative.empty(), !o.noIndividuals));
  return q;
}

// The output stream is unused and left unnamed; it is there so that the function fits the pointer
// type in the command table.
int runQuestionnaire(const Options& o, int stdinFd, std::ostream&, std::ostream& err) {
  return runMca(mcaRequestOf(o, stdinFd), err);
}

// The commands, one entry each: its name, what it does, its options' help
// and its run.
struct Subcommand {
  std::string_view name;
  std::string_view summary;
  Command command;
  std::string_view description;  // the paragraph that opens its help
  std::string_view options;      // its own options' help
  bool maps;                 // whether it takes the outputs beside the JSON and the maps
  int (*run)(const Options&, int, std::ostream&, std::ostream&);
};

// The one list of commands: lookup, program help and suggestions for mistyped names all walk it. A
// new command needs an entry here, a value in Command and its options in parse(). ca and convert
// share a run function, which tells them apart by Options::command.
constexpr Subcommand kSubcommands[] = {
    {"ca", "the correspondence analysis of a table", Command::Ca,
     "Runs the correspondence analysis of a table of counts and writes its\n"
     "results as data: a JSON document, and on request CSV tables, SVG factor\n"
     "maps and an HTML page.\n",
     kCaUsage, true, runTwoWay},
    {"mca", "the multiple correspondence analysis of a questionnaire", Command::Mca,
     "Runs the multiple correspondence analysis of a questionnaire and writes\n"
     "its results: a JSON document, and on request CSV tables (eigenvalues,\n"
     "categories, variables, quantitative, factor_descriptions, individuals),\n"
     "SVG maps (the categories' map-H-V.svg, the respondents'\n"
     "respondents-H-V.svg) and an HTML page.\n",
     kMcaUsage, true, runQuestionnaire},
    {"convert", "a table in quelmaro's input format, for the line-printer report",
     Command::Convert,
     "Writes a table in quelmaro's input format, for the legacy program's\n"
     "line-printer report and score file.\n",
     kConvertUsage, false, runTwoWay},
};

std::string helpOf(const Subcommand& c) {
  std::string text = "Usage: quelmaro-export " + std::string(c.name) + " [OPTIONS] " +
                     inputWordOf(c.command) + "\n\n";
  text += std::string(c.description) + "\n";
  text += c.options;
  // Convert has none of these options, and listing them would promise what its parser refuses.
  if (c.maps) text += kOutputUsage;
  text += kSharedUsage;
  return text;
}

std::string programHelp() {
  std::string text =
      "Usage: quelmaro-export COMMAND [OPTIONS] INPUT\n\n"
      "The analyses of quelmaro on tables and questionnaires of any size, their\n"
      "results as data, maps and pages.\n\nCommands:\n";
  for (const Subcommand& c : kSubcommands) {
    std::string name(c.name);
    // Pads the name to a column of 10: "ca" gets eight blanks. A name longer than that would be
    // cut, so the width has to grow with the longest one.
    name.resize(10, ' ');
    text += "  " + name + std::string(c.summary) + "\n";
  }
  text +=
      "\nquelmaro-export COMMAND --help lists a command's options;\n"
      "quelmaro-export --version shows the version.\n";
  text += kLegacyUsage;
  return text;
}

// The pointer refers to the static table, so it stays valid and the caller has nothing to release.
// Names have to match exactly; near misses are left to refuseMistypedCommand().
const Subcommand* subcommandNamed(std::string_view name) {
  for (const Subcommand& c : kSubcommands)
    if (c.name == name) return &c;
  return nullptr;
}

// A first argument that is neither a command, an option nor a file, but
// near a command's name, is a mistyped command.
void refuseMistypedCommand(std::span<const char* const> args) {
  // An option in first place belongs to the old form and is left to parse(). An empty argument is
  // no problem for the second test, as its first character is the terminating zero.
  if (args.empty() || args[0][0] == '-') return;
  std::error_code ignored;
  // A file that exists wins over a resemblance, so a table named like a misspelt command can still
  // be opened. The error code keeps exists() from throwing; a path that cannot be examined counts
  // as not existing.
  if (std::filesystem::exists(args[0], ignored)) return;
  std::vector<std::string> names;
  for (const Subcommand& c : kSubcommands) names.emplace_back(c.name);
  // Without a near name nothing is thrown. The argument then passes to the old form as its input,
  // and the failure to open it is reported there.
  if (const std::optional<std::string> near = closestSpelling(args[0], names))
    throw UsageError("'" + std::string(args[0]) +
                         "' is neither a command nor a file; did you mean " + *near + "?");
}

// The new form of an old command line, for its note.
std::string newFormOf(const Options& o) {
  // --mca is tested first because it settles the new form by itself; parse() has already refused
  // it together with --write-input.
  if (!o.mca.empty()) return "quelmaro-export mca QUESTIONNAIRE [OPTIONS]";
  if (!o.writeInput.empty())
    return "quelmaro-export convert TABLE -o FILE, and ca TABLE --engine legacy for the JSON";
  return "quelmaro-export ca TABLE [OPTIONS]";
}

int writeText(std::ostream& out, std::string_view text) {
  out << text;
  out.flush();
  return out ? 0 : 1;
}

int runCommand(std::span<const char* const> args, int in, std::ostream& out, std::ostream& err) {
  // A command is recognised in first place only. After an option, the same word would be read by
  // the old form as its input.
  const Subcommand* command = args.empty() ? nullptr : subcommandNamed(args[0]);
  if (command == nullptr) refuseMistypedCommand(args);
  const Options o =
      command ? parse(args.subspan(1), command->command) : parse(args, Command::Legacy);
  if (o.help) return writeText(out, command ? helpOf(*command) : programHelp());
  if (o.showVersion)
    return writeText(out, std::string(kProgram) + ' ' + std::string(version()) + '\n');
  if (!o.threadsWarning.empty()) err << kProgram << ": warning: " << o.threadsWarning << '\n';
  if (command) return command->run(o, in, out, err);
  const int status = o.mca.empty() ? runTwoWay(o, in, out, err) : runQuestionnaire(o, in, out, err);
  // The old form's note goes to stderr, so results on standard output stay unmixed. It follows a
  // successful run; a run that throws never reaches it, and its error message stands alone.
  if (status == 0)
    err << kProgram << ": note: the form without a command goes in the next release; say "
        << newFormOf(o) << '\n';
  return status;
}

}  // namespace

int exportCommand(std::span<const char* const> args, int in, std::ostream& out,
                  std::ostream& err) {
  // Comes before anything else here, and so before any file of the run is opened.
  holdStandardDescriptors();
  try {
    // The handlers are tried from top to bottom, so the specific ones come before std::exception,
    // which would otherwise take them and lose their own status.
    return runCommand(args, in, out, err);
  } catch (const CommandFailure& f) {
    err << kProgram << ": " << f.what() << '\n';
    err.flush();
    return f.status();
  } catch (const FileError& e) {
    err << kProgram << ": " << e.what() << '\n';
    err.flush();
    return exitStatusOf(e);
  } catch (const std::bad_alloc&) {
    // The message is a fixed text and not one put together in a string, since memory for that may
    // be what is lacking.
    err << kProgram << ": out of memory\n";
    err.flush();
    return 1;
  } catch (const std::exception& e) {
    err << kProgram << ": " << e.what() << '\n';
    err.flush();
    return 1;
  }
}

}  // namespace quelmaro::companion

#include "export/command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/mca_command.h"
#include "export/progress.h"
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

constexpr std::string_view kUsage = R"(Usage: quelmaro-export [OPTIONS] INPUT

Runs the correspondence analysis of quelmaro on a table and writes its
results as data: a JSON document, and on request CSV tables, SVG factor
maps and an HTML page.

  INPUT                      a file in quelmaro's input format, a CSV/TSV
                             table or a Matrix Market file (by its
                             extension .csv, .tsv or .mtx, or
                             --table-format); - reads standard input
  -o, --output FILE          the JSON document (default: standard output);
                             - for FILE is standard output, for every option
                             naming a file
      --csv DIR              also eigenvalues.csv, individuals.csv and
                             attributes.csv in DIR (created if missing); a
                             text cell beginning with = + - @ or a tab is
                             written after an apostrophe (a spreadsheet
                             runs no formula)
      --csv-raw              the CSV tables' text cells as they are
      --svg DIR              also one map per pair of reported factors H < V,
                             DIR/map-H-V.svg (DIR created if missing)
      --html FILE            also one self-contained page: the whole analysis
                             and every map
      --labels N|all         label the N points of each kind contributing most
                             to a map's two factors (default: all of a kind of
                             up to 200 marks, else 50, as the map's area
                             allows; 0: plain marks)
      --map symmetric|rowprincipal|colprincipal|rowgreen|colgreen
                             the map kind: both kinds at principal
                             coordinates (default); one at standard
                             coordinates (rowprincipal: the attributes,
                             colprincipal: the individuals); a contribution
                             biplot (standard times the square root of the
                             mass: rowgreen the individuals, colgreen the
                             attributes)
      --colour-by kind|contribution|cos2
                             what the marks' fill shows (default: kind)
      --width PX             a map's width, 300 to 4000 (default: 800)
      --font-size PX         the labels' size, 6 to 48 (default: 13)
      --interactive          the page with one inline script: highlight,
                             toggles, zoom and pan, a factor pair list, sorting
      --separator CHAR       the separator of a CSV-like table: ; | or tab
                             (reads INPUT as CSV-like whatever its name)
  -k, --factors K            factors to report (default: the input's
                             NUMFAC; otherwise the smaller of 5 and the
                             rank); at most 10 with --engine exact
      --engine exact|double  exact: quelmaro's own engine, its figures bit
                             for bit, at most 80 x 20 (the default for its
                             format); double: double precision, any size
                             (the default for the other formats)
      --threads N            threads of the double engine (default: all
                             cores, and at most those); the results are
                             the same on any number
      --long                 the CSV/TSV table is long: individual,
                             attribute, count on each line after a header
      --row-labels FILE, --column-labels FILE
                             labels of a Matrix Market file's rows or
                             columns, one a line (default R1..., C1...)
      --drop-empty           leave out empty rows and columns (double)
      --progress, --no-progress
                             a progress line on stderr (default: when it
                             is a terminal)
      --supplementary-individuals ID,...
                             rows (with --mca respondents) to project
                             instead of analyse, one CSV record: quote a
                             label holding a comma or a quote ('"r,1",r2')
      --supplementary-attributes ID,...
                             columns to project instead of analyse (the same)
      --write-input FILE     the active table in quelmaro's input format
      --table-format legacy|csv|tsv|mtx
                             the format of INPUT, whatever its name
      --force                replace output files that exist (a device, a
                             FIFO or a descriptor is written in place)
      --help                 this text
      --version              the version

Multiple correspondence analysis of a questionnaire (CSV/TSV: a header of
question names, one respondent a line), in place of INPUT:
      --mca TABLE            the questionnaire; the JSON document, --csv
                             (eigenvalues, categories, variables,
                             quantitative, individuals), --svg (the
                             categories' maps map-H-V.svg, the respondents'
                             respondents-H-V.svg) and --html as above;
                             -k up to J - Q (default 5)
      --id-column NAME       the respondents' identifiers (default: the first
                             column when its header cell is empty)
      --no-id                no identifiers: respondents R1, R2, ...
      --supplementary-variables NAME,...
                             questions to project instead of analyse (names
                             one CSV record, as above)
      --supplementary-quantitative NAME,...
                             numeric columns: their correlation with each
                             factor
      --ignore NAME,...      columns left out
      --no-individuals       no respondents in the JSON, CSV, maps and page
      --category-labels short|full
                             the categories on the maps and the page: the
                             answer alone where no other question has it
                             (short, the default) or question=answer
      --threads N            threads for the passes over the respondents
                             (default: all cores, and at most those; the
                             same bytes for any N)

Exit status: 0 success, 1 a bad table, a missing file, a failed analysis or
a failed write, 2 a bad command line.
)";

struct Options {
  std::string input;
  std::string output;
  std::string csvDir;
  std::string svgDir;
  std::string htmlFile;
  std::string writeInput;
  std::string tableFormat;
  std::optional<char> separator;
  std::optional<int> factors;
  MapOptions map;
  bool interactive = false;
  std::string engine;  // "exact", "double" or empty: by the format
  int threads = 0;     // as asked, 0 for all cores; parse() makes it 1 to the cores
  std::string threadsWarning;  // why threads is fewer than asked
  bool longTable = false, dropEmpty = false, parseOnly = false;
  std::optional<bool> progress;
  std::string rowLabels, columnLabels, solver;
  std::vector<std::string> suppIndividuals, suppAttributes;
  bool force = false, help = false, showVersion = false;
  bool csvRaw = false;  // the CSV tables' text cells as they are
  // The multiple correspondence analysis.
  std::string mca, idColumn, categoryLabels = "short";
  std::vector<std::string> suppVariables, suppQuantitative, ignored;
  bool noId = false, noIndividuals = false;
};

// A message and the exit status it ends the program with.
struct Failure {
  int status;
  std::string message;
};

// The count of --labels: a number of points, or "all".
std::size_t labelCount(const std::string& text) {
  if (text == "all") return kAllLabels;
  std::size_t end = 0;
  unsigned long n = 0;
  try {
    n = std::stoul(text, &end);
  } catch (const std::exception&) {
    end = 0;
  }
  if (end == 0 || end != text.size() || text[0] == '-' || text[0] == '+')
    throw Failure{2, "--labels: '" + text + "' is neither a number of points nor all"};
  return n;
}

// Refuses an empty name, a folder option given "-", and more than one
// output on standard output.
void checkOutputNames(const CLI::App& app, const Options& o) {
  const std::pair<const char*, const std::string*> names[] = {
      {"-o", &o.output},       {"--csv", &o.csvDir},           {"--svg", &o.svgDir},
      {"--html", &o.htmlFile}, {"--write-input", &o.writeInput}};
  std::vector<std::string> onStdout;
  if (app.count("--output") == 0) onStdout.push_back("-o (by default)");
  for (const auto& [option, name] : names) {
    if (app.count(option == std::string_view("-o") ? "--output" : option) == 0) continue;
    if (name->empty()) throw Failure{2, std::string(option) + ": an empty name"};
    const bool folder = name == &o.csvDir || name == &o.svgDir;
    if (*name == "-" && folder)
      throw Failure{2, std::string(option) + ": names a folder; - (standard output) is for a file"};
    if (*name == "-") onStdout.push_back(option);
  }
  if (onStdout.size() > 1)
    throw Failure{2, "at most one output on standard output (" + onStdout[0] + " and " +
                         onStdout[1] + ")"};
}

// Refuses an empty value given to any option (-k '', --row-labels ''),
// which would read as 0 or as no option at all; the outputs' names have
// their own check.
void checkEmptyValues(const CLI::App& app) {
  for (const CLI::Option* option : app.get_options()) {
    if (!option->nonpositional() || option->get_type_size_min() == 0) continue;  // INPUT, flags
    const std::string name = option->get_name();
    const auto outputs = {"--output", "--csv", "--svg", "--html", "--write-input"};
    if (std::find(outputs.begin(), outputs.end(), name) != outputs.end()) continue;
    for (const std::string& value : option->results())
      if (value.empty()) throw Failure{2, name + ": an empty value"};
  }
}

// The identifiers of a supplementary option: each of its values one CSV
// record, so that a label with a comma or a quote can be named quoted.
std::vector<std::string> idsOf(const std::vector<std::string>& values, const char* option) {
  std::vector<std::string> ids;
  for (const std::string& v : values) {
    RecordReader records(std::string_view(v), option, ',');
    std::vector<std::string> fields;
    try {
      while (records.next(fields))
        for (std::string& f : fields) {
          if (f.empty()) throw Failure{2, std::string(option) + ": an empty name"};
          ids.push_back(std::move(f));
        }
    } catch (const TableError& e) {
      throw Failure{2, std::string(option) + ": " + e.what()};
    }
  }
  return ids;
}

// A separator: one character, or "tab"; not one that a value or a quoted
// field holds.
char separatorOf(const std::string& text) {
  if (text == "tab" || text == "\t") return '\t';
  if (text.size() != 1 || std::string_view("\"\r\n.+-eE0123456789").find(text[0]) !=
                              std::string_view::npos)
    throw Failure{2, "--separator: '" + text +
                         "' is not a separator (one character such as ; or |, or tab)"};
  return text[0];
}

// The options of --mca: no INPUT beside it, none of the two-way analysis's
// own, and any number of factors.
void checkMcaOptions(Options& o, std::optional<int> factors) {
  if (!o.input.empty()) throw Failure{2, "--mca TABLE takes the place of INPUT: give one of them"};
  if (!o.suppAttributes.empty() || !o.writeInput.empty() || o.tableFormat == "legacy")
    throw Failure{2, "--supplementary-attributes, --write-input and --table-format legacy are "
                     "not for --mca"};
  if (!o.engine.empty() || o.longTable || o.dropEmpty || !o.rowLabels.empty() ||
      !o.columnLabels.empty())
    throw Failure{2, "--engine, --long, --drop-empty, --row-labels and --column-labels are not "
                     "for --mca"};
  if (o.noId && !o.idColumn.empty()) throw Failure{2, "--no-id and --id-column exclude each other"};
  if (factors && *factors < 0) throw Failure{2, "--factors: " + std::to_string(*factors) + " is negative"};
  o.factors = factors;
}

McaRequest mcaRequestOf(const Options& o, int stdinFd) {
  McaRequest q;
  q.table = o.mca;
  q.stdin_fd = stdinFd;
  q.output = o.output;
  q.csv_dir = o.csvDir;
  q.svg_dir = o.svgDir;
  q.html_file = o.htmlFile;
  std::string ext = std::filesystem::path(o.mca).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  q.separator = o.separator.value_or(
      o.tableFormat == "tsv" || (o.tableFormat.empty() && ext == ".tsv") ? '\t' : ',');
  q.factors = o.factors;
  q.force = o.force;
  q.csv_raw = o.csvRaw;
  q.map = o.map;
  q.interactive = o.interactive;
  q.full_category_labels = o.categoryLabels == "full";
  q.questionnaire = {.id_column = o.idColumn,
                     .numbered = o.noId,
                     .supplementary_variables = o.suppVariables,
                     .supplementary_quantitative = o.suppQuantitative,
                     .ignored = o.ignored,
                     .supplementary_individuals = o.suppIndividuals,
                     .keep_labels = !o.noIndividuals};
  q.threads = o.threads;
  return q;
}

// The threads as asked, or every core the process may run on; more than
// those would only wait for one another, so they are lowered, with a
// warning.
void limitThreads(Options& o) {
  const int cores = threads::coresAvailable();
  if (o.threads > cores)
    o.threadsWarning = "--threads: " + std::to_string(o.threads) + " asked for, and " +
                       std::to_string(cores) + (cores == 1 ? " core is" : " cores are") +
                       " available: " + std::to_string(cores) + " used";
  o.threads = threads::usableThreads(o.threads);
}

Options parse(std::span<const char* const> args) {
  Options o;
  CLI::App app;
  app.set_help_flag();
  app.allow_windows_style_options(false);
  int factors = 0;
  app.add_option("INPUT", o.input);
  app.add_option("-o,--output", o.output);
  app.add_option("--csv", o.csvDir);
  app.add_flag("--csv-raw", o.csvRaw);
  app.add_option("--svg", o.svgDir);
  app.add_option("--html", o.htmlFile);
  auto* k = app.add_option("-k,--factors", factors);
  app.add_option("--supplementary-individuals", o.suppIndividuals);
  app.add_option("--supplementary-attributes", o.suppAttributes);
  app.add_option("--write-input", o.writeInput);
  std::string separator;
  auto* sep = app.add_option("--separator", separator);
  app.add_option("--table-format", o.tableFormat)
      ->check(CLI::IsMember({"legacy", "csv", "tsv", "mtx"}));
  app.add_option("--engine", o.engine)->check(CLI::IsMember({"exact", "double"}));
  auto* threads = app.add_option("--threads", o.threads);
  app.add_flag("--long", o.longTable);
  app.add_option("--row-labels", o.rowLabels);
  app.add_option("--column-labels", o.columnLabels);
  app.add_flag("--drop-empty", o.dropEmpty);
  bool progress = false, noProgress = false;
  app.add_flag("--progress", progress);
  app.add_flag("--no-progress", noProgress);
  // For the benchmarks: read and parse the input only; the double engine's
  // method.
  app.add_flag("--parse-only", o.parseOnly)->group("");
  app.add_option("--solver", o.solver)->check(CLI::IsMember({"dense", "lanczos"}))->group("");
  std::string labels, colourBy = "kind", mapKind = "symmetric";
  app.add_option("--map", mapKind)
      ->check(CLI::IsMember({"symmetric", "rowprincipal", "colprincipal", "rowgreen", "colgreen"}));
  auto* labelOption = app.add_option("--labels", labels);
  app.add_option("--colour-by", colourBy)
      ->check(CLI::IsMember({"kind", "contribution", "cos2"}));
  app.add_option("--width", o.map.width);
  app.add_option("--font-size", o.map.font_size);
  app.add_flag("--interactive", o.interactive);
  app.add_flag("--force", o.force);
  app.add_flag("--help", o.help);
  app.add_flag("--version", o.showVersion);
  app.add_option("--mca", o.mca);
  app.add_option("--id-column", o.idColumn);
  auto* noId = app.add_flag("--no-id", o.noId);
  app.add_option("--supplementary-variables", o.suppVariables);
  app.add_option("--supplementary-quantitative", o.suppQuantitative);
  app.add_option("--ignore", o.ignored);
  auto* noIndividuals = app.add_flag("--no-individuals", o.noIndividuals);
  auto* categoryLabels = app.add_option("--category-labels", o.categoryLabels)
                             ->check(CLI::IsMember({"short", "full"}));
  std::vector<const char*> argv{kProgram.data()};
  argv.insert(argv.end(), args.begin(), args.end());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    throw Failure{2, e.what()};
  }
  if (o.help || o.showVersion) return o;
  checkEmptyValues(app);
  if (o.csvRaw && o.csvDir.empty()) throw Failure{2, "--csv-raw: the CSV tables need --csv"};
  if (threads->count() > 0 && o.threads < 1)
    throw Failure{2, "--threads: " + std::to_string(o.threads) + " is not 1 or more"};
  limitThreads(o);
  if (labelOption->count() > 0) o.map.labels = labelCount(labels);
  for (MapKind kind : {MapKind::symmetric, MapKind::row_principal, MapKind::column_principal,
                       MapKind::row_green, MapKind::column_green})
    if (mapKindName(kind) == mapKind) o.map.kind = kind;
  o.map.colour_by = colourBy == "contribution" ? ColourBy::contribution
                    : colourBy == "cos2"       ? ColourBy::cos2
                                               : ColourBy::kind;
  if (!(o.map.width >= 300 && o.map.width <= 4000))
    throw Failure{2, "--width: " + generalText(o.map.width, 6) + " is not 300 to 4000 pixels"};
  if (!(o.map.font_size >= 6 && o.map.font_size <= 48))
    throw Failure{2, "--font-size: " + generalText(o.map.font_size, 6) + " is not 6 to 48 pixels"};
  if (!o.mca.empty()) {
    checkOutputNames(app, o);
    o.suppIndividuals = idsOf(o.suppIndividuals, "--supplementary-individuals");
    o.suppVariables = idsOf(o.suppVariables, "--supplementary-variables");
    o.suppQuantitative = idsOf(o.suppQuantitative, "--supplementary-quantitative");
    o.ignored = idsOf(o.ignored, "--ignore");
    if (sep->count() > 0) o.separator = separatorOf(separator);
    checkMcaOptions(o, k->count() > 0 ? std::optional<int>(factors) : std::nullopt);
    return o;
  }
  for (const CLI::Option* mcaOnly :
       {app.get_option("--id-column"), noId, app.get_option("--supplementary-variables"),
        app.get_option("--supplementary-quantitative"), app.get_option("--ignore"),
        noIndividuals, categoryLabels})
    if (mcaOnly->count() > 0) throw Failure{2, mcaOnly->get_name() + " needs --mca"};
  if (o.input.empty()) throw Failure{2, "no INPUT given (--help shows the usage)"};
  checkOutputNames(app, o);
  o.suppIndividuals = idsOf(o.suppIndividuals, "--supplementary-individuals");
  o.suppAttributes = idsOf(o.suppAttributes, "--supplementary-attributes");
  if (sep->count() > 0) {
    o.separator = separatorOf(separator);
    if (o.tableFormat == "legacy")
      throw Failure{2, "--separator: the table is read in quelmaro's format (--table-format legacy)"};
  }
  if (progress && noProgress) throw Failure{2, "--progress and --no-progress: one or the other"};
  if (progress || noProgress) o.progress = progress;
  if (k->count() > 0) {
    if (factors < 0) throw Failure{2, "--factors: " + std::to_string(factors) + " is below 0"};
    o.factors = factors;
  }
  return o;
}

// The input's format, and with it the default engine.
enum class Format { Legacy, Csv, Tsv, MatrixMarket };

Format formatOf(const Options& o) {
  if (o.tableFormat == "csv") return Format::Csv;
  if (o.tableFormat == "tsv") return Format::Tsv;
  if (o.tableFormat == "mtx") return Format::MatrixMarket;
  if (o.tableFormat == "legacy") return Format::Legacy;
  if (o.separator || o.longTable) return Format::Csv;
  std::string ext = std::filesystem::path(o.input).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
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
  const Engine e = o.engine == "exact"    ? Engine::Exact
                   : o.engine == "double" ? Engine::Double
                   : format == Format::Legacy || !o.writeInput.empty() ? Engine::Exact
                                                                       : Engine::Double;
  if (format != Format::MatrixMarket && (!o.rowLabels.empty() || !o.columnLabels.empty()))
    throw Failure{2, "--row-labels and --column-labels name the labels of a Matrix Market file"};
  if (o.longTable && (format == Format::Legacy || format == Format::MatrixMarket))
    throw Failure{2, "--long: a long table is a CSV or TSV file"};
  if (e == Engine::Exact) {
    const char* why = format == Format::MatrixMarket ? "a Matrix Market file"
                      : o.longTable                  ? "a long table (--long)"
                      : o.dropEmpty                  ? "--drop-empty"
                                                     : nullptr;
    if (why)
      throw Failure{2, std::string("--engine exact: ") + why +
                           " is for the double engine (--engine double)"};
    if (o.factors && *o.factors > kMostExactFactors)
      throw Failure{2, "--factors: " + std::to_string(*o.factors) +
                           " is not 0 to 10 (the exact engine holds at most 10 factors)"};
  } else if (!o.writeInput.empty()) {
    throw Failure{2, "--write-input: quelmaro's format is the exact engine's (--engine exact)"};
  }
  return e;
}

// The flags of the points named by the identifiers, from an option.
std::vector<bool> named(const std::vector<std::string>& labels, const std::vector<std::string>& ids,
                        const char* option, const char* what) {
  std::vector<bool> flags(labels.size(), false);
  for (const std::string& id : ids) {
    const auto first = std::find(labels.begin(), labels.end(), id);
    const auto found = std::count(first, labels.end(), id);
    const auto at = static_cast<std::size_t>(first - labels.begin());
    if (found == 0)
      throw Failure{2, std::string(option) + ": no " + what + " '" + id + "' in the table"};
    if (found > 1)
      throw Failure{2, std::string(option) + ": '" + id + "' names " + std::to_string(found) + " " +
                           what + "s"};
    flags[at] = true;
  }
  return flags;
}

// The files the options ask for, made from the results. Another output is
// one more entry here.
struct Outputs {
  explicit Outputs(const Options& o) : files(o.force), options(o) {}

  // Checks, before any work, every output but the maps, and that none is
  // a file the run reads.
  void checkTargets(int stdinFd) {
    files.input(options.input, "the table", stdinFd);
    if (!options.rowLabels.empty()) files.input(options.rowLabels, "--row-labels", stdinFd);
    if (!options.columnLabels.empty())
      files.input(options.columnLabels, "--column-labels", stdinFd);
    files.check(json(), "-o");
    if (!options.writeInput.empty()) files.check(options.writeInput, "--write-input");
    if (!options.csvDir.empty())
      for (std::string_view name : kCsvFileNames)
        files.check(inFolder(options.csvDir, name), "--csv", true);
    if (!options.htmlFile.empty()) files.check(options.htmlFile, "--html");
    if (!options.svgDir.empty()) files.checkFolder(options.svgDir, "--svg");
    files.checkFolders();
  }

  // The same for the maps, whose names the number of factors gives, and
  // the charts beside them.
  void checkMapTargets(int factors, const std::vector<Chart>& charts) {
    if (options.svgDir.empty()) return;
    for (int h = 1; h <= factors; ++h)
      for (int v = h + 1; v <= factors; ++v)
        files.check(inFolder(options.svgDir, svgMapFileName(h, v)), "--svg", true);
    for (const Chart& chart : charts)
      files.check(inFolder(options.svgDir, chart.name), "--svg", true);
  }

  bool wantsMaps() const { return !options.svgDir.empty() || !options.htmlFile.empty(); }

  // The JSON and CSV are written as streams from the results, which live
  // until commit().
  void stage(const Results& r, std::string legacy, const std::vector<SvgMap>& maps,
             const std::vector<Chart>& charts) {
    if (!options.csvDir.empty()) files.createFolder(options.csvDir);
    if (!options.svgDir.empty() && !maps.empty()) files.createFolder(options.svgDir);
    files.add(this->json(), FileSet::Producer([&r, threads = options.threads](const Sink& sink) {
      writeJson(r, sink, threads);
    }));
    if (!options.writeInput.empty()) files.add(options.writeInput, std::move(legacy));
    if (!options.csvDir.empty())
      for (std::size_t k = 0; k < kCsvFileNames.size(); ++k)
        files.add(inFolder(options.csvDir, kCsvFileNames[k]),
                  FileSet::Producer([&r, k, cells = csvCells()](const Sink& sink) {
                    writeCsv(r, k, sink, cells);
                  }));
    if (!options.svgDir.empty())
      for (const SvgMap& map : maps)
        files.add(inFolder(options.svgDir, svgMapFileName(map.h, map.v)), svgFile(map));
    if (!options.svgDir.empty() && !maps.empty())
      for (const Chart& chart : charts)
        files.add(inFolder(options.svgDir, chart.name),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + chart.svg);
    if (!options.htmlFile.empty())
      files.add(options.htmlFile, htmlPage(r, maps, {options.interactive}));
  }

  CsvCells csvCells() const { return options.csvRaw ? CsvCells::Raw : CsvCells::Guarded; }

  const std::string& json() const { return options.output.empty() ? kStdout : options.output; }

  static std::string inFolder(const std::string& dir, std::string_view name) {
    return (std::filesystem::path(dir) / name).string();
  }

  static inline const std::string kStdout = "-";
  FileSet files;
  const Options& options;
};

// A table read for the double engine, and its default factors.
struct DoubleInput {
  SparseRead read;
  std::optional<int> factors;
};

DoubleInput readForDouble(const Options& o, Format format, int fd, const std::string& name,
                          Progress& progress) {
  DoubleInput in;
  const auto bytesRead = [&](std::uint64_t bytes) {
    progress.show("reading: " + std::to_string(bytes >> 20) + " MB");
  };
  if (format == Format::Legacy) {
    const Table t = readLegacyTable(fd, o.input);
    in.read.table = lib::sparseOf(t);
    in.factors = t.factors;
  } else if (format == Format::MatrixMarket) {
    in.read.table = readMatrixMarket(fd, name, o.rowLabels, o.columnLabels, o.threads, bytesRead);
  } else {
    RecordReader records(fd, name, o.separator.value_or(format == Format::Csv ? ',' : '\t'));
    if (o.longTable)
      in.read.table = readLongTable(records);
    else
      in.read = readDelimitedSparse(records);
  }
  return in;
}

// Warns, then writes every output from the results and commits them.
void writeOutputs(const Options& o, Outputs& outputs, const Results& results, std::string legacy,
                  std::vector<std::string>& warnings, const std::string& name, std::ostream& err) {
  if (!o.svgDir.empty() && results.factors < 2)
    warnings.push_back("--svg: " + std::to_string(results.factors) +
                       (results.factors == 1 ? " factor" : " factors") +
                       " reported, and a map needs 2: no map written");
  for (const std::string& w : warnings) err << kProgram << ": warning: " << w << '\n';

  std::vector<SvgMap> maps;
  try {
    const std::vector<Chart> chartList =
        outputs.wantsMaps() && results.factors >= 2 ? charts(results, o.map) : std::vector<Chart>{};
    outputs.checkMapTargets(results.factors, chartList);
    if (outputs.wantsMaps()) maps = svgMaps(results, o.map);
    outputs.stage(results, std::move(legacy), maps, chartList);
    outputs.files.commit();
  } catch (const FileError& e) {
    throw Failure{exitStatusOf(e), e.what()};
  } catch (const std::invalid_argument& e) {
    throw Failure{1, name + ": no map can be drawn: " + e.what()};
  }
}

// The library's options for the analysis of the table read: its input's
// name and the supplementary points chosen.
CaOptions analysisOptions(const Options& o, const Supplementary& supp) {
  CaOptions options;
  options.input = o.input;
  for (std::size_t i = 0; i < supp.rows.size(); ++i)
    if (supp.rows[i]) options.supplementary_rows.push_back(i);
  for (std::size_t j = 0; j < supp.columns.size(); ++j)
    if (supp.columns[j]) options.supplementary_columns.push_back(j);
  return options;
}

// The library's analysis, its failures as the command reports them: a bad
// choice of points is the command line's (status 2), a table the analysis
// cannot take is the input's (status 1, named), a run that cannot finish
// says why (status 1).
template <class Analysis>
Results analysed(const std::string& name, Analysis&& analysis) {
  try {
    return analysis();
  } catch (const InputError& e) {
    if (e.part() == InputError::Part::Options) throw Failure{2, e.what()};
    throw Failure{1, name + ": " + e.what()};
  } catch (const RunError& e) {
    throw Failure{1, e.what()};
  }
}

// The double engine's run: the table read as a stream into compressed
// rows, the analysis, the same outputs.
int runDouble(const Options& o, Format format, int stdinFd, std::ostream& out, std::ostream& err) {
  Outputs outputs(o);
  if (!o.parseOnly) {
    try {
      outputs.checkTargets(stdinFd);
    } catch (const FileError& e) {
      throw Failure{exitStatusOf(e), e.what()};
    }
  }
  const std::string name = o.input == "-" ? "standard input" : o.input;
  Progress progress(err, o.progress.value_or(::isatty(STDERR_FILENO) == 1));
  DoubleInput in;
  try {
    const InputFile input(o.input, stdinFd);
    in = readForDouble(o, format, input.fd(), name, progress);
  } catch (const FileError& e) {
    throw Failure{1, e.what()};
  } catch (const TableError& e) {
    throw Failure{1, (e.file.empty() ? name : e.file) + ": " + e.what()};
  }
  ca::SparseTable& table = in.read.table;
  if (o.parseOnly) {
    progress.clear();
    out << table.rows() << " rows, " << table.columns() << " columns, " << table.nonzeros()
        << " nonzeros\n";
    out.flush();
    return out ? 0 : 1;
  }

  Supplementary supp{
      named(table.row_labels, o.suppIndividuals, "--supplementary-individuals", "individual"),
      named(table.column_labels, o.suppAttributes, "--supplementary-attributes", "attribute")};
  try {
    checkMissingCells(in.read.missing, supp);
  } catch (const TableError& e) {
    throw Failure{1, name + ": " + e.what()};
  }

  CaOptions options = analysisOptions(o, supp);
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
  Results results = analysed(name, [&] { return lib::analyseTable(std::move(table), options); });
  std::vector<std::string> warnings = std::move(results.warnings);
  progress.clear();
  writeOutputs(o, outputs, results, {}, warnings, name, err);
  return 0;
}

int runExport(const Options& o, int stdinFd, std::ostream& out, std::ostream& err) {
  const Format format = formatOf(o);
  const Engine engine = engineOf(o, format);
  if (engine == Engine::Double) return runDouble(o, format, stdinFd, out, err);
  Outputs outputs(o);
  try {
    outputs.checkTargets(stdinFd);
  } catch (const FileError& e) {
    throw Failure{exitStatusOf(e), e.what()};
  }

  const std::string name = o.input == "-" ? "standard input" : o.input;
  Table table;
  try {
    const InputFile input(o.input, stdinFd);
    if (format == Format::Legacy) {
      table = readLegacyTable(input.fd(), o.input);
    } else {
      RecordReader records(input.fd(), name,
                           o.separator.value_or(format == Format::Csv ? ',' : '\t'));
      table = readDelimitedTable(records);
    }
  } catch (const FileError& e) {
    throw Failure{1, e.what()};
  } catch (const TableError& e) {
    throw Failure{1, name + ": " + e.what()};
  }

  Supplementary supp{
      named(table.rows, o.suppIndividuals, "--supplementary-individuals", "individual"),
      named(table.columns, o.suppAttributes, "--supplementary-attributes", "attribute")};
  try {
    checkMissingCells(table, supp);
  } catch (const TableError& e) {
    throw Failure{1, name + ": " + e.what()};
  }
  CaOptions options = analysisOptions(o, supp);
  options.factors = o.factors;
  options.engine = Engine::Exact;
  Results results = analysed(name, [&] { return lib::analyseTable(table, options); });
  std::vector<std::string> warnings = std::move(results.warnings);
  std::string legacy =
      o.writeInput.empty() ? std::string() : legacyInput(table, supp, results.factors, warnings);
  writeOutputs(o, outputs, results, std::move(legacy), warnings, name, err);
  return 0;
}

}  // namespace

int exportCommand(std::span<const char* const> args, int in, std::ostream& out,
                  std::ostream& err) {
  holdStandardDescriptors();
  try {
    const Options o = parse(args);
    if (o.help) {
      out << kUsage;
      out.flush();
      return out ? 0 : 1;
    }
    if (o.showVersion) {
      out << kProgram << ' ' << version() << '\n';
      out.flush();
      return out ? 0 : 1;
    }
    if (!o.threadsWarning.empty()) err << kProgram << ": warning: " << o.threadsWarning << '\n';
    if (!o.mca.empty()) return runMca(mcaRequestOf(o, in), err);
    return runExport(o, in, out, err);
  } catch (const Failure& f) {
    err << kProgram << ": " << f.message << '\n';
    err.flush();
    return f.status;
  } catch (const std::bad_alloc&) {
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

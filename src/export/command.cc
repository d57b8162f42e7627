#include "export/command.h"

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
#include <thread>
#include <vector>

#include "export/analyse.h"
#include "export/mca_command.h"
#include "export/outputs/csv.h"
#include "export/tables/fault_text.h"
#include "export/outputs/files.h"
#include "export/maps/html_page.h"
#include "export/outputs/json.h"
#include "export/outputs/legacy_format.h"
#include "export/maps/svg_map.h"
#include "export/tables/table.h"
#include "export/outputs/version.h"

namespace quelmaro::companion {
namespace {

constexpr std::string_view kUsage = R"(Usage: quelmaro-export [OPTIONS] INPUT

Runs the correspondence analysis of quelmaro on a table and writes its
results as data: a JSON document, and on request CSV tables, SVG factor
maps and an HTML page.

  INPUT                      a file in quelmaro's input format, or a CSV/TSV
                             table (by its extension .csv or .tsv, or
                             --table-format); - reads standard input
  -o, --output FILE          the JSON document (default: standard output);
                             - for FILE is standard output, for every option
                             naming a file
      --csv DIR              also eigenvalues.csv, individuals.csv and
                             attributes.csv in DIR (created if missing)
      --svg DIR              also one map per pair of reported factors H < V,
                             DIR/map-H-V.svg (DIR created if missing)
      --html FILE            also one self-contained page: the whole analysis
                             and every map
      --separator CHAR       the separator of a CSV-like table: ; | or tab
                             (reads INPUT as CSV-like whatever its name)
  -k, --factors K            factors to report, 0 to 10 (default: the input's
                             NUMFAC; for a CSV/TSV table the smaller of 5
                             and attributes - 1)
      --supplementary-individuals ID,...
                             rows (with --mca respondents) to project
                             instead of analyse, one CSV record: quote a
                             label holding a comma or a quote ('"r,1",r2')
      --supplementary-attributes ID,...
                             columns to project instead of analyse (the same)
      --write-input FILE     the active table in quelmaro's input format
      --table-format legacy|csv|tsv
                             the format of INPUT, whatever its name
      --force                replace output files that exist (a device, a
                             FIFO or a descriptor is written in place)
      --help                 this text
      --version              the version

Multiple correspondence analysis of a questionnaire (CSV/TSV: a header of
question names, one respondent a line), in place of INPUT:
      --mca TABLE            the questionnaire; the JSON document, --csv
                             (eigenvalues, categories, variables,
                             quantitative, individuals), --svg and --html
                             as above; -k up to J - Q (default 5)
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
      --no-individuals       no respondents in the JSON and CSV
      --threads N            threads for the passes over the respondents
                             (default: all cores; the same bytes for any N)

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
  std::vector<std::string> suppIndividuals, suppAttributes;
  bool force = false, help = false, showVersion = false;
  // The multiple correspondence analysis.
  std::string mca, idColumn;
  std::vector<std::string> suppVariables, suppQuantitative, ignored;
  bool noId = false, noIndividuals = false;
  int threads = 0;  // 0: all cores
};

// A message and the exit status it ends the program with.
struct Failure {
  int status;
  std::string message;
};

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
  q.questionnaire = {.id_column = o.idColumn,
                     .numbered = o.noId,
                     .supplementary_variables = o.suppVariables,
                     .supplementary_quantitative = o.suppQuantitative,
                     .ignored = o.ignored,
                     .supplementary_individuals = o.suppIndividuals,
                     .keep_labels = !o.noIndividuals};
  q.threads = o.threads > 0 ? o.threads
                            : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return q;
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
  app.add_option("--svg", o.svgDir);
  app.add_option("--html", o.htmlFile);
  auto* k = app.add_option("-k,--factors", factors);
  app.add_option("--supplementary-individuals", o.suppIndividuals);
  app.add_option("--supplementary-attributes", o.suppAttributes);
  app.add_option("--write-input", o.writeInput);
  std::string separator;
  auto* sep = app.add_option("--separator", separator);
  app.add_option("--table-format", o.tableFormat)->check(CLI::IsMember({"legacy", "csv", "tsv"}));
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
  auto* threads = app.add_option("--threads", o.threads);
  std::vector<const char*> argv{kProgram.data()};
  argv.insert(argv.end(), args.begin(), args.end());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    throw Failure{2, e.what()};
  }
  if (o.help || o.showVersion) return o;
  if (threads->count() > 0 && o.threads < 1)
    throw Failure{2, "--threads: " + std::to_string(o.threads) + " is not 1 or more"};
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
        noIndividuals, threads})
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
  if (k->count() > 0) {
    if (factors < 0 || factors > kMostFactors)
      throw Failure{2, "--factors: " + std::to_string(factors) +
                           " is not 0 to 10 (the engine holds at most 10 factors)"};
    o.factors = factors;
  }
  return o;
}

TableFormat formatOf(const Options& o) {
  if (o.tableFormat == "csv") return TableFormat::Csv;
  if (o.tableFormat == "tsv") return TableFormat::Tsv;
  if (o.tableFormat == "legacy") return TableFormat::Legacy;
  if (o.separator) return TableFormat::Csv;
  std::string ext = std::filesystem::path(o.input).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".csv") return TableFormat::Csv;
  if (ext == ".tsv") return TableFormat::Tsv;
  return TableFormat::Legacy;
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

  // Checks, before any work, every output but the maps.
  void checkTargets() {
    files.check(json(), "-o");
    if (!options.writeInput.empty()) files.check(options.writeInput, "--write-input");
    if (!options.csvDir.empty())
      for (std::string_view name : kCsvFileNames)
        files.check(inFolder(options.csvDir, name), "--csv", true);
    if (!options.htmlFile.empty()) files.check(options.htmlFile, "--html");
  }

  // The same for the maps, whose names the number of factors gives.
  void checkMapTargets(int factors) {
    if (options.svgDir.empty()) return;
    for (int h = 1; h <= factors; ++h)
      for (int v = h + 1; v <= factors; ++v)
        files.check(inFolder(options.svgDir, svgMapFileName(h, v)), "--svg", true);
  }

  bool wantsMaps() const { return !options.svgDir.empty() || !options.htmlFile.empty(); }

  void stage(const Results& r, std::string json, std::string legacy,
             const std::vector<SvgMap>& maps) {
    if (!options.csvDir.empty()) files.createFolder(options.csvDir);
    if (!options.svgDir.empty() && !maps.empty()) files.createFolder(options.svgDir);
    files.add(this->json(), std::move(json));
    if (!options.writeInput.empty()) files.add(options.writeInput, std::move(legacy));
    if (!options.csvDir.empty())
      for (const CsvFile& f : csvFiles(r)) files.add(inFolder(options.csvDir, f.name), f.bytes);
    if (!options.svgDir.empty())
      for (const SvgMap& map : maps)
        files.add(inFolder(options.svgDir, svgMapFileName(map.h, map.v)), svgFile(map));
    if (!options.htmlFile.empty()) files.add(options.htmlFile, htmlPage(r, maps));
  }

  const std::string& json() const { return options.output.empty() ? kStdout : options.output; }

  static std::string inFolder(const std::string& dir, std::string_view name) {
    return (std::filesystem::path(dir) / name).string();
  }

  static inline const std::string kStdout = "-";
  FileSet files;
  const Options& options;
};

int runExport(const Options& o, int stdinFd, std::ostream& err) {
  Outputs outputs(o);
  try {
    outputs.checkTargets();
  } catch (const FileError& e) {
    throw Failure{1, e.what()};
  }

  const std::string name = o.input == "-" ? "standard input" : o.input;
  Table table;
  try {
    const InputFile input(o.input, stdinFd);
    const TableFormat format = formatOf(o);
    if (format == TableFormat::Legacy) {
      table = readLegacyTable(input.fd(), o.input);
    } else {
      RecordReader records(input.fd(), name,
                           o.separator.value_or(format == TableFormat::Csv ? ',' : '\t'));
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
  try {
    checkSupplementary(table, supp);
  } catch (const SelectionError& e) {
    throw Failure{2, e.what()};
  }

  std::vector<std::string> warnings;
  Results results;
  try {
    results = analyse(table, supp, o.factors, o.input, warnings);
  } catch (const RunEnd& end) {
    throw Failure{1, name + ": " + faultText(end.diagnostic)};
  }
  std::string legacy =
      o.writeInput.empty() ? std::string() : legacyInput(table, supp, results.factors, warnings);
  if (!o.svgDir.empty() && results.factors < 2)
    warnings.push_back("--svg: " + std::to_string(results.factors) +
                       (results.factors == 1 ? " factor" : " factors") +
                       " reported, and a map needs 2: no map written");
  for (const std::string& w : warnings) err << kProgram << ": warning: " << w << '\n';

  std::string json = jsonText(jsonOf(results));
  std::vector<SvgMap> maps;
  try {
    outputs.checkMapTargets(results.factors);
    if (outputs.wantsMaps()) maps = svgMaps(results);
    outputs.stage(results, std::move(json), std::move(legacy), maps);
    outputs.files.commit();
  } catch (const FileError& e) {
    throw Failure{1, e.what()};
  } catch (const std::invalid_argument& e) {
    throw Failure{1, name + ": no map can be drawn: " + e.what()};
  }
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
    if (!o.mca.empty()) return runMca(mcaRequestOf(o, in), err);
    return runExport(o, in, err);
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

// The JSON document, the CSV tables and the table in the program's input
// format, on the example's results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "lib/analyse_exact.h"
#include "lib/factor_descriptions.h"
#include "export/outputs/csv.h"
#include "export/outputs/json.h"
#include "export/outputs/legacy_format.h"
#include "export/outputs/number.h"
#include "export/outputs/version.h"
#include "support/program.h"

namespace quelmaro::companion {
namespace {

using lib::analyse;

// Analyses the example afresh on each call, so a test may alter the labels, engine or points it
// gets without touching another test. The two flag lists must keep the example's size, four rows
// and three columns. Warnings are collected only to satisfy the call and are then dropped.
Results smallResults(Supplementary s = {{false, false, false, false}, {false, false, false}}) {
  const Table t = readLegacyTable(testing::example("small.txt"), "small.txt");
  std::vector<std::string> warnings;
  return analyse(t, s, {}, "examples/small.txt", warnings);
}

TEST(Json, AStandardParserReadsBackTheWholeDocument) {
  const Results r = smallResults();
  const std::string text = jsonText(r);
  const Json back = Json::parse(text);
  std::vector<std::string> keys;
  for (const auto& [key, value] : back.items()) keys.push_back(key);
  // Comparing vectors pins the order of the keys as well as their names. That needs a Json type
  // that keeps keys as they were read: one that sorted them would put "analysis" first.
  EXPECT_EQ(keys, (std::vector<std::string>{"schema_version", "program", "version", "input",
                                            "analysis", "engine", "rows", "columns", "factors",
                                            "total",
                                            "total_inertia", "chi_square", "degrees_of_freedom",
                                            "eigenvalues_complete", "eigenvalues",
                                            "row_points", "column_points",
                                            "factor_descriptions"}));
  EXPECT_EQ(back["analysis"], "ca");
  EXPECT_EQ(back["engine"], "exact");
  EXPECT_EQ(back["eigenvalues_complete"], true);
  EXPECT_EQ(back["schema_version"], kSchemaVersion);
  // The expected number passes through engineValue because what is written depends on the engine,
  // not on the stored figure alone.
  EXPECT_EQ(back["total_inertia"].get<double>(), engineValue(r.total_inertia, r.engine));
  EXPECT_EQ(back["eigenvalues"].size(), r.eigenvalues.size());
  // The float is turned into the double its shortest digits name, not widened directly. For
  // 1.094374f a plain cast gives 1.0943739414215088, while the document holds 1.094374, so
  // comparing with the cast would fail.
  EXPECT_EQ(back["column_points"][2]["cos2"][1].get<double>(),
            decimalValue(static_cast<float>(r.attribute_points[2].cos2[1])));
  keys.clear();
  for (const auto& [key, value] : back["row_points"][0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"label", "supplementary", "mass", "distance2",
                                            "inertia", "inertia_percent", "quality", "coordinates",
                                            "standard_coordinates", "contributions", "cos2"}));
  keys.clear();
  for (const auto& [key, value] : back["eigenvalues"][0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"factor", "value", "percent", "cumulative_percent",
                                            "residual"}));
  // The key stays in the line with a null value, which is why the list above has it for this
  // engine too.
  EXPECT_TRUE(back["eigenvalues"][0]["residual"].is_null());
  EXPECT_EQ(back["program"], "quelmaro-export");
  EXPECT_EQ(back["input"], "examples/small.txt");
  // (4 - 1) * (3 - 1) = 6, from the active rows and columns.
  EXPECT_EQ(back["degrees_of_freedom"], 6);
}

TEST(Json, EngineFloatsAreWrittenWithTheirShortestDigits) {
  const Results r = smallResults();
  const std::string text = jsonText(r);
  // The first lines, and the individual AA as the score file has it
  // (1.094374, 8.161545E-02 to seven digits).
  EXPECT_TRUE(text.starts_with(
      "{\n  \"schema_version\": 1,\n  \"program\": \"quelmaro-export\",\n  \"version\": "
      "\"1.0.0\",\n  \"input\": \"examples/small.txt\",\n  \"analysis\": \"ca\",\n  "
      "\"engine\": \"exact\",\n  \"rows\": 4,\n  \"columns\": 3,\n"))
      << text;
  // The line break and two blanks tie the match to the top level, and the comma right after 81
  // rules out both "81.0" and a longer number.
  EXPECT_NE(text.find("\n  \"total\": 81,\n"), std::string::npos);
  // Eight digits are needed here: floats near 1.09 lie about 1.2e-7 apart, so the score file's
  // 1.094374 names a different float from 1.0943743.
  EXPECT_NE(text.find("\"coordinates\": [1.0943743, 0.08161545]"), std::string::npos) << text;
  EXPECT_NE(text.find("{\"factor\": 1, \"value\": 0.24421161, \"percent\": 88.918915, "),
            std::string::npos)
      << text;
  const Json back = Json::parse(text);
  for (std::size_t i = 0; i < r.individual_points.size(); ++i)
    for (std::size_t f = 0; f < 2; ++f) {
      const float c = r.individual_points[i].coordinates[f];
      // Read as a double and then narrowed, the number must give the engine's float exactly, hence
      // EXPECT_EQ and no tolerance.
      EXPECT_EQ(static_cast<float>(back["row_points"][i]["coordinates"][f].get<double>()),
                c);
      // This search covers the whole document and so shows only that the digits occur; the check
      // above ties the value to its point and factor.
      EXPECT_NE(text.find(shortestText(c)), std::string::npos);
    }
}

// The exact engine's lines in its own precision: every number of an
// eigenvalue's or a point's line (the derived figures too) is a float's
// shortest digits, the last cumulative percent 100 and none above it, and
// the standard coordinates the principal ones over the singular values.
TEST(Json, AnExactEngineLineHoldsFloatDigitsAlone) {
  // Making the last row supplementary brings null fields into the lines as well.
  const Results r = smallResults({{false, false, false, true}, {false, false, false}});
  const Json back = Json::parse(jsonText(r));
  // Compares a number with the double made from its own float digits. 0.3333333333333333 would
  // fail, since it narrows to the float written 0.33333334. Strings, booleans and nulls fall
  // through both branches unchecked, so the loops below can pass every field of a line.
  const auto floatDigits = [](const Json& v, const std::string& what) {
    if (v.is_array()) {
      for (const Json& x : v) EXPECT_EQ(x.get<double>(), decimalValue(x.get<float>())) << what;
    } else if (v.is_number()) {
      EXPECT_EQ(v.get<double>(), decimalValue(v.get<float>())) << what;
    }
  };
  for (const char* key : {"total", "total_inertia", "chi_square"}) floatDigits(back[key], key);
  for (const Json& e : back["eigenvalues"])
    for (const auto& [key, value] : e.items()) floatDigits(value, "eigenvalue " + key);
  // An exact comparison: a sum of rounded percents ending at 99.99999 or 100.00001 would fail.
  EXPECT_EQ(back["eigenvalues"].back()["cumulative_percent"], 100);
  for (const char* side : {"row_points", "column_points"})
    for (const Json& p : back[side]) {
      for (const auto& [key, value] : p.items()) floatDigits(value, p["label"].dump() + " " + key);
      // The quotient is worked out here from figures already rounded to float digits, so it can
      // differ from the written one in the last places; the tolerance allows for that.
      for (std::size_t k = 0; k < 2; ++k)
        EXPECT_NEAR(p["standard_coordinates"][k].get<double>(),
                    p["coordinates"][k].get<double>() /
                        std::sqrt(back["eigenvalues"][k]["value"].get<double>()),
                    1e-6)
            << p["label"];
    }
}

// More points than one round of formatted chunks, on several threads: the
// same bytes as on one, each point in its place.
TEST(Json, ManyPointsOnThreadsAreTheSameBytesInOrder) {
  Results r = smallResults();
  // With the exact engine k / 7.0 would be cut to float digits, and the equality check at the end
  // of this test would fail.
  r.engine = Engine::Double;  // coordinates as the doubles they are
  // A copy, not a reference, because the vector it comes from is cleared before the copies are
  // made.
  const Point model = r.individual_points.front();
  const auto label = [](int k) { return std::string("i").append(std::to_string(k)); };
  r.individual_points.clear();
  for (int k = 0; k < 20000; ++k) {
    Point p = model;
    p.label = label(k);
    p.coordinates[0] = k / 7.0;
    r.individual_points.push_back(p);
  }
  const std::string one = jsonText(r);
  for (int threads : {2, 7}) {
    std::string text;
    // The callback appends without a lock, so this relies on writeJson handing over its pieces one
    // at a time and in document order, whatever the number of threads.
    writeJson(r, [&](std::string_view piece) { text += piece; }, threads);
    EXPECT_EQ(text, one) << threads << " threads";
  }
  const Json back = Json::parse(one);
  ASSERT_EQ(back["row_points"].size(), 20000u);
  // The first and last points and both sides of 256 and 16384: a piece dropped, doubled or swapped
  // at such a border would show as a label in the wrong place.
  for (int k : {0, 255, 256, 16383, 16384, 19999}) {
    EXPECT_EQ(back["row_points"][k]["label"], label(k));
    // Exact equality holds because a double's shortest digits read back as the same double.
    EXPECT_EQ(back["row_points"][k]["coordinates"][0].get<double>(), k / 7.0);
  }
}

TEST(Json, SupplementaryPointsHaveNullsAndLabelsAreEscaped) {
  Results r = smallResults({{false, false, false, true}, {false, false, false}});
  // The label holds a real tab character, which must come out as a backslash and a t.
  r.individual_points[0].label = "a \"quoted\" \\ label\ttab ☕";
  const std::string text = jsonText(r);
  const Json back = Json::parse(text);
  // Counts active rows only, 4 - 1 = 3, while row_points still has the supplementary one at index
  // 3.
  EXPECT_EQ(back["rows"], 3);
  EXPECT_EQ(back["row_points"][0]["label"], r.individual_points[0].label);
  // In the raw literal each backslash stands for itself, so this is the text as it appears in the
  // document; the cup stays as UTF-8.
  EXPECT_NE(text.find(R"("a \"quoted\" \\ label\ttab ☕")"), std::string::npos);
  const Json& ad = back["row_points"][3];
  EXPECT_EQ(ad["supplementary"], true);
  // These figures depend on a point's share in building the factors, which a supplementary point
  // does not have. Its contributions are a single null, not a list of nulls.
  for (const char* key : {"mass", "inertia", "inertia_percent", "contributions"})
    EXPECT_TRUE(ad[key].is_null()) << key;
  // Position and fit are still defined for a projected point, one value for each of the two
  // factors.
  EXPECT_EQ(ad["coordinates"].size(), 2u);
  EXPECT_EQ(ad["cos2"].size(), 2u);
}

// Each class of character on its own, in a label and in the input's name
// (a file name may hold control characters): the text between the quotes.
TEST(Json, EveryClassOfCharacterIsWrittenAsJsonWantsIt) {
  const struct {
    std::string raw, written;
  } cases[] = {
      {"abc_09", "abc_09"},           // the plain path: lowercase, digits, underscore
      {"say \"hi\"", "say \\\"hi\\\""},  // a quote
      {"\"", "\\\""},
      {"back\\slash", "back\\\\slash"},  // a backslash
      {"ABC", "ABC"},                  // capitals, outside the plain path
      {"a b", "a b"},                  // a blank
      {"a/b", "a/b"},                  // a slash needs no escape
      {"a:b", "a:b"},                  // just past the digits
      {"a`b{", "a`b{"},                // just around the lowercase letters
      {"Zo\u00eb \u2615", "Zo\u00eb \u2615"},  // UTF-8 as it stands
      {"\x7f", "\x7f"},                // DEL is not a control character for JSON
      {"a\tb", "a\\tb"},
      {"a\nb\rc", "a\\nb\\rc"},
      {"\x01\x1f", "\\u0001\\u001f"},
  };
  // One raw text goes into both strings, so a label and the input name must be escaped alike.
  for (const auto& c : cases) {
    Results r = smallResults();
    r.individual_points[0].label = c.raw;
    r.input = c.raw;
    const std::string text = jsonText(r);
    // The quotes on both sides make the match cover the whole string, so an extra escape or a cut
    // at either end would fail.
    EXPECT_NE(text.find("\"input\": \"" + c.written + "\""), std::string::npos) << c.raw;
    EXPECT_NE(text.find("\"label\": \"" + c.written + "\""), std::string::npos) << c.raw;
    const Json back = Json::parse(text);
    EXPECT_EQ(back["input"], c.raw);
    EXPECT_EQ(back["row_points"][0]["label"], c.raw);
  }
}

TEST(Csv, FourTablesWithTheJsonsNumbers) {
  Results r = smallResults({{false, false, false, true}, {false, false, false}});
  r.individual_points[1].label = "a,b \"c\"";
  // The descriptions are worked out and stored before csvFiles is called, since the fourth table
  // is written from the results.
  r.factor_descriptions = lib::describeFactors(r);
  const std::vector<CsvFile> files = csvFiles(r);
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0].name, "eigenvalues.csv");
  EXPECT_EQ(files[1].name, "rows.csv");
  EXPECT_EQ(files[2].name, "columns.csv");
  EXPECT_EQ(files[3].name, "factor_descriptions.csv");
  // Each factor's 4 rows and 3 columns, the supplementary AD with no
  // contribution and no pole, its figures in the exact engine's digits.
  const std::string& described = files[3].bytes;
  // The 2 added to the position takes in the CR and LF, so the line end is checked too.
  EXPECT_EQ(described.substr(0, described.find("\r\n") + 2),
            "factor,kind,rank,label,supplementary,coordinate,contribution,cos2,pole\r\n");
  // One header line and, for each of 2 factors, 4 rows and 3 columns: 1 + 2 * 7 = 15 lines.
  EXPECT_EQ(std::count(described.begin(), described.end(), '\n'), 1 + 2 * 7);
  const Point& sup = r.individual_points[3];
  EXPECT_NE(described.find(",row,") , std::string::npos) << described;
  // Two commas in a row leave the contribution empty, and the comma before the line end leaves the
  // pole empty; the cells are kept so that the columns still line up.
  EXPECT_NE(described.find(",AD,true," + shortestText(static_cast<float>(sup.coordinates[0])) +
                           ",," + shortestText(static_cast<float>(sup.cos2[0])) + ",\r\n"),
            std::string::npos)
      << described;
  const Eigenvalue& e = r.eigenvalues[0];
  // The header is 48 characters and its line end takes positions 48 and 49, so a search from 50
  // finds the end of the first data line. The comma closing that line leaves the residual empty.
  EXPECT_EQ(files[0].bytes.substr(0, files[0].bytes.find("\r\n", 50) + 2),
            "factor,value,percent,cumulative_percent,residual\r\n1," +
                shortestText(static_cast<float>(e.value)) + "," +
                shortestText(static_cast<float>(e.percent)) + "," +
                shortestText(static_cast<float>(e.cumulative_percent)) + ",\r\n");
  const std::string& ind = files[1].bytes;
  EXPECT_EQ(ind.substr(0, ind.find("\r\n") + 2),
            "label,supplementary,mass,distance2,inertia,inertia_percent,quality,coordinates_1,"
            "standard_coordinates_1,contributions_1,cos2_1,coordinates_2,standard_coordinates_2,"
            "contributions_2,cos2_2\r\n");
  // The comma and the quotes in the label force quoting, and each inner quote is doubled.
  EXPECT_NE(ind.find("\r\n\"a,b \"\"c\"\"\",false,"), std::string::npos) << ind;
  // Every figure of the exact engine's line in float digits.
  const Point& ad = r.individual_points[3];
  const auto f = [](double v) { return shortestText(static_cast<float>(v)); };
  // Divides the stored figures first and rounds the quotient to a float once; dividing figures
  // already rounded could change the last digit.
  const auto standard = [&](std::size_t k) {
    return f(ad.coordinates[k] / std::sqrt(r.eigenvalues[k].value));
  };
  // The empty cells are mass, then inertia and inertia_percent, then the contribution of each
  // factor.
  EXPECT_NE(ind.find("\r\nAD,true,," + f(ad.distance2) + ",,," + f(ad.quality) + "," +
                     f(ad.coordinates[0]) + "," + standard(0) + ",," + f(ad.cos2[0]) + "," +
                     f(ad.coordinates[1]) + "," + standard(1) + ",," + f(ad.cos2[1]) + "\r\n"),
            std::string::npos)
      << ind;
  // The header and four rows, the supplementary one among them.
  EXPECT_EQ(std::count(ind.begin(), ind.end(), '\n'), 5);
}

// A text cell a spreadsheet would run as a formula gets an apostrophe in
// front; other text, numbers of either sign and Raw cells are as they are.
TEST(Csv, TextCellsAreGuardedAgainstFormulas) {
  const struct {
    std::string text, guarded;
  } cases[] = {
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
      {"+1", "'+1"},
      {"-2", "'-2"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {"a=b", "a=b"},
      {"", ""},
      {"'quoted", "'quoted"},
  };
  for (const auto& c : cases) {
    // The apostrophe goes in before quoting, so it lands inside the quotes. A carriage return
    // forces quotes and a tab does not; an equals sign further in, an empty cell and a leading
    // apostrophe change nothing.
    EXPECT_EQ(CsvLine().text(c.text).end(), c.guarded + "\r\n") << c.text;
    std::string raw;
    // Gives the CSV quoting without the guard, the form expected both from a Raw line and from
    // field() on a guarded one.
    appendCsvField(raw, c.text);
    EXPECT_EQ(CsvLine(CsvCells::Raw).text(c.text).end(), raw + "\r\n") << c.text;
    EXPECT_EQ(CsvLine().field(c.text).end(), raw + "\r\n") << c.text;
  }
  // Numbers may start with a minus without being taken for formulas, so they stay numeric in a
  // spreadsheet.
  EXPECT_EQ(CsvLine().number(-0.5).number(-1e300).end(), "-0.5,-1e+300\r\n");

  Results r = smallResults({{false, false, false, true}, {false, false, false}});
  r.individual_points[1].label = "-minus";
  r.attribute_points[0].label = "=A1";
  const std::vector<CsvFile> guarded = csvFiles(r), raw = csvFiles(r, CsvCells::Raw);
  EXPECT_NE(guarded[1].bytes.find("\r\n'-minus,false,"), std::string::npos) << guarded[1].bytes;
  EXPECT_NE(guarded[2].bytes.find("\r\n'=A1,false,"), std::string::npos) << guarded[2].bytes;
  EXPECT_NE(raw[1].bytes.find("\r\n-minus,false,"), std::string::npos) << raw[1].bytes;
  EXPECT_NE(raw[2].bytes.find("\r\n=A1,false,"), std::string::npos) << raw[2].bytes;
  // The eigenvalue table has no labels, so the two modes give the same bytes.
  EXPECT_EQ(guarded[0].bytes, raw[0].bytes);
  // Only the labels differ: every number is the same text.
  std::string unguarded = guarded[1].bytes;
  // Removes just the apostrophe; the rest of the file must then match byte for byte.
  unguarded.erase(unguarded.find("'-minus"), 1);
  EXPECT_EQ(unguarded, raw[1].bytes);
  // The guard belongs to CSV alone: JSON keeps the label as given.
  EXPECT_NE(jsonText(r).find("\"label\": \"=A1\""), std::string::npos);
}

TEST(LegacyFormat, TheActiveTableForTheProgram) {
  const Table t = readDelimitedTable(
      "x,Apple,Apricot,Cherry,O'Neil\nÉcole,1,2.5,3,4\nEast,0.1,1e20,6,7\nEasy,1,1,1,1\n"
      "Zed,2,2,2,2\n",
      ',');
  const Supplementary s{{false, false, false, true}, {false, false, false, false}};
  std::vector<std::string> warnings;
  // The 2 is the number of factors, which ends the first line of the text and is read back below.
  const std::string text = legacyInput(t, s, 2, warnings);
  // Zed is supplementary and left out, hence 3 rows. Names are cut to two characters: the two
  // bytes of É become one question mark, and the quote in O' is doubled inside its quotes.
  EXPECT_EQ(text,
            "3 4 2\n1\n'?c' 1 2.5 3 4\n'Ea' 0.1 1e+20 6 7\n'Ea' 1 1 1 1\n'Ap' 'Ap' 'Ch' 'O'''\n");
  // Clashing identifiers are reported but still written, so both lines stay in the table.
  EXPECT_EQ(warnings,
            (std::vector<std::string>{
                "--write-input: individuals 'East' and 'Easy' have the same identifier 'Ea'",
                "--write-input: attributes 'Apple' and 'Apricot' have the same identifier 'Ap'"}));
  // The program's reader gets the same floats back.
  const Table back = readLegacyTable(text, "back");
  // Values are stored row by row, so the three active rows of four columns are the first 12 of 16;
  // Zed's four come last.
  EXPECT_EQ(back.values, std::vector<float>(t.values.begin(), t.values.begin() + 12));
  EXPECT_EQ(back.columns, (std::vector<std::string>{"Ap", "Ap", "Ch", "O'"}));
  EXPECT_EQ(back.factors, 2);
}

}  // namespace
}  // namespace quelmaro::companion

// The outputs quelmaro-export writes of an analysis, for any caller of the
// library: the JSON document of a correspondence analysis (quelmaro/ca.h)
// or a multiple correspondence analysis (quelmaro/mca.h), and its SVG factor
// maps. The same results and options give the same bytes as the command
// writes for the same table, on every platform.
//
//   quelmaro::Results r = quelmaro::analyse(table, options);
//   std::string document = quelmaro::json(r);
//   quelmaro::MapOptions map;
//   map.labels = 20;
//   std::string picture = quelmaro::svgMap(r, 1, 2, map);
//
// Needs: results as the library's analyses return them (a model filled
// otherwise must hold, for each point, a coordinate and a cos2 a factor).
// Throws: InputError (Origin::Options) for a map of factors the results
// do not hold, or options out of range (naming the option); RunError when
// memory runs out; nothing else.
// Threads: any thread may call, any number at once, on results no thread
// changes meanwhile.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "quelmaro/api.h"
#include "quelmaro/error.h"
#include "quelmaro/mca_results.h"
#include "quelmaro/results.h"

namespace quelmaro {

// The JSON document of the results, as `quelmaro-export ca` writes it: one
// key, one eigenvalue or one point a line, numbers in the shortest digits
// that read back as the held double. Its "input" is Results::input
// (CaOptions::input). `threads`: the points' text is formatted on up to that
// many threads (kAllCores: every core); the bytes are the same for any
// number.
QUELMARO_API std::string json(const Results& results, int threads = 1);

// The same document handed to `sink` piece by piece, so that the results of
// a million points never have their document in memory at once. The sink is
// called on the calling thread; what it throws passes to the caller.
QUELMARO_API void writeJson(const Results& results,
                            const std::function<void(std::string_view)>& sink, int threads = 1);

// The JSON document of a multiple correspondence analysis, as
// `quelmaro-export mca` writes it ("analysis": "mca"), whole or to a sink
// in pieces (the respondents' lines never whole in memory).
QUELMARO_API std::string json(const McaResults& results);
QUELMARO_API void writeJson(const McaResults& results,
                            const std::function<void(std::string_view)>& sink);

// What a map shows of each kind of point, as the command's --map names it.
enum class MapKind {
  Symmetric,        // "symmetric": both kinds at their principal coordinates
  RowPrincipal,     // "rowprincipal": the columns at their standard coordinates
  ColumnPrincipal,  // "colprincipal": the rows at their standard coordinates
  RowGreen,         // "rowgreen": the rows' standard coordinates times sqrt(mass)
  ColumnGreen,      // "colgreen": the columns' so scaled (Greenacre's contribution biplots)
};

// What the marks' fill shows, as --colour-by names it: the kind of point
// ("kind"), its contribution to the map's two factors ("contribution") or
// its cos2 on them ("cos2").
enum class ColourBy { Kind, Contribution, Cos2 };

// The map options of the command, with its defaults.
struct MapOptions {
  // --labels: the points labelled in each kind, those contributing most to
  // the map's two factors first; none (the default): all of a kind of up to
  // 200 marks, else 50, as the map's area allows; kAllLabels: every drawn
  // point; 0: plain marks.
  std::optional<std::size_t> labels;
  static constexpr std::size_t kAllLabels = std::numeric_limits<std::size_t>::max();
  MapKind kind = MapKind::Symmetric;  // --map
  ColourBy colour_by = ColourBy::Kind;  // --colour-by
  double width = 800;     // --width: 300 to 4000 pixels
  double font_size = 13;  // --font-size: 6 to 48 pixels
  // A multiple correspondence analysis only. --category-labels full: every
  // category as "question=answer" (false: the answer alone where no other
  // question has it). respondents: the respondents' map
  // (respondents-H-V.svg, unlabelled unless `labels` is set) instead of the
  // categories' (map-H-V.svg); the results must hold the respondents
  // (McaOptions::keep_respondents), at most 100,000 of them.
  bool full_category_labels = false;
  bool respondents = false;
};

// The kinds and colourings by the command's names ("symmetric",
// "rowprincipal", ..., "kind", "contribution", "cos2"). Throw InputError
// (Origin::Options) naming the choices for any other name.
QUELMARO_API MapKind mapKindNamed(std::string_view name);
QUELMARO_API ColourBy colourByNamed(std::string_view name);

// The map of factor h across and factor v up, 1 <= h < v <= the factors
// reported, as a standalone SVG file: the XML declaration and the <svg>
// element, the bytes of the command's map-H-V.svg.
QUELMARO_API std::string svgMap(const Results& results, int h, int v,
                                const MapOptions& options = {});

// The map of a multiple correspondence analysis: the categories', or with
// options.respondents the respondents', as the command's mca writes them.
QUELMARO_API std::string svgMap(const McaResults& results, int h, int v,
                                const MapOptions& options = {});

}  // namespace quelmaro

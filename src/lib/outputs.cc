// The library's outputs entries: the command's own JSON writers and map
// writer called on the caller's results, the public map options turned
// into the writer's, every failure kept to the two public kinds.
#include "quelmaro/outputs.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "export/maps/svg_map.h"
#include "export/mca/mca_outputs.h"
#include "export/mca/mca_page.h"
#include "export/outputs/json.h"
#include "lib/guard.h"
#include "threads/workers.h"

namespace quelmaro {
namespace {

using Origin = InputError::Origin;

static_assert(static_cast<int>(MapKind::ColumnGreen) ==
              static_cast<int>(companion::MapKind::column_green));
static_assert(static_cast<int>(ColourBy::Cos2) == static_cast<int>(companion::ColourBy::cos2));

companion::MapOptions writerOptions(const MapOptions& o) {
  companion::MapOptions w;
  w.labels = o.labels;
  w.kind = static_cast<companion::MapKind>(o.kind);
  w.colour_by = static_cast<companion::ColourBy>(o.colour_by);
  w.width = o.width;
  w.font_size = o.font_size;
  return w;
}

// The map writer's refusals (factors it cannot draw, options out of range)
// are the caller's options.
template <class Draw>
std::string drawn(Draw&& draw) {
  return lib::guarded([&] {
    try {
      return draw();
    } catch (const std::invalid_argument& e) {
      throw InputError(Origin::Options, e.what());
    }
  });
}

// The map of factors h and v of `model`, as the writer draws it.
std::string mapOf(const Results& model, int h, int v, const companion::MapOptions& o) {
  return companion::svgFile(companion::svgMap(model, h, v, o));
}

// Runs `write` on a sink that hands each piece to the caller's. What the
// caller's sink throws is the caller's own: kept apart from the writer's
// failures and passed on as it is.
template <class Write>
void intoSink(const std::function<void(std::string_view)>& sink, Write&& write) {
  struct SinkFailed {};
  std::exception_ptr thrown;
  const companion::Sink kept = [&](std::string_view piece) {
    try {
      sink(piece);
    } catch (...) {
      thrown = std::current_exception();
      throw SinkFailed{};
    }
  };
  lib::guarded([&] {
    try {
      write(kept);
    } catch (const SinkFailed&) {
    }
  });
  if (thrown) std::rethrow_exception(thrown);
}

}  // namespace

std::string json(const Results& results, int threads) {
  std::string text;
  writeJson(results, [&text](std::string_view piece) { text += piece; }, threads);
  return text;
}

void writeJson(const Results& results, const std::function<void(std::string_view)>& sink,
               int threads) {
  if (threads < 0)
    throw InputError(Origin::Options, "threads: " + std::to_string(threads) + " is not 0 or more",
                     "threads");
  intoSink(sink, [&](const companion::Sink& kept) {
    companion::writeJson(results, kept, threads::usableThreads(threads));
  });
}

std::string json(const McaResults& results) {
  std::string text;
  writeJson(results, [&text](std::string_view piece) { text += piece; });
  return text;
}

void writeJson(const McaResults& results, const std::function<void(std::string_view)>& sink) {
  intoSink(sink, [&](const companion::Sink& kept) { companion::writeMcaJson(results, kept); });
}

MapKind mapKindNamed(std::string_view name) {
  for (MapKind kind : {MapKind::Symmetric, MapKind::RowPrincipal, MapKind::ColumnPrincipal,
                       MapKind::RowGreen, MapKind::ColumnGreen})
    if (companion::mapKindName(static_cast<companion::MapKind>(kind)) == name) return kind;
  throw InputError(Origin::Options,
                   "kind: '" + std::string(name) +
                       "' is not symmetric, rowprincipal, colprincipal, rowgreen or colgreen",
                   "kind");
}

ColourBy colourByNamed(std::string_view name) {
  if (name == "kind") return ColourBy::Kind;
  if (name == "contribution") return ColourBy::Contribution;
  if (name == "cos2") return ColourBy::Cos2;
  throw InputError(Origin::Options,
                   "colour_by: '" + std::string(name) + "' is not kind, contribution or cos2",
                   "colour_by");
}

std::string svgMap(const Results& results, int h, int v, const MapOptions& options) {
  return drawn([&] { return mapOf(results, h, v, writerOptions(options)); });
}

std::string svgMap(const McaResults& results, int h, int v, const MapOptions& options) {
  return drawn([&] {
    const Results model =
        companion::mapModelOf(results, options.respondents, options.full_category_labels);
    if (options.respondents && model.individual_points.empty())
      throw InputError(Origin::Options,
                       "respondents: the results hold no respondents' map (they are kept "
                       "with keep_respondents, and drawn up to " +
                           std::to_string(companion::kMostRespondentsDrawn) + ")",
                       "respondents");
    return mapOf(model, h, v, companion::mcaMapOptions(writerOptions(options), options.respondents));
  });
}

}  // namespace quelmaro

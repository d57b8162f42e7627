// The results as a JSON document, written as a stream: one key of the
// document, and one eigenvalue or point, on a line, in their documented
// order, handed to a sink in pieces, so that a table of a million points
// never has its document in memory. Numbers are written with the shortest
// digits that read back as the held double (std::to_chars); the exact
// engine's, every figure of a line, as the double its float's shortest
// digits read as (engineValue), so with float digits alone. A number that
// is not finite is null. The keys are those of the installed JSON Schema,
// "schema_version" first.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "export/outputs/pieces.h"
#include "export/results/results.h"

namespace quelmaro::companion {

using Json = nlohmann::ordered_json;

// `threads`: the points' text is formatted on up to that many threads; the
// bytes are the same for any number.
void writeJson(const Results& r, const Sink& sink, int threads = 1);
std::string jsonText(const Results& r);

}  // namespace quelmaro::companion

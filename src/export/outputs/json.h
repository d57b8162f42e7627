// The results as a JSON document, written as a stream: one key of the
// document, and one eigenvalue or point, on a line, in their documented
// order, handed to a sink in pieces, so that a table of a million points
// never has its document in memory. Numbers are written with the shortest
// digits that read back as the held double (std::to_chars): a float of the
// exact engine as the double its shortest digits read as (engineValue), so
// with its own shortest float digits. A number that is not finite is null.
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

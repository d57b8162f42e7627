// The results as a JSON document. The document is an nlohmann ordered_json
// value with the keys in their documented order; every engine float is held
// as the double its shortest digits read as (decimalValue), every derived
// statistic as its double. The text puts one key of the document, and one
// eigenvalue or point, on a line; numbers are written with the shortest
// digits that read back as the held double (std::to_chars), which for an
// engine float are its own shortest float digits. nlohmann writes every
// other value (strings with their escapes, integers, booleans, null).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "export/results/results.h"

namespace quelmaro::companion {

using Json = nlohmann::ordered_json;

Json jsonOf(const Results& r);
std::string jsonText(const Json& document);

}  // namespace quelmaro::companion

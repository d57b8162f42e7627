// The companion's name and version, as its outputs and --version give them,
// and the version of its outputs' layout.
#pragma once

#include <string_view>

namespace quelmaro::companion {

constexpr std::string_view kProgram = "quelmaro-export";
std::string_view version();

// The layout of the JSON documents and CSV tables, as "schema_version"
// gives it and the installed JSON Schema (quelmaro-export.schema.json)
// describes it: raised whenever a key or a column is renamed or removed or
// changes its meaning.
constexpr int kSchemaVersion = 1;

}  // namespace quelmaro::companion

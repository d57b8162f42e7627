// The companion's name and version, as its outputs and --version give them.
#pragma once

#include <string_view>

namespace quelmaro::companion {

constexpr std::string_view kProgram = "quelmaro-export";
std::string_view version();

}  // namespace quelmaro::companion

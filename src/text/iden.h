// The two-character identifier of an individual or an attribute.
#pragma once

#include <array>

namespace quelmaro {

using Iden = std::array<char, 2>;

}  // namespace quelmaro

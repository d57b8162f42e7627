/*
 * Hands out QUELMARO_VERSION as a string view, without copying its text.
 */
#include "export/outputs/version.h"

namespace quelmaro::companion {

std::string_view version() { return QUELMARO_VERSION; }

}  // namespace quelmaro::companion

// The whole run of the program: input, listing, analysis, reports, plot,
// score file and stop. The run takes its arguments, the console streams
// and the runner of pause commands, and returns the exit status; nothing
// of one run is left for the next.
#pragma once

#include <iosfwd>
#include <span>

#include "io/console.h"

namespace quelmaro {

// args are the command-line arguments after the program name.
int run(std::span<const char* const> args, std::istream& in, std::ostream& out,
        std::ostream& err, CommandRunner& runner);

}  // namespace quelmaro

// The program quelmaro-export as a function: its command line, its input,
// the analysis and its outputs, with its messages and exit status.
//
//   0  success (also --help and --version, which write to out)
//   1  a bad table, a missing input file, a failed analysis or a failed write
//   2  a bad command line
//
// Every message is one line "quelmaro-export: ..." on err. The failures
// (export/failure.h: UsageError for 2, RunFailure for 1; a FileError of the
// outputs' set, 2 for an output naming an input, else 1) are thrown where
// they are met and written here, the one place that catches them.
#pragma once

#include <iosfwd>
#include <span>

namespace quelmaro::companion {

// args are the command-line arguments after the program name; the
// descriptor in is read only for the input "-".
int exportCommand(std::span<const char* const> args, int in, std::ostream& out,
                  std::ostream& err);

}  // namespace quelmaro::companion

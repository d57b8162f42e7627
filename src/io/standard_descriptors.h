// Placeholders for closed standard descriptors.
//
// A program started with descriptor 0, 1 or 2 closed would hand that
// number to the first file it opens, and then read its keyboard answers
// from that file or write its report or diagnostics into it. Before
// anything else the program puts a placeholder on every closed one: a
// descriptor open for reading only on an empty source (/dev/null, or a
// pipe without a writer where /dev/null cannot be opened). Reading it meets
// the end of input at once; writing to it is refused (EBADF).
#pragma once

namespace quelmaro {

// Fills the closed descriptors among 0, 1 and 2; false when a placeholder
// could not be made.
bool fillClosedStandardDescriptors();

}  // namespace quelmaro

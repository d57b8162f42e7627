// quelmaro: correspondence analysis of a contingency table, printed as a
// line-printer report.
#include <unistd.h>

#include <iostream>

#include "analysis/driver.h"
#include "io/fd_output.h"
#include "io/standard_descriptors.h"

int main(int argc, char** argv) {
  // Before any file is opened, so that none can take the number of a
  // closed standard descriptor.
  if (!quelmaro::fillClosedStandardDescriptors()) return 1;
  quelmaro::FdOutput outBuf(STDOUT_FILENO);
  quelmaro::FdOutput errBuf(STDERR_FILENO);
  std::ostream out(&outBuf);
  std::ostream err(&errBuf);
  quelmaro::ShellRunner shell;
  return quelmaro::run({argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)}, std::cin,
                       out, err, shell);
}

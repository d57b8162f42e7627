// quelmaro-export: the analysis of quelmaro, its results as data.
#include <unistd.h>

#include <iostream>

#include "export/command.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return quelmaro::companion::exportCommand(
      {argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)}, STDIN_FILENO, std::cout,
      std::cerr);
}

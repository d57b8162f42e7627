// The smallest C++ program that prints a line: the cost of starting and
// ending a process, against which bench/time-processes measures quelmaro.
#include <iostream>

int main() {
  std::cout << "Stop - Program terminated.\n";
  return 0;
}

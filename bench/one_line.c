/* The smallest C program that prints a line: the cost of starting and
   ending a process with the C library only, the second baseline of
   bench/time-processes. */
#include <stdio.h>

int main(void) {
  puts("Stop - Program terminated.");
  return 0;
}

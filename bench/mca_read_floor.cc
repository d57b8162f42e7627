// The floor of an MCA run on a file: its records read and split into fields
// by the companion's record reader, and nothing else. Prints the records
// and fields counted.
//
//   mca_read_floor FILE.csv
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "export/tables/records.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mca_read_floor FILE\n");
    return 2;
  }
  const int fd = ::open(argv[1], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  quelmaro::companion::RecordReader records(fd, argv[1], ',');
  std::vector<std::string> fields;
  unsigned long long n = 0, cells = 0;
  while (records.next(fields)) {
    ++n;
    cells += fields.size();
  }
  ::close(fd);
  std::printf("%llu records, %llu fields\n", n, cells);
  return 0;
}

/*
 * Checks RecordReader, which cuts delimited bytes from memory or from a descriptor into records of
 * fields and knows the line a record began on. The tests drain a reader with next(), either
 * collecting lines and fields or turning a TableError into its text. They cover line counting
 * across quoted line ends, reads in small pieces, and the refusals with their limits.
 */
#include "export/tables/records.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "export/tables/table.h"

namespace quelmaro::companion {
namespace {

using Fields = std::vector<std::string>;

// Every record of the bytes, with the line it started on.
std::vector<std::pair<std::uint64_t, Fields>> recordsOf(RecordReader& r) {
  std::vector<std::pair<std::uint64_t, Fields>> out;
  // next() fills this one object again and again; emplace_back copies it, so the records already
  // kept do not change.
  Fields f;
  while (r.next(f)) out.emplace_back(r.line(), f);
  return out;
}

std::string refusal(RecordReader& r) {
  try {
    recordsOf(r);
  } catch (const TableError& e) {
    EXPECT_EQ(e.file, r.name());
    return e.what();
  }
  return "(read)";
}

TEST(RecordReader, LinesCountEveryLineEndInsideQuotesOnce) {
  RecordReader r(std::string_view("a,\"x\r\ny\"\r\n\r\nb,\"p\rq\nr\"\nc\r\rd\n"), "t", ',');
  const auto got = recordsOf(r);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], (std::pair<std::uint64_t, Fields>{1, {"a", "x\r\ny"}}));
  EXPECT_EQ(got[1], (std::pair<std::uint64_t, Fields>{4, {"b", "p\rq\nr"}}));
  EXPECT_EQ(got[2], (std::pair<std::uint64_t, Fields>{7, {"c"}}));
  EXPECT_EQ(got[3], (std::pair<std::uint64_t, Fields>{9, {"d"}}));
}

// A table refused after a quoted CR LF names the line of the cell at fault.
TEST(RecordReader, RefusalsAfterAQuotedLineEndNameTheirLine) {
  EXPECT_EQ(
      [] {
        try {
          readDelimitedTable("\"x\r\ny\",a,b\r\nr,1,1\r\ns,1,x\r\n", ',');
        } catch (const TableError& e) {
          return std::string(e.what());
        }
        return std::string("(read)");
      }(),
      "line 4, column 3: 'x' is not a number");
}

// A descriptor read in pieces of any size gives the same records: a pipe
// written one byte at a time, across the reader's buffer.
TEST(RecordReader, ReadsAPipeWrittenByteByByte) {
  // The bytes in front of x are a UTF-8 byte order mark, which must not end up in the first field.
  std::string bytes = "\xEF\xBB\xBF" "x,\"";
  bytes += std::string(70000, 'q');
  bytes += "\"\r\ns,1\r\n";
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  // Writing needs its own thread: 70000 bytes are more than a Linux pipe holds by default, so
  // without a reader at work the writes would block.
  std::thread writer([&] {
    for (char c : bytes)
      if (::write(p[1], &c, 1) != 1) break;
    ::close(p[1]);
  });
  RecordReader r(p[0], "pipe", ',');
  const auto got = recordsOf(r);
  // Joined before the first ASSERT, which may return: destroying a thread that is still joinable
  // ends the process.
  writer.join();
  ::close(p[0]);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].second, (Fields{"x", std::string(70000, 'q')}));
  EXPECT_EQ(got[1], (std::pair<std::uint64_t, Fields>{2, {"s", "1"}}));
}

TEST(RecordReader, RefusesReadErrorsLongLinesAndOpenQuotes) {
  // A directory can be opened for reading, but read() on it fails, so the error comes up inside
  // next().
  const int dir = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  RecordReader folder(dir, "here", ',');
  EXPECT_EQ(refusal(folder), "Is a directory");
  ::close(dir);
  RecordReader closed(-2, "closed", ',');  // not a memory reader: a bad descriptor
  EXPECT_EQ(refusal(closed), "Bad file descriptor");

  const std::string longLine = "a,b\n" + std::string(kMaxRecordBytes + 1, 'x') + "\n";
  RecordReader tooLong(std::string_view(longLine), "t", ',');
  EXPECT_EQ(refusal(tooLong), "line 2: longer than 64 MiB");
  // A line of exactly kMaxRecordBytes is accepted, so the line end does not count towards the
  // limit.
  const std::string justFits = std::string(kMaxRecordBytes, 'x') + "\n";
  RecordReader fits(std::string_view(justFits), "t", ',');
  EXPECT_EQ(refusal(fits), "(read)");
  // N commas separate N + 1 fields, so this is one field over the limit.
  const std::string commas = std::string(kMaxRecordFields, ',');
  RecordReader wide(std::string_view(commas), "t", ',');
  EXPECT_EQ(refusal(wide), "line 1: more than 1048576 fields");

  RecordReader open(std::string_view("a\n\"b\nc"), "t", ',');
  EXPECT_EQ(refusal(open), "line 2, column 1: the quoted field is not closed");
}

}  // namespace
}  // namespace quelmaro::companion

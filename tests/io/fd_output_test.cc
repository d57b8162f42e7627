#include "io/fd_output.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include "io/console.h"
#include "fault/fault.h"
#include "support/program.h"

namespace quelmaro {
namespace {

using testing::RecordingRunner;

// The screen written through the program's stdout writer on a descriptor
// that refuses writes: the console ends the run with the write diagnostic.
TEST(FdOutput, RefusedWritesGiveTheConsolesWriteDiagnostic) {
  struct Case {
    const char* path;
    int flags;
    Code code;
  } cases[] = {
      {"/dev/full", O_WRONLY, Code::F6422},  // no space left on the device
      {"/dev/null", O_RDONLY, Code::F6421},  // a descriptor not open for writing
  };
  for (const Case& c : cases) {
    const int fd = ::open(c.path, c.flags | O_CLOEXEC);
    ASSERT_GE(fd, 0) << c.path;
    FdOutput buf(fd);
    std::ostream screen(&buf);
    std::istringstream keys;
    std::ostringstream err;
    RecordingRunner runner;
    Console con(keys, screen, err, runner);
    con.record(7, " TEXT");
    try {
      con.flush(7);
      ADD_FAILURE() << c.path << ": the write did not fail";
    } catch (const RunEnd& end) {
      EXPECT_EQ(end.diagnostic.code, c.code) << c.path;
      EXPECT_EQ(end.diagnostic.kind, Kind::Write) << c.path;
      EXPECT_EQ(end.diagnostic.name, "CON") << c.path;
      EXPECT_EQ(end.diagnostic.stmt, 7) << c.path;
    }
    ::close(fd);
  }
}

std::atomic<int> interrupts{0};
void countInterrupt(int) { interrupts.fetch_add(1); }

// A block written into a full pipe blocks; signals that interrupt the
// write (a handler installed without SA_RESTART) must neither lose nor
// repeat a byte, and the whole block arrives once the pipe is drained.
TEST(FdOutput, InterruptedWritesGoOnWhereTheyStopped) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  // Fill the pipe, so that the next write blocks from its first byte.
  ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
  std::string sent;
  const std::string chunk(4096, 'f');
  while (::write(ends[1], chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size()))
    sent += chunk;
  ::fcntl(ends[1], F_SETFL, 0);

  std::string block;
  for (int k = 0; block.size() < (1 << 18); ++k) block += std::to_string(k) + ' ';
  sent += block;

  struct sigaction handler {}, old {};
  handler.sa_handler = countInterrupt;
  sigemptyset(&handler.sa_mask);
  handler.sa_flags = 0;  // no SA_RESTART: a blocked write returns with EINTR
  ASSERT_EQ(::sigaction(SIGUSR1, &handler, &old), 0);
  interrupts = 0;

  const pthread_t writer = ::pthread_self();
  std::string received;
  std::thread reader([&] {
    for (int k = 0; k < 20; ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ::pthread_kill(writer, SIGUSR1);
    }
    char buf[8192];
    while (received.size() < sent.size()) {
      const ssize_t got = ::read(ends[0], buf, sizeof buf);
      if (got <= 0) break;
      received.append(buf, static_cast<std::size_t>(got));
      if (received.size() % 65536 < 8192) ::pthread_kill(writer, SIGUSR1);
    }
  });

  FdOutput out(ends[1]);
  const std::streamsize written = out.sputn(block.data(), static_cast<std::streamsize>(block.size()));
  ::close(ends[1]);  // a reader still waiting meets the end
  reader.join();
  ::sigaction(SIGUSR1, &old, nullptr);
  ::close(ends[0]);

  EXPECT_EQ(written, static_cast<std::streamsize>(block.size()));
  EXPECT_GT(interrupts.load(), 0);
  EXPECT_TRUE(received == sent) << received.size() << " bytes of " << sent.size();
}

}  // namespace
}  // namespace quelmaro

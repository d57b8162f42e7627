/*
 * Checks how a unit gets its file: FileNames finds a name among the arguments or asks for it on
 * the console, deviceOf tells device names from files, and Unit opens, reads, writes and closes
 * what was named. Failures arrive as a thrown RunEnd, whose Diagnostic the tests compare. A
 * refused write may show as late as close(), so the write tests look for it there.
 */
#include "io/units.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "fault/fault.h"
#include "support/program.h"

namespace quelmaro {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

using Keyboard = testing::ConsoleFixture;

// Runs the action and gives back the diagnostic of the RunEnd it throws, so that a test can
// compare its fields one by one.
Diagnostic failureOf(auto&& action) {
  try {
    action();
  } catch (const RunEnd& end) {
    return end.diagnostic;
  }
  // ADD_FAILURE marks the test as failed and goes on; FAIL would not compile here, as it returns
  // without a value.
  ADD_FAILURE() << "no diagnostic";
  return {};
}

TEST(FileNames, ArgumentsFirstThenThePrompt) {
  const char* args[] = {"  in.dat  "};
  Keyboard k("  scores.out \n");
  FileNames names(args);
  // Arguments are handed out in the order of the calls, not by unit number: unit 5 asks first and
  // gets the first one, trimmed at both ends. Unit 1 then finds none left and prompts.
  EXPECT_EQ(names.blankName(k.con, 1, 5), "in.dat");
  EXPECT_EQ(k.screen(), "");
  EXPECT_EQ(names.blankName(k.con, 1, 1), "scores.out");
  EXPECT_EQ(k.screen(), "File name missing or blank - please enter file name\r\nUNIT 1? ");
}

TEST(FileNames, BlankAnswersRepeatThePrompt) {
  Keyboard k("\n    \r\n  my file.txt  \r\n");
  FileNames names({});
  // Trimming takes the outer blanks and the CR; the blank inside the name stays.
  EXPECT_EQ(names.blankName(k.con, 1, 5), "my file.txt");
  const std::string prompt = "File name missing or blank - please enter file name\r\nUNIT 5? ";
  // Two blank answers and the name make three prompts, with no line end written between them.
  EXPECT_EQ(k.screen(), prompt + prompt + prompt);
}

TEST(FileNames, ABlankArgumentFallsThroughToThePrompt) {
  const char* args[] = {"   ", "second"};
  Keyboard k("typed\n");
  FileNames names(args);
  // The blank argument is used up by this call, so the second argument still goes to the second
  // call.
  EXPECT_EQ(names.blankName(k.con, 1, 5), "typed");
  EXPECT_EQ(names.blankName(k.con, 1, 1), "second");
}

TEST(FileNames, PromptClosesAnOpenLine) {
  Keyboard k("x\n");
  k.con.record(1, " TEXT");
  FileNames names({});
  names.blankName(k.con, 1, 1);
  // The record leaves its line open; the line end after TEXT comes from the prompt.
  EXPECT_EQ(k.screen(), "TEXT\r\nFile name missing or blank - please enter file name\r\nUNIT 1? ");
}

TEST(FileNames, EndOfKeyboardInputEndsTheRun) {
  // The blank answer makes the prompt repeat, and the next read meets the end of the input. The
  // loop has to end there, since no name can come any more.
  Keyboard k("  \n");
  FileNames names({});
  const Diagnostic d = failureOf([&] { names.blankName(k.con, 41, 5); });
  EXPECT_EQ(d.code, Code::F6501);
  EXPECT_EQ(d.kind, Kind::Read);
  EXPECT_EQ(d.name, "CON");
  EXPECT_EQ(d.stmt, 41);
}

TEST(FileNames, ALongNameIsUsedWhole) {
  const std::string name(300, 'n');
  const char* args[] = {name.c_str()};
  Keyboard k("");
  FileNames names(args);
  EXPECT_EQ(names.blankName(k.con, 1, 5), name);
}

// A device name counts in upper or lower case, but must be the whole name: a folder in front, a
// dot or extension behind, or one letter more or less makes it a file.
TEST(Devices, BareNamesOnly) {
  struct Case {
    std::string_view name;
    Target target;
  } cases[] = {
      {"CON", Target::Console},    {"con", Target::Console},     {"user.dat", Target::File},
      {"ERR", Target::ErrorOutput}, {"nul", Target::Device},     {"Prn.txt", Target::File},
      {"LPT1", Target::Device},    {"com1", Target::Device},     {"aux", Target::Device},
      {"LINE.x.y", Target::File},  {"out/nul", Target::File},    {"nul.d/x", Target::File},
      {"CONS", Target::File},      {"CO", Target::File},         {"a.nul", Target::File},
      {"NUL.", Target::File},      {"USER", Target::Console},    {"Line", Target::Device},
      {"PRN", Target::Device},     {"./NUL", Target::File},      {"nul.txt", Target::File},
      {"aux.dat", Target::File},   {"con.sco", Target::File},    {"line.csv", Target::File},
      // One letter off a device name.
      {"COX", Target::File},       {"USEK", Target::File},       {"ERX", Target::File},
      {"NUK", Target::File},       {"PRM", Target::File},        {"LPT2", Target::File},
      {"COM2", Target::File},      {"AUY", Target::File},        {"LINF", Target::File},
      {"XON", Target::File},       {"XUL", Target::File},        {"KPT1", Target::File},
  };
  for (const Case& c : cases) EXPECT_EQ(deviceOf(c.name, nullptr), c.target) << c.name;
}

// googletest builds a new fixture for each test, so directory, keyboard and screen do not carry
// over from one test to the next.
class UnitTest : public ::testing::Test {
 protected:
  TempDir dir;
  // There are no keys, so a test that reads from the console brings its own Keyboard.
  Keyboard k{""};
};

TEST_F(UnitTest, StatusNoneCreatesAMissingFileEmpty) {
  Unit u;
  const auto path = (dir / "new.dat").string();
  u.open(k.con, 1, path, Status::None);
  // get() gives -1 at the end of the file, here at once.
  EXPECT_EQ(u.get(), -1);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST_F(UnitTest, StatusNoneReadsAnExistingFile) {
  const auto path = (dir / "in.dat").string();
  writeFile(path, "ab");
  Unit u;
  u.open(k.con, 1, path, Status::None);
  EXPECT_EQ(u.get(), 'a');
  EXPECT_EQ(u.get(), 'b');
  EXPECT_EQ(u.get(), -1);
}

TEST_F(UnitTest, StatusNewRefusesAnExistingFileAndLeavesIt) {
  const auto path = (dir / "scores").string();
  writeFile(path, "keep me\r\n");
  Unit u;
  const Diagnostic d = failureOf([&] { u.open(k.con, 115, path, Status::New); });
  EXPECT_EQ(d.code, Code::F6415);
  EXPECT_EQ(d.kind, Kind::Open);
  EXPECT_EQ(d.name, path);
  // The contents are compared as well, because an open that truncates the file before refusing it
  // would give the same diagnostic.
  EXPECT_EQ(readFile(path), "keep me\r\n");
}

TEST_F(UnitTest, AFileUnderADeviceNameIsThatFile) {
  const std::filesystem::path old = std::filesystem::current_path();
  // The name has to be bare to look like a device, so the test moves into its own directory to
  // give it a file there.
  std::filesystem::current_path(dir.path());
  writeFile("aux.txt", "data");
  Unit u;
  const Diagnostic d = failureOf([&] { u.open(k.con, 1, "aux.txt", Status::New); });
  // The old directory comes back before the check, so later tests with relative paths are not
  // affected.
  std::filesystem::current_path(old);
  // F6415 shows that the existing file was found; Status::New does not refuse a device.
  EXPECT_EQ(d.code, Code::F6415);
}

// A missing folder gives F6416 under either status and a directory gives F6414. The name of 5000
// bytes is beyond what Linux takes as a path and gives F6416 too.
TEST_F(UnitTest, OpenFailuresByReason) {
  struct Case {
    std::string name;
    Status status;
    Code code;
  } cases[] = {
      {(dir / "no-such-dir" / "f").string(), Status::None, Code::F6416},
      {(dir / "no-such-dir" / "f").string(), Status::New, Code::F6416},
      {dir.path().string(), Status::None, Code::F6414},
      {std::string(5000, 'n'), Status::None, Code::F6416},
  };
  for (const Case& c : cases) {
    Unit u;
    EXPECT_EQ(failureOf([&] { u.open(k.con, 1, c.name, c.status); }).code, c.code) << c.name;
  }
}

TEST_F(UnitTest, DiskRecordsEndWithCrLf) {
  const auto path = (dir / "out").string();
  Unit u;
  u.open(k.con, 1, path, Status::New);
  u.record(1, " AB   1.0");
  u.record(1, "");
  u.close();
  // On disk the first character is data, so the leading blank stays, and an empty record still
  // gives a line end.
  EXPECT_EQ(readFile(path), " AB   1.0\r\n\r\n");
}

TEST_F(UnitTest, RefusedWritesEndTheRunWithAWriteDiagnostic) {
  struct Case {
    const char* name;
    Code code;
  } cases[] = {
      {"/dev/full", Code::F6422},     // no space left on the device
      {"/proc/version", Code::F6421},  // a file that takes no writes
  };
  for (const Case& c : cases) {
    Unit u;
    // Both paths exist already, so Status::New would refuse them before anything was written.
    u.open(k.con, 1, c.name, Status::None);
    u.record(117, " AA");
    // The record was taken without an error and the failure comes up here. close() is given no
    // statement, so the diagnostic carries 117 from the record.
    const Diagnostic d = failureOf([&] { u.close(); });
    EXPECT_EQ(d.code, c.code) << c.name;
    EXPECT_EQ(d.kind, Kind::Write);
    EXPECT_EQ(d.name, c.name);
    EXPECT_EQ(d.stmt, 117);
    // The unit lets go of its file even when closing fails.
    EXPECT_FALSE(u.connected());
  }
}

TEST_F(UnitTest, TheConsoleAsAUnitUsesCarriageControl) {
  Keyboard kb("'A' 1\n");
  Unit u;
  u.open(kb.con, 1, "CON", Status::New);
  u.record(1, " AA");
  u.record(1, " BB");
  EXPECT_EQ(u.get(), '\'');
  // The leading blanks are used up as carriage control: the first adds nothing on a fresh line,
  // the second starts a new one.
  EXPECT_EQ(kb.screen(), "AA\r\nBB");
}

TEST_F(UnitTest, TheNullDeviceIsNeverCreated) {
  const std::filesystem::path old = std::filesystem::current_path();
  // A file created by mistake would land in the temporary directory, where the check below looks
  // for it.
  std::filesystem::current_path(dir.path());
  Unit u;
  u.open(k.con, 1, "NUL", Status::New);
  u.record(1, " AA");
  u.close();
  EXPECT_FALSE(std::filesystem::exists("NUL"));
  std::filesystem::current_path(old);
}

}  // namespace
}  // namespace quelmaro

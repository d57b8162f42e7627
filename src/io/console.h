// The console: the screen with its line-open flag and carriage control, the
// keyboard, the error output, the pause and the stop message.
//
// Printed output is collected in a fixed buffer and written to the screen
// in one block before every read of the keyboard, before a command runs and
// at the end of the run, so that a page is one write.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "io/block_buffer.h"
#include "text/format.h"

namespace quelmaro {

// Runs a command line typed at the pause and waits for it to end.
class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  virtual void run(const std::string& command) = 0;
};

// Runs commands with /bin/sh -c and waits for them, however they end. While
// a command runs, an interrupt or a quit (SIGINT, SIGQUIT) ends only the
// command: the program ignores them until the command has ended.
class ShellRunner final : public CommandRunner {
 public:
  void run(const std::string& command) override;
};

// The control sequence that replaces a record's first character on the
// console or a device, by that character and the line-open flag.
std::string_view carriageControl(char first, bool lineOpen);

// Hands a printed record to put as the console or a device takes it: the
// control sequence, then the characters from the second on; the line is
// then open. A record with no characters is a single blank.
template <typename Put>
void printRecord(std::string_view chars, bool& lineOpen, Put put) {
  if (chars.empty()) chars = " ";
  put(carriageControl(chars.front(), lineOpen));
  put(chars.substr(1));
  lineOpen = true;
}

class Console final : public RecordSink {
 public:
  Console(std::istream& in, std::ostream& out, std::ostream& err, CommandRunner& runner);

  // A printed record: its carriage control, then the rest of its characters.
  void record(int stmt, std::string_view chars) override;
  // One formatted write statement to the console.
  void write(int stmt, const Format& format, std::span<const Item> items = {}) {
    formattedWrite(*this, stmt, format, items);
  }

  // Writes CR LF when a line is open; the flag stays set.
  void closeLine();
  // Closes an open line, shows the paper message and waits for an answer;
  // an answer of two or more characters runs as a command.
  void pause(int stmt);
  // Closes an open line, writes the stop message and ends the run.
  [[noreturn]] void stop(int stmt);
  // Writes bytes to the screen as they stand.
  void text(std::string_view bytes);
  // Reads one keyboard line without its line end; false at end of input.
  bool readLine(int stmt, std::string& line);
  // Writes the buffered output to the screen.
  void flush(int stmt);

  bool lineOpen() const { return lineOpen_; }
  std::istream& keyboard() { return in_; }
  std::ostream& errorOutput() { return err_; }

 private:
  void put(std::string_view bytes);

  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  CommandRunner& runner_;
  bool lineOpen_ = false;
  bool broken_ = false;  // the screen refused a write; nothing more is sent
  int lastStmt_ = 0;
  BlockBuffer<1 << 16> buf_;
};

}  // namespace quelmaro

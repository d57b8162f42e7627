// The run's files: choosing the name of a unit opened with a blank name
// (the next command-line argument, or the user's answer at the prompt),
// connecting it to a file or a device, reading its bytes, writing its
// records, and flushing and closing it at the end of the run.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "io/block_buffer.h"
#include "text/byte_source.h"
#include "io/console.h"
#include "text/format.h"

namespace quelmaro {

enum class Status { None, New };

// What a unit is opened for. ReadWrite is the legacy order: for reading and
// writing, else for reading only, else for writing only.
enum class Access { Read, Write, ReadWrite };

// The argument cursor and the file-name prompt.
class FileNames {
 public:
  explicit FileNames(std::span<const char* const> args) : args_(args) {}

  // The name for a unit opened with a blank name. End of keyboard input at
  // the prompt ends the run with F6501 on "CON".
  std::string blankName(Console& con, int stmt, int unit);

 private:
  std::span<const char* const> args_;
  std::size_t cursor_ = 0;
};

// What a name opens: a file, or one of the devices.
enum class Target { File, Console, ErrorOutput, Device };

// The device a bare name stands for, and its path (for Target::Device);
// Target::File when the name is not a device name. Only a bare name (no
// point, no folder) names a device: NUL and con do, nul.txt and ./NUL are
// files.
Target deviceOf(std::string_view name, const char** path);

// One connected unit: the bytes it reads and the records it writes. Disk
// records end with CR LF; a device takes them by the console conventions.
class Unit final : public ByteSource, public RecordSink {
 public:
  Unit() = default;
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;
  ~Unit() override;

  // Connects the unit; a failure ends the run with the open diagnostic.
  void open(Console& con, int stmt, std::string name, Status status,
            Access access = Access::ReadWrite);
  bool connected() const { return connected_; }
  const std::string& name() const { return name_; }

  void record(int stmt, std::string_view chars) override;
  // Writes what is buffered; a refused write ends the run (F6421, F6422).
  void flush(int stmt);
  // Flushes and closes; the unit is no longer connected.
  void close();
  // Removes the file that the unit created when it was opened with status
  // new, once the unit is closed; a device or a file that existed before is
  // never removed.
  void removeCreatedFile();

 protected:
  bool refill() override;

 private:
  void put(int stmt, std::string_view bytes);
  void release();

  Console* con_ = nullptr;
  Target target_ = Target::File;
  int fd_ = -1;
  bool connected_ = false;
  bool created_ = false;  // the open created the file (status new)
  bool lineOpen_ = false;  // a device's own line-open flag
  bool broken_ = false;
  int lastStmt_ = 0;
  std::string name_;
  std::array<unsigned char, 1 << 14> in_;
  BlockBuffer<1 << 14> out_;
};

}  // namespace quelmaro

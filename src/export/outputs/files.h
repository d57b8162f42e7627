// Output files that appear complete or not at all. Each file of a set is
// written to a temporary name in its target's folder first; commit() then
// gives every one its name, by rename() with --force and otherwise by
// link(), which refuses a name that exists. Files not committed are
// removed.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quelmaro::companion {

// A failed file operation; the message names the file and the reason.
struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The input file open for reading; "-" is standard input (the descriptor
// stdinFd, which stays open). A missing file is an error; nothing is ever
// created.
class InputFile {
 public:
  InputFile(const std::string& name, int stdinFd);
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();
  int fd() const { return fd_; }

 private:
  int fd_;
  bool own_;
};

class FileSet {
 public:
  explicit FileSet(bool replace) : replace_(replace) {}
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;
  ~FileSet();

  // Refuses a target that exists, unless replacing.
  void check(const std::filesystem::path& target) const;
  // Writes the bytes under a temporary name beside the target.
  void add(const std::filesystem::path& target, std::string_view bytes);
  // Waits until every file is on disk, then gives each its name.
  void commit();

 private:
  struct Pending {
    std::filesystem::path target, temp;
    int fd = -1;  // open until its bytes are on disk
  };
  bool replace_;
  std::vector<Pending> pending_;
};

}  // namespace quelmaro::companion

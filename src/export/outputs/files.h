// The companion's outputs as one set of files, and its input file.
//
// A target is written by its kind. A regular file or a missing name is
// written to a short temporary name in its folder (.qx-PID-N) and given its
// name at the end, by link() (which refuses a name that exists) or, with
// --force, by rename(), the replaced file's mode kept. Anything else that
// exists (a device, a FIFO, a socket, a link to one) and every descriptor
// name ("-" for standard output, /dev/stdout, /dev/fd/N, /proc/self/fd/N)
// is written in place, as it is: it is never unlinked, renamed over or
// truncated.
//
// Every target is checked before anything is written, and two names of
// one file (by the device and inode of its folder and its name) are
// refused, as is any target that is a file the run reads (by its device
// and inode, --force or not; checked again as the files are named). commit() writes the descriptors first (standard output before
// anything else), then the other in-place targets, and only then names the
// files, holding an advisory lock (flock) on each of their folders so that
// two runs naming files in one folder at once leave one run's set. A run
// that fails, or ends by SIGINT, SIGTERM, SIGHUP or SIGPIPE, removes its
// temporaries and the folders it created; a signal then ends the process
// as the signal would have.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quelmaro::companion {

// A failed file operation; the message names the file and the reason.
struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An output that names a file the run reads: a usage error, whatever the
// file system says.
struct NamesAnInput : FileError {
  using FileError::FileError;
};

// The exit status of a refused output: 2 for one naming an input, else 1.
int exitStatusOf(const FileError& e);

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

// Makes descriptors 0, 1 and 2 open if they are closed, so that no file
// of the run takes their numbers: each on /dev/null in the direction that
// makes its use fail as on a closed descriptor (EBADF).
void holdStandardDescriptors();

// The set of one run; while it lives, SIGINT, SIGTERM, SIGHUP and SIGPIPE
// (those not ignored) remove what it made before they end the process.
class FileSet {
 public:
  explicit FileSet(bool replace);
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;
  // Unless committed: removes every temporary and every folder created.
  ~FileSet();

  // A file the run reads, named by what it is to the user ("the table",
  // "--row-labels"); "-" is standard input, the descriptor stdinFd. No
  // output may be the same file (throws NamesAnInput for one checked
  // already); a missing file is left to its reader.
  void input(const std::string& name, const std::string& what, int stdinFd);
  // Checks a target, named by the option given, before anything is
  // written: that it can be written as its kind is, that it is no input
  // (NamesAnInput) and that no other output names the same file.
  // inNewFolder: its folder is created by createFolder() if missing.
  void check(const std::string& target, const std::string& option, bool inNewFolder = false);
  // A folder that an option creates if missing, for files checked only
  // later (the maps): its place checked now as a file's in it would be.
  void checkFolder(const std::string& dir, const std::string& option);
  // Refuses a file checked so far whose folder is missing and that no
  // output creates (called again by the first add()).
  void checkFolders() const;
  // Creates the folder and its missing parents, to be removed on failure.
  void createFolder(const std::filesystem::path& dir);
  // The bytes of a checked target: a file's under its temporary name, an
  // in-place target's kept until commit(). The first refuses a file whose
  // folder is missing and that no output creates.
  void add(const std::string& target, std::string bytes);
  // The same for bytes made as they are written, so that a large output is
  // never whole in memory: produce hands them, piece by piece, to the sink
  // it is given (for an in-place target, at commit(); what it reads must
  // live until then).
  using Producer = std::function<void(const std::function<void(std::string_view)>&)>;
  void add(const std::string& target, Producer produce);
  // Writes the in-place targets, then waits until every file is on disk
  // and gives each its name.
  void commit();

 private:
  enum class Kind { Descriptor, InPlace, File };
  struct Target {
    std::string name, option;
    Kind kind = Kind::File;
    int fd = -1;                 // Descriptor: the descriptor's number
    std::filesystem::path path;  // InPlace, File: the path written (links resolved)
    std::string key;             // the same for two names of one file
    std::string folderKey;       // File: the same for two names of its folder
    std::string node;            // the device and inode it stands for, if it exists
    bool inNewFolder = false;    // File: its folder is created if missing
    bool folderMissing = false;  // File: its folder did not exist when checked
    dev_t folderDev = 0;         // File: its folder, if it exists
    ino_t folderIno = 0;
    std::string bytes;           // Descriptor, InPlace
    Producer produce;            // Descriptor, InPlace: instead of bytes, when set
    std::filesystem::path temp;  // File: its temporary, once added
    int tempFd = -1;
    bool added = false;
  };

  void classify(Target& t) const;
  void placeFolder(Target& t) const;
  void placeFile(Target& t) const;
  Target& targetNamed(const std::string& name);
  Target& added(const std::string& name);
  void openTemp(Target& t);
  void syncFiles();
  void writeInPlaceTargets();
  void nameFiles();
  void writeInPlace(Target& t);
  void nameFile(const Target& t);
  void checkBeforeNaming(const Target& t) const;
  void refuseInput(const std::string& target, const std::string& option,
                   const std::string& node) const;

  bool replace_;
  bool committed_ = false;
  bool foldersChecked_ = false;
  int nextTemp_ = 0;  // the N of the next temporary's name
  std::vector<Target> targets_;
  struct Input {
    std::string name, what, node;  // node: its device and inode
  };
  std::vector<Input> inputs_;
  std::vector<std::string> newFolders_;  // the folderKey of each checkFolder()
  std::vector<std::filesystem::path> createdFolders_;  // parents first
  struct sigaction oldActions_[4] {};  // of the handled signals, restored at the end
};

}  // namespace quelmaro::companion

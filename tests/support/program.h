// Test support: running the program in-process or as the built executable,
// with a real stdin, in a fresh temporary folder; every JSON document
// quelmaro-export writes in a test kept for the schema's check.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "io/console.h"

namespace quelmaro::testing {

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary);
  f << bytes;
}

// The names of the files in dir, sorted.
inline std::vector<std::string> filesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quelmaro-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Records the commands typed at the pause instead of running them.
class RecordingRunner final : public CommandRunner {
 public:
  void run(const std::string& command) override { commands.push_back(command); }
  std::vector<std::string> commands;
};

// A console over string streams: the keyboard holds keys, screen() returns
// everything printed so far.
struct ConsoleFixture {
  explicit ConsoleFixture(const std::string& keys = "") : in(keys), con(in, out, err, runner) {}
  std::string screen() {
    con.flush(0);
    return out.str();
  }
  std::istringstream in;
  std::ostringstream out, err;
  RecordingRunner runner;
  Console con;
};

// Keeps a copy of a JSON document of quelmaro-export (text that opens an
// object and names the program; anything else is left alone) in the folder
// QUELMARO_JSON_SAMPLES, under a name of its own, for the test json_schema,
// which runs after the others and validates every document there against
// the schema (documents over 16 MiB with their long lists cut to their
// ends). Without the folder defined it does nothing.
inline void keepJsonSample([[maybe_unused]] const std::string& text) {
#ifdef QUELMARO_JSON_SAMPLES
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos || text[start] != '{' ||
      text.find("\"program\": \"quelmaro-export\"") == std::string::npos)
    return;
  std::error_code ec;
  std::filesystem::create_directories(QUELMARO_JSON_SAMPLES, ec);
  std::string name = std::string(QUELMARO_JSON_SAMPLES) + "/document-XXXXXX.json";
  const int fd = mkstemps(name.data(), 5);
  if (fd < 0) return;
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
#endif
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// The built program and the bundled examples, where the test program knows
// them.
#ifdef QUELMARO_EXE
// Runs the executable exe with the arguments, stdin from the given bytes,
// in the folder dir.
inline Outcome runExecutable(const std::string& exe, const std::vector<std::string>& args,
                             const std::string& stdinBytes, const std::filesystem::path& dir) {
  const auto in = dir / ".stdin", out = dir / ".stdout", err = dir / ".stderr";
  writeFile(in, stdinBytes);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  std::vector<char*> argv;
  std::string name = exe;
  argv.push_back(name.data());
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  Outcome o;
  if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ) == 0) {
    int st = 0;
    waitpid(pid, &st, 0);
    o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  posix_spawn_file_actions_destroy(&fa);
  o.out = readFile(out);
  o.err = readFile(err);
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return o;
}

// Runs the program quelmaro likewise.
inline Outcome runProgram(const std::vector<std::string>& args, const std::string& stdinBytes,
                          const std::filesystem::path& dir) {
  return runExecutable(QUELMARO_EXE, args, stdinBytes, dir);
}

// After a run that succeeded, keeps (keepJsonSample) its standard output
// and every regular file named *.json in its folder and the folders below
// (symbolic links, devices and FIFOs left alone).
inline void keepJsonOutputs(const Outcome& o, const std::filesystem::path& dir) {
  if (o.status != 0) return;
  keepJsonSample(o.out);
  std::error_code ec;
  namespace fs = std::filesystem;
  fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::file_status st = it->symlink_status(ec);
    if (!ec && fs::is_regular_file(st) && it->path().extension() == ".json")
      keepJsonSample(readFile(it->path()));
  }
}

// Runs the program quelmaro-export likewise, in the test's folder, with
// the bytes (none by default) as its standard input; keeps the JSON it
// wrote for the schema's check (keepJsonOutputs).
inline Outcome runExport(const std::vector<std::string>& args, const TempDir& dir,
                         const std::string& stdinBytes = "") {
  Outcome o = runExecutable(QUELMARO_EXPORT_EXE, args, stdinBytes, dir.path());
  keepJsonOutputs(o, dir.path());
  return o;
}

inline std::string example(const std::string& name) {
  return readFile(std::filesystem::path(QUELMARO_SOURCE_DIR) / "examples" / name);
}

// A golden file of the tests: bytes checked by hand.
inline std::string golden(const std::string& name) {
  return readFile(std::filesystem::path(QUELMARO_SOURCE_DIR) / "tests" / "golden" / name);
}
#endif  // QUELMARO_EXE

}  // namespace quelmaro::testing

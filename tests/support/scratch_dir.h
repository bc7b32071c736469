// Running the built programs from tests: a scratch directory per test, and
// the exit status and output of a run.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace cli_test {

inline std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string{std::istreambuf_iterator<char>(in), {}};
}

inline void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

inline bool programFound(const std::string& path) {
  return !path.empty() && !path.ends_with("NOTFOUND");
}

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

struct RunOptions {
  std::string wrapper;   // shell text before the program ("timeout 10 ")
  std::string pipeFrom;  // a file of the directory piped to standard input
};

// A fresh directory, removed with everything in it at the end of the test.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tagsnp_cli_test.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot create a scratch directory");
    path_ = pattern;
  }
  ~ScratchDirectory() {
    // A test may have made the directory read-only.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    std::filesystem::remove_all(path_);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  // Runs `program` with `arguments` in this directory; its standard output
  // and error are captured in files outside it. Standard input is empty
  // unless options.pipeFrom names a file to pipe in.
  RunResult run(const std::string& program, const std::vector<std::string>& arguments,
                const RunOptions& options = {}) const {
    const auto out = path_.string() + ".out";
    const auto err = path_.string() + ".err";
    std::string command = "cd " + quoted(path_.string()) + " && ";
    if (!options.pipeFrom.empty()) command += "cat " + quoted(options.pipeFrom) + " | ";
    command += options.wrapper + quoted(program);
    for (const auto& argument : arguments) command += " " + quoted(argument);
    command += " >" + quoted(out) + " 2>" + quoted(err);
    if (options.pipeFrom.empty()) command += " </dev/null";
    const int raw = std::system(command.c_str());
    RunResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = readFile(out).value_or("");
    result.err = readFile(err).value_or("");
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return result;
  }

  // Names of the files in this directory, sorted.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace cli_test

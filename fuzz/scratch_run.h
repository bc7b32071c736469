// What the command-line harnesses share: a fuzz input cut into its parts,
// its option lines made safe, and one run of a tool in a scratch directory
// of files, read back by the checks afterwards.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tagsnp::fuzz {

// The parts of a fuzz input between its "@@\n" lines; a part past the last
// one is empty.
class InputParts {
 public:
  explicit InputParts(std::string_view text);
  std::string_view operator[](std::size_t index) const;

 private:
  std::vector<std::string_view> parts_;
};

// The options of `text`, one a line and at most 16, with '/' and NUL made
// '_' so that no path leaves the scratch directory. Each option of
// `replaced` is left out with its value (also as --name=VALUE, and for a
// one-letter option as -xVALUE): the harness gives its own.
std::vector<std::string> optionLines(std::string_view text,
                                     std::initializer_list<std::string_view> replaced);

// A fresh directory named after `stem`, under /dev/shm where there is one.
std::filesystem::path makeScratchDirectory(const std::string& stem);

// Empties `directory`, writes `files` into it, and returns what `run`
// returns when called there with standard input empty (so that '-' never
// waits).
int runAmong(const std::filesystem::path& directory,
             const std::map<std::string, std::string>& files, const std::function<int()>& run);

// A file of `directory` whose name starts with '.' and that `isOutput`
// does not claim, "" when there is none: a temporary left behind.
std::string leftTemporary(const std::filesystem::path& directory,
                          const std::function<bool(const std::string&)>& isOutput = {});

// The first of `files` whose content in `directory` is no longer what was
// written, "" when none changed.
std::string firstChanged(const std::filesystem::path& directory,
                         const std::map<std::string, std::string>& files);

std::string readFile(const std::filesystem::path& path);

}  // namespace tagsnp::fuzz

/*
 * Provides the shared steps for running a program on fuzz input inside a private directory.
 * InputParts and optionLines turn raw bytes into file contents and arguments, makeScratchDirectory
 * creates the place, and runAmong resets it and runs the callback there. Afterwards leftTemporary
 * and firstChanged inspect what remains, so they must be called before the next runAmong wipes the
 * directory.
 */
#include "scratch_run.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tagsnp::fuzz {

namespace fs = std::filesystem;

// The parts are views into the caller's text, which must outlive this object. There is always at
// least one: "a@@\n" gives "a" and an empty part.
InputParts::InputParts(std::string_view text) {
  constexpr std::string_view kSeparator = "@@\n";
  for (;;) {
    const std::size_t at = text.find(kSeparator);
    if (at == std::string_view::npos) break;
    parts_.push_back(text.substr(0, at));
    text.remove_prefix(at + kSeparator.size());
  }
  parts_.push_back(text);
}

std::string_view InputParts::operator[](std::size_t index) const {
  return index < parts_.size() ? parts_[index] : std::string_view();
}

// Drops the options the harness sets itself, in each spelling. With "-o" replaced, the lines "-o",
// "x", "-oy", "z" leave only "z": the first takes its value line along, the third carries its
// value attached.
std::vector<std::string> optionLines(std::string_view text,
                                     std::initializer_list<std::string_view> replaced) {
  constexpr std::size_t kMostOptions = 16;
  const auto isReplaced = [&](const std::string& option) {
    return std::any_of(replaced.begin(), replaced.end(), [&](std::string_view name) {
      return option.starts_with(std::string(name) + "=") ||
             (name.size() == 2 && option.size() > 2 && option.starts_with(name));
    });
  };
  std::vector<std::string> options;
  bool skipValue = false;
  std::size_t start = 0;
  // The cap counts kept options only; dropped ones do not use it up.
  while (start < text.size() && options.size() < kMostOptions) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string option(text.substr(start, end - start));
    start = end + 1;
    std::replace(option.begin(), option.end(), '/', '_');
    // Options are later passed as C strings, where an embedded NUL would cut them short.
    std::replace(option.begin(), option.end(), '\0', '_');
    if (skipValue) {
      skipValue = false;
      continue;
    }
    if (std::find(replaced.begin(), replaced.end(), option) != replaced.end()) {
      skipValue = true;
      continue;
    }
    if (isReplaced(option)) continue;
    options.push_back(std::move(option));
  }
  return options;
}

fs::path makeScratchDirectory(const std::string& stem) {
  std::string pattern = (fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path())
                            .append(stem + ".XXXXXX")
                            .string();
  // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch directory");
  return fs::path(pattern);
}

int runAmong(const fs::path& directory, const std::map<std::string, std::string>& files,
             const std::function<int()>& run) {
  // Removes what an earlier run left, so results do not depend on the order of inputs.
  for (const auto& entry : fs::directory_iterator(directory)) fs::remove_all(entry.path());
  for (const auto& [name, content] : files)
    std::ofstream(directory / name, std::ios::binary)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
  // Done once per process: a run that reads standard input gets end of file instead of waiting.
  static const bool noInput = std::freopen("/dev/null", "r", stdin) != nullptr;
  (void)noInput;
  const fs::path before = fs::current_path();
  // Relative paths in the options now resolve inside the scratch directory.
  fs::current_path(directory);
  const int status = run();
  fs::current_path(before);
  return status;
}

std::string leftTemporary(const fs::path& directory,
                          const std::function<bool(const std::string&)>& isOutput) {
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    // A leading dot marks a temporary unless the caller claims the name; isOutput may be empty, so
    // it is tested before the call.
    if (name.starts_with(".") && !(isOutput && isOutput(name))) return name;
  }
  return {};
}

std::string firstChanged(const fs::path& directory,
                         const std::map<std::string, std::string>& files) {
  for (const auto& [name, content] : files)
    if (readFile(directory / name) != content) return name;
  return {};
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace tagsnp::fuzz

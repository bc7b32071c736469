// Running the built tagsnp in a scratch directory, with the worked example
// the end-to-end tests share.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace cli_test {

namespace fs = std::filesystem;

inline const std::string kSeparator = "\n\n" + std::string(41, '-') + "\n\n";
inline const std::string kExamplePeople =
    "3\tACGTAC\n1\tACGTTC\n2\tTCGAAC\n1\tACGATC\n3\tACCTAC\n2\tTCGAAG\n5\tGGGTAC\n3\tACGTAC\n";
inline const std::string kExampleNames = "rs11\nrs12\nrs13\nrs14\nrs15\nrs16\n";
inline const std::string kExampleReport = "total 2 tag SNP\n" + kSeparator + "rs11\nrs15\n";
inline const std::string kOldReport = "an earlier report\n";
inline const std::vector<std::string> kBoth = {"people.txt", "names.txt"};

inline std::string slurp(const fs::path& path) { return readFile(path).value_or(""); }
inline void spit(const fs::path& path, const std::string& text) { writeFile(path, text); }

using Outcome = RunResult;

// A scratch directory that runs tagsnp.
class Workdir : public ScratchDirectory {
 public:
  // Runs tagsnp here; `wrapper` goes before it, `pipeFrom` is piped into it.
  Outcome run(const std::vector<std::string>& args, const std::string& wrapper = "",
              const std::string& pipeFrom = "") const {
    return ScratchDirectory::run(TAGSNP_BINARY, args, {wrapper, pipeFrom});
  }

  // Files left beside the inputs, other than the report.
  std::vector<std::string> strayFiles(const std::vector<std::string>& inputs) const {
    std::vector<std::string> stray;
    for (const std::string& name : files())
      if (name != "tagSNP.out" && std::find(inputs.begin(), inputs.end(), name) == inputs.end())
        stray.push_back(name);
    return stray;
  }
};

}  // namespace cli_test

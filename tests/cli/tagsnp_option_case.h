// One case of tagsnp's option tables: the arguments before the two input
// paths, the files beside them, and the status, report, standard output
// and standard error expected. The run starts from the redundant panel and
// an old tagSNP.out, so a failed run must leave that report as it was.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/redundant_panel.h"
#include "cli/tagsnp_run.h"

namespace cli_test {

struct OptionCase {
  std::string name;
  std::vector<std::string> args;  // before the two input paths
  std::vector<std::pair<std::string, std::string>> files;
  int status;
  std::optional<std::string> report;
  std::string errHas;
  std::string out;  // standard output
};

inline void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

// Runs the case and checks everything it expects.
inline void checkOptionCase(const OptionCase& c) {
  Workdir dir;
  spit(dir.path() / "people.txt", kRedundantPeople);
  spit(dir.path() / "names.txt", kRedundantNames);
  for (const auto& [name, text] : c.files) spit(dir.path() / name, text);
  spit(dir.path() / "tagSNP.out", kOldReport);
  std::vector<std::string> args = c.args;
  args.push_back("people.txt");
  args.push_back("names.txt");
  Outcome outcome = dir.run(args);
  EXPECT_EQ(outcome.status, c.status) << outcome.err;
  EXPECT_EQ(outcome.out, c.out);
  if (c.errHas.empty()) {
    EXPECT_EQ(outcome.err, "");
  } else {
    EXPECT_NE(outcome.err.find(c.errHas), std::string::npos) << outcome.err;
  }
  EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), c.report.value_or(kOldReport));
}

}  // namespace cli_test

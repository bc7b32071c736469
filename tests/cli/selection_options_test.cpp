// tagsnp and tagsnp-type --cv read the selection options through one
// definition: for every value, both accept it or both refuse it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

using cli_test::RunResult;
using cli_test::ScratchDirectory;
using cli_test::writeFile;

// Each case appends the same options to an otherwise fixed command line for each tool, so the exit
// status turns on the options alone.
TEST(SelectionOptions, BothToolsAcceptAndRefuseTheSameValues) {
  ScratchDirectory dir;
  // Eight records of six columns, matching the six names below; types 1 and 2 have two members,
  // type 3 has three and type 5 one.
  writeFile(dir / "people.txt",
            "3\tACGTAC\n1\tACGTTC\n2\tTCGAAC\n1\tACGATC\n3\tACCTAC\n2\tTCGAAG\n5\tGGGTAC\n"
            "3\tACGTAC\n");
  writeFile(dir / "names.txt", "rs11\nrs12\nrs13\nrs14\nrs15\nrs16\n");
  // Read by the --include and --exclude cases; rs11 is the first name in names.txt.
  writeFile(dir / "list.txt", "rs11\n");
  struct Case {
    std::vector<std::string> options;
    int status;
  };
  // Some options depend on the method: --min-separation 2, --diploid and --include list.txt give
  // status 2 alone but 0 with greedy, while --max-tags 2 passes with typing and not with greedy.
  const std::vector<Case> cases = {
      {{"--method", "greedy", "--time-limit", "1e12"}, 0},
      {{"--method", "minimal", "--time-limit", "0.5"}, 0},
      {{"--method", "minimal", "--time-limit", "-1"}, 2},
      {{"--method", "best"}, 2},
      {{"--min-separation", "2"}, 2},
      {{"--method", "greedy", "--min-separation", "2"}, 0},
      {{"--method", "greedy", "--min-separation", "0"}, 2},
      {{"--method", "greedy", "--diploid"}, 0},
      {{"--diploid"}, 2},
      {{"--method", "typing", "--diploid"}, 2},
      {{"--method", "typing", "--max-tags", "2"}, 0},
      {{"--method", "typing", "--max-tags", "0"}, 2},
      {{"--method", "greedy", "--max-tags", "2"}, 2},
      {{"--method", "typing", "--error-rate", "0.1"}, 0},
      {{"--method", "typing", "--error-rate", "0"}, 2},
      {{"--method", "typing", "--error-rate", "0.6"}, 2},
      {{"--method", "greedy", "--include", "list.txt"}, 0},
      {{"--method", "typing", "--exclude", "list.txt"}, 0},
      {{"--include", "list.txt"}, 2},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& option : c.options) shown += option + " ";
    SCOPED_TRACE(shown);
    std::vector<std::string> selector = {"people.txt", "names.txt", "-o", "out.txt", "-q"};
    std::vector<std::string> typer = {"people.txt", "names.txt", "--cv", "2", "-o", "cv.tsv", "-q"};
    selector.insert(selector.end(), c.options.begin(), c.options.end());
    typer.insert(typer.end(), c.options.begin(), c.options.end());
    const RunResult tagsnp = dir.run(TAGSNP_PROGRAM, selector);
    const RunResult type = dir.run(TYPE_PROGRAM, typer);
    // EXPECT rather than ASSERT, so a mismatch still lets the remaining cases run.
    EXPECT_EQ(tagsnp.status, c.status) << tagsnp.err;
    EXPECT_EQ(type.status, c.status) << type.err;
    // A refusal reads the same in both, after the tool's name.
    const auto firstLine = [](const std::string& err) {
      // Starting at the first colon drops the differing program names: "tagsnp: error: x" becomes
      // ": error: x".
      const std::size_t colon = err.find(':');
      return err.substr(colon, err.find('\n') - colon);
    };
    // Only refusals are compared, since firstLine needs a colon: substr throws when find returns
    // npos.
    if (c.status == 2) {
      EXPECT_EQ(firstLine(tagsnp.err), firstLine(type.err));
    }
  }
}

}  // namespace

// tagsnp-panel's files are what tagsnp reads: build a panel, run tagsnp on
// it and check the report.
#include "cli/panel_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using cli_test::fixture;
using cli_test::readFile;
using cli_test::ScratchDirectory;

TEST(RoundTrip, CorePanelThroughTagsnp) {
  ScratchDirectory dir;
  const auto made =
      dir.run(PANEL_PROGRAM, {fixture("core.vcf"), "--core", "1:1000-1100", "-o", "core"});
  ASSERT_EQ(made.status, 0) << made.err;
  const auto run = dir.run(TAGSNP_PROGRAM, {"core.people.txt", "core.names.txt"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // Types 1 (CCG TCG CCA -> -C-), 2 (CTA CCA -> C-A) and 3 (TTG TTG):
  // pair (2,3) differs at columns 0 and 2, pair (1,3) at column 1, pair
  // (1,2) nowhere. Each column counts one pair; column 0 then column 1
  // complete the cover.
  const std::string dashes(41, '-');
  EXPECT_EQ(readFile(dir / "tagSNP.out"),
            "total 2 tag SNP\n\n\n" + dashes + "\n\nrsA\n1:999:T:C\n");
}

}  // namespace

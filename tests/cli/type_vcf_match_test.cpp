// End-to-end tests of how tagsnp-type --vcf finds a panel's tags in a VCF:
// by the place the panel's variants table gives, by a positional name,
// else by ID, so that a split multi-allelic site, whose records share one
// ID, and a VCF whose IDs were removed or rewritten are typed alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/panel_fixtures.h"
#include "cli/type_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using cli_test::readFile;
using cli_test::RunResult;
using cli_test::writeFile;
using namespace cli_test::type_fixtures;

const std::string kBcftools = BCFTOOLS_PROGRAM;

// Every person of the split site typed right at rs1 and 1:200:C:G.
const std::string kAllFound =
    "sample\tcall\tstatus\tposterior\tcandidates\tposteriors\n"
    "S1\t1/1\tcalled\t0.9231\t1/1,1/2,1/3,2/3\t0.9231,0.0377,0.0377,0.0008\n"
    "S2\t2/2\tcalled\t0.9596\t2/2,1/2,2/3,1/1\t0.9596,0.0392,0.0008,0.0004\n"
    "S3\t3/3\tcalled\t0.9596\t3/3,1/3,2/3,1/1\t0.9596,0.0392,0.0008,0.0004\n"
    "S4\t1/2\tcalled\t0.9416\t1/2,2/3,1/1,2/2\t0.9416,0.0192,0.0192,0.0192\n"
    "S5\t1/3\tcalled\t0.9416\t1/3,2/3,1/1,3/3\t0.9416,0.0192,0.0192,0.0192\n"
    "S6\t2/3\tcalled\t0.9224\t2/3,1/2,1/3,1/1\t0.9224,0.0376,0.0376,0.0008\n";

using SplitSiteTyping = SplitSitePanel;

TEST_F(SplitSiteTyping, TheExtractedTagsOfASplitSiteAreFoundAndTheHomozygoteCalled) {
  ASSERT_EQ(readFile(dir_ / "tagSNP.out"),
            "total 2 tag SNP\n\n\n" + std::string(41, '-') + "\n\nrs1\n1:200:C:G\n");
  const RunResult typed = type({"--vcf", "tags.vcf.gz"});
  ASSERT_EQ(typed.status, 0) << typed.err;
  EXPECT_EQ(typed.out, kAllFound);
  EXPECT_EQ(typed.err,
            "tagsnp-type: 6 diploid samples typed at 2 tag SNPs: 6 called, 0 uncertain, 0 novel\n");
}

// The tag VCF after bcftools removed or rewrote its IDs, typed with the
// panel's variants table (beside the names file, or given by --variants)
// and without one, where only the tag named by place is found.
TEST_F(SplitSiteTyping, RenamedIdsAreFoundByPlace) {
  if (!cli_test::programFound(kBcftools)) GTEST_SKIP() << "bcftools is not installed";
  const std::vector<std::pair<std::string, std::vector<std::string>>> renamings = {
      {"no_ids.vcf", {"annotate", "-x", "ID"}},
      {"place_ids.vcf", {"annotate", "--set-id", "%CHROM:%POS:%REF:%FIRST_ALT"}},
  };
  // The panel's names file without its variants table beside it.
  std::filesystem::create_directory(dir_.path() / "bare");
  std::filesystem::copy_file(dir_ / "panel.names.txt", dir_ / "bare/panel.names.txt");
  for (const auto& [renamed, arguments] : renamings) {
    SCOPED_TRACE(renamed);
    std::vector<std::string> command = arguments;
    command.insert(command.end(), {"-o", renamed, "tags.vcf.gz"});
    const RunResult made = dir_.run(kBcftools, command);
    ASSERT_EQ(made.status, 0) << made.err;
    for (const std::vector<std::string>& table :
         {std::vector<std::string>{}, {"--variants", "panel.variants.tsv"}}) {
      for (const std::string names : {"panel.names.txt", "bare/panel.names.txt"}) {
        if (!table.empty() && names == "panel.names.txt") continue;
        std::vector<std::string> run = {"panel.people.txt", names, "--tags", "tagSNP.out",
                                        "--vcf", renamed};
        run.insert(run.end(), table.begin(), table.end());
        const RunResult typed = dir_.run(kType, run);
        ASSERT_EQ(typed.status, 0) << typed.err;
        if (names == "panel.names.txt" || !table.empty()) {
          EXPECT_EQ(typed.out, kAllFound);
          EXPECT_EQ(typed.err.find("warning"), std::string::npos) << typed.err;
        } else {
          // rs1 is matched by ID only, which the VCF no longer has; the
          // tag named by place still types S3.
          EXPECT_NE(typed.out.find("\nS3\t3/3\tcalled\t0.9231\t"), std::string::npos)
              << typed.out;
          EXPECT_NE(typed.err.find("tagsnp-type: warning: " + renamed +
                                   ": 1 tag SNPs are in no record and count as not called: "
                                   "rs1\n"),
                    std::string::npos)
              << typed.err;
        }
      }
    }
  }
}

TEST_F(SplitSiteTyping, NoTagFoundIsAnErrorThatSaysHowTagsAreMatched) {
  // rs1 and rs3 by ID, in a VCF whose IDs are other names.
  std::string other = kSplitVcf;
  for (const std::string id : {"rs1", "rs2", "rs3"})
    for (std::size_t at = other.find("\t" + id + "\t"); at != std::string::npos;
         at = other.find("\t" + id + "\t"))
      other.replace(at + 1, id.size(), "x" + id);
  writeFile(dir_ / "other.vcf", other);
  writeFile(dir_ / "id_tags.txt", "rs1\nrs3\n");
  std::filesystem::create_directory(dir_.path() / "bare");
  std::filesystem::copy_file(dir_ / "panel.names.txt", dir_ / "bare/panel.names.txt");
  writeFile(dir_ / "calls.tsv", "earlier\n");
  const RunResult bare = dir_.run(kType, {"panel.people.txt", "bare/panel.names.txt", "--tags",
                                          "id_tags.txt", "--vcf", "other.vcf", "-o", "calls.tsv"});
  EXPECT_EQ(bare.status, 1);
  EXPECT_EQ(bare.err,
            "tagsnp-type: error: other.vcf: no tag SNP was found in the file (rs1, rs3); "
            "without the panel's variants table, tags named CHROM:POS:REF:ALT are matched by "
            "those fields and the others by ID; give PREFIX.variants.tsv with --variants to "
            "match every tag by its place\n");
  EXPECT_EQ(readFile(dir_ / "calls.tsv"), "earlier\n");
  // With the table the same records are found by place; on another
  // chromosome they are not.
  const RunResult placed =
      dir_.run(kType, {"panel.people.txt", "panel.names.txt", "--tags", "id_tags.txt", "--vcf",
                       "other.vcf", "-q"});
  EXPECT_EQ(placed.status, 0) << placed.err;
  std::string moved = other;
  for (std::size_t at = moved.find("\n1\t"); at != std::string::npos; at = moved.find("\n1\t"))
    moved.replace(at + 1, 1, "2");
  writeFile(dir_ / "moved.vcf", moved);
  const RunResult nowhere = dir_.run(kType, {"panel.people.txt", "panel.names.txt", "--tags",
                                             "id_tags.txt", "--vcf", "moved.vcf"});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_EQ(cli_test::lastLine(nowhere.err),
            "tagsnp-type: error: moved.vcf: no tag SNP was found in the file (rs1, rs3); tags "
            "are matched by CHROM, POS, REF and ALT from the panel's variants table "
            "panel.variants.tsv");
}

}  // namespace

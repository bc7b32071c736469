// tagsnp-panel's variant names and PREFIX.variants.tsv, and the filters
// --snps-only and --biallelic-only.
#include "cli/panel_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using cli_test::fixture;
using cli_test::kPanel;
using cli_test::lines;
using cli_test::readFile;
using cli_test::ScratchDirectory;
using Strings = std::vector<std::string>;

// Has no newline of its own: the comparison adds it before the rows. The table is compared whole,
// so a column added, renamed or moved fails every case below.
const std::string kHeader = "name\tid\tchrom\tpos\tref\talt\tmaf\tclass";

// One run and what it must write. names, variants and people describe the same columns in the same
// order: entry n of names is row n of variants and character n after the tab in each people row.
struct Case {
  std::string vcf;
  Strings options;
  std::string names;
  std::string variants;  // rows after the header
  // An SNP column shows the base, an indel column the allele's number. A '-' does not count
  // towards maf: 1:200:C:T in mixed.vcf reads -, -, T, T, C, -, so C is one of three and maf is
  // 0.3333.
  std::string people;
  std::string summary;  // a part of the summary, "" for none
};

// Names are settled after filtering. An ID shared by several remaining columns gives way to
// CHROM:POS:REF:ALT, and a repeat of that spelling gets _2, while the id column keeps what the VCF
// says.
TEST(PanelVariants, NamesAreUniqueAndTheTableDescribesEveryColumn) {
  // duplicates.vcf: rsD names three variants at one position (one an
  // indel), rsE an SNP and an indel, two records lack an ID and spell the
  // same CHROM:POS:REF:ALT.
  const std::vector<Case> cases{
      {"duplicates.vcf",
       {},
       lines({"rsA", "1:150:C:A", "1:150:C:T", "1:150:C:CT", "1:200:G:A", "1:200:G:A_2",
              "1:250:T:C", "1:300:TA:T"}),
       lines({"rsA\trsA\t1\t100\tA\tG\t0.5000\tSNP", "1:150:C:A\trsD\t1\t150\tC\tA\t0.5000\tSNP",
              "1:150:C:T\trsD\t1\t150\tC\tT\t0.3333\tSNP",
              "1:150:C:CT\trsD\t1\t150\tC\tCT\t0.3333\tindel",
              "1:200:G:A\t.\t1\t200\tG\tA\t0.1667\tSNP",
              "1:200:G:A_2\t.\t1\t200\tG\tA\t0.3333\tSNP",
              "1:250:T:C\trsE\t1\t250\tT\tC\t0.5000\tSNP",
              "1:300:TA:T\trsE\t1\t300\tTA\tT\t0.3333\tindel"}),
       lines({"0101\tACT0GAT0", "0201\tGAC0GAC0", "0301\tGCC1GGT0", "0101\tGCT0GGC0",
              "0201\tAAC0GGT1", "0201\tAAC1AGC1"}),
       ""},
      // Without the indels rsE names one column and keeps its ID.
      {"duplicates.vcf",
       {"--snps-only"},
       lines({"rsA", "1:150:C:A", "1:150:C:T", "1:200:G:A", "1:200:G:A_2", "rsE"}),
       lines({"rsA\trsA\t1\t100\tA\tG\t0.5000\tSNP", "1:150:C:A\trsD\t1\t150\tC\tA\t0.5000\tSNP",
              "1:150:C:T\trsD\t1\t150\tC\tT\t0.3333\tSNP",
              "1:200:G:A\t.\t1\t200\tG\tA\t0.1667\tSNP",
              "1:200:G:A_2\t.\t1\t200\tG\tA\t0.3333\tSNP", "rsE\trsE\t1\t250\tT\tC\t0.5000\tSNP"}),
       lines({"0101\tACTGAT", "0201\tGACGAC", "0301\tGCCGGT", "0101\tGCTGGC", "0201\tAACGGT",
              "0201\tAACAGC"}),
       "8 variants read, 6 kept, 0 left out with more than 10 alleles, 0 left out below "
       "--min-maf, 2 left out by --snps-only\n"},
      // mixed.vcf: rs3 has three alleles, 1:500 three (an indel); rs4 is
      // a two-allele indel and stays.
      {"mixed.vcf",
       {"--biallelic-only"},
       lines({"rs1", "1:200:C:T", "rs4"}),
       lines({"rs1\trs1\t1\t100\tA\tG\t0.5000\tSNP", "1:200:C:T\t.\t1\t200\tC\tT\t0.3333\tSNP",
              "rs4\trs4\t1\t400\tAT\tA\t0.3333\tindel"}),
       lines({"0101\tA-0", "0201\tG-1", "0301\tGT1", "0101\tGT0", "0201\tAC0", "0201\tA-0"}),
       "2 left out by --biallelic-only\n"},
      {"mixed.vcf",
       {"--snps-only", "--biallelic-only"},
       lines({"rs1", "1:200:C:T"}),
       lines({"rs1\trs1\t1\t100\tA\tG\t0.5000\tSNP", "1:200:C:T\t.\t1\t200\tC\tT\t0.3333\tSNP"}),
       lines({"0101\tA-", "0201\tG-", "0301\tGT", "0101\tGT", "0201\tAC", "0201\tA-"}),
       "2 left out by --snps-only, 1 left out by --biallelic-only\n"},
  };
  for (const auto& [vcf, options, names, variants, people, summary] : cases) {
    // front() needs a non-empty list, hence the test. Only the first option is shown, so the case
    // with both filters is traced as --snps-only.
    SCOPED_TRACE(vcf + " " + (options.empty() ? "" : options.front()));
    // A new directory for each case, since all write under the prefix p and a file left by one
    // could pass for another's.
    ScratchDirectory dir;
    Strings args{fixture(vcf), "--types", fixture("types_numeric.tsv"), "-o", "p"};
    args.insert(args.end(), options.begin(), options.end());
    const auto result = dir.run(kPanel, args);
    ASSERT_EQ(result.status, 0) << result.err;
    // readFile gives an empty optional for a file that is absent, which equals no string, so a
    // missing output fails here without throwing.
    EXPECT_EQ(readFile(dir / "p.names.txt"), names);
    EXPECT_EQ(readFile(dir / "p.variants.tsv"), kHeader + "\n" + variants);
    EXPECT_EQ(readFile(dir / "p.people.txt"), people);
    // A variant that fails both filters is counted once, under --snps-only. With both on
    // mixed.vcf, rs4 and 1:500 fall to --snps-only and rs3 to --biallelic-only: 2 + 1 left out, 2
    // kept.
    if (!summary.empty()) {
      EXPECT_NE(result.err.find(summary), std::string::npos) << result.err;
    }
  }
}

TEST(PanelVariants, TheCoreIsNotFiltered) {
  // The core holds rs3 (three alleles) and rs4 (an indel): both still
  // spell the labels.
  ScratchDirectory dir;
  // The range includes both ends: rs3 lies at 300 and rs4 at 400.
  const auto result = dir.run(kPanel, {fixture("mixed.vcf"), "--core", "1:300-400", "-o", "p",
                                       "--snps-only", "--biallelic-only"});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto legend = readFile(dir / "p.legend.tsv").value_or("");
  EXPECT_NE(legend.find("# 1\trs3\t1:300"), std::string::npos) << legend;
  EXPECT_NE(legend.find("# 2\trs4\t1:400"), std::string::npos) << legend;
  // Core variants label the rows and are not columns themselves. Outside the core the filters
  // still apply, so 1:500 is missing too.
  EXPECT_EQ(readFile(dir / "p.names.txt"), lines({"rs1", "1:200:C:T"}));
}

// The core takes rs1 and 1:200:C:T, the only two variants that pass both filters, which leaves no
// column.
TEST(PanelVariants, NothingLeftAfterTheFiltersIsAnError) {
  ScratchDirectory dir;
  // An earlier run's file, to show that the failing run replaces nothing.
  cli_test::writeFile(dir / "p.names.txt", "old\n");
  const auto result = dir.run(kPanel, {fixture("mixed.vcf"), "--core", "1:100-200", "-o", "p",
                                       "--snps-only", "--biallelic-only"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("no variant is left to write"), std::string::npos) << result.err;
  EXPECT_EQ(readFile(dir / "p.names.txt"), "old\n");
  // No new file appears either, so old names never sit beside a table from another run.
  EXPECT_FALSE(readFile(dir / "p.variants.tsv"));
}

}  // namespace

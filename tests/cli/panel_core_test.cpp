// tagsnp-panel --core: what it does with unphased calls, the window its
// columns come from (--flank, --region or the whole file), rare core
// variants (--core-min-maf) and a core on a chromosome the file lacks.
#include "cli/panel_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using cli_test::bgzipCopy;
using cli_test::exampleVcf;
using cli_test::fixture;
using cli_test::haveBgzipAndTabix;
using cli_test::kPanel;
using cli_test::lastLine;
using cli_test::readFile;
using cli_test::ScratchDirectory;
using cli_test::writeFile;
using Strings = std::vector<std::string>;

// What follows the output prefix and a dot in the names of the files a panel run writes; the flank
// test compares these files between runs.
const Strings kPanelFiles{"legend.tsv", "names.txt", "people.txt", "samples.tsv", "variants.tsv"};

// 120 samples, heterozygous at the core variant 1:100, the first `unphased`
// of them written 0/1, the others 0|1; and one column at 1:200.
std::string heterozygousCore(int unphased) {
  std::string header =
      "##fileformat=VCFv4.2\n##contig=<ID=1>\n"
      "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
      "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
  std::string core = "1\t100\tcore\tA\tG\t.\t.\t.\tGT";
  std::string column = "1\t200\tcol\tC\tT\t.\t.\t.\tGT";
  // 120 samples put one unphased call at 0.8 % and two at 1.7 %, so the warning limit of one
  // percent falls between two neighbouring counts.
  for (int sample = 0; sample < 120; ++sample) {
    header += "\tS" + std::to_string(sample);
    core += sample < unphased ? "\t0/1" : "\t0|1";
    // The column stays phased throughout and alternates 0|1 with 1|0, so its alternate allele is
    // found beside either core allele instead of following the core.
    column += sample % 2 == 0 ? "\t0|1" : "\t1|0";
  }
  return header + "\n" + core + "\n" + column + "\n";
}

TEST(PanelCore, UnphasedHeterozygousCallsWarnAboveOnePercentAndMostlyUnphasedIsRefused) {
  struct Case {
    int unphased;  // of 120 heterozygous calls
    int status;
    std::string message;  // the warning or error; empty for none
  };
  // Ends both warnings. The refusal words the same advice differently, so its message is spelled
  // out in full.
  const std::string kPhase = "(phase the file first, for instance with shapeit or beagle)";
  const std::vector<Case> cases{
      {0, 0, ""},
      {1, 0, ""},  // 0.8 %
      {2, 0,
       "tagsnp-panel: warning: in.vcf: 2 of the 120 heterozygous calls in the core (1.7 %) are "
       "unphased; their samples' haplotypes have no known type and are left out " +
           kPhase},
      {60, 0,
       "tagsnp-panel: warning: in.vcf: 60 of the 120 heterozygous calls in the core (50.0 %) "
       "are unphased; their samples' haplotypes have no known type and are left out " +
           kPhase},
      {61, 1,
       "tagsnp-panel: error: in.vcf: 61 of the 120 heterozygous calls in the core 1:100-100 are "
       "unphased (0/1, not 0|1), so their haplotypes have no known type; phase the file first "
       "(for instance with shapeit or beagle)"},
  };
  for (const auto& [unphased, status, message] : cases) {
    SCOPED_TRACE(unphased);
    ScratchDirectory dir;
    writeFile(dir / "in.vcf", heterozygousCore(unphased));
    const auto result = dir.run(kPanel, {"in.vcf", "--core", "1:100", "--flank", "500", "-o", "p"});
    EXPECT_EQ(result.status, status) << result.err;
    // A warning comes before the summary, so the first line is the warning or error if there is
    // one and the summary otherwise.
    const auto first = result.err.substr(0, result.err.find('\n'));
    if (message.empty()) {
      // Each unphased sample loses both of its haplotypes: with one unphased call 240 - 2 = 238
      // are written and 2 are reported as left out. With none the parenthesis is missing
      // altogether.
      EXPECT_EQ(first, "tagsnp-panel: 120 samples, " + std::to_string(240 - 2 * unphased) +
                           " haplotypes written" +
                           (unphased == 0 ? std::string()
                                          : " (" + std::to_string(2 * unphased) +
                                                " left out: core alleles not all known)"));
    } else {
      EXPECT_EQ(first, message);
    }
    if (status != 0) {
      // A refused run must leave no panel file behind, not even a partial one.
      EXPECT_EQ(dir.files(), Strings{"in.vcf"});
    }
  }
  // A cores file skips such a locus, saying why.
  ScratchDirectory dir;
  writeFile(dir / "in.vcf", heterozygousCore(120));
  writeFile(dir / "loci.txt", "1:100-100 L 500\n");
  const auto loci = dir.run(kPanel, {"in.vcf", "--cores-file", "loci.txt", "-o", "p"});
  // The only locus of the list is skipped, and the run then ends with status 1 as a refused --core
  // does, although the message speaks of skipping.
  EXPECT_EQ(loci.status, 1);
  EXPECT_NE(loci.err.find("loci.txt:1: locus L skipped: 120 of the 120 heterozygous calls in the "
                          "core 1:100-100 are unphased"),
            std::string::npos)
      << loci.err;
}

// The --region run is the reference. Its window is the core widened by hand by 3000 on each side:
// 2000000 - 3000 = 1997000 and 2001000 + 3000 = 2004000. Runs with --flank and with a cores file
// must write the same bytes.
TEST(PanelCore, FlankReadsTheCoreAndBpOnEachSideAsRegionWould) {
  if (!haveBgzipAndTabix()) GTEST_SKIP() << "bgzip or tabix is not installed";
  ScratchDirectory dir;
  const auto indexed = bgzipCopy(dir, exampleVcf(), "indexed.vcf.gz", true);
  const auto stream = bgzipCopy(dir, exampleVcf(), "stream.vcf.gz", false);
  const std::string core = "20:2000000-2001000";
  const auto region =
      dir.run(kPanel, {indexed, "--core", core, "--region", "20:1997000-2004000", "-o", "region"});
  ASSERT_EQ(region.status, 0) << region.err;
  // A line of a cores file holds the core, a name and the flank. The name becomes part of the
  // output prefix, so these files start with "loci.locus.".
  writeFile(dir / "loci.txt", core + " locus 3000\n");
  const auto loci = dir.run(kPanel, {stream, "--cores-file", "loci.txt", "-o", "loci", "-q"});
  ASSERT_EQ(loci.status, 0) << loci.err;
  // Through the index and as a stream, on one thread and several.
  for (const auto& input : {indexed, stream}) {
    for (const std::string threads : {"1", "4"}) {
      SCOPED_TRACE(input + " --threads " + threads);
      const auto flank = dir.run(
          kPanel, {input, "--core", core, "--flank", "3000", "--threads", threads, "-o", "flank"});
      ASSERT_EQ(flank.status, 0) << flank.err;
      // No warning, and the same summary.
      std::string summary = flank.err;
      // The summary names the legend file, which differs only by the output prefix. Replacing the
      // five letters of "flank" makes the two texts comparable; if the summary did not name the
      // file, replace would throw and fail the test.
      summary.replace(summary.find("flank.legend"), 5, "region");
      EXPECT_EQ(summary, region.err);
      for (const auto& file : kPanelFiles) {
        EXPECT_EQ(readFile(dir / ("flank." + file)), readFile(dir / ("region." + file))) << file;
        // The cores file run was quiet, so only its files can be compared, not its summary.
        EXPECT_EQ(readFile(dir / ("flank." + file)), readFile(dir / ("loci.locus." + file)))
            << file;
      }
    }
  }
}

// Three runs on the same core: the plain one warns first, -q silences the warning together with
// the summary, and --flank removes the cause, so the word "warning" must not appear at all.
TEST(PanelCore, WithoutRegionOrFlankItWarnsThatTheWindowIsTheWholeChromosome) {
  ScratchDirectory dir;
  const auto result = dir.run(kPanel, {fixture("core.vcf"), "--core", "1:1000-1100", "-o", "p"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err.substr(0, result.err.find('\n')),
            "tagsnp-panel: warning: " + fixture("core.vcf") +
                ": --core without --region or --flank: the columns are every variant of the "
                "file outside the core, so the window is the whole chromosome 1 (and any other "
                "the file has); give --flank BP to read only the core and BP on each side");
  const auto quiet =
      dir.run(kPanel, {fixture("core.vcf"), "--core", "1:1000-1100", "-o", "p", "-q"});
  EXPECT_EQ(quiet.err, "");
  const auto flank =
      dir.run(kPanel, {fixture("core.vcf"), "--core", "1:1000-1100", "--flank", "100", "-o", "p"});
  ASSERT_EQ(flank.status, 0) << flank.err;
  EXPECT_EQ(flank.err.find("warning"), std::string::npos) << flank.err;
}

// --flank is refused with --types instead of a core, with either spelling of the region option,
// and with a value that is not a number.
TEST(PanelCore, FlankNeedsACoreAndGoesWithNoRegionOption) {
  for (const Strings& options :
       {Strings{"--types", fixture("types_numeric.tsv"), "--flank", "10"},
        Strings{"--core", "1:1000", "--flank", "10", "--region", "1:1-2000"},
        Strings{"--core", "1:1000", "--flank", "10", "-r", "1:1-2000"},
        Strings{"--core", "1:1000", "--flank", "x"}}) {
    // A fresh directory for each set, and an input that lies outside it, so that the emptiness
    // check below sees only what this run wrote.
    ScratchDirectory dir;
    Strings arguments{fixture("core.vcf"), "-o", "p"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const auto result = dir.run(kPanel, arguments);
    // Status 2 is for a command line that is refused, unlike the 1 of a run that fails on its
    // data.
    EXPECT_EQ(result.status, 2) << options[0] << " " << options[2] << "\n" << result.err;
    EXPECT_TRUE(dir.files().empty());
  }
  ScratchDirectory dir;
  // The loop checks only the status, so the --types case is run again for its message.
  const auto types = dir.run(kPanel, {fixture("core.vcf"), "--types", fixture("types_numeric.tsv"),
                                      "--flank", "10", "-o", "p"});
  EXPECT_NE(types.err.find("--flank requires --core or --cores-file"), std::string::npos)
      << types.err;
}

TEST(PanelCore, CoreMinMafLeavesRareCoreVariantsOutOfTheTypes) {
  // core.vcf's core: core1 (G 3 of 8 known alleles), core2 (the insertion,
  // 2 of 7: S4's second allele is missing) and core3 (no minor allele).
  struct Case {
    std::string coreMinMaf;
    std::string legend;  // whole; empty when the run fails
    std::string fact;    // in the summary, or the error
  };
  const std::string kCoreNames =
      "# character N of a label is the allele of core variant N (N, name, CHR:POS):\n";
  const std::vector<Case> cases{
      {"0.01",
       kCoreNames + "# 1\tcore1\t1:1000\n# 2\tcore2\t1:1050\nnumber\tlabel\n1\tA0\n2\tG0\n3\tA1\n",
       "7 haplotypes written (1 left out: core alleles not all known)"},
      // Without core2, S4's second haplotype has a known type.
      {"0.3", kCoreNames + "# 1\tcore1\t1:1000\nnumber\tlabel\n1\tA\n2\tG\n",
       "5 variants read, 2 kept, 3 in the core (2 of them below --core-min-maf, left out of the "
       "types)"},
      {"0.4", "",
       "error: " + fixture("core.vcf") +
           ": every variant of the core region 1:1000-1100 (3) has a minor allele frequency "
           "below --core-min-maf, so none is left to define the types"},
  };
  for (const auto& [coreMinMaf, legend, fact] : cases) {
    SCOPED_TRACE(coreMinMaf);
    ScratchDirectory dir;
    const auto result = dir.run(kPanel, {fixture("core.vcf"), "--core", "1:1000-1100", "--flank",
                                         "200", "--core-min-maf", coreMinMaf, "-o", "p"});
    // An empty legend also stands for the expected failure, so a case needs no status of its own.
    EXPECT_EQ(result.status, legend.empty() ? 1 : 0) << result.err;
    EXPECT_NE(result.err.find(fact), std::string::npos) << result.err;
    if (!legend.empty()) {
      EXPECT_EQ(readFile(dir / "p.legend.tsv"), legend);
    }
  }
  ScratchDirectory dir;
  const auto same = dir.run(kPanel, {fixture("core.vcf"), "--core", "1:1000-1100", "--flank", "200",
                                     "--core-min-maf", "0.3", "-o", "p", "-q"});
  ASSERT_EQ(same.status, 0);
  // One line for each of the eight haplotypes, its type number first. Three are of type 2 (G) and
  // five of type 1 (A), which matches core1's 3 of 8; with core2 in the types only seven would be
  // written.
  EXPECT_EQ(readFile(dir / "p.people.txt"),
            "2\tTA\n1\tTG\n1\tCG\n2\tCA\n1\tTG\n1\tCG\n1\tCA\n2\tTA\n");
  // 0.6 is more than the 0.5 that the rarer of two alleles can reach, "rare" is no number, and
  // with --types there is no core for the option to act on.
  for (const Strings& refused :
       {Strings{"--core-min-maf", "0.6"}, Strings{"--core-min-maf", "rare"},
        Strings{"--types", fixture("types_numeric.tsv"), "--core-min-maf", "0.1"}}) {
    Strings arguments{fixture("core.vcf"), "-o", "p"};
    // The first two sets get a core, so that their value is what is refused and not the lack of
    // one.
    if (refused[0] != "--types") arguments.insert(arguments.end(), {"--core", "1:1000-1100"});
    arguments.insert(arguments.end(), refused.begin(), refused.end());
    EXPECT_EQ(dir.run(kPanel, arguments).status, 2) << refused[1];
  }
}

// Chromosome names are compared as written: "chr1" does not find "1". The message lists the names
// the file does have, and it blames --region instead of --core when the indexed file is asked for
// a region on the missing chromosome.
TEST(PanelCore, ACoreOnAChromosomeTheFileLacksNamesTheChromosomesItHas) {
  if (!haveBgzipAndTabix()) GTEST_SKIP() << "bgzip or tabix is not installed";
  ScratchDirectory dir;
  const auto indexed = bgzipCopy(dir, fixture("core.vcf"), "in.vcf.gz", true);
  struct Case {
    std::string input;
    Strings options;
    std::string message;
  };
  const std::string lacks = " is not in ";
  const std::vector<Case> cases{
      {fixture("core.vcf"),
       {"--core", "chr1:1000-1100"},
       "chromosome chr1 of --core chr1:1000-1100 is not in " + fixture("core.vcf") + "; it has 1"},
      {fixture("core.vcf"),
       {"--core", "chr1:1000-1100", "--flank", "10"},
       "chromosome chr1 of --core chr1:1000-1100 is not in " + fixture("core.vcf") + "; it has 1"},
      {"in.vcf.gz",
       {"--core", "chr1:1000-1100", "--flank", "10"},
       "chromosome chr1 of --core chr1:1000-1100 is not in in.vcf.gz; it has 1"},
      {"in.vcf.gz",
       {"--core", "chr1:1000-1100", "--region", "chr1:1-5000"},
       "chromosome chr1 of --region is not in in.vcf.gz; it has 1"},
      // On a chromosome it has, but with no variant there.
      {fixture("core.vcf"),
       {"--core", "1:5000-6000", "--flank", "10"},
       "no variant lies inside the core region 1:5000-6000"},
  };
  for (const auto& [input, options, message] : cases) {
    SCOPED_TRACE(message);
    Strings arguments{input, "-o", "p", "-q"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const auto result = dir.run(kPanel, arguments);
    EXPECT_EQ(result.status, 1);
    const std::string file = input == "in.vcf.gz" ? input : fixture("core.vcf");
    // The error must still be printed under -q, as the last line and with the input's name in
    // front.
    EXPECT_EQ(lastLine(result.err), "tagsnp-panel: error: " + file + ": " + message);
  }
  // All cases share this directory, so one look at the end shows that none of the failed runs left
  // a file beside the compressed copy and its index.
  EXPECT_EQ(dir.files(), (Strings{"in.vcf.gz", "in.vcf.gz.tbi"}));
}

}  // namespace

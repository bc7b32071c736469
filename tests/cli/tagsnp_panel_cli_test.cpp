// End-to-end tests of the tagsnp-panel binary on the fixtures in data/.
#include "cli/panel_fixtures.h"
#include "support/scratch_dir.h"
#include "tagsnp/version.h"

namespace {

using cli_test::bgzipCopy;
using cli_test::fixture;
using cli_test::haveBgzipAndTabix;
using cli_test::kPanel;
using cli_test::lastLine;
using cli_test::lines;
using cli_test::programFound;
using cli_test::quoted;
using cli_test::readFile;
using cli_test::ScratchDirectory;
using cli_test::writeIndexedBcf;
using Strings = std::vector<std::string>;

// People and names files of mixed.vcf with types_numeric.tsv.
const std::string kMixedNumericPeople =
    "0101\tA-A02\n"
    "0201\tG-T11\n"
    "0301\tGTC1-\n"
    "0101\tGTA0-\n"
    "0201\tACT0-\n"
    "0201\tA-T0-\n";
// One name per character column of the people strings above, in the same order. Names such as
// 1:200:C:T spell chromosome, position, reference and alternative alleles. The last column has two
// alternatives, one longer than a base, so its characters are allele numbers: 1 for GA, 2 for T.
const std::string kMixedNames = "rs1\n1:200:C:T\nrs3\nrs4\n1:500:G:GA,T\n";

// The people file carries a number for each label, and the legend maps it back. The numbers are
// not alphabetical: A*02:01, the label of the first and the last written haplotype, gets 1 ahead
// of A*01:01.
TEST(PanelCli, TextLabelsAreNumberedWithALegend) {
  ScratchDirectory dir;
  const auto result =
      dir.run(kPanel, {fixture("mixed.vcf"), "--types", fixture("types_text.tsv"), "-o", "out"});
  ASSERT_EQ(result.status, 0) << result.err;
  // S2 is not in the table; phased, unphased, missing, indel and
  // multi-allelic columns; the 11-allele variant rs6 is left out.
  EXPECT_EQ(readFile(dir / "out.people.txt"), "1\tA-A02\n2\tG-T11\n3\tACT0-\n1\tA-T0-\n");
  // Leaving S2 out drops rows but no columns: 1:200:C:T stays although only its C is known among
  // the remaining haplotypes.
  EXPECT_EQ(readFile(dir / "out.names.txt"), kMixedNames);
  EXPECT_EQ(readFile(dir / "out.legend.tsv"),
            "number\tlabel\n1\tA*02:01\n2\tA*01:01\n3\tB*07:02\n");
  // Which sample and haplotype each people-file line is; S2 left out.
  EXPECT_EQ(readFile(dir / "out.samples.tsv"), "sample\thaplotype\nS1\t1\nS1\t2\nS3\t1\nS3\t2\n");
  // The summary goes to standard error, so standard output stays empty for a run that writes
  // files.
  EXPECT_EQ(result.out, "");
  // The facts are looked up one by one as substrings, so the text around them may change without
  // breaking the test. The counts must agree: 6 variants read are 5 kept and 1 left out, and 2
  // remaining samples give 4 haplotypes.
  for (const char* fact :
       {"3 samples (1 not in the types table, left out)", "4 haplotypes written",
        "6 variants read, 5 kept", "1 left out with more than 10 alleles", "3 types"})
    EXPECT_NE(result.err.find(fact), std::string::npos) << fact << " in\n" << result.err;
}

// Numeric labels are copied with their leading zeros (0101 stays 0101), so no legend is needed. A
// legend left by an earlier run under the same prefix must go, or it would describe numbers of
// another panel.
TEST(PanelCli, NumericLabelsAreWrittenAsTheyAreAndAnOldLegendGoes) {
  ScratchDirectory dir;
  cli_test::writeFile(dir / "out.legend.tsv", "number\tlabel\n1\tstale\n");
  const auto result = dir.run(
      kPanel, {fixture("mixed.vcf"), "--types", fixture("types_numeric.tsv"), "--output", "out"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readFile(dir / "out.people.txt"), kMixedNumericPeople);  // S2's unphased 1/1 is TT
  EXPECT_EQ(readFile(dir / "out.names.txt"), kMixedNames);
  // The numeric table covers S2 too, so there are six rows here, one for each people line and in
  // the same order.
  EXPECT_EQ(readFile(dir / "out.samples.tsv"),
            "sample\thaplotype\nS1\t1\nS1\t2\nS2\t1\nS2\t2\nS3\t1\nS3\t2\n");
  // The listing is compared whole: it proves that the planted legend is gone and that no temporary
  // file remains.
  EXPECT_EQ(dir.files(), (Strings{"out.names.txt", "out.people.txt", "out.samples.tsv",
                                  "out.variants.tsv"}));
}

TEST(PanelCli, EveryInputFormatGivesTheSameFiles) {
  ScratchDirectory dir;
  const auto gzipped = dir / "mixed.vcf.gz";
  // This is an ordinary gzip stream, not the blocked BGZF form, which gets its own case below. The
  // paths are quoted because a shell reads the command.
  ASSERT_EQ(
      std::system(("gzip -c " + quoted(fixture("mixed.vcf")) + " > " + quoted(gzipped)).c_str()),
      0);
  // The first string of each pair is both the trace label and the output prefix, so the labels
  // must differ for the runs to share one directory without overwriting each other.
  std::vector<std::pair<std::string, std::string>> inputs{{"plain", fixture("mixed.vcf")},
                                                          {"gzip", gzipped}};
  writeIndexedBcf(fixture("mixed.vcf"), dir / "mixed.bcf");
  inputs.emplace_back("bcf", dir / "mixed.bcf");
  // Without bgzip only this case is dropped; the others still run, so the test is not skipped as a
  // whole.
  if (programFound(BGZIP_PROGRAM))
    inputs.emplace_back("bgzip", bgzipCopy(dir, fixture("mixed.vcf"), "mixed.bgz.vcf.gz", false));
  for (const auto& [format, input] : inputs) {
    SCOPED_TRACE(format);
    const auto result =
        dir.run(kPanel, {input, "--types", fixture("types_numeric.tsv"), "-o", format});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(dir / (format + ".people.txt")), kMixedNumericPeople);
    EXPECT_EQ(readFile(dir / (format + ".names.txt")), kMixedNames);
  }
}

TEST(PanelCli, StandardInputIsReadAsAStream) {
  ScratchDirectory dir;
  // The shell supplies the redirection, and the input argument - makes the panel read standard
  // input. It therefore has no file name to go by and must recognise the format from the data.
  const auto result = dir.run(
      "/bin/sh", {"-c", quoted(kPanel) + " - --types " + quoted(fixture("types_numeric.tsv")) +
                            " -o out < " + quoted(fixture("mixed.vcf"))});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readFile(dir / "out.people.txt"), kMixedNumericPeople);
}

// With --core and no --types, each haplotype's alleles inside the core region form its type. Core
// variants serve only as labels and do not appear as columns in the people or names file.
TEST(PanelCli, CoreHaplotypesBecomeTypes) {
  ScratchDirectory dir;
  const auto result = dir.run(kPanel, {fixture("core.vcf"), "--core", "1:1000-1100", "-o", "out"});
  ASSERT_EQ(result.status, 0) << result.err;
  // Core alleles at 1000, 1050 (an insertion, so digits) and 1100: A0A is
  // the most frequent; G0A and A1A tie and keep their order of first
  // appearance. S4's second haplotype has a missing core allele.
  // '#' lines first name the core variants whose alleles the labels spell.
  EXPECT_EQ(readFile(dir / "out.legend.tsv"),
            "# character N of a label is the allele of core variant N (N, name, CHR:POS):\n"
            "# 1\tcore1\t1:1000\n# 2\tcore2\t1:1050\n# 3\tcore3\t1:1100\n"
            "number\tlabel\n1\tA0A\n2\tG0A\n3\tA1A\n");
  // Seven rows for eight haplotypes. Type 1 occurs three times, types 2 and 3 twice each, which is
  // the frequency order of the legend; the first row is therefore not type 1.
  EXPECT_EQ(readFile(dir / "out.people.txt"),
            "2\tCTA\n3\tTTG\n1\tCCG\n2\tCCA\n3\tTTG\n1\tTCG\n1\tCCA\n");
  EXPECT_EQ(readFile(dir / "out.names.txt"),
            "rsA\n1:999:T:C\nrsB\n");  // 999 and 1101 lie just outside
  // The first fact stops inside its parenthesis on purpose, leaving the stated reason free. The
  // variants add up: 6 read are 3 kept as columns and 3 in the core.
  for (const char* fact :
       {"7 haplotypes written (1 left out", "6 variants read, 3 kept, 3 in the core", "3 types"})
    EXPECT_NE(result.err.find(fact), std::string::npos) << fact << " in\n" << result.err;
}

// The expected names fix how the frequency is worked out: one minus the share of the commonest
// allele, among known alleles only. With the numeric types rs3 reads A, T, C, A, T, T, so T has 3
// of 6 and the frequency is 0.5, although no other allele reaches that alone. 1:200:C:T has three
// known alleles, T, T, C, giving 1/3, and rs4 has 2 of 6.
TEST(PanelCli, MinMafCountsOnlyWrittenHaplotypes) {
  struct Case {
    std::string types;
    std::string minMaf;
    Strings names;
  };
  // With types_text.tsv S2 is left out, so 1:200:C:T has only one known
  // allele (C) among the written haplotypes: frequency 0, not 1/3.
  const std::vector<Case> cases{
      {"types_text.tsv", "0.25", {"rs1", "rs3", "rs4", "1:500:G:GA,T"}},
      {"types_numeric.tsv", "0.5", {"rs1", "rs3", "1:500:G:GA,T"}},  // exactly 0.5 is kept
      {"types_numeric.tsv", "0.3", {"rs1", "1:200:C:T", "rs3", "rs4", "1:500:G:GA,T"}},
  };
  for (const auto& [types, minMaf, names] : cases) {
    SCOPED_TRACE(types + " --min-maf " + minMaf);
    // A fresh directory for each case keeps one case's names file from standing in for the next
    // one's.
    ScratchDirectory dir;
    const auto result = dir.run(kPanel, {fixture("mixed.vcf"), "--types", fixture(types),
                                         "--min-maf", minMaf, "-o", "out"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(dir / "out.names.txt"), lines(names));
    // Five is the number of columns kept without a threshold, so the difference is what --min-maf
    // removed. The variant with 11 alleles is not part of this count.
    const auto below = std::to_string(5 - names.size()) + " left out below --min-maf";
    EXPECT_NE(result.err.find(below), std::string::npos) << result.err;
  }
}

// The filter must drop the same columns from both files, or names and characters would no longer
// line up. At 0.5 columns 1, 3 and 5 remain, so A-A02 becomes AA2 and GTC1- becomes GC-.
TEST(PanelCli, MinMafFiltersThePeopleColumnsToo) {
  ScratchDirectory dir;
  const auto result =
      dir.run(kPanel, {fixture("mixed.vcf"), "--types", fixture("types_numeric.tsv"), "--min-maf",
                       "0.5", "-o", "out"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readFile(dir / "out.people.txt"),
            "0101\tAA2\n0201\tGT1\n0301\tGC-\n0101\tGA-\n0201\tAT-\n0201\tAT-\n");
}

// A region limits which variants are read but not which haplotypes are written, so all six rows
// remain.
TEST(PanelCli, RegionReadsOnlyItsVariantsThroughTheIndex) {
  if (!haveBgzipAndTabix()) GTEST_SKIP() << "bgzip or tabix not installed";
  ScratchDirectory dir;
  // The last argument asks for a tabix index beside the copy; the error test below passes false to
  // get a file without one.
  const auto bgzipped = bgzipCopy(dir, fixture("mixed.vcf"), "mixed.vcf.gz", true);
  writeIndexedBcf(fixture("mixed.vcf"), dir / "mixed.bcf");
  // Both runs write to the prefix out, so the BCF run replaces the files of the VCF run.
  for (const auto& input : {bgzipped, dir / "mixed.bcf"}) {
    SCOPED_TRACE(input);
    const auto result = dir.run(kPanel, {input, "--types", fixture("types_numeric.tsv"), "--region",
                                         "1:200-400", "-o", "out"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The region includes its first position: 1:200 is kept, while rs1 before it and 1:500 after
    // it are not. The people strings shrink to their middle three characters, A-A02 to -A0.
    EXPECT_EQ(readFile(dir / "out.names.txt"), "1:200:C:T\nrs3\nrs4\n");
    EXPECT_EQ(readFile(dir / "out.people.txt"),
              "0101\t-A0\n0201\t-T1\n0301\tTC1\n0101\tTA0\n0201\tCT0\n0201\t-T0\n");
  }
}

// The core may share its end with the region, since both stop at 1100. Types are numbered as in
// the core test without a region, but only 1:999 is left as a column: rsA and rsB lie outside
// 990-1100. Each row is thus the second character of that test's row, CTA giving T.
TEST(PanelCli, RegionWithCoreInsideIt) {
  if (!haveBgzipAndTabix()) GTEST_SKIP() << "bgzip or tabix not installed";
  ScratchDirectory dir;
  const auto bgzipped = bgzipCopy(dir, fixture("core.vcf"), "core.vcf.gz", true);
  const auto result =
      dir.run(kPanel, {bgzipped, "--region", "1:990-1100", "--core", "1:1000-1100", "-o", "out"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readFile(dir / "out.names.txt"), "1:999:T:C\n");
  EXPECT_EQ(readFile(dir / "out.people.txt"), "2\tT\n3\tT\n1\tC\n2\tC\n3\tT\n1\tC\n1\tC\n");
}

// Failures exit with 1 and one error line, and leave the output files of
// an earlier run as they were, with no temporary files beside them.
TEST(PanelCli, ErrorsLeaveEarlierOutputUntouched) {
  // Prepared inputs live in their own directory, apart from the one each case runs in, so that the
  // listing checked after a run holds output files only.
  ScratchDirectory inputs;
  Strings regionCases;
  // These paths stay empty when bgzip or tabix is not installed, and the check of unindexed
  // further down then leaves out the cases that need them.
  std::string unindexed;
  std::string indexed;
  std::string truncated;
  if (programFound(BGZIP_PROGRAM) && programFound(TABIX_PROGRAM)) {
    unindexed = bgzipCopy(inputs, fixture("mixed.vcf"), "unindexed.vcf.gz", false);
    indexed = bgzipCopy(inputs, fixture("mixed.vcf"), "indexed.vcf.gz", true);
    const auto whole = readFile(unindexed).value();
    truncated = inputs / "truncated.vcf.gz";
    // Half of the bytes cannot include the empty end-of-file block that closes a BGZF file, which
    // is what the reader looks for.
    cli_test::writeFile(truncated, whole.substr(0, whole.size() / 2));
    // The data is whole here and only the index beside it is junk, so the error can come from
    // nothing but the index.
    cli_test::writeFile(inputs / "badindex.vcf.gz", whole);
    cli_test::writeFile(inputs / "badindex.vcf.gz.tbi", "not an index\n");
  }
  struct Case {
    Strings arguments;
    // Only the start of the error line is compared, so a message may stop early, as the one ending
    // in "but neither" does.
    std::string message;  // expected after "tagsnp-panel: error: "
  };
  const auto numeric = fixture("types_numeric.tsv");
  std::vector<Case> cases{
      {{fixture("mixed.vcf"), "--types", fixture("types_missing_sample.tsv")},
       fixture("types_missing_sample.tsv") + ":3: sample S9 is not in " + fixture("mixed.vcf")},
      {{fixture("haploid.vcf"), "--core", "1:100-100"},
       fixture("haploid.vcf") + ":1:200: sample S2 has a haploid call"},
      {{fixture("mixed.vcf"), "--types", numeric, "--region", "1:1-500"},
       fixture("mixed.vcf") + ": --region needs an index"},
      {{fixture("core.vcf"), "--core", "1:2000-3000"},
       fixture("core.vcf") + ": no variant lies inside the core region 1:2000-3000"},
      {{fixture("mixed.vcf"), "--types", numeric, "--min-maf", "0.5", "--region", "1:200-200"},
       fixture("mixed.vcf") + ": --region needs an index"},
      {{fixture("nonexistent.vcf"), "--types", numeric},
       fixture("nonexistent.vcf") + ": cannot open"},
      // Two tabs in a row: htslib reads the second as part of the next name.
      {{fixture("empty_sample.vcf"), "--types", numeric},
       fixture("empty_sample.vcf") +
           ": sample 2 of the #CHROM header line has the name \"\\tS3\\n\", which holds a tab"},
      {{fixture("mixed.vcf"), "--types", fixture("nonexistent.tsv")},
       fixture("nonexistent.tsv") + ": cannot open"},
  };
  if (!unindexed.empty()) {
    cases.push_back({{unindexed, "--types", numeric, "--region", "1:1-500"},
                     unindexed + ": --region needs an index, but neither"});
    // The index itself is good here; the chromosome asked for is absent from it. That must be an
    // error and not an empty panel.
    cases.push_back({{indexed, "--types", numeric, "--region", "2:1-500"},
                     indexed + ": chromosome 2 of --region is not in " + indexed});
    cases.push_back({{truncated, "--types", numeric},
                     truncated + ": the BGZF end-of-file block is missing, so the file is "
                                 "probably truncated"});
    // --extract reads the file again, with the same check (any text serves as tags).
    cases.push_back({{truncated, "--extract", numeric},
                     truncated + ": the BGZF end-of-file block is missing, so the file is "
                                 "probably truncated"});
    const auto badIndex = inputs / "badindex.vcf.gz";
    cases.push_back({{badIndex, "--types", numeric, "-r", "1"},
                     badIndex + ": --regions needs an index, but " + badIndex +
                         ".tbi is unreadable (damaged, or not an index of this file)"});
  }
  for (const auto& [arguments, message] : cases) {
    SCOPED_TRACE(message);
    ScratchDirectory dir;
    cli_test::writeFile(dir / "out.people.txt", "old people\n");
    cli_test::writeFile(dir / "out.names.txt", "old names\n");
    // The loop binds the case as const, so the output option is appended to a copy.
    auto withOutput = arguments;
    withOutput.insert(withOutput.end(), {"-o", "out"});
    const auto result = dir.run(kPanel, withOutput);
    EXPECT_EQ(result.status, 1);
    // Libraries such as htslib may log lines of their own first, so only the last line is
    // examined. Searching backwards from position 0 can match only at the start, which makes this
    // a prefix test.
    EXPECT_EQ(lastLine(result.err).rfind("tagsnp-panel: error: " + message, 0), 0u) << result.err;
    // The exact listing rules out temporary files and also new outputs, such as a samples file,
    // written before the failure.
    EXPECT_EQ(dir.files(), (Strings{"out.names.txt", "out.people.txt"}));
    EXPECT_EQ(readFile(dir / "out.people.txt"), "old people\n");
    EXPECT_EQ(readFile(dir / "out.names.txt"), "old names\n");
  }
}

// The panel does not create missing directories. The message gives the path as typed, relative to
// the run's directory, and names the people file.
TEST(PanelCli, UnwritableOutputIsAnError) {
  ScratchDirectory dir;
  const auto result = dir.run(
      kPanel, {fixture("mixed.vcf"), "--types", fixture("types_numeric.tsv"), "-o", "missing/out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(
      result.err,
      "tagsnp-panel: error: cannot write missing/out.people.txt: No such file or directory\n");
  EXPECT_TRUE(dir.files().empty());
}

TEST(PanelCli, OneUnwritableFileLeavesEveryOtherAsItWas) {
  ScratchDirectory dir;
  cli_test::writeFile(dir / "out.people.txt", "old people\n");
  // A directory with the name of an output cannot be replaced by a file, which makes one output
  // fail while the others could be written.
  std::filesystem::create_directory(dir / "out.names.txt");
  const auto result =
      dir.run(kPanel, {fixture("mixed.vcf"), "--types", fixture("types_text.tsv"), "-o", "out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "tagsnp-panel: error: cannot write out.names.txt: Is a directory\n");
  EXPECT_EQ(readFile(dir / "out.people.txt"), "old people\n");
  // A run with text labels would also write a legend; neither that nor the samples and variants
  // files may appear once one output has failed.
  EXPECT_EQ(dir.files(), (Strings{"out.names.txt", "out.people.txt"}));
}

// Writing the files of a run is one step as seen by other runs. If they interleaved, the people
// file of one run could lie beside the names file of the other, with 5 columns against 3 names.
TEST(PanelCli, RunsRacingOnOnePrefixLeaveOneRunsWholeSet) {
  ScratchDirectory dir;
  // Five columns from one run, three from the other.
  const std::string first = quoted(kPanel) + " " + quoted(fixture("mixed.vcf")) + " --types " +
                            quoted(fixture("types_numeric.tsv")) + " -q -o out";
  const std::string second =
      quoted(kPanel) + " " + quoted(fixture("core.vcf")) + " --core 1:1000-1100 -q -o out";
  // How two processes interleave varies from run to run, so one round would prove little.
  for (int round = 0; round < 20; ++round) {
    // Both commands run in the background, and wait holds the shell until they have ended, so the
    // files read next are final.
    const auto result = dir.run("/bin/sh", {"-c", first + " & " + second + " & wait"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto people = readFile(dir / "out.people.txt").value();
    const auto names = readFile(dir / "out.names.txt").value();
    // The columns are the characters between the first tab and the first newline: in 0101, tab,
    // A-A02 the tab is at 4 and the newline at 10, so 10 - 4 - 1 = 5.
    const auto columns = people.find('\n') - people.find('\t') - 1;
    EXPECT_EQ(static_cast<std::size_t>(std::count(names.begin(), names.end(), '\n')), columns)
        << "round " << round;
  }
}

// Mistakes in the command line exit with 2, unlike the status 1 of input and output failures, and
// are found before anything is written.
TEST(PanelCli, UsageErrorsExitWithTwo) {
  const auto vcf = fixture("mixed.vcf");
  const auto types = fixture("types_numeric.tsv");
  const std::vector<Strings> cases{
      {vcf, "--types", types},                                  // no -o
      {"--types", types, "-o", "out"},                          // no input
      {vcf, "-o", "out"},                                       // neither --types nor --core
      {vcf, "--types", types, "--core", "1:1-5", "-o", "out"},  // both
      {vcf, "--core", "1:5-1", "-o", "out"},
      {vcf, "--core", "1:", "-o", "out"},
      {vcf, "--types", types, "--region", "1:0-10", "-o", "out"},
      {vcf, "--core", "1:100-200", "--region", "1:150-300", "-o", "out"},  // core not inside region
      {vcf, "--core", "1:100-200", "--region", "2:1-300", "-o", "out"},
      {vcf, "--types", types, "--min-maf", "0.7", "-o", "out"},
      {vcf, "--types", types, "--min-maf", "x", "-o", "out"},
      {vcf, "--types", types, "--frobnicate", "-o", "out"},
  };
  for (const auto& arguments : cases) {
    ScratchDirectory dir;
    const auto result = dir.run(kPanel, arguments);
    // The joined arguments identify the failing case in the messages, as no trace is set in this
    // loop.
    std::string shown;
    for (const auto& argument : arguments) shown += argument + " ";
    EXPECT_EQ(result.status, 2) << shown << "\n" << result.err;
    EXPECT_EQ(result.err.rfind("tagsnp-panel: error: ", 0), 0u) << shown << "\n" << result.err;
    EXPECT_TRUE(dir.files().empty()) << shown;
  }
}

TEST(PanelCli, HelpAndVersionGoToStandardOutput) {
  ScratchDirectory dir;
  for (const char* flag : {"-h", "--help"}) {
    const auto help = dir.run(kPanel, {flag});
    EXPECT_EQ(help.status, 0);
    // One usage block, first, as the manual page's SYNOPSIS takes it, then
    // the one-sentence description.
    EXPECT_TRUE(help.out.starts_with("Usage: tagsnp-panel INPUT ")) << help.out;
    // The search starts at 1 to pass over the block found at position 0, so a hit would be a
    // second usage block.
    EXPECT_EQ(help.out.find("Usage:", 1), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find(" TEXT"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("\n\nTurns a phased VCF/BCF file into a people file and a names file "
                            "for tagsnp.\n\n"),
              std::string::npos)
        << help.out;
    EXPECT_NE(help.out.find("--core"), std::string::npos);
    EXPECT_EQ(help.err, "");
  }
  for (const char* flag : {"-V", "--version"}) {
    const auto version = dir.run(kPanel, {flag});
    EXPECT_EQ(version.status, 0);
    // The adjacent literals are joined at compile time, so TAGSNP_VERSION must be a string
    // literal. The newline after it proves that nothing follows the version on its line.
    EXPECT_TRUE(version.out.starts_with("tagsnp-panel " TAGSNP_VERSION "\nzlib ")) << version.out;
    EXPECT_NE(version.out.find("\nhtslib "), std::string::npos) << version.out;
    EXPECT_NE(version.out.find("\nLicence: MIT"), std::string::npos) << version.out;
  }
}

}  // namespace

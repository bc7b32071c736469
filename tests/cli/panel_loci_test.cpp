// tagsnp-panel --cores-file: many core panels from one read of the example
// VCF, each equal to the panel of a single --core run over its window.
#include <filesystem>

#include "cli/panel_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using cli_test::exampleVcf;
using cli_test::kPanel;
using cli_test::lastLine;
using cli_test::readFile;
using cli_test::ScratchDirectory;
using cli_test::writeFile;
using Strings = std::vector<std::string>;

// A written panel is these five files, each named by its prefix plus one suffix. The single run
// for locus A uses the prefix "A", while a --cores-file run with -o many puts the locus name in
// between, as in many.A.people.txt. The tests loop over this list both to compare panels and to
// plant files of an earlier run.
const Strings kPanelSuffixes{".people.txt", ".names.txt", ".variants.tsv", ".samples.tsv",
                             ".legend.tsv"};

// Three loci of the example, B and C overlapping, C with its own flank.
const std::string kLoci =
    "# HLA-like cores of the example\n"
    "20:1,998,000-1,998,500\tA\n"
    "20:2000000-2001000 B\n"
    "\n"
    "20:2000500-2002000  C  500\n";

// The same loci as kLoci, rewritten as the --core and --region arguments of a single run. The
// window is spelled out by hand so that the expected side does not depend on the tool's own flank
// arithmetic.
struct LocusCase {
  std::string name;
  std::string core;
  std::string window;  // the core widened by its flank
};

// A and B take the --flank 3000 of the test: A starts at 1998000 - 3000 = 1995000 and ends at
// 1998500 + 3000 = 2001500. C carries its own flank of 500, which wins over the option, so its
// window is 2000500 - 500 = 2000000 to 2002000 + 500 = 2002500. A new row in kLoci needs its row
// here.
const std::vector<LocusCase> kLocusCases{
    {"A", "20:1998000-1998500", "20:1995000-2001500"},
    {"B", "20:2000000-2001000", "20:1997000-2004000"},
    {"C", "20:2000500-2002000", "20:2000000-2002500"},
};

// Compares three routes to the same panels: one pass over the plain VCF (prefix many), jumps
// through the index of a BCF copy (prefix jumped), and one --core run per locus. The single runs
// are the reference, and the five files of both loci runs must match them byte for byte.
TEST(PanelLoci, EachLocusEqualsASingleCoreRunOverItsWindow) {
  ScratchDirectory dir;
  writeFile(dir / "loci.txt", kLoci);
  // The example is a plain VCF here, so this run has to go through the file as a stream, which the
  // summary line below confirms. The loci file is named relative to the scratch directory, where
  // the command runs.
  const auto streamed = dir.run(kPanel, {exampleVcf(), "--cores-file", "loci.txt", "--flank",
                                         "3000", "--min-maf", "0.02", "-o", "many"});
  ASSERT_EQ(streamed.status, 0) << streamed.err;
  EXPECT_EQ(
      streamed.err,
      "tagsnp-panel: 101 variants in the loci's windows, read as a stream; 3 of 3 loci written, "
      "listed in many.loci.tsv\n");
  // Columns as bcftools counts them: view -q 0.02:minor -r WINDOW, less the core.
  EXPECT_EQ(readFile(dir / "many.loci.tsv"),
            "name\tcore\tregion\thaplotypes\ttypes\tsingletons\tcolumns\tstatus\n"
            "A\t20:1998000-1998500\t20:1995000-2001500\t120\t5\t1\t15\twritten\n"
            "B\t20:2000000-2001000\t20:1997000-2004000\t120\t5\t1\t20\twritten\n"
            "C\t20:2000500-2002000\t20:2000000-2002500\t120\t5\t1\t7\twritten\n");

  // The single runs read their window through an index; so may the loci run.
  cli_test::writeIndexedBcf(exampleVcf(), dir / "example.bcf");
  // Same loci and options as the streamed run. Only the input, which now has a .csi index beside
  // it, and the prefix differ, so a difference in the files can only come from the way the records
  // are read.
  const auto indexed = dir.run(kPanel, {"example.bcf", "--cores-file", "loci.txt", "--flank",
                                        "3000", "--min-maf", "0.02", "-o", "jumped", "-q"});
  ASSERT_EQ(indexed.status, 0) << indexed.err;
  for (const auto& locus : kLocusCases) {
    const auto single =
        dir.run(kPanel, {"example.bcf", "--core", locus.core, "--region", locus.window, "--min-maf",
                         "0.02", "-o", locus.name, "-q"});
    ASSERT_EQ(single.status, 0) << single.err;
    for (const auto& suffix : kPanelSuffixes) {
      const auto expected = readFile(dir / (locus.name + suffix));
      // readFile gives an empty optional for a file that is not there, and two of those compare
      // equal. Without this check the comparisons below would pass when no run had written the
      // file.
      ASSERT_TRUE(expected) << locus.name << suffix;
      EXPECT_EQ(readFile(dir / ("many." + locus.name + suffix)), expected) << locus.name << suffix;
      EXPECT_EQ(readFile(dir / ("jumped." + locus.name + suffix)), expected)
          << locus.name << suffix;
    }
  }
  // The table of loci holds neither the prefix nor the name of the input, so the two runs can be
  // compared whole.
  EXPECT_EQ(readFile(dir / "jumped.loci.tsv"), readFile(dir / "many.loci.tsv"));
}

// Each row after the first is skipped for a different reason: its chromosome is absent, its region
// holds no variant, or nothing is left once the core is taken out. A skipped locus gives a warning
// and a row with zero counts, and the run still succeeds because B is written.
TEST(PanelLoci, LociWithoutVariantsAreReportedAndSkipped) {
  ScratchDirectory dir;
  writeFile(dir / "cores.bed",
            "track name=cores\n"
            "20\t1999999\t2001000\tB\n"
            "21\t0\t100\tother_chromosome\n"
            "20\t99\t200\tearly\t1000\n"
            "20\t2009000\t2009100\tno_columns\t0\n");
  // Files of an earlier run of a locus now skipped must not pass for its panel.
  for (const auto& suffix : kPanelSuffixes) writeFile(dir / ("p.early" + suffix), "old\n");
  const auto result =
      dir.run(kPanel, {exampleVcf(), "--cores-file", "cores.bed", "--flank", "3000", "-o", "p"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(
      result.err,
      "tagsnp-panel: warning: cores.bed:3: locus other_chromosome skipped: chromosome 21 is "
      "not in the file; it has 20\n"
      "tagsnp-panel: warning: cores.bed:4: locus early skipped: no variant lies in its "
      "region 20:1-1200\n"
      "tagsnp-panel: warning: cores.bed:5: locus no_columns skipped: no variant is left to "
      "write\n"
      "tagsnp-panel: 80 variants in the loci's windows, read as a stream; 1 of 4 loci written, "
      "listed in p.loci.tsv\n");
  EXPECT_EQ(readFile(dir / "p.loci.tsv"),
            "name\tcore\tregion\thaplotypes\ttypes\tsingletons\tcolumns\tstatus\n"
            "B\t20:2000000-2001000\t20:1997000-2004000\t120\t5\t1\t69\twritten\n"
            "other_chromosome\t21:1-100\t21:1-3100\t0\t0\t0\t0\tskipped: chromosome 21 is "
            "not in the file; it has 20\n"
            "early\t20:100-200\t20:1-1200\t0\t0\t0\t0\tskipped: no variant lies in its region "
            "20:1-1200\n"
            "no_columns\t20:2009001-2009100\t20:2009001-2009100\t0\t0\t0\t0\tskipped: no "
            "variant is left to write\n");
  // The planted p.early files are gone, so a skipped locus clears what an earlier run left under
  // its name. This must be checked before the BCF copy and the later runs add their own files to
  // the directory.
  EXPECT_EQ(dir.files(), (Strings{"cores.bed", "p.B.legend.tsv", "p.B.names.txt", "p.B.people.txt",
                                  "p.B.samples.tsv", "p.B.variants.tsv", "p.loci.tsv"}));

  // Through an index, a chromosome the file lacks is skipped alike.
  cli_test::writeIndexedBcf(exampleVcf(), dir / "example.bcf");
  const auto indexed =
      dir.run(kPanel, {"example.bcf", "--cores-file", "cores.bed", "--flank", "3000", "-o", "i"});
  ASSERT_EQ(indexed.status, 0) << indexed.err;
  EXPECT_EQ(readFile(dir / "i.loci.tsv"), readFile(dir / "p.loci.tsv"));
  EXPECT_EQ(readFile(dir / "i.B.people.txt"), readFile(dir / "p.B.people.txt"));

  // Both loci are skipped here: X is on a chromosome the file lacks, and Y with its flank of 10
  // covers 20:90-210, far before the first variant of the example. When no locus is left the run
  // fails with status 1 and does not write even the table of loci.
  writeFile(dir / "empty.txt", "21:1-100 X\n20:100-200 Y\n");
  const auto none =
      dir.run(kPanel, {exampleVcf(), "--cores-file", "empty.txt", "--flank", "10", "-o", "q"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(lastLine(none.err),
            "tagsnp-panel: error: empty.txt: no locus has a panel to write; every one was skipped");
  EXPECT_FALSE(std::filesystem::exists(dir / "q.loci.tsv"));
}

// C is the last of the three loci, so A and B come before it in the file and have panels of their
// own. The run must still leave none of them, because the outputs of all loci appear together or
// not at all.
TEST(PanelLoci, AFileThatCannotBeWrittenCommitsNone) {
  ScratchDirectory dir;
  writeFile(dir / "loci.txt", kLoci);
  // A directory under the name of an output cannot be replaced by a file, which makes just this
  // one output fail. It is in the expected listing below because it has to stay where it was.
  std::filesystem::create_directory(dir / "p.C.people.txt");
  const auto result =
      dir.run(kPanel, {exampleVcf(), "--cores-file", "loci.txt", "--flank", "3000", "-o", "p"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(dir.files(), (Strings{"loci.txt", "p.C.people.txt"})) << result.err;
}

// Neighbouring loci share variants, so many of them are being collected at the same time. The test
// checks that this does not need a file descriptor per output, and that sharing the records does
// not change the panel of any locus.
TEST(PanelLoci, ManyOverlappingLociHoldFewFilesOpenAndEachEqualsItsSingleRun) {
  ScratchDirectory dir;
  // 60 loci, each overlapping the next, 180 files under a limit of 64 open
  // files; each locus's files are those of its own --core --region run, and
  // a locus that run rejects is skipped (with --snps-only on both).
  std::string loci;
  // Cores are 500 bases long and start 250 bases apart, so each shares half its length with the
  // next: L0 is 1995000-1995499 and L1 is 1995250-1995749. The loop further down repeats this
  // arithmetic and must change with it.
  for (int index = 0; index < 60; ++index) {
    const int start = 1995000 + index * 250;
    loci += "20:" + std::to_string(start) + "-" + std::to_string(start + 499) + " L" +
            std::to_string(index) + "\n";
  }
  writeFile(dir / "many.txt", loci);
  // The last argument puts the ulimit in front of the command, so the limit holds for this run
  // alone. The single runs below go without it.
  const auto result = dir.run(
      kPanel,
      {exampleVcf(), "--cores-file", "many.txt", "--flank", "1000", "--snps-only", "-o", "m", "-q"},
      {"ulimit -n 64 && ", ""});
  ASSERT_EQ(result.status, 0) << result.err;
  cli_test::writeIndexedBcf(exampleVcf(), dir / "example.bcf");
  int written = 0;
  for (int index = 0; index < 60; ++index) {
    const int start = 1995000 + index * 250;
    const std::string core = "20:" + std::to_string(start) + "-" + std::to_string(start + 499);
    // The flank of 1000 on both sides of the core, worked out by hand: for L0 the window is
    // 1994000-1996499.
    const std::string window =
        "20:" + std::to_string(start - 1000) + "-" + std::to_string(start + 1499);
    const std::string name = "L" + std::to_string(index);
    // The status is not asserted, because a single run may reject a locus that has nothing to
    // write. That outcome is then the expected one for the loci run as well.
    const auto single = dir.run(kPanel, {"example.bcf", "--core", core, "--region", window,
                                         "--snps-only", "-o", "one", "-q"});
    for (const auto& suffix : kPanelSuffixes) {
      // All the single runs share the prefix "one", so after a rejected run the files of an
      // earlier locus could still be lying there. The status therefore decides: a rejected run
      // expects no file, which is the empty optional that readFile gives for a missing m.NAME
      // file.
      const auto expected = single.status == 0 ? readFile(dir / ("one" + suffix)) : std::nullopt;
      EXPECT_EQ(readFile(dir / ("m." + name + suffix)), expected) << name << suffix;
    }
    written += single.status == 0 ? 1 : 0;
  }
  // If every single run failed, the comparisons above would only match missing files with missing
  // files. More than 40 of the 60 loci must have real panels for the test to mean something.
  EXPECT_GT(written, 40);
}

// A single pass can close a locus only if no later record can belong to it, so the input has to be
// sorted. The test breaks that order in two ways, within a chromosome and between chromosomes, and
// expects an error and no output for both.
TEST(PanelLoci, AFileOutOfOrderIsAnError) {
  ScratchDirectory dir;
  // The example with its 11th and 12th records swapped, or with a record
  // of chromosome 21 between its first two.
  const auto text = readFile(exampleVcf()).value();
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const auto end = text.find('\n', start);
    // The newline stays on each piece, so joining the pieces gives the text back and whole records
    // can be moved about.
    lines.push_back(text.substr(start, end - start + 1));
    start = end + 1;
  }
  // Ends as the index of the first record, which makes lines[first - 1] the #CHROM row. Both
  // damaged files are built from these two positions.
  std::size_t first = 0;
  while (lines[first].starts_with('#')) ++first;
  auto swapped = lines;
  // Offsets 10 and 11 are the 11th and 12th records. After the swap the one at 1996143 comes
  // before the one at 1995891, the pair named in the expected message.
  std::swap(swapped[first + 10], swapped[first + 11]);
  std::string unsorted;
  for (const auto& line : swapped) unsorted += line;
  writeFile(dir / "unsorted.vcf", unsorted);
  auto other = lines[first];
  // Only the two characters of the chromosome change from 20 to 21. Position, alleles and
  // genotypes stay those of the first record, so the line remains a valid record.
  other.replace(0, 2, "21");
  const auto header = text.find("#CHROM");
  // The contig line for 21 goes in just before the #CHROM row, so that the header declares both
  // chromosomes. The records then run 20, 21, 20, and the third one returns to a chromosome
  // already left.
  writeFile(dir / "chromosomes.vcf", text.substr(0, header) + "##contig=<ID=21>\n" +
                                         lines[first - 1] + lines[first] + other +
                                         lines[first + 1]);
  // With the flank of 1000, A covers 1994000 to 1997000, so both swapped records fall in its
  // window. B makes chromosome 21 one that the run has to read as well.
  writeFile(dir / "l.txt", "20:1995000-1996000 A\n21:1-2000000 B\n");
  const auto unsortedRun =
      dir.run(kPanel, {"unsorted.vcf", "--cores-file", "l.txt", "--flank", "1000", "-o", "p"});
  EXPECT_EQ(unsortedRun.status, 1);
  EXPECT_EQ(lastLine(unsortedRun.err),
            "tagsnp-panel: error: unsorted.vcf:20:1995891: the variant comes after 20:1996143; "
            "--cores-file reads every locus in one pass and needs the file sorted by position "
            "(bcftools sort)");
  const auto chromosomesRun =
      dir.run(kPanel, {"chromosomes.vcf", "--cores-file", "l.txt", "--flank", "1000", "-o", "p"});
  EXPECT_EQ(chromosomesRun.status, 1);
  EXPECT_NE(chromosomesRun.err.find("chromosome 20 comes again after 21"), std::string::npos)
      << chromosomesRun.err;
  EXPECT_EQ(dir.files(), (Strings{"chromosomes.vcf", "l.txt", "unsorted.vcf"}));
}

struct LociError {
  std::string file;     // name of the loci file
  std::string content;  // its text
  Strings options;      // beyond INPUT, --cores-file FILE and -o p
  int status;
  std::string message;  // the last line of standard error
};

// Each case changes one thing in an otherwise plausible command. Faults in the loci file exit with
// 1 and name the file and, where there is one, the line. Faults in the options exit with 2 and end
// with the hint to --help.
TEST(PanelLoci, BadLociFilesAndOptionsAreErrorsThatWriteNothing) {
  const std::vector<LociError> cases{
      {"l.txt",
       "20:5-1 A\n",
       {"--flank", "1"},
       1,
       "l.txt:1: '20:5-1' is not a region CHR:BEG-END (1-based, both ends included)"},
      {"l.txt",
       "# x\n20:1-5\n",
       {"--flank", "1"},
       1,
       "l.txt:2: expected CHR:BEG-END, NAME and an optional FLANK"},
      {"l.txt",
       "20:1-5 A 10 more\n",
       {},
       1,
       "l.txt:1: expected CHR:BEG-END, NAME and an optional FLANK"},
      {"l.txt", "20:1-5 A ten\n", {}, 1, "l.txt:1: the flank 'ten' is not a whole number of bases"},
      {"l.txt", "20:1-5 A\n", {}, 1, "l.txt:1: no flank: give --flank BP or a FLANK column"},
      {"l.txt",
       "20:1-5 A\n\n20:9-10 A 5\n",
       {"--flank", "1"},
       1,
       "l.txt:3: locus name 'A' is already used on line 1"},
      {"l.txt",
       "20:1-5 hla/a\n",
       {"--flank", "1"},
       1,
       "l.txt:1: locus name 'hla/a' holds '/', which would put its files in another directory"},
      {"l.txt",
       "20:1-5 ..\n",
       {"--flank", "1"},
       1,
       "l.txt:1: locus name '..' starts with '.', which would hide its files or leave the "
       "directory"},
      {"l.bed", "20\t10\t5\tA\n", {"--flank", "1"}, 1, "l.bed:1: END must be greater than START"},
      {"l.bed",
       "20\t1\t5\n",
       {"--flank", "1"},
       1,
       "l.bed:1: expected CHR, START, END, NAME and an optional FLANK separated by tabs"},
      {"l.bed",
       "20\t1\t5\tA\t0\t+\n",
       {"--flank", "1"},
       1,
       "l.bed:1: expected CHR, START, END, NAME and an optional FLANK separated by tabs"},
      {"l.bed",
       "20\t1\t5\tHLA A\n",
       {"--flank", "1"},
       1,
       "l.bed:1: locus name 'HLA A' holds a blank or control character; give one word"},
      // Names become files and workflow jobs: nothing a shell would read.
      {"l.txt",
       "20:1-5\t$(id>PWNED)\n",
       {"--flank", "1"},
       1,
       "l.txt:1: locus name '$(id>PWNED)' holds '$'; a locus name is letters, digits, '.', '_' "
       "and '-'"},
      {"l.txt", "20:1-5\tA*02\n", {"--flank", "1"}, 1,
       "l.txt:1: locus name 'A*02' holds '*'; a locus name is letters, digits, '.', '_' and '-'"},
      {"l.txt", "# nothing\n", {"--flank", "1"}, 1, "l.txt: the loci file holds no locus"},
      {"l.txt", "20:1-5 A\n", {"--flank", "-3"}, 2, "Run with --help for more information."},
      {"l.txt",
       "20:1-5 A\n",
       {"--flank", "1", "--core", "20:1-5"},
       2,
       "Run with --help for more information."},
      {"l.txt",
       "20:1-5 A\n",
       {"--flank", "1", "--region", "20:1-5"},
       2,
       "Run with --help for more information."},
  };
  for (const auto& test : cases) {
    // A fresh directory for each case, so that the listing at the end of the loop shows exactly
    // what this run left behind.
    ScratchDirectory dir;
    writeFile(dir / test.file, test.content);
    Strings arguments{exampleVcf(), "--cores-file", test.file, "-o", "p"};
    arguments.insert(arguments.end(), test.options.begin(), test.options.end());
    const auto result = dir.run(kPanel, arguments);
    EXPECT_EQ(result.status, test.status) << test.content;
    // Only errors with status 1 end in the tool's own error line. For status 2 the last line is
    // the hint to --help, which has no prefix.
    const std::string prefix = test.status == 1 ? "tagsnp-panel: error: " : "";
    EXPECT_EQ(lastLine(result.err), prefix + test.message) << test.content;
    EXPECT_EQ(dir.files(), Strings{test.file}) << test.content;
  }
  ScratchDirectory dir;
  writeFile(dir / "l.txt", "20:2000000-2001000 B\n");
  cli_test::writeIndexedBcf(exampleVcf(), dir / "example.bcf");
  // Overwrites the index just built, so a file of the right name exists but cannot be read. The
  // run must stop there and not fall back to streaming, which would hide the damage.
  writeFile(dir / "example.bcf.csi", "not an index");
  const auto damaged =
      dir.run(kPanel, {"example.bcf", "--cores-file", "l.txt", "--flank", "10", "-o", "p"});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(lastLine(damaged.err),
            "tagsnp-panel: error: example.bcf: --cores-file reads through an index when the file "
            "has one, but example.bcf.csi is unreadable (damaged, or not an index of this file); "
            "make it again with bcftools index");
  EXPECT_EQ(dir.files(), (Strings{"example.bcf", "example.bcf.csi", "l.txt"}));

}

}  // namespace

namespace {

TEST(PanelLoci, ASignalMidRunRemovesEveryTemporaryAndKeepsTheOldFiles) {
  // The VCF comes through a FIFO whose writer stops past the loci and holds
  // the pipe open: their files then wait as temporaries for the run's end,
  // which the signal brings first. One thread, so that no batch read ahead
  // holds the records back; job control, so that INT reaches a background job.
  for (const char* signal : {"INT", "TERM", "HUP"}) {
    SCOPED_TRACE(signal);
    ScratchDirectory dir;
    // Ten loci: more temporaries at once than a fixed table of them held.
    std::string loci;
    // L9 is the last locus, with core 2000700-2000900 and a window that ends at 2001400. The
    // writer below passes records up to 2003000, so every locus is complete before the input
    // stalls.
    for (int i = 0; i < 10; ++i)
      loci += "20:" + std::to_string(1998000 + 300 * i) + "-" + std::to_string(1998200 + 300 * i) +
              " L" + std::to_string(i) + "\n";
    writeFile(dir / "loci.txt", loci);
    // L0 already has files from an earlier run. The interrupted run must leave them untouched,
    // since its own versions never get past the temporaries.
    for (const auto& suffix : kPanelSuffixes) writeFile(dir / ("many.L0" + suffix), "old\n");
    // The script prints three lines: the number of temporaries before the signal, the exit status,
    // and the number left after it. It polls for up to 200 x 0.05 = 10 seconds for the first
    // temporary, then waits a little for the rest. The exec turns the writer's subshell into the
    // sleep, so that killing $writer ends it directly.
    const std::string script =
        "set -m; mkfifo in.vcf; "
        "(awk '/^#/ || $2 < 2003000' " +
        cli_test::quoted(exampleVcf()) +
        "; exec sleep 20) > in.vcf & "
        "writer=$!; " +
        cli_test::quoted(kPanel) +
        " in.vcf --cores-file loci.txt --flank 500 --threads 1 -o many -q & panel=$!; "
        "for i in $(seq 200); do ls -a | grep -q '^\\.many\\.' && break; sleep 0.05; done; "
        "sleep 0.3; ls -a | grep -c '^\\.many\\.'; kill -" +
        std::string(signal) +
        " $panel; wait $panel; "
        "echo status $?; kill $writer; ls -a | grep -c '^\\.many\\.'; true";
    const auto result = dir.run("bash", {"-c", script});
    Strings lines;
    for (std::size_t at = 0; at < result.out.size();) {
      const std::size_t end = result.out.find('\n', at);
      lines.push_back(result.out.substr(at, end - at));
      at = end == std::string::npos ? result.out.size() : end + 1;
    }
    // The checks below go by position, so anything else on standard output, or a script that
    // stopped early, has to fail here first.
    ASSERT_EQ(lines.size(), 3u) << result.out << result.err;
    // A run that had not yet made a temporary when the signal came would pass the last check
    // without having removed anything.
    EXPECT_NE(lines[0], "0") << "no temporary before the signal";
    // A shell reports a process ended by a signal as 128 plus its number, so INT gives 130, TERM
    // 143 and HUP 129.
    const int number = std::string(signal) == "INT" ? 2 : std::string(signal) == "TERM" ? 15 : 1;
    EXPECT_EQ(lines[1], "status " + std::to_string(128 + number));
    EXPECT_EQ(lines[2], "0") << "temporaries left";
    for (const auto& suffix : kPanelSuffixes)
      EXPECT_EQ(readFile(dir / ("many.L0" + suffix)), "old\n") << suffix;
  }
}

}  // namespace

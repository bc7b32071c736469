// tagsnp-panel's regions and samples on the shipped example VCF, checked
// against what bcftools selects for the same region or samples.
#include <fstream>
#include <sstream>

#include "cli/panel_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using cli_test::bgzipCopy;
using cli_test::exampleVcf;
using cli_test::haveBgzipAndTabix;
using cli_test::kPanel;
using cli_test::lastLine;
using cli_test::programFound;
using cli_test::quoted;
using cli_test::readFile;
using cli_test::ScratchDirectory;
using Strings = std::vector<std::string>;

const std::string kBcftools = BCFTOOLS_PROGRAM;

// A types table for the example's samples: each sample's two haplotypes get
// the types 1 to 4 in turn, so every run has the same labels.
std::string writeExampleTypes(const ScratchDirectory& dir) {
  std::ifstream in(exampleVcf());
  std::string line;
  // The loop has no body: it leaves the #CHROM row, which names the samples, in line.
  while (std::getline(in, line) && !line.starts_with("#CHROM")) {
  }
  std::istringstream fields(line);
  std::string field;
  std::string table;
  for (int column = 0; std::getline(fields, field, '\t'); ++column) {
    // The first nine columns of the #CHROM row, CHROM to FORMAT, are fixed by the VCF format.
    // Sample names start at column 9.
    if (column < 9) continue;
    // The first sample, in column 9, gets 1 + 9 % 4 = 2 and 1 + 10 % 4 = 3, the next one 3 and 4,
    // then 4 and 1. Over 60 samples each type is given to 30 of the 120 haplotypes, so none is a
    // singleton.
    table += field + '\t' + std::to_string(1 + column % 4) + '\t' +
             std::to_string(1 + (column + 1) % 4) + '\n';
  }
  const auto path = dir / "types.tsv";
  cli_test::writeFile(path, table);
  return path;
}

// The text of the two files that the tests compare, or "missing" for a file that was not written.
struct Panel {
  std::string people;
  std::string names;
};

// Haplotypes are typed by the types table, or by a core region when the
// samples are chosen (the table names every sample).
Panel runPanel(const ScratchDirectory& dir, const std::string& input, Strings options,
               const std::string& prefix, bool byCore = false) {
  Strings arguments{input, "-o", prefix, "-q"};
  if (byCore)
    arguments.insert(arguments.end(), {"--core", "20:2000000-2001000"});
  else
    arguments.insert(arguments.end(), {"--types", dir / "types.tsv"});
  arguments.insert(arguments.end(), options.begin(), options.end());
  const auto result = dir.run(kPanel, arguments);
  EXPECT_EQ(result.status, 0) << result.err;
  // The run is made with -q, so even a warning counts as a failure here.
  EXPECT_EQ(result.err, "");
  return {readFile(dir / (prefix + ".people.txt")).value_or("missing"),
          readFile(dir / (prefix + ".names.txt")).value_or("missing")};
}

// The panel tagsnp-panel builds from what `bcftools view OPTIONS` selects.
Panel bcftoolsPanel(const ScratchDirectory& dir, const std::string& input,
                    const std::string& bcftoolsOptions, const std::string& prefix,
                    bool byCore = false) {
  const auto selected = dir / (prefix + ".selected.vcf");
  // The options are left unquoted so that the shell splits them into words. The paths are quoted.
  const std::string command = quoted(kBcftools) + " view " + bcftoolsOptions + " " + quoted(input) +
                              " > " + quoted(selected);
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  // No selection options are passed on: bcftools has already made the choice, and the tool takes
  // everything in the selected file. The two panels can then differ only if the selections do.
  return runPanel(dir, selected, {}, prefix, byCore);
}

// Gives every test its own scratch directory with the types table and an indexed bgzip copy of the
// example. Skipping in SetUp keeps the test body from running when one of the programs is not
// there.
class ExampleRegions : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveBgzipAndTabix() || !programFound(kBcftools))
      GTEST_SKIP() << "bgzip, tabix or bcftools not installed";
    writeExampleTypes(dir_);
    indexed_ = bgzipCopy(dir_, exampleVcf(), "chr20.vcf.gz", true);
  }
  ScratchDirectory dir_;
  std::string indexed_;
};

TEST_F(ExampleRegions, EveryRegionFormSelectsWhatBcftoolsSelects) {
  // The two files describe the same regions in different conventions. The BED row 2005000 to
  // 2005500 counts from 0 and so means 2005001-2005500, which is what the tab-separated file says
  // directly.
  cli_test::writeFile(dir_ / "regions.bed",
                      "track name=x\n20\t1999999\t2001000\n20\t2005000\t2005500\n");
  cli_test::writeFile(dir_ / "regions.tsv",
                      "# CHR BEG END\n20\t2000000\t2001000\n20\t2005001\t2005500\n");
  struct Case {
    Strings ours;
    std::string bcftools;  // options of bcftools view selecting the same variants
  };
  const std::vector<Case> cases{
      {{"--region", "20:2000000-2003000"}, "-r 20:2000000-2003000"},
      {{"-r", "20"}, "-r 20"},
      {{"-r", "20:1995264"}, "-r 20:1995264"},
      {{"-r", "20:2005000-"}, "-r 20:2005000-"},
      {{"-r", "20:1,995,000-1,999,999"}, "-r 20:1995000-1999999"},
      // Overlapping regions give each variant once, in file order.
      {{"-r", "20:2000000-2004000,20:1996000-2002000"}, "-r 20:1996000-2004000"},
      {{"-R", dir_ / "regions.bed"}, "-r 20:2000000-2001000,20:2005001-2005500"},
      {{"-R", dir_ / "regions.tsv"}, "-r 20:2000000-2001000,20:2005001-2005500"},
  };
  int index = 0;
  for (const auto& [ours, bcftools] : cases) {
    SCOPED_TRACE(bcftools);
    const auto prefix = "case" + std::to_string(index++);
    // By default bcftools also returns records that start before the region and reach into it,
    // such as a long deletion. With pos it goes by the start position alone, the rule the panel is
    // compared with. The "b" keeps its files apart from those of the run under test.
    const auto expected =
        bcftoolsPanel(dir_, indexed_, "--regions-overlap pos " + bcftools, prefix + "b");
    const auto got = runPanel(dir_, indexed_, ours, prefix);
    // Two empty panels would be equal too, so the reference must have content.
    EXPECT_NE(expected.names, "");
    EXPECT_EQ(got.names, expected.names);
    EXPECT_EQ(got.people, expected.people);
  }
}

TEST_F(ExampleRegions, SamplesAreChosenAsBcftoolsChoosesThem) {
  // The list is out of order and has a Windows line ending and a blank line, none of which may
  // change the samples chosen.
  cli_test::writeFile(dir_ / "samples.txt", "HG00097\nHG00100\r\n\nHG00096\n");
  struct Case {
    Strings ours;
    std::string bcftools;
  };
  // The bcftools lists are in one fixed order while ours are shuffled, so the order in which
  // samples are asked for must not show in the panel. A leading ^ excludes the samples listed, in
  // a list and in front of a file name alike.
  const std::vector<Case> cases{
      {{"-s", "HG00096,HG00100,HG00097"}, "-s HG00096,HG00097,HG00100"},
      {{"-s", "^HG00096,HG00100"}, "-s ^HG00096,HG00100"},
      {{"-S", dir_ / "samples.txt"}, "-s HG00096,HG00097,HG00100"},
      {{"-S", "^" + dir_ / "samples.txt"}, "-s ^HG00096,HG00097,HG00100"},
  };
  int index = 0;
  for (const auto& [ours, bcftools] : cases) {
    SCOPED_TRACE(bcftools);
    const auto prefix = "samples" + std::to_string(index++);
    const auto expected = bcftoolsPanel(dir_, exampleVcf(), bcftools, prefix + "b", true);
    const auto got = runPanel(dir_, exampleVcf(), ours, prefix, true);
    EXPECT_NE(expected.people, "");
    EXPECT_EQ(got.people, expected.people);
    EXPECT_EQ(got.names, expected.names);
  }
}

TEST_F(ExampleRegions, ElsewhereOrNobodyIsAnErrorThatSaysSo) {
  const auto types = dir_ / "types.tsv";
  cli_test::writeFile(dir_ / "bad.bed", "20\t100\t200\n20\tx\t5\n");
  cli_test::writeFile(dir_ / "bad.tsv", "chr20\n");
  struct Case {
    Strings arguments;
    std::string message;  // the start of the last line of standard error
  };
  const std::vector<Case> cases{
      {{indexed_, "--types", types, "-r", "21:1-100"},
       indexed_ + ": chromosome 21 of --regions is not in " + indexed_},
      {{exampleVcf(), "--core", "21:1-100"},
       exampleVcf() + ": chromosome 21 of --core 21:1-100 is not in " + exampleVcf()},
      {{exampleVcf(), "--types", types, "-s", "HG00096,NA99999"}, "sample NA99999"},
      {{exampleVcf(), "--types", types, "-S", dir_ / "none.txt"}, dir_ / "none.txt"},
      {{indexed_, "--types", types, "-R", dir_ / "bad.bed"},
       dir_ / "bad.bed" + ":2: a position is not a whole number"},
      {{indexed_, "--types", types, "-R", dir_ / "bad.tsv"},
       dir_ / "bad.tsv" + ":1: expected CHR, BEG and END (or CHR and POS)"},
  };
  for (const auto& [arguments, message] : cases) {
    SCOPED_TRACE(message);
    auto withOutput = arguments;
    withOutput.insert(withOutput.end(), {"-o", "out"});
    const auto result = dir_.run(kPanel, withOutput);
    EXPECT_EQ(result.status, 1);
    // Searches within the last line, because the tool puts its own name in front of the message.
    EXPECT_NE(lastLine(result.err).find(message), std::string::npos) << result.err;
    EXPECT_FALSE(readFile(dir_ / "out.people.txt"));
  }
}

}  // namespace

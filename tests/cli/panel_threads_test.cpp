// tagsnp-panel on inputs long enough for many BGZF blocks and many column
// blocks: the same files for any --threads, and rows that span blocks.
#include <sstream>

#include "cli/panel_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using cli_test::exampleVcf;
using cli_test::kPanel;
using cli_test::programFound;
using cli_test::quoted;
using cli_test::readFile;
using cli_test::ScratchDirectory;
using Strings = std::vector<std::string>;

const Strings kSuffixes{".people.txt", ".names.txt", ".variants.tsv", ".samples.tsv",
                        ".legend.tsv"};
constexpr int kCopies = 30;  // 4,770 variants: more than one column block, 14 BGZF blocks
const std::string kCore = "20:1998000-2003000";

// examples/chr20.vcf made `times` as long by bench/scale_vcf.sh.
std::string scaledExample(const ScratchDirectory& dir, int times) {
  const auto target = dir / ("x" + std::to_string(times) + ".vcf");
  const std::string script = std::string(PANEL_EXAMPLES) + "/../bench/scale_vcf.sh";
  EXPECT_EQ(std::system((quoted(script) + " " + quoted(exampleVcf()) + " " +
                         std::to_string(times) + " " + quoted(target))
                            .c_str()),
            0);
  return target;
}

// The haplotypes of a people file, without their labels.
Strings haplotypes(const std::string& people) {
  Strings rows;
  std::istringstream in(people);
  for (std::string line; std::getline(in, line);) rows.push_back(line.substr(line.find('\t') + 1));
  return rows;
}

TEST(PanelThreads, AnyThreadCountWritesTheSameFiles) {
  if (!programFound(BGZIP_PROGRAM)) GTEST_SKIP() << "bgzip is not installed";
  ScratchDirectory dir;
  const auto vcf = scaledExample(dir, kCopies);
  const auto gzipped = cli_test::bgzipCopy(dir, vcf, "long.vcf.gz", false);
  cli_test::writeIndexedBcf(vcf, dir / "long.bcf");
  // Plain and bgzip VCF text and BCF are all parsed and coded on many threads.
  for (const auto& input : {vcf, gzipped, dir / "long.bcf"}) {
    for (const Strings& filters : {Strings{}, Strings{"--min-maf", "0.05"}}) {
      SCOPED_TRACE(input + (filters.empty() ? "" : " --min-maf"));
      std::vector<Strings> written;
      for (const char* threads : {"1", "2", "7"}) {
        Strings arguments{input, "--core", kCore, "-o", "t", "--threads", threads};
        arguments.insert(arguments.end(), filters.begin(), filters.end());
        const auto result = dir.run(kPanel, arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        Strings files;
        for (const auto& suffix : kSuffixes) files.push_back(readFile(dir / ("t" + suffix)).value());
        written.push_back(std::move(files));
      }
      EXPECT_EQ(written[1], written[0]);
      EXPECT_EQ(written[2], written[0]);
    }
  }
}

// A record that cannot be parsed, or that has no genotypes, late in a long
// file: every thread count stops at that record with one message, and the
// files of an earlier run stay as they were.
TEST(PanelThreads, AnyThreadCountStopsAtTheFirstBadRecord) {
  if (!programFound(BGZIP_PROGRAM)) GTEST_SKIP() << "bgzip is not installed";
  ScratchDirectory dir;
  const std::string text = readFile(scaledExample(dir, kCopies)).value();
  // The start of the 4,000th record and of the one after it.
  std::size_t record = text.find("\n20\t");
  for (int count = 1; count < 4000; ++count) record = text.find("\n20\t", record + 1);
  const std::size_t after = text.find('\n', record + 1);
  const std::string line = text.substr(record + 1, after - record - 1);
  const std::string noGenotypes = line.substr(0, line.find("\tGT\t"));  // no FORMAT, no samples
  // The first sample's call haploid: found while the calls are coded.
  const std::size_t firstCall = line.find("\tGT\t") + 4;
  const std::string haploid =
      line.substr(0, firstCall) + "0" + line.substr(line.find('\t', firstCall));
  struct Case {
    std::string name;
    std::string replacement;  // of the 4,000th record
    std::string message;
    bool asBcf;  // htslib writes the record as BCF (not one without samples)
  };
  const std::vector<Case> cases{
      {"unparsable", line.substr(0, line.find("\tGT\t") + 3),  // FORMAT, but no samples
       "cannot read the variant after", false},
      {"no GT", noGenotypes, "has no GT field", false},
      {"haploid", haploid, "has a haploid call", true},
  };
  for (const auto& [name, replacement, message, asBcf] : cases) {
    SCOPED_TRACE(name);
    cli_test::writeFile(dir / "bad.vcf",
                        text.substr(0, record + 1) + replacement + text.substr(after));
    Strings inputs{dir / "bad.vcf", cli_test::bgzipCopy(dir, dir / "bad.vcf", "bad.vcf.gz", false)};
    if (asBcf) {
      cli_test::writeIndexedBcf(dir / "bad.vcf", dir / "bad.bcf");
      inputs.push_back(dir / "bad.bcf");
    }
    for (const auto& input : inputs) {
      std::string firstError;
      for (const char* threads : {"1", "2", "7"}) {
        cli_test::writeFile(dir / "t.people.txt", "an earlier panel\n");
        const auto result =
            dir.run(kPanel, {input, "--core", kCore, "-o", "t", "--threads", threads});
        EXPECT_EQ(result.status, 1) << threads << " threads";
        EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
        if (firstError.empty()) firstError = result.err;
        EXPECT_EQ(result.err, firstError) << threads << " threads";
        EXPECT_EQ(readFile(dir / "t.people.txt").value(), "an earlier panel\n");
      }
    }
  }
}

// Copies 2 to 30 of the example lie outside the core, so each of their rows
// is the whole example's row, and a row of the long panel is the core
// panel's row of one copy followed by 29 whole rows: across column blocks,
// with --min-maf leaving gaps inside them.
TEST(PanelThreads, RowsSpanningColumnBlocksAreTheCopiesRows) {
  ScratchDirectory dir;
  const auto vcf = scaledExample(dir, kCopies);
  // Every sample of the example, with a type for each haplotype.
  std::string table;
  {
    std::istringstream in(readFile(exampleVcf()).value());
    for (std::string line; std::getline(in, line);) {
      if (!line.starts_with("#CHROM")) continue;
      std::istringstream fields(line);
      std::string field;
      for (int column = 0; std::getline(fields, field, '\t'); ++column)
        if (column >= 9) table += field + "\tA\tB\n";
    }
  }
  cli_test::writeFile(dir / "types.tsv", table);
  for (const Strings& filters : {Strings{}, Strings{"--min-maf", "0.05"}}) {
    SCOPED_TRACE(filters.empty() ? "all columns" : "--min-maf 0.05");
    const auto panel = [&](const std::string& input, Strings arguments, const std::string& prefix) {
      arguments.insert(arguments.begin(), input);
      arguments.insert(arguments.end(), {"-o", prefix, "-q"});
      arguments.insert(arguments.end(), filters.begin(), filters.end());
      const auto result = dir.run(kPanel, arguments);
      EXPECT_EQ(result.status, 0) << result.err;
      return haplotypes(readFile(dir / (prefix + ".people.txt")).value_or(""));
    };
    const auto core = panel(exampleVcf(), {"--core", kCore}, "core");
    const auto whole = panel(exampleVcf(), {"--types", "types.tsv"}, "whole");
    const auto scaled = panel(vcf, {"--core", kCore}, "long");
    ASSERT_EQ(core.size(), 120u);
    ASSERT_EQ(whole.size(), 120u);
    ASSERT_EQ(scaled.size(), 120u);
    for (std::size_t row = 0; row < scaled.size(); ++row) {
      std::string expected = core[row];
      for (int copy = 1; copy < kCopies; ++copy) expected += whole[row];
      ASSERT_EQ(scaled[row], expected) << "row " << row;
    }
  }
}

}  // namespace

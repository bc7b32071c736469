// tagsnp-panel's command line: labels it must number, messages and the
// summary.
#include "cli/panel_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using cli_test::fixture;
using cli_test::kPanel;
using cli_test::readFile;
using cli_test::ScratchDirectory;
using Strings = std::vector<std::string>;

// The program that reads the panels. One test runs it on the files just written, to check that
// both programs agree on the labels.
const std::string kTagsnp = TAGSNP_PROGRAM;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Labels are normally passed on as they are. They are replaced by numbers, with a legend to
// translate them back, when two of them would read as the same number or when one is too large to
// be read.
TEST(PanelLabels, LabelsThatTagsnpWouldMergeOrCannotReadAreNumbered) {
  struct Case {
    std::string table;
    std::string legend;  // expected PREFIX.legend.tsv, "" for none
    std::string reason;  // expected in the summary
  };
  // Numbers follow the order in which labels first appear, row by row. In the second table S1
  // brings 1 and the long label, then S2 brings 2, so the 2 becomes number 3. The last table holds
  // the largest signed 64-bit value, which still fits, so nothing is renumbered and no legend is
  // expected.
  const std::vector<Case> cases{
      {"S1\t7\t07\nS2\t7\t07\nS3\t7\t07\n", "number\tlabel\n1\t7\n2\t07\n",
       "labels 7 and 07 read as the same number"},
      {"S1\t1\t99999999999999999999\nS2\t1\t2\nS3\t2\t2\n",
       "number\tlabel\n1\t1\n2\t99999999999999999999\n3\t2\n",
       "label 99999999999999999999 does not fit in 64 bits"},
      {"S1\t7\t8\nS2\t7\t8\nS3\t9223372036854775807\t8\n", "", ""},
  };
  for (const auto& [table, legend, reason] : cases) {
    SCOPED_TRACE(table);
    ScratchDirectory dir;
    cli_test::writeFile(dir / "types.tsv", table);
    const auto result = dir.run(kPanel, {fixture("mixed.vcf"), "--types", "types.tsv", "-o", "p"});
    ASSERT_EQ(result.status, 0) << result.err;
    // A missing legend is turned into the empty text that the table uses for none.
    EXPECT_EQ(readFile(dir / "p.legend.tsv").value_or(""), legend);
    if (!reason.empty()) {
      EXPECT_TRUE(contains(result.err, "labels numbered 1 to ")) << result.err;
      EXPECT_TRUE(contains(result.err, reason)) << result.err;
    }
  }
}

// The same table as the first case above, followed through to tagsnp. Each label has three
// haplotypes, one from each sample, so neither type is a singleton that would be dropped, and the
// count must be 2.
TEST(PanelLabels, SevenAndZeroSevenStayTwoTypesInTagsnp) {
  ScratchDirectory dir;
  cli_test::writeFile(dir / "types.tsv", "S1\t7\t07\nS2\t7\t07\nS3\t7\t07\n");
  ASSERT_EQ(dir.run(kPanel, {fixture("mixed.vcf"), "--types", "types.tsv", "-o", "p"}).status, 0);
  const auto result = dir.run(kTagsnp, {"p.people.txt", "p.names.txt", "-v"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(contains(result.err, "2 types")) << result.err;
  EXPECT_FALSE(contains(result.err, "share")) << result.err;
}

TEST(PanelMessages, UsageErrorsSayWhatToDo) {
  const auto vcf = fixture("mixed.vcf");
  const auto types = fixture("types_numeric.tsv");
  struct Case {
    Strings arguments;
    Strings messages;  // every one on standard error, then the usage line
  };
  // The first case gives no arguments and expects all three complaints from one run, not just the
  // first. The thread counts -1 and 4097 lie one step outside the accepted range on either side.
  const std::vector<Case> cases{
      {{},
       {"tagsnp-panel: error: no INPUT VCF/BCF file given\n",
        "tagsnp-panel: error: -o/--output PREFIX is required\n",
        "tagsnp-panel: error: one of --types FILE, --core REGION and --cores-file FILE is "
        "required\n"}},
      {{vcf, "--types", types, "-o", "-"}, {"writes several files", "give a prefix"}},
      {{vcf, "--types", types, "-o", "p", "--min-maf", "5%"}, {"'5%' is not a number"}},
      {{vcf, "--types", types, "-o", "p", "--min-maf", "0.7"}, {"0.7 is out of range"}},
      {{vcf, "--types", types, "-o", "p", "-r", "20:5-1"}, {"is not a comma-separated list"}},
      {{vcf, "--types", types, "-o", "p", "--threads", "-1"},
       {"--threads: '-1' is out of range (0 to 4096)"}},
      {{vcf, "--types", types, "-o", "p", "--threads", "4097"},
       {"--threads: '4097' is out of range (0 to 4096)"}},
      {{vcf, "--types", types, "-o", "p", "--threads", "two"}, {"--threads: 'two' is not a number"}},
      {{vcf, "--types", types, "-o", "p", "--threads", "1.5"}, {"--threads: '1.5' is not a number"}},
      {{vcf, "--types", types, "-o", "p", "--threads", ""}, {"--threads: '' is not a number"}},
  };
  for (const auto& [arguments, messages] : cases) {
    ScratchDirectory dir;
    const auto result = dir.run(kPanel, arguments);
    EXPECT_EQ(result.status, 2);
    for (const auto& message : messages)
      EXPECT_TRUE(contains(result.err, message)) << message << " in\n" << result.err;
    // The newline in front makes sure that the usage text starts on its own line, after the
    // messages.
    EXPECT_TRUE(contains(result.err, "\nUsage: tagsnp-panel INPUT")) << result.err;
    // The inputs are fixtures outside the scratch directory, so any file in it would come from the
    // run.
    EXPECT_TRUE(dir.files().empty());
  }
}

TEST(PanelMessages, HelpNamesTheFilesWritten) {
  ScratchDirectory dir;
  const auto help = dir.run(kPanel, {"--help"});
  for (const char* part : {"PREFIX.people.txt", "PREFIX.names.txt", "PREFIX.legend.tsv",
                           "-r,--regions", "-R,--regions-file", "-s,--samples", "-q,--quiet"})
    EXPECT_TRUE(contains(help.out, part)) << part;
}

TEST(PanelMessages, HelpOrVersionThatCannotBeWrittenIsAFailure) {
  ScratchDirectory dir;
  for (const char* flag : {"--help", "--version"}) {
    // Every write to /dev/full fails as on a full disk. The redirection needs a shell, which is
    // why the program is not run directly here.
    const auto result =
        dir.run("/bin/sh", {"-c", cli_test::quoted(kPanel) + " " + flag + " >/dev/full"});
    EXPECT_EQ(result.status, 1) << flag;
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // message begins standard error.
    EXPECT_EQ(result.err.rfind("tagsnp-panel: error: cannot write standard output", 0), 0u)
        << result.err;
  }
}

TEST(PanelMessages, SummaryCountsSingletonTypesAndQuietSilencesIt) {
  ScratchDirectory dir;
  // Both runs use the same directory and prefix, so the quiet one replaces the files of the first.
  // Only -q differs between them.
  const auto run = [&](Strings extra) {
    Strings arguments{fixture("mixed.vcf"), "--types", fixture("types_numeric.tsv"), "-o", "p"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return dir.run(kPanel, arguments);
  };
  // 0101 and 0201 have two or more haplotypes, 0301 one.
  const auto loud = run({});
  EXPECT_TRUE(contains(loud.err, "3 types (1 with a single haplotype, which tagsnp drops)"))
      << loud.err;
  const auto quiet = run({"-q"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

}  // namespace

namespace {

using cli_test::fixture;
using cli_test::kPanel;
using cli_test::readFile;
using cli_test::ScratchDirectory;

// The output is refused because of the file it leads to, not because of its name: p.names.txt and
// types.tsv are different paths to one file. The run has to notice this before it writes anything.
TEST(PanelOutputs, AnOutputThatIsAnInputIsRefused) {
  ScratchDirectory dir;
  const std::string table = readFile(fixture("types_numeric.tsv")).value();
  cli_test::writeFile(dir / "types.tsv", table);
  // The names file would replace the types table through a link.
  std::filesystem::create_symlink("types.tsv", dir / "p.names.txt");
  const auto result = dir.run(kPanel, {fixture("mixed.vcf"), "--types", "types.tsv", "-o", "p"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "tagsnp-panel: error: p.names.txt is the input types.tsv; refusing to replace it\n");
  // The table must be unchanged, and the listing after it shows that the link is still in place
  // and that no other file of the panel was written.
  EXPECT_EQ(readFile(dir / "types.tsv"), table);
  EXPECT_EQ(dir.files(), (std::vector<std::string>{"p.names.txt", "types.tsv"}));
}

}  // namespace

// tagsnp-panel --extract: the tag VCF, read back with bcftools.
#include "cli/panel_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using cli_test::exampleVcf;
using cli_test::fixture;
using cli_test::kPanel;
using cli_test::lines;
using cli_test::programFound;
using cli_test::quoted;
using cli_test::readFile;
using cli_test::ScratchDirectory;
using Strings = std::vector<std::string>;

// Both paths are set by the build. bcftools may still not be installed, so the tests that call it
// first ask programFound and skip themselves.
const std::string kTagsnp = TAGSNP_PROGRAM;
const std::string kBcftools = BCFTOOLS_PROGRAM;

// What a bcftools command prints, run in `dir`.
std::string bcftools(const ScratchDirectory& dir, const std::string& arguments) {
  // Runs through a shell, so the arguments may hold quotes and further commands joined by &&. Only
  // the program's path is quoted here; callers quote their own paths. A failure is recorded with
  // EXPECT because ASSERT cannot be used in a function that returns a value, so the test goes on
  // with whatever was printed.
  const auto result = dir.run("sh", {"-c", quoted(kBcftools) + " " + arguments});
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

// A final newline adds no empty line: "a\nb" and "a\nb\n" both give two entries, and empty text
// gives none. Blank lines in between are kept.
Strings splitLines(const std::string& text) {
  Strings all;
  for (std::size_t start = 0; start < text.size();) {
    const auto end = text.find('\n', start);
    all.push_back(text.substr(start, end - start));
    // Without a last newline find gives npos, and npos + 1 would wrap round to 0 and start the
    // loop again from the beginning.
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return all;
}

TEST(PanelExtract, TheTagVcfOfTheExampleHoldsExactlyTheTags) {
  if (!programFound(kBcftools)) GTEST_SKIP() << "bcftools is not installed";
  ScratchDirectory dir;
  ASSERT_EQ(dir.run(kPanel, {exampleVcf(), "--core", "20:2000000-2002000", "--snps-only", "-o",
                             "chr20", "-q"})
                .status,
            0);
  const auto tagsnp =
      dir.run(kTagsnp, {"chr20.people.txt", "chr20.names.txt", "--list", "tags.txt"});
  ASSERT_EQ(tagsnp.status, 0) << tagsnp.err;
  // A list that was not written reads as empty and is caught by the next check.
  const std::string list = readFile(dir / "tags.txt").value_or("");
  ASSERT_FALSE(list.empty());
  // From the report and from the list: the same VCF.
  for (const std::string tags : {"tagSNP.out", "tags.txt"}) {
    SCOPED_TRACE(tags);
    const auto extract =
        dir.run(kPanel, {exampleVcf(), "--extract", tags, "--snps-only", "-o", "tags.vcf.gz"});
    ASSERT_EQ(extract.status, 0) << extract.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "tags.vcf.gz.csi"));
    // bcftools reads it, by index too, and finds the tags and nothing else.
    Strings got = splitLines(bcftools(dir, "query -f '%ID\\n' tags.vcf.gz"));
    Strings expected = splitLines(list);
    // The VCF keeps the order of its input, which the list of tags need not share, so both sides
    // are sorted.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    // bcftools picks the same IDs out of the input itself, so whole records are compared here and
    // not just their names.
    const std::string selected = bcftools(dir, "view -H -i 'ID=@tags.txt' " + quoted(exampleVcf()));
    EXPECT_EQ(bcftools(dir, "view -H tags.vcf.gz"), selected);
    const std::string first = selected.substr(0, selected.find('\n') + 1);
    // Cuts the record at its second tab, which leaves CHROM and POS: "20", a tab and "123" become
    // the region 20:123 below. The -r query can only be answered through the index, so it tests
    // the .csi too.
    const std::string place = first.substr(0, first.find('\t', first.find('\t') + 1));
    EXPECT_EQ(bcftools(dir, "view -H -r " + place.substr(0, place.find('\t')) + ":" +
                                place.substr(place.find('\t') + 1) + " tags.vcf.gz"),
              first);
  }
}

TEST(PanelExtract, NamesMeanWhatThePanelMeantByThem) {
  if (!programFound(kBcftools)) GTEST_SKIP() << "bcftools is not installed";
  // duplicates.vcf: rsE names an SNP and an indel; two records spell
  // 1:200:G:A, the second is named 1:200:G:A_2.
  ScratchDirectory dir;
  // Besides the three tags the list holds a blank line, a Windows line ending and rsE a second
  // time; none of them may add a tag or spoil a name. With --snps-only rsE can only mean the SNP.
  cli_test::writeFile(dir / "tags.txt", "rsE\n1:200:G:A_2\n\n1:150:C:T\r\nrsE\n");
  const auto result = dir.run(kPanel, {fixture("duplicates.vcf"), "--extract", "tags.txt",
                                       "--snps-only", "-o", "tags.vcf.gz"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "tagsnp-panel: 3 tag variants written to tags.vcf.gz (index "
            "tags.vcf.gz.csi)\n");
  Strings records;
  for (const auto& line : splitLines(readFile(fixture("duplicates.vcf")).value_or("")))
    if (!line.starts_with('#')) records.push_back(line);
  // The expected records are in the order of the file, whatever the order in tags.txt.
  EXPECT_EQ(bcftools(dir, "view -H tags.vcf.gz"), lines({records[2], records[5], records[6]}));
}

TEST(PanelExtract, TheVariantsTableGivesEachTagTheRecordThePanelMeant) {
  if (!programFound(kBcftools)) GTEST_SKIP() << "bcftools is not installed";
  // A panel of duplicates.vcf's SNPs: rsE is unique there, but also names
  // the indel at 300 in the file; the two records at 1:200 are alike in
  // every field and told apart by their order.
  ScratchDirectory dir;
  ASSERT_EQ(dir.run(kPanel, {fixture("duplicates.vcf"), "--types", fixture("types_numeric.tsv"),
                             "--snps-only", "-o", "p", "-q"})
                .status,
            0);
  cli_test::writeFile(dir / "tags.txt", "1:200:G:A_2\nrsE\n1:150:C:T\n");
  // There is no --snps-only here, so rsE by its name alone would fit two variants of the file. The
  // table's position and alleles settle which one is meant.
  const auto result = dir.run(kPanel, {fixture("duplicates.vcf"), "--extract", "tags.txt",
                                       "--variants", "p.variants.tsv", "-o", "tags.vcf.gz"});
  ASSERT_EQ(result.status, 0) << result.err;
  Strings records;
  for (const auto& line : splitLines(readFile(fixture("duplicates.vcf")).value_or("")))
    if (!line.empty() && !line.starts_with('#')) records.push_back(line);
  EXPECT_EQ(bcftools(dir, "view -H tags.vcf.gz"), lines({records[2], records[5], records[6]}));
}

TEST(PanelExtract, AVariantsTableThatCannotPlaceATagLeavesTheOutputAlone) {
  struct Case {
    std::string panelOption;  // the panel the table comes from
    std::string tags;
    std::string table;  // replaces the panel's table when not empty
    std::string message;
  };
  // The last three tables replace the panel's own. One lacks the id, ref and alt columns, one has
  // a position that is not a number, and one gives rsA the alleles A and C. The name rsA does
  // exist in the file, so that case shows that a matching name is not enough when the alleles
  // disagree.
  const std::vector<Case> cases{
      {"--snps-only", "rs404\n", "",
       "tag rs404 is not a column of the variants table p.variants.tsv"},
      // Below --min-maf the first record at 1:200 is no column, so the one
      // column there could be either record.
      {"--min-maf=0.2", "1:200:G:A\n", "",
       "tag 1:200:G:A: p.variants.tsv has 1 column with its CHROM, POS, REF and ALT (1:200), "},
      {"--snps-only", "rsA\n", "name\tchrom\tpos\n", "p.variants.tsv:1: expected a header naming"},
      {"--snps-only", "rsA\n", "name\tid\tchrom\tpos\tref\talt\nrsA\trsA\t1\tx\tA\tG\n",
       "p.variants.tsv:2: expected a position of 1 or more, found \"x\""},
      {"--snps-only", "rsA\n", "name\tid\tchrom\tpos\tref\talt\nrsA\trsA\t1\t100\tA\tC\n",
       "tag rsA names no variant of"},
  };
  for (const auto& [panelOption, tags, table, message] : cases) {
    SCOPED_TRACE(message);
    ScratchDirectory dir;
    // The panel option is passed as a single argument, which is why the case with a value joins it
    // by an equals sign.
    ASSERT_EQ(dir.run(kPanel, {fixture("duplicates.vcf"), "--types", fixture("types_numeric.tsv"),
                               panelOption, "-o", "p", "-q"})
                  .status,
              0);
    // Overwrites the table only after the panel run has written its own, so the extraction below
    // is the same command in every case.
    if (!table.empty()) cli_test::writeFile(dir / "p.variants.tsv", table);
    cli_test::writeFile(dir / "tags.txt", tags);
    // Stands in for an earlier result. Finding it unchanged afterwards shows that a failing run
    // neither truncates nor replaces the output.
    cli_test::writeFile(dir / "out.vcf.gz", "old\n");
    const auto result = dir.run(kPanel, {fixture("duplicates.vcf"), "--extract", "tags.txt",
                                         "--variants", "p.variants.tsv", "-o", "out.vcf.gz"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    EXPECT_EQ(readFile(dir / "out.vcf.gz"), "old\n");
  }
}

TEST(PanelExtract, ANameThatNamesNoVariantOrSeveralLeavesTheOutputAlone) {
  struct Case {
    std::string tags;
    Strings options;
    std::string message;
  };
  // One bad tag fails the whole run, even next to a good one such as rsA. 1:150:C:CT spells an
  // insertion, which --snps-only rules out, and a list without any tag is an error instead of an
  // empty VCF.
  const std::vector<Case> cases{
      {"rsE\n", {}, "tag rsE names 2 variants of"},
      {"rsA\nrs404\n", {"--snps-only"}, "tag rs404 names no variant of"},
      {"1:150:C:CT\n", {"--snps-only"}, "tag 1:150:C:CT names no variant of"},
      {"", {}, "tags.txt: names no tag"},
  };
  for (const auto& [tags, options, message] : cases) {
    SCOPED_TRACE(message);
    ScratchDirectory dir;
    cli_test::writeFile(dir / "tags.txt", tags);
    cli_test::writeFile(dir / "out.vcf.gz", "old\n");
    Strings args{fixture("duplicates.vcf"), "--extract", "tags.txt", "-o", "out.vcf.gz"};
    args.insert(args.end(), options.begin(), options.end());
    const auto result = dir.run(kPanel, args);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    EXPECT_EQ(readFile(dir / "out.vcf.gz"), "old\n");
    // Neither an index nor a temporary file may remain after the failure.
    EXPECT_EQ(dir.files(), (Strings{"out.vcf.gz", "tags.txt"}));
  }
}

TEST(PanelExtract, TbiIndexesTheTagVcfAndReplacesAnOlderCsi) {
  if (!programFound(kBcftools)) GTEST_SKIP() << "bcftools is not installed";
  ScratchDirectory dir;
  cli_test::writeFile(dir / "tags.txt", "rsA\nrsE\n");
  // Readers built on htslib look for a .csi before a .tbi, so an old one left in place would be
  // used for the new file and point to wrong offsets.
  cli_test::writeFile(dir / "tags.vcf.gz.csi", "older index\n");
  const auto result = dir.run(kPanel, {fixture("duplicates.vcf"), "--extract", "tags.txt",
                                       "--snps-only", "--tbi", "-o", "tags.vcf.gz"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(dir.files(), (Strings{"tags.txt", "tags.vcf.gz", "tags.vcf.gz.tbi"}));
  // The index serves a region query.
  EXPECT_EQ(bcftools(dir, "query -r 1:250 -f '%ID\\t%POS\\n' tags.vcf.gz"), "rsE\t250\n");
}

// The records of a VCF, without its header.
Strings recordsOf(const ScratchDirectory& dir, const std::string& vcf) {
  return splitLines(bcftools(dir, "view -H " + quoted(vcf)));
}

// bcftools selects by position from the BED file and the panel by the variants table, so both must
// agree even when the input's IDs are gone or changed. The same tags are looked up in five forms
// of one file.
TEST(PanelExtract, TheTagVcfHoldsWhatBcftoolsSelectsByTheTagsBedHoweverTheIdsChanged) {
  if (!programFound(kBcftools) || !cli_test::haveBgzipAndTabix())
    GTEST_SKIP() << "bcftools, bgzip or tabix is not installed";
  ScratchDirectory dir;
  const auto vcf = cli_test::bgzipCopy(dir, exampleVcf(), "in.vcf.gz", true);
  ASSERT_EQ(dir.run(kPanel, {vcf, "--core", "20:2000000-2003000", "--flank", "5000", "--snps-only",
                             "-o", "p", "-q"})
                .status,
            0);
  // Leaves two things for later: the report tagSNP.out, which serves as the list of tags, and
  // tags.bed, from which bcftools makes the expected records.
  const auto tagsnp = dir.run(kTagsnp, {"p.people.txt", "p.names.txt", "--variants",
                                        "p.variants.tsv", "--bed", "tags.bed"});
  ASSERT_EQ(tagsnp.status, 0) << tagsnp.err;
  // The same records with their IDs removed, or renamed, and as a stream
  // (no index), through a .csi and as an indexed BCF.
  bcftools(dir, "annotate -x ID -Oz -o noid.vcf.gz in.vcf.gz && " + quoted(kBcftools) +
                    " index -t noid.vcf.gz");
  // Names such as x123, built from the position, match no tag. The path is quoted again after &&
  // because the helper puts the program only in front of the first command.
  bcftools(dir, "annotate --set-id 'x%POS' -Oz -o renamed.vcf.gz in.vcf.gz && " +
                    quoted(kBcftools) + " index -c renamed.vcf.gz");
  bcftools(dir,
           "annotate -x ID -Ob -o noid.bcf in.vcf.gz && " + quoted(kBcftools) + " index noid.bcf");
  // Plain text without an index, which has to be read from start to end.
  cli_test::writeFile(dir / "stream.vcf", bcftools(dir, "view renamed.vcf.gz"));
  for (const std::string input :
       {"in.vcf.gz", "noid.vcf.gz", "renamed.vcf.gz", "noid.bcf", "stream.vcf"}) {
    SCOPED_TRACE(input);
    // bcftools -R needs an index: for the stream, its indexed twin.
    const std::string indexed = input == "stream.vcf" ? "renamed.vcf.gz" : input;
    const Strings expected = splitLines(bcftools(dir, "view -H -R tags.bed " + indexed));
    // Two empty results would agree and prove nothing.
    ASSERT_FALSE(expected.empty());
    const auto extract = dir.run(kPanel, {input, "--extract", "tagSNP.out", "--variants",
                                          "p.variants.tsv", "-o", "t.vcf.gz"});
    ASSERT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(recordsOf(dir, "t.vcf.gz"), expected);
    // To standard output: VCF text, the same records, no other file.
    std::filesystem::remove(dir / "t.vcf.gz");
    std::filesystem::remove(dir / "t.vcf.gz.csi");
    // Taken after the first output and its index are removed, so the comparison below shows
    // whether writing to standard output creates any file.
    const auto files = dir.files();
    const auto piped = dir.run(
        kPanel, {input, "--extract", "tagSNP.out", "--variants", "p.variants.tsv", "-o", "-"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(piped.out.starts_with("##fileformat=VCF")) << piped.out.substr(0, 40);
    // Saved only so that bcftools can read it, and removed again before the directory is compared.
    cli_test::writeFile(dir / "piped.vcf", piped.out);
    EXPECT_EQ(recordsOf(dir, "piped.vcf"), expected);
    std::filesystem::remove(dir / "piped.vcf");
    EXPECT_EQ(dir.files(), files);
    // The count is that of the expected records, and no index is mentioned because none can be
    // made for a stream.
    EXPECT_EQ(piped.err, "tagsnp-panel: " + std::to_string(expected.size()) +
                             " tag variants written to standard output\n");
  }
}

TEST(PanelExtract, TheHeaderRecordsTheCommandLine) {
  ScratchDirectory dir;
  cli_test::writeFile(dir / "my tags.txt", "rsA\nrsE\n");
  const auto result = dir.run(
      kPanel, {fixture("duplicates.vcf"), "--extract", "my tags.txt", "--snps-only", "-o", "-"});
  ASSERT_EQ(result.status, 0) << result.err;
  Strings commands;
  for (const auto& line : splitLines(result.out))
    if (line.starts_with("##tagsnp-panel")) commands.push_back(line);
  // An argument with a space is quoted as a shell would need it and the others stay bare. The
  // program appears by name and not by path. Comparing the whole list also shows that the line is
  // written just once.
  EXPECT_EQ(commands, Strings{"##tagsnp-panelCommand=tagsnp-panel " + fixture("duplicates.vcf") +
                              " --extract 'my tags.txt' --snps-only -o -"});
  // Without --snps-only rsE would be ambiguous and end with status 1. The 2 expected here means
  // that the options are checked before the tags are looked up.
  const auto tbi =
      dir.run(kPanel, {fixture("duplicates.vcf"), "--extract", "my tags.txt", "--tbi", "-o", "-"});
  EXPECT_EQ(tbi.status, 2);
  EXPECT_NE(tbi.err.find("--tbi: -o - writes the tag VCF to standard output, which has no index"),
            std::string::npos)
      << tbi.err;
}

TEST(PanelExtract, AnIndexThatCannotBeLoadedIsAnError) {
  if (!cli_test::haveBgzipAndTabix()) GTEST_SKIP() << "bgzip or tabix is not installed";
  ScratchDirectory dir;
  const auto vcf = cli_test::bgzipCopy(dir, fixture("duplicates.vcf"), "in.vcf.gz", false);
  // The copy is made without an index, so this damaged one is the only one to find. The run must
  // stop there instead of falling back to reading the file from the start.
  cli_test::writeFile(dir / "in.vcf.gz.tbi", "not an index");
  cli_test::writeFile(dir / "tags.txt", "1:100:A:G\n");
  const auto result = dir.run(kPanel, {"in.vcf.gz", "--extract", "tags.txt", "-o", "t.vcf.gz"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(cli_test::lastLine(result.err),
            "tagsnp-panel: error: in.vcf.gz: --extract reads through an index when the file has "
            "one, but in.vcf.gz.tbi is unreadable (damaged, or not an index of this file); make "
            "it again with tabix -p vcf");
  // The failed run must not leave t.vcf.gz behind.
  EXPECT_EQ(dir.files(), (Strings{"in.vcf.gz", "in.vcf.gz.tbi", "tags.txt"}));
}

// The output path is the input itself, a fixture that other tests read too, so the refusal has to
// come before anything is written.
TEST(PanelExtract, TheOutputMayNotBeTheInput) {
  ScratchDirectory dir;
  cli_test::writeFile(dir / "tags.txt", "rsA\n");
  const auto result = dir.run(kPanel, {fixture("duplicates.vcf"), "--extract", "tags.txt", "-o",
                                       fixture("duplicates.vcf")});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("refusing to replace it"), std::string::npos) << result.err;
  // --types builds a panel and --extract reads one back, so the two together are refused as a
  // usage error with status 2.
  const auto usage = dir.run(kPanel, {fixture("duplicates.vcf"), "--extract", "tags.txt", "--types",
                                      fixture("types_numeric.tsv"), "-o", "x.vcf.gz"});
  EXPECT_EQ(usage.status, 2);
}

}  // namespace

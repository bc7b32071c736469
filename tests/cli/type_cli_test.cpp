// End-to-end tests of the tagsnp-type binary: typing haplotypes and VCF
// samples on a hand-worked panel, its errors, and cross-validation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/panel_fixtures.h"
#include "cli/type_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using cli_test::exampleVcf;
using cli_test::kPanel;
using cli_test::readFile;
using cli_test::RunResult;
using cli_test::ScratchDirectory;
using cli_test::writeFile;
using namespace cli_test::type_fixtures;

// The first run accepts a full tagsnp report as its tags, the second a plain list with a blank
// line and a carriage return; both must give the same three tags.
TEST_F(TypeCli, TypesHaplotypesAndScoresThoseOfAKnownType) {
  const RunResult result =
      type({"--tags", "tagSNP.out", "--haplotypes", "haplotypes.txt", "--model", "consensus"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, kHaplotypeCalls);
  // The lines count different things: 2 + 1 + 2 covers all five haplotypes, while 2 + 1 + 1 + 0
  // covers the four whose known type is in the panel and can be scored.
  EXPECT_EQ(result.err,
            "tagsnp-type: 5 haplotypes typed at 3 tag SNPs: 2 unique, 1 ambiguous, 2 none\n"
            "tagsnp-type: 4 of a type the panel holds: 2 correct, 1 ambiguous with the truth, "
            "1 none, 0 wrong\n");
  // One disagreement allowed: GTT is one away from both 2 and 3.
  writeFile(dir_ / "tags.txt", "c4\n\nc1\r\nc2\n");  // a plain list, in any order
  // With one mismatch allowed, candidates that fit less well join the best one. Haplotype 2 was
  // unique at 0 mismatches and turns ambiguous because type 2 is 1 away; haplotypes 4 and 5 had no
  // candidate and now have two. The mismatches column lists its counts in the order of the
  // candidates, and the call is the first candidate.
  const RunResult tolerant = type({"--tags", "tags.txt", "--haplotypes", "haplotypes.txt",
                                   "--max-mismatch", "1", "-o", "calls.tsv", "-q", "--model",
                                   "consensus"});
  ASSERT_EQ(tolerant.status, 0) << tolerant.err;
  EXPECT_EQ(tolerant.err, "");
  EXPECT_EQ(readFile(dir_ / "calls.tsv"),
            "sample\tcall\tstatus\tcandidates\tmismatches\n"
            "1\t3\tunique\t3\t0\n"
            "2\t1\tambiguous\t1,2\t0,1\n"
            "3\t1\tambiguous\t1,2\t0,0\n"
            "4\t2\tambiguous\t2,3\t1,1\n"
            "5\t2\tambiguous\t2,3\t1,1\n");
}

// Commas separate candidates and a slash joins the two types of a diploid, so a label holding
// either would make the output ambiguous. The expected output is therefore the same as for the
// plain numbers.
TEST_F(TypeCli, ALabelHoldingTheTableSeparatorsIsWrittenAsItsNumber) {
  // Types 1 and 3 written "1,5" and "3/4": in the table they would read as
  // two candidates and as a diplotype.
  std::string people = kPeople;
  people.replace(0, 1, "1,5");
  // Each match starts at the newline, so the digit to replace is one further on. The next search
  // begins after that newline and cannot match the same line again, since 3/4 has no tab straight
  // after the 3.
  for (std::size_t at = people.find("\n3\t"); at != std::string::npos;
       at = people.find("\n3\t", at + 1))
    people.replace(at + 1, 1, "3/4");
  writeFile(dir_ / "people.txt", people);
  const RunResult haploid = type(
      {"--tags", "tagSNP.out", "--haplotypes", "haplotypes.txt", "-q", "--model", "consensus"});
  ASSERT_EQ(haploid.status, 0) << haploid.err;
  EXPECT_EQ(haploid.out, kHaplotypeCalls);
  const RunResult diploid =
      type({"--tags", "tagSNP.out", "--vcf", "samples.vcf", "-q", "--model", "consensus"});
  ASSERT_EQ(diploid.status, 0) << diploid.err;
  // The slash here joins types 1 and 3 of one sample; it is not the label 3/4.
  EXPECT_NE(diploid.out.find("P2\t1/3\tunique\t1/3\t0\n"), std::string::npos) << diploid.out;
}

TEST_F(TypeCli, TypesUnphasedDiploidsFromAVcf) {
  // A diploid sample is compared with pairs of types, and 1/3 stands for both phases because the
  // genotypes are unphased.
  const RunResult result =
      type({"--tags", "tagSNP.out", "--vcf", "samples.vcf", "--model", "consensus"});
  ASSERT_EQ(result.status, 0) << result.err;
  // P1 homozygous, P2 heterozygous, P3 heterozygous where type 2 is
  // masked, P4 with c1 and c2 not called.
  EXPECT_EQ(result.out,
            "sample\tcall\tstatus\tcandidates\tmismatches\n"
            "P1\t1/1\tunique\t1/1\t0\n"
            "P2\t1/3\tunique\t1/3\t0\n"
            "P3\t1/2\tunique\t1/2\t0\n"
            "P4\t1/1\tambiguous\t1/1,1/3,3/3\t0,0,0\n");
  // P4 is the ambiguous one: with only c4 called, the pairs 1/1, 1/3 and 3/3 all fit without a
  // mismatch, and the first of them becomes the call.
  EXPECT_EQ(result.err,
            "tagsnp-type: 4 diploid samples typed at 3 tag SNPs: 3 unique, 1 ambiguous, 0 none\n");
  // A tag no record names counts as not called, with a warning.
  writeFile(dir_ / "tags.txt", "c0\nc1\nc2\nc4\n");
  // c0 is a column of the panel, so it is a valid tag, but the VCF file has no record for it. That
  // costs information and not the run, hence a warning and status 0.
  const RunResult missing =
      type({"--tags", "tags.txt", "--vcf", "samples.vcf", "--model", "consensus"});
  ASSERT_EQ(missing.status, 0) << missing.err;
  EXPECT_NE(missing.err.find("tagsnp-type: warning: samples.vcf: 1 tag SNPs are in no record and "
                             "count as not called: c0\n"),
            std::string::npos)
      << missing.err;
}

// Errors in the content of inputs exit with 1 and leave an earlier output file untouched.
TEST_F(TypeCli, BadInputNamesTheFileAndLineAndKeepsTheOutput) {
  struct Case {
    std::vector<std::string> arguments;
    std::pair<std::string, std::string> file;  // written first
    std::string error;
  };
  // The two short.txt cases differ in what the length is held against: with two records the second
  // disagrees with the first, while a lone short record can only be held against the panel's 5
  // columns. The haploid file is kVcf with its last record rewritten so that P1 has the single
  // allele 0. The 20 folds fail because each needs at least one of the 11 haplotypes.
  const std::vector<Case> cases = {
      {{"--tags", "tags.txt", "--haplotypes", "haplotypes.txt"},
       {"tags.txt", "c1\nrs9\n"},
       "tagsnp-type: error: tags.txt:2: tag SNP 'rs9' is not the name of any SNP column in the "
       "panel's names file\n"},
      {{"--tags", "tags.txt", "--haplotypes", "haplotypes.txt"},
       {"tags.txt", "total 3 tag SNP\n\n\n" + std::string(41, '-') + "\n\nc1\n"},
       "tagsnp-type: error: tags.txt:1: the report says 3 tag SNPs but names 1\n"},
      {{"--tags", "tagSNP.out", "--haplotypes", "short.txt"},
       {"short.txt", "1\tTACAG\n1\tTAC\n"},
       "tagsnp-type: error: short.txt:2: haplotype has 3 characters, but the first record's "
       "(line 1) has 5\n"},
      {{"--tags", "tagSNP.out", "--haplotypes", "short.txt"},
       {"short.txt", "1\tTAC\n"},
       "tagsnp-type: error: short.txt:1: the haplotype has 3 alleles, but the panel has 5 SNP "
       "columns\n"},
      {{"--tags", "tagSNP.out", "--vcf", "haploid.vcf"},
       {"haploid.vcf",
        kVcf.substr(0, kVcf.rfind("1\t400")) + "1\t400\tc4\tG\tT\t.\t.\t.\tGT\t0\t0/0\t0/1\t0/0\n"},
       "tagsnp-type: error: haploid.vcf:1:400: sample P1 has a call of 1 alleles; only diploid "
       "genotypes are supported\n"},
      {{"--tags", "absent.txt", "--vcf", "samples.vcf"},
       {"other.txt", ""},
       "tagsnp-type: error: absent.txt: cannot read the tags: No such file or directory\n"},
      {{"--tags", "tagSNP.out", "--vcf", "calls.tsv"},
       {"other.txt", ""},
       "tagsnp-type: error: the output calls.tsv is the input calls.tsv; refusing to replace it\n"},
      {{"--cv", "20"},
       {"other.txt", ""},
       "tagsnp-type: error: --cv 20 needs at least as many haplotypes as folds; the panel has "
       "11\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // Cases that need no file of their own write an empty other.txt, which their arguments do not
    // mention.
    writeFile(dir_ / c.file.first, c.file.second);
    // One case also reads calls.tsv as its VCF input, so the file must exist before the run for
    // input and output to be recognised as the same file.
    writeFile(dir_ / "calls.tsv", "earlier calls\n");
    std::vector<std::string> arguments = c.arguments;
    // The output option is added to all the cases, cross-validation included, so each of them
    // could overwrite the earlier calls.
    arguments.insert(arguments.end(), {"-o", "calls.tsv"});
    const RunResult result = type(arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.error);
    EXPECT_EQ(readFile(dir_ / "calls.tsv"), "earlier calls\n");
  }
}

// These are refused with status 2 for the combination or range of options, whatever the input
// files hold.
TEST_F(TypeCli, UsageErrors) {
  // An option with several needs reports the one that is missing: --max-tags asks for --cv when
  // typing samples, and for --method typing once --cv is there; --curve likewise asks for --cv or
  // for the posterior model. Limits may be exclusive: --min-agreement refuses 0.5 itself. The
  // empty item between the commas of 2,,4 is reported as ''.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--haplotypes", "haplotypes.txt"}, "--tags FILE (or --cv K) is required"},
      {{"--tags", "tagSNP.out"}, "--haplotypes FILE or --vcf FILE is required"},
      {{"--tags", "tagSNP.out", "--haplotypes", "haplotypes.txt", "--vcf", "samples.vcf"},
       "--haplotypes and --vcf: type one kind of sample at a time"},
      {{"--tags", "tagSNP.out", "--vcf", "samples.vcf", "--seed", "3"}, "--seed: needs --cv K"},
      {{"--tags", "tagSNP.out", "--vcf", "samples.vcf", "--method", "greedy"},
       "--method: needs --cv K"},
      {{"--cv", "5", "--tags", "tagSNP.out"}, "--tags, --haplotypes and --vcf: type given samples"},
      {{"--cv", "1"}, "--cv: '1' is out of range (2 to 1000)"},
      {{"--cv", "five"}, "--cv: 'five' is not a number"},
      {{"--cv", "5", "--min-separation", "2"},
       "--min-separation: needs --method greedy or --method minimal"},
      {{"--cv", "5", "--method", "typing", "--min-separation", "2"},
       "--min-separation: needs --method greedy or --method minimal"},
      {{"--cv", "5", "--include", "names.txt"},
       "--include and --exclude: need --method greedy, minimal or typing"},
      {{"--cv", "5", "--max-tags", "4"}, "--max-tags: needs --method typing"},
      {{"--cv", "5", "--model", "consensus", "--min-posterior", "0.9"},
       "--min-posterior: needs --model posterior"},
      {{"--cv", "5", "--model", "consensus", "--curve", "c.tsv"}, "--curve: needs --model posterior"},
      {{"--cv", "5", "--max-mismatch", "1"}, "--max-mismatch: needs --model consensus"},
      {{"--tags", "tagSNP.out", "--vcf", "samples.vcf", "--curve", "c.tsv"}, "--curve: needs --cv K"},
      {{"--tags", "tagSNP.out", "--vcf", "samples.vcf", "--max-tags", "3"},
       "--max-tags: needs --cv K"},
      {{"--cv", "5", "--sizes", "2,,4"}, "--sizes: '' is not a tag count"},
      {{"--cv", "5", "--sizes", "0"}, "--sizes: '0' is not a tag count"},
      {{"--cv", "5", "--error-rate", "0.6"}, "--error-rate: '0.6' is out of range"},
      {{"--cv", "5", "--model", "best"}, "--model: best not in"},
      {{"--tags", "tagSNP.out", "--vcf", "samples.vcf", "--diploid"}, "--diploid: needs --cv K"},
      {{"--cv", "5", "--diploid"}, "--diploid: needs --method greedy or --method minimal"},
      {{"--cv", "5", "--min-agreement", "0.5"},
       "--min-agreement: '0.5' is out of range (above 0.5, at most 1)"},
      {{"--cv", "5", "--max-mismatch", "-1"}, "--max-mismatch: '-1' is out of range"},
  };
  for (const auto& [arguments, error] : cases) {
    SCOPED_TRACE(error);
    const RunResult result = type(arguments);
    EXPECT_EQ(result.status, 2);
    // The prefix must open standard error, while the specific text may stand anywhere after it.
    EXPECT_EQ(result.err.rfind("tagsnp-type: error: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(error), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
  const RunResult help = dir_.run(kType, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--max-mismatch"), std::string::npos);
}

// Two types that every column tells apart and a singleton: each fold's
// tag is c0, every held-out haplotype of types 1 and 2 is typed right, the
// singleton's is typed as none, and the nearest-neighbour ceiling misses
// it too (4 of 4 neighbours polled, a tie of 2 against 2 going to type 1).
TEST(TypeCrossValidation, FiguresOfAHandWorkedPanel) {
  ScratchDirectory dir;
  writeFile(dir / "people.txt",
            "1\tAAA\n1\tAAA\n1\tAAA\n1\tAAA\n2\tCCC\n2\tCCC\n2\tCCC\n2\tCCC\n3\tGGG\n");
  writeFile(dir / "names.txt", "c0\nc1\nc2\n");
  // Neither a seed nor a method is given, so the first output line also pins the defaults, seed 1
  // and method prefix. The diploid figures depend on how that seed pairs the held-out haplotypes.
  const RunResult result =
      dir.run(kType, {"people.txt", "names.txt", "--cv", "2", "--model", "consensus"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The folds hold out 5 and 4 haplotypes, which make 2 pairs each, with one type 1 haplotype left
  // over: 3 + 4 + 1 copies are the 8 of 4 pairs. The singleton is missed, so 8 of 9 haplotypes are
  // right (88.9 %), and it spoils the pair it is in, so 3 of 4 diploids are. Its partner is of
  // type 2, whose diploid sensitivity is thus 3 of 4. Type 3 is never called, so its predictive
  // value has no denominator and prints as a dash.
  EXPECT_EQ(result.out,
            "# tagsnp-type --cv 2 --seed 1 --method prefix --min-agreement 1 --max-mismatch 0; "
            "diploids: random pairs of held-out haplotypes\n"
            "fold\ttraining\theld_out\tdiploids\tkept_types\tsingleton_types\ttags\t"
            "held_out_of_singleton_types\theld_out_of_absent_types\n"
            "1\t4\t5\t2\t2\t0\t1\t0\t1\n"
            "2\t5\t4\t2\t2\t1\t1\t0\t0\n"
            "\n"
            "outcome\thaplotypes\thaplotypes_%\tdiploids\tdiploids_%\n"
            "typed\t9\t100.0\t4\t100.0\n"
            "correct_unique\t8\t88.9\t3\t75.0\n"
            "ambiguous_with_truth\t0\t0.0\t0\t0.0\n"
            "none\t1\t11.1\t1\t25.0\n"
            "wrong\t0\t0.0\t0\t0.0\n"
            "best_candidate_correct\t8\t88.9\t3\t75.0\n"
            "ceiling_correct\t8\t88.9\t3\t75.0\n"
            "ceiling_wrong\t1\t11.1\t1\t25.0\n"
            "\n"
            "type\tlabel\tpanel_members\theld_out\tsensitivity_%\tppv_%\tcall_rate_%\t"
            "ceiling_sensitivity_%\tdiploid_copies\tdiploid_sensitivity_%\tdiploid_ppv_%\t"
            "diploid_call_rate_%\tdiploid_ceiling_sensitivity_%\n"
            "1\t1\t4\t4\t100.0\t100.0\t100.0\t100.0\t3\t100.0\t100.0\t100.0\t100.0\n"
            "2\t2\t4\t4\t100.0\t100.0\t100.0\t100.0\t4\t75.0\t100.0\t75.0\t100.0\n"
            "3\t3\t1\t1\t0.0\t-\t0.0\t0.0\t1\t0.0\t-\t0.0\t0.0\n");
  // Both folds choose one tag, hence the mean of 1.0. The percentages repeat correct_unique and
  // ceiling_correct of the table.
  EXPECT_EQ(result.err,
            "tagsnp-type: 2 folds, 1.0 tag SNPs a fold: haplotypes 88.9 % correct unique (ceiling "
            "88.9 %), diploids 75.0 % (ceiling 75.0 %)\n");
}

// --diploid chooses each fold's tags as tagsnp --diploid does, and says so.
TEST(TypeCrossValidation, DiploidTagsPerFold) {
  ScratchDirectory dir;
  writeFile(dir / "people.txt",
            "1\tAAA\n1\tAAA\n1\tAAA\n1\tAAA\n2\tCCC\n2\tCCC\n2\tCCC\n2\tCCC\n3\tGGG\n");
  writeFile(dir / "names.txt", "c0\nc1\nc2\n");
  // The method is named because --diploid is accepted only with greedy or minimal, and the default
  // is prefix.
  const RunResult result =
      dir.run(kType, {"people.txt", "names.txt", "--cv", "2", "--method", "greedy", "--diploid",
                      "--model", "consensus"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The comparison stops at the semicolon, since the text after it tells where the diploids come
  // from and not how the tags were chosen.
  EXPECT_TRUE(
      result.out.starts_with("# tagsnp-type --cv 2 --seed 1 --method greedy "
                             "--min-agreement 1 --max-mismatch 0 --diploid; "))
      << result.out;
  // Diploid tags must also separate heterozygous pairs. One column still does it here: with A and
  // C it gives A/A, A/C and C/C, which all differ.
  EXPECT_NE(result.err.find("1.0 tag SNPs a fold"), std::string::npos) << result.err;
}

// The samples file is not an argument: it is found beside p.people.txt and p.names.txt by their
// shared prefix. A damaged one is an error, not a reason to fall back to random pairs.
TEST(TypeCrossValidation, AMalformedSamplesFileIsAnError) {
  // The last table is well formed but ends after one row, while the people file has four lines,
  // each of which needs its own row.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"S1\t1\n", "p.samples.tsv:1: expected the header 'sample<TAB>haplotype'"},
      {"sample\thaplotype\nS1\t1\nS1\t3\n",
       "p.samples.tsv:3: expected a sample name, a tab and "
       "its haplotype 1 or 2"},
      {"sample\thaplotype\nS1\t1\n", "p.samples.tsv:2: no row for line 2 of the people file"},
  };
  for (const auto& [samples, error] : cases) {
    ScratchDirectory dir;
    writeFile(dir / "p.people.txt", "1\tA\n1\tA\n2\tC\n2\tC\n");
    writeFile(dir / "p.names.txt", "c0\n");
    writeFile(dir / "p.samples.tsv", samples);
    const RunResult result = dir.run(kType, {"p.people.txt", "p.names.txt", "--cv", "2"});
    EXPECT_EQ(result.status, 1);
    // The message is compared whole, so nothing else may be printed before or after it.
    EXPECT_EQ(result.err, "tagsnp-type: error: " + error + "\n");
    EXPECT_EQ(result.out, "");
  }
}

// On the chr20 example panel, with the sidecar of its samples: a seed
// gives the same figures every time, every haplotype and person is
// typed once, and another seed makes other folds.
TEST(TypeCrossValidation, ASeedGivesTheSameFoldsOnTheExamplePanel) {
  ScratchDirectory dir;
  // The panel binary builds the input, and its core.samples.tsv records which two haplotypes
  // belong to one person. This ties the two programs together: a change to that file's format
  // would show here.
  const RunResult panel =
      dir.run(kPanel, {exampleVcf(), "--core", "20:1998000-2002000", "-o", "core", "-q"});
  ASSERT_EQ(panel.status, 0) << panel.err;
  // The seed must stay the last argument, as the second run replaces it through back().
  const std::vector<std::string> arguments = {"core.people.txt", "core.names.txt", "--cv",   "5",
                                              "--method",        "greedy",         "--seed", "7"};
  const RunResult first = dir.run(kType, arguments);
  ASSERT_EQ(first.status, 0) << first.err;
  // The whole output is compared, so figures, order and formatting all have to repeat.
  EXPECT_EQ(dir.run(kType, arguments).out, first.out);
  EXPECT_NE(first.out.find("diploids: the panel's people (core.samples.tsv)"), std::string::npos);
  // 60 people with two haplotypes each make 120, and both counts at 100 % mean that nobody was
  // left out of the folds.
  EXPECT_NE(first.out.find("\ntyped\t120\t100.0\t60\t100.0\n"), std::string::npos) << first.out;
  std::vector<std::string> otherSeed = arguments;
  otherSeed.back() = "8";
  const RunResult second = dir.run(kType, otherSeed);
  ASSERT_EQ(second.status, 0) << second.err;
  // The first line spells out the seed and would differ anyway, so both outputs are compared from
  // their first newline on. Only then does a difference show that the folds themselves changed.
  EXPECT_NE(second.out.substr(second.out.find('\n')), first.out.substr(first.out.find('\n')));
}

}  // namespace

// The tag table, the name list and BED of the worked example, with and
// without a variants table, and what is wrong with a table that does not
// fit the names file.
#include "cli/tagsnp_run.h"

namespace {

using namespace cli_test;

// Places for rs11 ... rs16; rs15 (an indel) lies first, so BED sorts it
// first although the report ranks it second.
const std::string kVariants =
    "name\tid\tchrom\tpos\tref\talt\tmaf\tclass\n"
    "rs11\trs11\t20\t500\tA\tT\t0.2500\tSNP\n"
    "rs12\trs12\t20\t600\tC\tG\t0.1250\tSNP\n"
    "rs13\trs13\t20\t700\tG\tC\t0.1250\tSNP\n"
    "rs14\trs14\t20\t800\tT\tA\t0.3750\tSNP\n"
    "rs15\trs15\t20\t100\tTA\tT\t0.3750\tindel\n"
    "rs16\trs16\t20\t900\tC\tG\t0.1250\tSNP\n";

// Pairs of kept types 1, 2, 3: rs11 tells apart 1/2 and 2/3, rs15 1/2 and
// 1/3; 2/3 rests on rs11 alone, 1/3 on rs15 alone.
const std::string kTagsWithPlaces =
    "rank\tname\tpairs_told_apart\tpairs_only_this\tchrom\tpos\tref\talt\n"
    "1\trs11\t2\t1\t20\t500\tA\tT\n"
    "2\trs15\t2\t1\t20\t100\tTA\tT\n";
// Ranks and pair counts do not depend on places. Without a variants table the four place columns
// are left out, not filled with blanks.
const std::string kTagsWithoutPlaces =
    "rank\tname\tpairs_told_apart\tpairs_only_this\n"
    "1\trs11\t2\t1\n"
    "2\trs15\t2\t1\n";

// The name of the names file is a parameter because it decides whether a variants table is found:
// ex.names.txt leads to ex.variants.tsv, while plain names.txt has no such sibling.
void writeExample(const Workdir& dir, const std::string& names) {
  spit(dir.path() / "people.txt", kExamplePeople);
  spit(dir.path() / names, kExampleNames);
}

TEST(TagOutputs, TheNamesFilesSiblingPlacesTheTags) {
  Workdir dir;
  writeExample(dir, "ex.names.txt");
  spit(dir.path() / "ex.variants.tsv", kVariants);
  // No --variants is given, so the places can come only from the sibling table. No -o is given
  // either, and the report goes to tagSNP.out.
  const Outcome outcome = dir.run({"people.txt", "ex.names.txt", "--tags", "tags.tsv", "--list",
                                   "tags.txt", "--bed", "tags.bed"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), kExampleReport);
  EXPECT_EQ(slurp(dir.path() / "tags.tsv"), kTagsWithPlaces);
  EXPECT_EQ(slurp(dir.path() / "tags.txt"), "rs11\nrs15\n");
  // BED counts from 0 and excludes the end, so a variant covers pos - 1 to pos - 1 plus the length
  // of its reference allele. rs11 at 500 with A gives 499 to 500; rs15 at 100 with TA gives 99 to
  // 101.
  EXPECT_EQ(slurp(dir.path() / "tags.bed"), "20\t99\t101\trs15\n20\t499\t500\trs11\n");
}

TEST(TagOutputs, WithoutAVariantsTableTheTableHasNoPlacesAndBedIsAnError) {
  Workdir dir;
  writeExample(dir, "names.txt");
  // The report is sent to report.txt, which leaves standard output to the table alone.
  Outcome outcome = dir.run({"people.txt", "names.txt", "--tags", "-", "-o", "report.txt"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, kTagsWithoutPlaces);
  // Planted after the first run, so that the failing run below has an earlier report to preserve.
  spit(dir.path() / "tagSNP.out", kOldReport);
  outcome = dir.run({"people.txt", "names.txt", "--list", "l.txt", "--bed", "b.bed"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            "tagsnp: error: --bed needs a variants table: give --variants FILE (tagsnp-panel "
            "writes PREFIX.variants.tsv beside PREFIX.names.txt)\n");
  EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), kOldReport);
  // The list needs no places, yet l.txt must not appear either: one impossible output stops them
  // all. The report.txt of the first run is expected to remain.
  EXPECT_EQ(dir.strayFiles({"people.txt", "names.txt", "report.txt"}), std::vector<std::string>{});
}

TEST(TagOutputs, AVariantsTableThatDoesNotFitTheNamesFileIsAnError) {
  const std::string header = "name\tid\tchrom\tpos\tref\talt\tmaf\tclass\n";
  // This relies on the header above being the exact start of kVariants; what is left is the six
  // rows.
  const std::string rows = kVariants.substr(header.size());
  struct Case {
    std::string name;
    std::string table;
    std::string message;
  };
  const std::vector<Case> cases{
      {"OneRowShort", header + rows.substr(0, rows.find("rs16")),
       "tagsnp: error: v.tsv: describes 5 columns, but names.txt names 6; give the variants "
       "table written with this names file\n"},
      {"OtherName", header + "rs11\trs11\t20\t500\tA\tT\t0.25\tSNP\nrs99\t.\t20\t1\tA\tT\t0\tSNP\n",
       "tagsnp: error: v.tsv:3: variant 'rs99' does not describe column 2 of names.txt ('rs12'); "
       "give the variants table written with this names file\n"},
      {"OneRowTooMany", header + rows + "rs17\trs17\t20\t950\tA\tT\t0.1\tSNP\n",
       "tagsnp: error: v.tsv:8: variant 'rs17' does not describe column 7 of names.txt (it names "
       "6 columns); give the variants table written with this names file\n"},
      {"NoHeader", rows,
       "tagsnp: error: v.tsv:1: the header names no column 'name' (a variants table has the "
       "header name, id, chrom, pos, ref, alt, maf, class)\n"},
      {"BadPosition", header + "rs11\trs11\t20\t5x\tA\tT\t0.25\tSNP\n",
       "tagsnp: error: v.tsv:2: pos '5x' is not a position from 1\n"},
  };
  for (const auto& [name, table, message] : cases) {
    SCOPED_TRACE(name);
    Workdir dir;
    writeExample(dir, "names.txt");
    spit(dir.path() / "v.tsv", table);
    spit(dir.path() / "tagSNP.out", kOldReport);
    const Outcome outcome =
        dir.run({"people.txt", "names.txt", "--variants", "v.tsv", "--tags", "t.tsv"});
    EXPECT_EQ(outcome.status, 1);
    // The whole of standard error is compared, so a further warning would fail the test too.
    EXPECT_EQ(outcome.err, message);
    EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), kOldReport);
    EXPECT_FALSE(fs::exists(dir.path() / "t.tsv"));
  }
}

// Three outputs on one stream could not be told apart, so this is a usage error with status 2. The
// message uses the long name --output although -o was given.
TEST(TagOutputs, OneOutputAtMostGoesToStandardOutput) {
  Workdir dir;
  writeExample(dir, "names.txt");
  const Outcome outcome =
      dir.run({"people.txt", "names.txt", "--tags", "-", "--list", "-", "-o", "-"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("--output, --tags and --list: cannot all write to standard output"),
            std::string::npos)
      << outcome.err;
}

}  // namespace

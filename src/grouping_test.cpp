/*
 * Runs the grouping functions on small record lists and checks the tables and counts they leave
 * behind. Each test parses its records into sorted tables first, because the functions look for
 * runs of equal keys. Where several steps are tested together the order is castData1, typeNumber,
 * excludeTypeOne, then the consensus, all working on one type table and one set of counts. Entropy
 * is called directly with explicit group sizes instead.
 */
#include "grouping.h"

#include <gtest/gtest.h>

#include "support/unit_builders.h"

namespace tagsnp {
namespace {

using testing::peopleFile;

// The state one test works on. The input file stays a member beside the tables read from it, so a
// test can also pass its path on.
struct Tables {
  InputFile file;
  PeopleTable table, copy;
  CastTable cast;
  RunCounts counts;

  // Sorts both tables, not just the first: with the same stable order, row r is the same record in
  // `table` and `copy`, and the tests index both on that assumption.
  explicit Tables(const std::vector<std::pair<std::string, std::string>>& records)
      : file(peopleFile(records)) {
    readFile(file, table, copy, counts);
    sortData(table);
    sortData(copy);
  }
  std::vector<std::int64_t> keys() const {
    std::vector<std::int64_t> k;
    for (const auto& row : table) k.push_back(row.typeKey);
    return k;
  }
  // Reads only the first typeNum rows of the type table, so it has a meaning only after castData1
  // and typeNumber have run.
  std::vector<std::int64_t> memberCounts() const {
    std::vector<std::int64_t> m;
    for (std::size_t t = 0; t < counts.typeNum; ++t) m.push_back(cast.rows[t].memberCount);
    return m;
  }
};

TEST(SortData, OrdersByKeyKeepingFileOrderWithinAType) {
  // "01" reads as key 1, so B and D are one type although C stands between them in the file. Keys
  // compare as signed numbers, which puts -4 first.
  Tables t({{"3", "A"}, {"1", "B"}, {"2", "C"}, {"01", "D"}, {"-4", "E"}});
  EXPECT_EQ(t.keys(), (std::vector<std::int64_t>{-4, 1, 1, 2, 3}));
  EXPECT_EQ(t.table[1].haplotype, "B");
  EXPECT_EQ(t.table[2].haplotype, "D");
  EXPECT_EQ(t.copy[2].haplotype, "D");
}

TEST(LabelsSharingANumber, WarnsOnceNamingTheFirstTwoTextsAndCountingAll) {
  struct Case {
    std::vector<std::string> labels;  // in file order
    std::string message;              // "" : no warning
    std::string where;
  };
  const std::vector<Case> cases = {
      {{"7", "7", "12"}, "", ""},
      {{"a", "b", "7"}, "", ""},  // no number: readFile warns about those
      {{"12", "7", "07"},
       "type labels '7' (line 2) and '07' are both read as type 7 (2 label texts share a number "
       "with another)",
       "3"},
      {{"07", "3", "+3", "7", "007", "3x"},
       "type labels '3' (line 2) and '+3' are both read as type 3 (6 label texts share a number "
       "with another)",
       "3"},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> records;
    for (const std::string& label : c.labels) records.push_back({label, "A"});
    Tables t(records);
    auto warning = labelsSharingANumber(t.table, t.file.path);
    if (c.message.empty()) {
      EXPECT_FALSE(warning) << c.labels[0];
    } else {
      // Must be an ASSERT: the lines below dereference the optional, so the test has to stop here
      // when it is empty.
      ASSERT_TRUE(warning) << c.labels[0];
      EXPECT_EQ(warning->message, c.message);
      EXPECT_EQ(warning->where, c.where);
      EXPECT_EQ(warning->file, "people.txt");
    }
  }
}

TEST(TypeNumber, CountsRunsOfEqualKeys) {
  // Sorted, the keys are 1 1 1, 2, 5 5: "01" joins the run of "1", which gives the sizes 3, 1 and
  // 2.
  Tables t({{"1", "A"}, {"1", "A"}, {"01", "A"}, {"2", "A"}, {"5", "A"}, {"5", "A"}});
  castData1(t.table, t.cast);
  typeNumber(t.table, t.cast, t.counts);
  EXPECT_EQ(t.counts.typeNum, 3u);
  EXPECT_EQ(t.memberCounts(), (std::vector<std::int64_t>{3, 1, 2}));

  // With one row there is no change of key to end a run, so the last run has to be counted at the
  // end of the table.
  Tables one(std::vector<std::pair<std::string, std::string>>{{"9", "AC"}});
  castData1(one.table, one.cast);
  typeNumber(one.table, one.cast, one.counts);
  EXPECT_EQ(one.counts.typeNum, 1u);
  EXPECT_EQ(one.memberCounts(), (std::vector<std::int64_t>{1}));
}

TEST(CastData1, TakesTheFirstMemberOfEachType) {
  // The types alternate in the file. Sorting gives AA, AG for 4 and CC, CG, CT for 9, so the
  // representatives are AA and CC.
  Tables t({{"4", "AA"}, {"9", "CC"}, {"4", "AG"}, {"9", "CG"}, {"9", "CT"}});
  castData1(t.table, t.cast);
  ASSERT_EQ(t.cast.rows.size(), 2u);
  EXPECT_EQ(t.cast.rows[0].haplotype, "AA");
  EXPECT_EQ(t.cast.rows[1].haplotype, "CC");
}

TEST(ExcludeTypeOne, DropsSingleMemberTypesFromAllTables) {
  // The sizes are 1, 2, 1 and 3. Types 1 and 3 go, which leaves two types and five rows.
  Tables t({{"1", "A"}, {"2", "B"}, {"2", "C"}, {"3", "D"}, {"4", "E"}, {"4", "F"}, {"4", "G"}});
  castData1(t.table, t.cast);
  typeNumber(t.table, t.cast, t.counts);
  excludeTypeOne(t.table, t.copy, t.cast, t.counts);
  EXPECT_EQ(t.counts.alleleNumberOne, 2u);
  EXPECT_EQ(t.counts.typeNum, 2u);
  // peopleNum stays the number of records read. The rows still held are peopleNum -
  // alleleNumberOne, here 7 - 2 = 5.
  EXPECT_EQ(t.counts.peopleNum, 7u);
  EXPECT_EQ(t.keys(), (std::vector<std::int64_t>{2, 2, 4, 4, 4}));
  EXPECT_EQ(t.copy[4].haplotype, "G");
  // The type table closes up as well: type 2 moves from row 1 to row 0 and takes its member count
  // with it.
  EXPECT_EQ(t.cast.rows[0].haplotype, "B");
  EXPECT_EQ(t.cast.rows[1].haplotype, "E");
  EXPECT_EQ(t.memberCounts(), (std::vector<std::int64_t>{2, 3}));

  // When every type is single, nothing is left, and that is a valid result rather than an error.
  Tables singles({{"1", "A"}, {"2", "B"}});
  castData1(singles.table, singles.cast);
  typeNumber(singles.table, singles.cast, singles.counts);
  excludeTypeOne(singles.table, singles.copy, singles.cast, singles.counts);
  EXPECT_EQ(singles.counts.typeNum, 0u);
  EXPECT_TRUE(singles.table.empty());
}

TEST(CastData2, MasksColumnsWhereMembersDisagree) {
  // Type 1 differs only in its third column (G, T). Type 3 differs in the first (A, A, G) and the
  // third (C, G, G).
  Tables t({{"1", "ACGT"},
            {"2", "AAT-"},
            {"1", "ACTT"},
            {"2", "AAT-"},
            {"3", "AACA"},
            {"3", "AAGA"},
            {"3", "GAGA"}});
  castData1(t.table, t.cast);
  typeNumber(t.table, t.cast, t.counts);
  // No type here has a single member, so this step must leave all three in place.
  excludeTypeOne(t.table, t.copy, t.cast, t.counts);
  castData2(t.table, t.cast);
  // Counts on `copy`, which has the same keys in the same order. Masking changes haplotypes and
  // not keys, so the sizes still belong to the rows of the type table.
  typeNumber(t.copy, t.cast, t.counts);
  ASSERT_EQ(t.counts.typeNum, 3u);
  EXPECT_EQ(t.cast.rows[0].haplotype, "AC-T");
  EXPECT_EQ(t.cast.rows[1].haplotype, "AAT-");  // agreeing members, masked input kept
  EXPECT_EQ(t.cast.rows[2].haplotype, "-A-A");  // A, A, G masked in all three
  EXPECT_EQ(t.table[0].haplotype, "AC-T");
  EXPECT_EQ(t.table[1].haplotype, "AC-T");
  EXPECT_EQ(t.copy[0].haplotype, "ACGT");
  EXPECT_EQ(t.copy[1].haplotype, "ACTT");
  EXPECT_EQ(t.memberCounts(), (std::vector<std::int64_t>{2, 2, 3}));
}

// A run keeps one table: the same groups and consensus as castData2 gives,
// with the rows left as read, also after singletons left a gap.
TEST(CastConsensus, GivesCastData2sConsensusOnOneUnmaskedTable) {
  // Types 4 and 5 have one member each and are dropped, which leaves 2, 2 and 3 rows for types 1
  // to 3.
  const std::vector<std::pair<std::string, std::string>> records = {
      {"1", "ACGT"}, {"5", "TTTT"}, {"2", "AAT-"}, {"1", "ACTT"}, {"2", "AAT-"},
      {"3", "AACA"}, {"3", "AAGA"}, {"4", "CCCC"}, {"3", "GAGA"}};
  // The two fractions give different results for type 3: -A-A at 1.0, but AAGA at 0.6, where 2 of
  // 3 members are enough. Type 1 stays AC-T at both, as 1 of 2 reaches neither.
  for (double agreement : {1.0, 0.6}) {
    Tables two(records);
    castData1(two.table, two.cast);
    typeNumber(two.table, two.cast, two.counts);
    excludeTypeOne(two.table, two.copy, two.cast, two.counts);
    castData2(two.table, two.cast, agreement);

    Tables one(records);
    castData1(one.table, one.cast);
    typeNumber(one.table, one.cast, one.counts);
    excludeTypeOne(one.table, one.cast, one.counts);
    castConsensus(one.table, one.cast, agreement);
    typeNumber(one.table, one.cast, one.counts);

    ASSERT_EQ(one.counts.typeNum, 3u);
    EXPECT_EQ(one.counts.alleleNumberOne, 2u);
    ASSERT_EQ(one.table.size(), two.copy.size());
    for (std::size_t r = 0; r < one.table.size(); ++r) {
      // Compared with `copy` of the two-table run, since castData2 has masked that run's `table`.
      EXPECT_EQ(one.table[r].haplotype, two.copy[r].haplotype) << r;
      EXPECT_EQ(one.table[r].line, two.copy[r].line) << r;
    }
    for (std::size_t t = 0; t < 3; ++t) {
      EXPECT_EQ(one.cast.rows[t].haplotype, two.cast.rows[t].haplotype) << agreement;
      EXPECT_EQ(one.cast.rows[t].typeKey, two.cast.rows[t].typeKey);
    }
  }
}

TEST(Entropy, KeepsTheAlleleAtLeastTheFractionOfAllMembersCarry) {
  struct Case {
    std::vector<std::vector<std::string>> groups;  // members' haplotypes
    double minAgreement;
    std::string consensus;  // the groups' back to back
  };
  // Reaching the fraction exactly is enough: 3 of 5 passes 0.6 and 9 of 10 passes 0.9, so rounding
  // must not push these below the limit. Masks stay in the divisor: 8 C and 2 masks are 0.8, not
  // 1. In the last case A has 2 of 3, under 0.7, while C has 3 of 4, over it, so each group is
  // judged by its own size.
  const std::vector<Case> cases = {
      {{{"AC", "AC", "AG"}}, 1.0, "A-"},
      {{{"AC", "AC", "AG"}}, 0.6, "AC"},        // 2 of 3 reach 0.6
      {{{"AC", "AC", "AG"}}, 0.7, "A-"},        // but not 0.7
      {{{"A", "C", "C", "A", "A"}}, 0.6, "A"},  // the vote's last leader wins
      {{{"C", "C", "C", "C", "C", "C", "C", "C", "C", "G"}}, 0.9, "C"},  // 9 of 10 exactly
      {{{"C", "C", "C", "C", "C", "C", "C", "C", "-", "-"}}, 0.8, "C"},
      {{{"C", "C", "C", "C", "C", "C", "C", "C", "-", "-"}}, 0.9, "-"},  // '-' counts against
      {{{"-", "-", "A"}}, 0.6, "-"},  // a majority of masks is no allele
      {{{"AT", "AT", "GT"}, {"CC", "GC", "CC", "CC"}}, 0.6, "ATCC"},
      {{{"AT", "AT", "GT"}, {"CC", "GC", "CC", "CC"}}, 0.7, "-TCC"},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> records;
    std::vector<std::int64_t> sizes;
    for (std::size_t g = 0; g < c.groups.size(); ++g) {
      // The group's index serves as its type label, so sorting keeps the groups consecutive and in
      // the order of `sizes`, as Entropy expects.
      for (const std::string& member : c.groups[g]) records.push_back({std::to_string(g), member});
      sizes.push_back(static_cast<std::int64_t>(c.groups[g].size()));
    }
    Tables t(records);
    std::vector<char> consensus = Entropy(t.table, sizes, c.minAgreement);
    EXPECT_EQ(std::string(consensus.begin(), consensus.end()), c.consensus)
        << c.groups[0][0] << " at " << c.minAgreement;
  }
}

}  // namespace
}  // namespace tagsnp

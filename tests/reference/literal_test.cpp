// Pins the literal reference to hand-worked panels, so that the differential
// test compares the tool against something known to be right.
#include "literal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kSeparator = "\n\n" + std::string(41, '-') + "\n\n";

// Builds the expected text apart from the reference's own writer, so the layout is checked as well
// as the names.
std::string report(int tagNum, const std::vector<std::string>& names) {
  std::string text = "total " + std::to_string(tagNum) + " tag SNP\n" + kSeparator;
  for (const std::string& name : names) text += name + "\n";
  return text;
}

// Numbers run on from first, so column i is named prefix + (first + i): with "rs" and 11, column 4
// is rs15.
std::string namesFile(const std::string& prefix, int first, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += prefix + std::to_string(first + i) + "\n";
  return text;
}

TEST(LiteralReference, WorkedExampleOfEightPeople) {
  const std::string people =
      "3\tACGTAC\n1\tACGTTC\n2\tTCGAAC\n1\tACGATC\n"
      "3\tACCTAC\n2\tTCGAAG\n5\tGGGTAC\n3\tACGTAC\n";
  const literal::Result result = literal::run(people, namesFile("rs", 11, 6));

  // Label 5 has one member and is dropped, leaving labels 1, 2 and 3 as types 0, 1 and 2. Type 0
  // masks column 3, where its members have T and A.
  EXPECT_EQ(result.consensus, (std::vector<std::string>{"ACG-TC", "TCGAA-", "AC-TAC"}));
  ASSERT_EQ(result.pairs.size(), 3u);
  EXPECT_EQ(result.pairs[0].columns, (std::vector<int>{0, 4}));
  EXPECT_EQ(result.pairs[1].columns, (std::vector<int>{4}));
  EXPECT_EQ(result.pairs[2].columns, (std::vector<int>{0, 3}));
  for (const literal::PairMarks& pair : result.pairs) {
    EXPECT_TRUE(pair.consensusDiffers);
    EXPECT_FALSE(pair.membersDiffer);
  }
  // Columns 0 and 4 separate two pairs each and column 3 one. Column 0 closes (0,1) and (1,2),
  // then column 4 closes (0,2), so column 3 is not needed.
  EXPECT_EQ(result.tagNum, 2);
  EXPECT_EQ(result.report, report(2, {"rs11", "rs15"}));
  // 16 bytes for the total line, 45 for the separator and 5 for each of the two names.
  EXPECT_EQ(result.report.size(), 71u);
}

TEST(LiteralReference, MemberLevelMarksFollowDiscoveryOrder) {
  const literal::Result apart = literal::run("1\tAG\n1\tGA\n2\tAA\n2\tGG\n", "s0\ns1\n");
  EXPECT_EQ(apart.consensus, (std::vector<std::string>{"--", "--"}));
  ASSERT_EQ(apart.pairs.size(), 1u);
  EXPECT_FALSE(apart.pairs[0].consensusDiffers);
  EXPECT_TRUE(apart.pairs[0].membersDiffer);
  // AG against AA differs at column 1, and only then AG against GG at column 0.
  EXPECT_EQ(apart.pairs[0].columns, (std::vector<int>{1, 0}));
  // Member-level marks never reach the selection: no pair needs covering.
  EXPECT_EQ(apart.report, report(1, {"s0"}));

  // GA is a member of both types, so the pair gets no marks although other members differ.
  const literal::Result shared = literal::run("1\tAG\n1\tGA\n2\tGA\n2\tGG\n", "s0\ns1\n");
  ASSERT_EQ(shared.pairs.size(), 1u);
  EXPECT_FALSE(shared.pairs[0].membersDiffer);
  EXPECT_TRUE(shared.pairs[0].columns.empty());
}

// Column 5 separates (0,1), (0,2), (0,3); columns 2 and 6 tie with two pairs
// each, (1,2), (1,3) and (1,3), (2,3). Ranked 5, 2, 6, column 6 closes (2,3);
// ranked 5, 6, 2 the report would differ.
TEST(LiteralReference, RankingTiesStayInColumnOrder) {
  const std::string people =
      "30\tAAAAAAAA\n10\tAAGAACGA\n40\tAAAAAACA\n20\tAACAAAAA\n"
      "10\tAATAACTA\n30\tAAAAAAAA\n20\tAACAAAAA\n40\tAAAAAACA\n";
  const literal::Result result = literal::run(people, namesFile("c", 0, 8));
  // Types are numbered by label value, not input order, so type 0 is label 10; its two members
  // differ at columns 2 and 6, which are masked.
  EXPECT_EQ(result.consensus,
            (std::vector<std::string>{"AA-AAC-A", "AACAAAAA", "AAAAAAAA", "AAAAAACA"}));
  EXPECT_EQ(result.tagNum, 3);
  EXPECT_EQ(result.report, report(3, {"c5", "c2", "c6"}));
}

// (0,1) only by column 5, (0,2) by columns 1 to 4, (1,2) by 1, 2 and 4: the
// ranking 1, 2, 4, 3, 5 leaves (0,1) open until column 5, and the three
// redundant columns in between still count.
TEST(LiteralReference, PrefixCoverCountsRedundantPicks) {
  const std::string people = "1\tAAAAAA\n2\tAAAGAC\n3\tACCCCA\n1\tAAAAAA\n2\tAAATAC\n3\tACCCCG\n";
  const literal::Result result = literal::run(people, namesFile("c", 0, 6));
  // The masks shape the ranking: column 3 is masked in type 1 and so cannot separate (1,2), and
  // column 5 is masked in type 2, which leaves it (0,1) alone.
  EXPECT_EQ(result.consensus, (std::vector<std::string>{"AAAAAA", "AAA-AC", "ACCCC-"}));
  EXPECT_EQ(result.tagNum, 5);
  EXPECT_EQ(result.report, report(5, {"c1", "c2", "c4", "c3", "c5"}));
}

// Input rules and run outcomes the project fixed beyond the pipeline itself.
TEST(LiteralReference, FixedInputRulesAndOutcomes) {
  struct Case {
    const char* what;
    std::string people;
    std::string names;
    std::string expected;
  };
  // Each row varies one rule. Where two types are kept they differ at a single column, so the name
  // reported shows how the line was split: with the second tab kept, A and C stand in column 1,
  // hence b. In the strtoll row, x and -0 both read as 0 and form one type, as 12a and 12 do.
  const std::vector<Case> cases = {
      {"no records", "", "a\n", report(0, {})},
      {"blank lines only", "\n \t\r\n\r\n", "a\n", report(0, {})},
      {"only single-member types", "1\tAC\n2\tAG\n", "a\nb\n", report(0, {})},
      {"one kept type names column 0", "4\tAC\n4\tAG\n9\tCC\n", "a\nb\n", report(1, {"a"})},
      {"07 and 7 are one type", "07\tAC\n7\tAC\n8\tAG\n8\tAG\n", "a\nb\n", report(1, {"b"})},
      {"label is read as strtoll does", "12a\tAC\n 12\tAC\nx\tAG\n-0\tAG\n", "a\nb\n",
       report(1, {"b"})},
      {"leading tabs skipped, second tab kept", "\t1\t\tA\n1\t\tA\n2\t\tC\n2\t\tC\n", "a\nb\n",
       report(1, {"b"})},
      {"CR kept as a column, no final newline", "1\tAC\r\n1\tAC\r\n2\tAG\r\n2\tAG\r", "a\r\nb\r\nc",
       report(1, {"b\r"})},
      {"empty name line and missing names", "1\tCA\n1\tCA\n2\tCG\n2\tCG\n", "a\n\n",
       report(1, {""})},
      {"column past the names", "1\tCCA\n1\tCCA\n2\tCCG\n2\tCCG\n", "a\n", report(1, {""})},
  };
  for (const Case& c : cases)
    EXPECT_EQ(literal::run(c.people, c.names).report, c.expected) << c.what;
}

}  // namespace

/*
 * Checks the region parser, the text form and the interval functions, largely through tables of
 * cases run in a loop. The list, merge and widening tests compare regions by their text(), so they
 * lean on the first test, which checks the parsed fields and text() side by side. Where a loop
 * adds the input to its expectations, a failure names the case it came from.
 */
#include "panel/region.h"

#include <gtest/gtest.h>

namespace {

using namespace tagsnp::panel;

constexpr auto kEnd = kChromosomeEnd;

TEST(ParseRegion, EveryFormAndItsText) {
  struct Case {
    std::string text;
    std::string chrom;
    std::int64_t start;
    std::int64_t end;
    std::string written;  // Region::text()
  };
  // The written form differs from the input where it is normalised: separators go, a single
  // position becomes a range, and a name with a colon gains braces. The largest 64-bit position
  // equals kChromosomeEnd, so its text ends in an open dash.
  const std::vector<Case> cases{
      {"20:1000-2000", "20", 1000, 2000, "20:1000-2000"},
      {"20", "20", 1, kEnd, "20"},
      {"chrX:5", "chrX", 5, 5, "chrX:5-5"},
      {"20:1000-", "20", 1000, kEnd, "20:1000-"},
      {"20:1,950,000-2,055,000", "20", 1950000, 2055000, "20:1950000-2055000"},
      {"20:999,999", "20", 999999, 999999, "20:999999-999999"},
      {"20:9223372036854775807", "20", kEnd, kEnd, "20:9223372036854775807-"},
      {"HLA-A*01:01:5-5", "HLA-A*01:01", 5, 5, "{HLA-A*01:01}:5-5"},  // names may hold ':'
      {"{HLA-A*01:01}", "HLA-A*01:01", 1, kEnd, "{HLA-A*01:01}"},
      {"{HLA-A*01:01}:7-", "HLA-A*01:01", 7, kEnd, "{HLA-A*01:01}:7-"},
  };
  for (const auto& [text, chrom, start, end, written] : cases) {
    const auto region = parseRegion(text);
    // ASSERT, not EXPECT: the lines below dereference the optional.
    ASSERT_TRUE(region) << text;
    EXPECT_EQ(region->chrom, chrom) << text;
    EXPECT_EQ(region->start, start) << text;
    EXPECT_EQ(region->end, end) << text;
    EXPECT_EQ(region->text(), written) << text;
    // Written text has to survive a second pass unchanged, so it can be stored and given back as
    // an argument.
    EXPECT_EQ(parseRegion(written)->text(), written) << "text() reads back";
  }
}

TEST(ParseRegion, RejectsMalformedText) {
  // 20:1000,000 fails for the four digits before its comma, 9223372036854775808 is one more than
  // kChromosomeEnd, and {20}5 fails because only a colon may follow the closing brace.
  for (const char* text : {"",
                           "20:",
                           ":1-2",
                           "20:-5",
                           "20:0-5",
                           "20:0",
                           "20:6-5",
                           "20:1x-5",
                           "20:1-5x",
                           "20: 5",
                           "20:+5",
                           "20:1.5k",
                           "20:1,00",
                           "20:1,0000",
                           "20:1000,000",
                           "20:,100",
                           "20:100,",
                           "20:1,,000",
                           "20:9223372036854775808",
                           "{20",
                           "{}:5",
                           "{20}5"})
    EXPECT_FALSE(parseRegion(text)) << text;
}

TEST(ParseRegionList, CommasSeparateRegionsUnlessTheyGroupThousands) {
  struct Case {
    std::string text;
    std::vector<std::string> regions;  // text() of each
  };
  // The case with two grouped ranges has both kinds of comma: the piece 20:3 does not open with
  // three digits, so the comma before it separates, while the 000 pieces after it join.
  const std::vector<Case> cases{
      {"20:1-5", {"20:1-5"}},
      {"20:1-5,21", {"20:1-5", "21"}},
      {"1,2,X", {"1", "2", "X"}},
      {"20:1,950,000-2,055,000,20:3,000,000", {"20:1950000-2055000", "20:3000000-3000000"}},
      {"20:100-200,20:150-", {"20:100-200", "20:150-"}},
      {"20:1,000", {"20:1000-1000"}},       // three digits after a comma group thousands
      {"20:1-5,100", {"20:1-5100"}},        // at the end too
      {"20:1-5,{100}", {"20:1-5", "100"}},  // braces make it a chromosome
  };
  for (const auto& [text, expected] : cases) {
    const auto regions = parseRegionList(text);
    ASSERT_TRUE(regions) << text;
    std::vector<std::string> written;
    for (const auto& region : *regions) written.push_back(region.text());
    EXPECT_EQ(written, expected) << text;
  }
  // One empty or malformed item refuses the whole list, even beside good ones; no partial list is
  // returned.
  for (const char* text : {"", "20:1-5,", ",20", "20:1-5,,21", "20:5-1,21", "20:1-5,21:"})
    EXPECT_FALSE(parseRegionList(text)) << text;
}

TEST(MergeRegions, JoinsOverlappingAndAdjacentRegionsOfAChromosome) {
  // In start order chromosome 1 has 100-200, 150-250 (overlapping), 251-260 (adjacent), 262-270
  // (apart, as 261 is missing) and 300-400. On chromosome 2 the regions 1-10 and 5-kEnd join into
  // an open one, which must then absorb 50-60 without adding 1 to its end.
  const auto merged = mergeRegions({{"2", 50, 60},
                                    {"1", 300, 400},
                                    {"1", 100, 200},
                                    {"1", 150, 250},
                                    {"1", 251, 260},
                                    {"2", 1, 10},
                                    {"2", 5, kEnd},
                                    {"1", 262, 270}});
  std::vector<std::string> written;
  for (const auto& region : merged) written.push_back(region.text());
  // Chromosome 2 is written as its bare name because the joined region starts at 1 and has an open
  // end.
  EXPECT_EQ(written, (std::vector<std::string>{"1:100-260", "1:262-270", "1:300-400", "2"}));
  EXPECT_TRUE(coveredBy(merged, {"1", 120, 255}));   // spans two of the regions given
  EXPECT_FALSE(coveredBy(merged, {"1", 255, 265}));  // 261 is in none
  // An open end counts as inside only when the merged region is open too.
  EXPECT_TRUE(coveredBy(merged, {"2", 7, kEnd}));
  EXPECT_FALSE(coveredBy(merged, {"3", 1, 1}));
}

TEST(Region, ContainsIncludesBothEnds) {
  const Region core{"1", 1000, 1100};
  EXPECT_TRUE(core.contains("1", 1000));
  EXPECT_TRUE(core.contains("1", 1100));
  EXPECT_FALSE(core.contains("1", 999));
  EXPECT_FALSE(core.contains("1", 1101));
  EXPECT_FALSE(core.contains("2", 1050));
  // Both ends of the inner region must lie inside: starting one base late, at 1001, is enough to
  // fail.
  EXPECT_TRUE((Region{"1", 1, 5000}.contains(core)));
  EXPECT_FALSE((Region{"1", 1001, 5000}.contains(core)));
}

TEST(Region, WidenedClipsAtBothEndsOfTheChromosome) {
  EXPECT_EQ(widened({"1", 100, 200}, 50).text(), "1:50-250");
  // Only the start is clipped here: 100 - 500 is below 1, while 200 + 500 stands.
  EXPECT_EQ(widened({"1", 100, 200}, 500).text(), "1:1-700");
  EXPECT_EQ(widened({"1", 100, kEnd}, 50).text(), "1:50-");
  // Adding 50 to kEnd - 10 would overflow, so the clip must be decided before the sum; the result
  // then reads as an open end.
  EXPECT_EQ(widened({"1", 100, kEnd - 10}, 50).text(), "1:50-");
}

TEST(Region, AMissingChromosomeNamesTheFirstFewTheFileHas) {
  struct Case {
    std::vector<std::string> present;
    std::string message;
  };
  // Seven names are two more than the five that are listed, so the message ends by counting those
  // 2.
  const std::vector<Case> cases{
      {{}, "chromosome chr20 of --core chr20:1-5 is not in in.vcf, which has no variant"},
      {{"20"}, "chromosome chr20 of --core chr20:1-5 is not in in.vcf; it has 20"},
      {{"1", "2", "3", "4", "5", "6", "7"},
       "chromosome chr20 of --core chr20:1-5 is not in in.vcf; it has 1, 2, 3, 4, 5 and 2 more"},
  };
  for (const auto& [present, message] : cases)
    EXPECT_EQ(chromosomeNotInFile("chr20", "--core chr20:1-5", "in.vcf", present), message);
  // An empty second argument drops the "of" part of the message.
  EXPECT_EQ(chromosomeNotInFile("chr20", "", "the file", {"20"}),
            "chromosome chr20 is not in the file; it has 20");
}

}  // namespace

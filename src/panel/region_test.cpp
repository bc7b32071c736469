#include "panel/region.h"

#include <gtest/gtest.h>

namespace {

using namespace tagsnp::panel;

TEST(ParseRegion, AcceptsChromStartEnd) {
  const auto region = parseRegion("20:1000-2000");
  ASSERT_TRUE(region);
  EXPECT_EQ(region->chrom, "20");
  EXPECT_EQ(region->start, 1000);
  EXPECT_EQ(region->end, 2000);
  EXPECT_EQ(region->text(), "20:1000-2000");

  const auto colons = parseRegion("HLA-A*01:01:5-5");  // contig names may hold ':' and '-'
  ASSERT_TRUE(colons);
  EXPECT_EQ(colons->chrom, "HLA-A*01:01");
  EXPECT_EQ(colons->start, 5);
}

TEST(ParseRegion, RejectsMalformedText) {
  for (const char* text : {"20", "20:", ":1-2", "20:1000", "20:-5", "20:5-", "20:0-5", "20:6-5",
                           "20:1x-5", "20:1-5x", "20:1,000-2,000"})
    EXPECT_FALSE(parseRegion(text)) << text;
}

TEST(Region, ContainsIncludesBothEnds) {
  const Region core{"1", 1000, 1100};
  EXPECT_TRUE(core.contains("1", 1000));
  EXPECT_TRUE(core.contains("1", 1100));
  EXPECT_FALSE(core.contains("1", 999));
  EXPECT_FALSE(core.contains("1", 1101));
  EXPECT_FALSE(core.contains("2", 1050));
  EXPECT_TRUE((Region{"1", 1, 5000}.contains(core)));
  EXPECT_FALSE((Region{"1", 1001, 5000}.contains(core)));
}

}  // namespace

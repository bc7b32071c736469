#include "outputs/tag_tables.h"

#include <gtest/gtest.h>

#include "select/tag_choice.h"
#include "support/unit_builders.h"

namespace tagsnp {
namespace {

using testing::textFile;

TEST(TagCensus, CountsPairsPerTagAndKeepsTheWeakestPairsFirstUpToTheCap) {
  // The worked example and a type 4 whose consensus equals type 1's.
  const InputFile people = textFile(
      "3\tACGTAC\n1\tACGTTC\n2\tTCGAAC\n1\tACGATC\n3\tACCTAC\n2\tTCGAAG\n5\tGGGTAC\n"
      "3\tACGTAC\n4\tACGTTC\n4\tACGATC\n");
  const InputFile names = textFile("rs11\nrs12\nrs13\nrs14\nrs15\nrs16\n", "names.txt");
  RunTables tables;
  runStages(people, names, tables);
  chooseTags({}, tables);  // the ranked prefix
  const TagCensus census = tagCensus(tables, 2);
  ASSERT_EQ(census.tags, (std::vector<int>{4, 0}));  // rs15, rs11
  // rs15: 1/2, 1/3, 2/4, 3/4; rs11: 1/2, 2/3, 2/4. Alone: rs15 1/3 and
  // 3/4, rs11 2/3; 1/4 by none.
  EXPECT_EQ(census.pairsToldApart, (std::vector<std::size_t>{4, 3}));
  EXPECT_EQ(census.pairsOnlyThis, (std::vector<std::size_t>{2, 1}));
  EXPECT_EQ(census.unseparatedPairs, 1u);
  EXPECT_EQ(census.singleTagPairs, 3u);
  ASSERT_EQ(census.weakPairs.size(), 2u);
  EXPECT_EQ(census.weakPairs[0].typeA, 0u);
  EXPECT_EQ(census.weakPairs[0].typeB, 3u);
  EXPECT_EQ(census.weakPairs[0].onlyTag, -1);
  EXPECT_EQ(census.weakPairs[1].typeA, 0u);
  EXPECT_EQ(census.weakPairs[1].typeB, 2u);
  EXPECT_EQ(census.weakPairs[1].onlyTag, 4);
}

}  // namespace
}  // namespace tagsnp

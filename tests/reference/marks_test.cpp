// Compares the pipeline's tables, not only its report, with the literal
// reference on random panels: consensus haplotypes, both pair marks, the
// columns that tell each pair apart, and tagNum.
#include <gtest/gtest.h>

#include "literal.h"
#include "pairs.h"
#include "panel_maker.h"
#include "pipeline.h"
#include "support/unit_builders.h"

namespace {

// The vector is built from the string's iterator range, so carriage returns and a missing final
// newline reach the pipeline exactly as generated.
tagsnp::InputFile fileOf(const std::string& text, std::string path) {
  return {std::move(path), std::vector<char>(text.begin(), text.end()), {}};
}

TEST(LiteralMarks, TablesAgreeOnRandomPanels) {
  // The seed is fixed, so each run draws the same panels and the round number in a failure trace
  // identifies one of them.
  panel_maker::Random random(20261222);
  std::size_t memberLevelPairs = 0;
  for (int round = 0; round < 400; ++round) {
    panel_maker::RandomPanelFiles panel = panel_maker::makeRandomPanel(random);
    SCOPED_TRACE("panel " + std::to_string(round) + " " + panel.shape + "\n" +
                 panel_maker::visible(panel.people));
    literal::Result expected = literal::run(panel.people, panel.names);
    tagsnp::InputFile people = fileOf(panel.people, "people.txt");
    tagsnp::InputFile names = fileOf(panel.names, "names.txt");
    tagsnp::RunTables tables;
    tagsnp::runStages(people, names, tables);
    const std::size_t n = tables.counts.typeNum;
    // This must stop the test on a mismatch, because the loop below indexes expected.consensus by
    // the pipeline's type numbers.
    ASSERT_EQ(n, expected.consensus.size());
    for (std::size_t t = 0; t < n; ++t)
      ASSERT_EQ(tables.castTable.rows[t].haplotype, expected.consensus[t]) << "type " << t;
    ASSERT_EQ(tables.pairTable.pairCount(), expected.pairs.size());
    // Running totals of the member counts: counts 3, 1, 2 give 0, 3, 4, 6. start[t] serves as the
    // first member of type t, and the extra last entry lets start[t + 1] - start[t] work for the
    // last type too.
    std::vector<std::size_t> start(n + 1, 0);
    for (std::size_t t = 0; t < n; ++t)
      start[t + 1] = start[t] + static_cast<std::size_t>(tables.castTable.rows[t].memberCount);
    // Advances once per pair and is not reset for a new a, so three types map (0,1), (0,2), (1,2)
    // to 0, 1, 2.
    std::size_t p = 0;
    for (std::size_t a = 0; a < n; ++a) {
      for (std::size_t b = a + 1; b < n; ++b, ++p) {
        const literal::PairMarks& want = expected.pairs[p];
        tagsnp::TypePair got = tables.pairTable.pair(a, b);
        ASSERT_EQ(got.consensusDiffers, want.consensusDiffers) << a << "," << b;
        ASSERT_EQ(got.membersDiffer, want.membersDiffer) << a << "," << b;
        memberLevelPairs += got.membersDiffer;
        // Consensus haplotypes supply the columns when they differ. Otherwise the members
        // themselves are compared, even for a pair with neither mark set.
        tagsnp::IndexList columns;
        if (got.consensusDiffers)
          columns = tagsnp::testing::consensusColumns(tables.castTable, a, b);
        else
          columns = tagsnp::pairCompare1(tables.people, got, start[a], start[b],
                                         start[a + 1] - start[a], start[b + 1] - start[b])
                        .columns;
        ASSERT_EQ(columns, want.columns) << a << "," << b;
      }
    }
    if (n > 0) {
      ASSERT_EQ(tables.tagNum, expected.tagNum);
    }
  }
  // The panels must reach the member-level comparison for this to mean much.
  EXPECT_GT(memberLevelPairs, 20u);
}

}  // namespace

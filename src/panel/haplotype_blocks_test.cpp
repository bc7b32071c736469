#include "panel/haplotype_blocks.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>

namespace tagsnp::panel {
namespace {

// Random panels, against the plain per-column strings they stand for:
// rows read back across blocks and with columns left out, and frequencies
// as minorAlleleFrequency gives them from the characters.
TEST(HaplotypeBlocks, RowsAndFrequenciesAreThoseOfThePlainColumns) {
  std::mt19937 random(7);
  struct Shape {
    std::size_t slots;
    std::size_t columns;
  };
  // One block and a partial one; many narrow blocks; an odd count of columns.
  for (const auto [slotCount, columnCount] : {Shape{6, 5000}, Shape{9000, 300}, Shape{3, 129}}) {
    SCOPED_TRACE(std::to_string(slotCount) + " slots");
    HaplotypeBlocks blocks = makeHaplotypeBlocks(slotCount);
    std::vector<std::string> columns;  // per column, one character per slot
    std::vector<std::uint8_t> codes(slotCount);
    for (std::size_t column = 0; column < columnCount; ++column) {
      // Two alleles may share a character ("A" and "a" do not, "A" twice does).
      ColumnCharacters characters;
      characters.fill(kMaskCharacter);
      const std::size_t alleles = 1 + random() % kMaxAlleles;
      for (std::size_t allele = 0; allele < alleles; ++allele)
        characters[allele] = "ACGTa0"[random() % 6];
      std::string text;
      for (auto& code : codes) {
        code = random() % 5 == 0 ? kMaskCode : static_cast<std::uint8_t>(random() % alleles);
        text += characterOf(characters, code);
      }
      addColumn(blocks, codes, characters, columnFrequency(codes, characters));
      columns.push_back(text);
    }
    sealColumns(blocks);
    // Every slot (counted as the columns were added), then every third
    // slot left out (counted at the end).
    std::vector<std::size_t> rows(slotCount);
    std::iota(rows.begin(), rows.end(), std::size_t{0});
    const auto everySlot = minorAlleleFrequencies(blocks, rows, 3);
    std::erase_if(rows, [](std::size_t slot) { return slot % 3 == 1; });
    const auto frequencies = minorAlleleFrequencies(blocks, rows, 3);
    ASSERT_EQ(everySlot.size(), columnCount);
    ASSERT_EQ(frequencies.size(), columnCount);
    std::vector<bool> kept(columnCount);
    for (std::size_t column = 0; column < columnCount; ++column) {
      EXPECT_EQ(everySlot[column], minorAlleleFrequency(columns[column])) << "column " << column;
      std::string written;
      for (const auto slot : rows) written += columns[column][slot];
      EXPECT_EQ(frequencies[column], minorAlleleFrequency(written)) << "column " << column;
      kept[column] = column % 7 != 3 || column > columnCount / 2;  // whole blocks and gaps
    }
    PanelRows panel{std::move(blocks), rows, {}, {}, 0};
    keepColumns(panel, kept);
    std::vector<char> scratch;
    for (std::size_t row = 0; row < rows.size(); row += 1 + rows.size() / 50) {
      std::string got;
      forEachRowPiece(panel, row, scratch, [&](std::string_view piece) { got += piece; });
      std::string expected;
      for (std::size_t column = 0; column < columnCount; ++column)
        if (kept[column]) expected += columns[column][rows[row]];
      ASSERT_EQ(got, expected) << "row " << row;
    }
  }
}

}  // namespace
}  // namespace tagsnp::panel

/*
 * Checks the page's column logic on small hand-made tables: cell text and colour, shortened allele
 * captions, the core read from a legend, and the order of tags. Each test calls one function
 * directly and needs no files. The inputs mix ordinary cases with those at the edges, such as a
 * missing table, an index past the last allele or a note that cannot be read.
 */
#include "outputs/page_columns.h"

#include <gtest/gtest.h>

namespace tagsnp {
namespace {

TEST(CellAllele, NamesThePanelCharacterByTheAlleleItStandsFor) {
  const VariantPlace snp{"20", 10, "C", "T", ""};
  const VariantPlace shortIndel{"20", 11, "TA", "T", ""};
  const VariantPlace deletion{"20", 12, "TGGG", "T", ""};
  // TC alone would be short enough to write out, but TGGG beside it is not, so '2' must give "ins"
  // as well.
  const VariantPlace insertion{"20", 13, "T", "TGGG,TC", ""};
  // REF and ALT are over the two-letter limit and equally long, which is the case that yields
  // "alt".
  const VariantPlace mnp{"20", 14, "ACG", "TTT", ""};
  struct Case {
    char allele;
    const VariantPlace* place;
    std::string text;
    char colourKey;
  };
  for (const Case& c : std::vector<Case>{
           {'C', &snp, "C", 'C'},          // bases are themselves
           {'T', nullptr, "T", 'T'},       // with no table too
           {'1', nullptr, "1", '1'},       // a digit nothing explains
           {'0', &shortIndel, "TA", '0'},  // short alleles written out
           {'1', &shortIndel, "T", 'T'},   // one base: its letter and colour
           // A long allele: every allele said against REF, even one base.
           {'0', &deletion, "ref", '0'},
           {'1', &deletion, "del", '1'},
           {'0', &insertion, "ref", '0'},
           {'1', &insertion, "ins", '1'},
           {'2', &insertion, "ins", '2'},
           {'1', &mnp, "alt", '1'},
           {'3', &insertion, "3", '3'},  // no such allele: the character
           {'-', &snp, "", 0},           // no definite allele
       }) {
    const CellAllele cell = cellAllele(c.allele, c.place);
    // The message prints "-" for a null place, which has no ref to read.
    EXPECT_EQ(cell.text, c.text) << c.allele << " at " << (c.place ? c.place->ref : "-");
    EXPECT_EQ(cell.colourKey, c.colourKey) << c.allele;
  }
}

TEST(AllelesText, ShortensLongAllelesToTheirLength) {
  EXPECT_EQ(allelesText({"1", 5, "C", "T", ""}, 4), "C>T");
  // The three escaped bytes are the UTF-8 ellipsis. REF has 8 letters and keeps 3; both ALTs are
  // within the limit of 4 and stay whole.
  EXPECT_EQ(allelesText({"1", 5, "TGGGGGGG", "T,TG", ""}, 4), "TGG\xe2\x80\xa6(8)>T,TG");
  EXPECT_EQ(allelesText({"1", 5, "N", ".", ""}, 4), "N>.");
}

TEST(CoreOfLegend, SpansTheCoreVariantsItsNotesName) {
  // The legend mixes a note without tabs, a line ending in a carriage return, positions out of
  // order, a variant on chr7 and ordinary rows after the notes.
  const auto core = coreOfLegend(
      "# character N of a label is the allele of core variant N (N, name, CHR:POS):\n"
      "# 1\trs1\t20:2000219\r\n# 2\trs2\t20:2000021\n# 3\tchr7:5:A:T\tchr7:5\n"
      "# 4\trs4\t20:2004986\nnumber\tlabel\n1\tACG\n");
  ASSERT_TRUE(core);
  EXPECT_EQ(core->chrom, "20");
  // The lowest position comes from the second variant and the highest from the fourth, so the ends
  // cannot simply be the first and last notes.
  EXPECT_EQ(core->first, 2000021);
  EXPECT_EQ(core->last, 2004986);
  EXPECT_EQ(core->variants, 3u);  // the one on another chromosome is not counted
  // The first legend has no notes at all; the second has one without fields and one whose position
  // is not a number.
  for (const char* legend :
       {"number\tlabel\n1\tA*01\n", "# a note\n# 1\trs1\t20:x\nnumber\tlabel\n"})
    EXPECT_FALSE(coreOfLegend(legend)) << legend;
}

TEST(PageColumns, OrdersTagsByChromosomeAndPositionAndKeepsTheirRanks) {
  TagCensus census;
  // The list is in report order, so column 3 has rank 1 and column 1 has rank 4. The two lists
  // below run parallel to it.
  census.tags = {3, 0, 2, 1};
  census.pairsToldApart = {9, 8, 7, 6};
  census.pairsOnlyThis = {1, 0, 2, 0};
  const std::vector<VariantPlace> places = {{"20", 500, "A", "C", ""},
                                            {"21", 100, "A", "C", ""},
                                            {"20", 100, "A", "C", ""},
                                            {"20", 300, "A", "C", ""}};
  const auto placed = pageColumns(census, places);
  std::vector<int> order;
  std::vector<std::size_t> ranks, alone;
  for (const auto& tag : placed) {
    order.push_back(tag.column);
    ranks.push_back(tag.rank);
    alone.push_back(tag.pairsOnlyThis);
  }
  EXPECT_EQ(order, (std::vector<int>{2, 3, 0, 1}));  // 20:100, 20:300, 20:500, 21:100
  EXPECT_EQ(ranks, (std::vector<std::size_t>{3, 1, 2, 4}));
  // The counts must travel with their tag: column 2 was third in the census with 2 pairs alone,
  // and now comes first.
  EXPECT_EQ(alone, (std::vector<std::size_t>{2, 1, 0, 0}));
  order.clear();
  for (const auto& tag : pageColumns(census, std::nullopt)) order.push_back(tag.column);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));  // without a table: column order
}

}  // namespace
}  // namespace tagsnp

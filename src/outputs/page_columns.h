// What the --html page shows of each tag: its columns in position order
// with their report rank, the allele text of each cell (REF and ALT
// letters, indels as their alleles or as ins/del), and what the panel's
// files say about its region (the columns' window and the core).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outputs/tag_tables.h"
#include "outputs/variants_file.h"
#include "pipeline.h"

namespace tagsnp {

// A tag as a column of the page.
struct PageColumn {
  int column = 0;                       // of the panel
  std::size_t rank = 0;                 // in the report, from 1
  const VariantPlace* place = nullptr;  // where the variants table places it
  std::size_t pairsToldApart = 0;
  std::size_t pairsOnlyThis = 0;
};

// The tags in page order: by chromosome (in the variants table's order)
// and position with a table, else in column order (the panel's file
// order); ties by column.
std::vector<PageColumn> pageColumns(const TagCensus& census,
                                    const std::optional<std::vector<VariantPlace>>& places);

// A cell as the page draws it: the text in it and the allele character
// whose colour it takes.
struct CellAllele {
  std::string text;    // "" for no definite allele
  char colourKey = 0;  // a base letter, or the panel's character
};

// The alleles of a column are written out where each has up to this many
// characters; else they are "ref", "ins", "del" or "alt" (against REF).
inline constexpr std::size_t kAlleleLettersUpTo = 2;

// The cell of a panel character at a column: with a place, the allele it
// stands for (the panel writes an index digit where some allele is not one
// base); without, the character itself.
CellAllele cellAllele(char allele, const VariantPlace* place);

// "C>T", "TA>T,TAA": REF, '>', the ALTs; alleles longer than `longest`
// characters shortened to their length ("del 12 bp" style is the cell's).
std::string allelesText(const VariantPlace& place, std::size_t longest);

// A stretch of one chromosome, both ends included.
struct Stretch {
  std::string chrom;
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::size_t variants = 0;
};

// The core of a --core panel, from the notes its legend starts with
// ("# N<TAB>NAME<TAB>CHR:POS" a core variant): the stretch from its first
// to its last variant on the chromosome of its first; nothing when the
// legend names no core variant.
std::optional<Stretch> coreOfLegend(std::string_view legendText);

// The stretch the panel's columns on `chrom` cover.
Stretch columnsOn(const std::vector<VariantPlace>& places, std::string_view chrom);

}  // namespace tagsnp

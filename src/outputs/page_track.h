// The head of the --html page's matrix, one SVG: the region track (the
// panel's window and core with the tags on them, zoomed in where the tags
// lie close together, and a line from each tag to its column, none
// crossing as the columns are in position order), each column's report
// rank, bars of the pairs it tells apart and of its MAF, and its name and
// alleles written vertically.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "outputs/page_columns.h"
#include "outputs/variants_file.h"
#include "pipeline.h"

namespace tagsnp {

// Widths in px shared by the head and the matrix under it.
inline constexpr int kCell = 16;         // a matrix cell
inline constexpr int kCharWidth = 7;     // of the 12 px sans-serif text, generously
inline constexpr int kLetterWidth = 9;   // of its capitals (type labels that spell alleles)
inline constexpr int kLabelChars = 24;   // longest label or name shown whole
inline constexpr int kTrackWidth = 720;  // the region axis at least

struct HeadLayout {
  int labelWidth = 0;  // row labels, px
  int width = 0;
};

// `text` HTML-escaped, shortened with an ellipsis past kLabelChars.
std::string shortenedHtml(std::string_view text);

// 1234567 as "1,234,567".
std::string withThousands(std::int64_t value);

// The SVG; `core` from the panel's legend, where there is one.
std::string matrixHead(const RunTables& tables, const std::vector<PageColumn>& columns,
                       const std::optional<std::vector<VariantPlace>>& places,
                       const std::optional<Stretch>& core, const HeadLayout& layout);

}  // namespace tagsnp

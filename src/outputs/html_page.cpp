/*
 * Builds the whole HTML report as one string, appending fragment after fragment with styles and
 * drawings inline. The page function orders the tags into columns and sizes the label area, then
 * passes the same columns and layout to the head and the matrix, which keeps the two aligned. A
 * cell cache is filled while the colour key is built and read again when the matrix is drawn. The
 * key must come before the style element is written, because building it also appends the colour
 * rules to the CSS. Input text is HTML-escaped at the point where it enters the markup.
 */
#include "outputs/html_page.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "outputs/page_track.h"
#include "shared/alleles.h"
#include "shared/html_text.h"

namespace tagsnp {
namespace {

// Letters cost one more text element per cell: 600 types by 50 tags would already add up to
// 30,000. Above the limit the cells show colour only.
constexpr int kLettersUpTo = 600;           // types whose cells also show the allele
// Counted at kCharWidth px each, this is the least width of the label area, however short the type
// labels are.
constexpr std::size_t kRowLabelChars = 26;  // the head's row labels fit

std::string escaped(std::string_view text) { return escapedHtml(text); }
std::string n(std::int64_t value) { return std::to_string(value); }

// A CSS class per colour key; bases and digits get fixed colours.
std::string colourClass(char key) { return "a" + n(static_cast<unsigned char>(key)); }

// Other characters than the four bases take palette entry code % 10. The digits have the codes 48
// to 57, so '0' gets entry 8, '1' entry 9 and '2' entry 0, and no two digits share a colour. Other
// characters can collide: 'N' (78) also lands on entry 8.
std::string colourOf(char key) {
  switch (key) {
    case 'A':
      return "#3a9a3a";
    case 'C':
      return "#2f6fc0";
    case 'G':
      return "#e0a020";
    case 'T':
      return "#d03a2f";
    default:
      break;
  }
  static constexpr const char* kPalette[] = {"#6a51a3", "#1b9e9e", "#b15928", "#e7298a", "#66a61e",
                                             "#8c6d31", "#386cb0", "#bf5b17", "#7570b3", "#a6761d"};
  // The cast matters where char is signed: a negative code would give a negative remainder and
  // index before the palette.
  return kPalette[static_cast<unsigned char>(key) % 10];
}

constexpr const char* kStyle = R"(
body{font:14px/1.4 sans-serif;margin:16px;color:#222;background:#fff}
h1{font-size:20px;margin:0 0 4px}h2{font-size:16px;margin:20px 0 6px}
.note{color:#555;margin:0 0 8px}
code{font:12px monospace;background:#f3f3f3;padding:1px 4px;word-break:break-all}
svg text{font:12px sans-serif;fill:#222}
svg text.small{font-size:10px}svg text.end{text-anchor:end}svg text.middle{text-anchor:middle}
svg tspan.alleles{fill:#666;font-size:10px}
svg text.l,svg text.l2,svg text.l3{fill:#fff;text-anchor:middle;font-size:10px}
svg text.l2{font-size:8.5px}svg text.l3{font-size:7px}
svg text.rank{font-size:9px;text-anchor:middle}
rect.window{fill:#d5dde8}rect.core{fill:#f29bb7}rect.hit{fill:transparent}
rect.pairs{fill:#9a9a9a}rect.alone{fill:#222}rect.maf{fill:#8e7cc3}
line.fan{stroke:#999}line.zoom{stroke:#bbb;stroke-dasharray:3 2}
.scroll{max-height:75vh;overflow:auto;border:1px solid #ccc;display:inline-block;max-width:100%}
.head{position:sticky;top:0;background:#fff;border-bottom:1px solid #ccc}
table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:2px 8px;text-align:left}
td.n{text-align:right}
.swatch{display:inline-block;width:12px;height:12px;vertical-align:middle;margin:0 4px 0 12px}
rect.m{fill:#c8c8c8}
)";

// A type as the page names it: the legend's label for a numbered type, after
// its number where the labels spell core haplotypes (which start alike).
std::string typeName(const PersonRecord& row, const PageSources& sources) {
  // Keys count from 1 and the legend from 0. A key below 1 or past the legend's end falls back to
  // the row's own label, as every type does when there is no legend.
  if (row.typeKey >= 1 && static_cast<std::size_t>(row.typeKey) <= sources.legend.size()) {
    const std::string& label = sources.legend[static_cast<std::size_t>(row.typeKey - 1)];
    // Key 3 with the label "ACG" reads "3 ACG" when there is a core and "ACG" otherwise.
    return sources.core ? n(row.typeKey) + " " + label : label;
  }
  return std::string(row.typeLabel);
}

// Each column's cells, worked out once per allele character.
class CellTable {
 public:
  // Keeps a reference to the columns, so that vector must outlive the table and keep its size and
  // order; the cache gets its one row per column here and is not resized later.
  explicit CellTable(const std::vector<PageColumn>& columns) : columns_(columns) {
    cells_.resize(columns.size());
  }
  // Works the cell out on the first request and hands back a reference into the cache, valid as
  // long as the table lives. cellAllele splits the place's alleles again on each call, so this
  // saves that work for every further type with the same character.
  const CellAllele& at(std::size_t column, char allele) {
    // The cast keeps the index within 0 to 255 where char is signed.
    auto& cell = cells_[column][static_cast<unsigned char>(allele)];
    if (!cell) cell = cellAllele(allele, columns_[column].place);
    return *cell;
  }

 private:
  const std::vector<PageColumn>& columns_;
  // An empty optional means "not worked out yet". A cell with empty text is a finished result and
  // is not computed again.
  std::vector<std::array<std::optional<CellAllele>, 256>> cells_;
};

// A column past the end of the haplotype reads as the mask character and so is drawn grey. A
// negative column turns into a huge index in the cast and ends the same way.
char alleleAt(const PersonRecord& row, int column) {
  const auto c = static_cast<std::size_t>(column);
  return c < row.haplotype.size() ? row.haplotype[c] : kMaskCharacter;
}

// Draws one group per kept type, shifted down to its row, so that the shapes inside need no row
// offset of their own. The 4 px added to the height leave 2 above the first row and 2 below the
// last.
std::string matrixBody(const RunTables& tables, const std::vector<PageColumn>& columns,
                       CellTable& cells, const HeadLayout& layout, const PageSources& sources) {
  const std::size_t types = tables.counts.typeNum;
  const bool letters = types <= static_cast<std::size_t>(kLettersUpTo);
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + n(layout.width) +
                    "\" height=\"" + n(static_cast<int>(types) * kCell + 4) + "\">";
  for (std::size_t type = 0; type < types; ++type) {
    const PersonRecord& row = tables.castTable.rows[type];
    svg += "<g transform=\"translate(0," + n(static_cast<int>(type) * kCell + 2) +
           ")\"><text x=\"4\" y=\"12\">" + shortenedHtml(typeName(row, sources)) + " (" +
           n(row.memberCount) + ")</text>";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const CellAllele& cell = cells.at(i, alleleAt(row, columns[i].column));
      // The same sum as in matrixHead; change both together or the cells no longer stand under
      // their rank and name.
      const int x = layout.labelWidth + static_cast<int>(i) * kCell;
      // One pixel less than the column pitch leaves a gap between neighbours. Coloured cells use
      // classes whose fill rules alleleKey has added to the CSS, while "m" is the fixed grey of
      // cells without a definite allele.
      svg += "<rect x=\"" + n(x) + "\" width=\"" + n(kCell - 1) + "\" height=\"" + n(kCell - 1) +
             "\" class=\"" + (cell.text.empty() ? std::string("m") : colourClass(cell.colourKey)) +
             "\"/>";
      // The font shrinks as the text grows: 10 px for one character, 8.5 for two, 7 for the three
      // of "ref", "ins", "del" or "alt".
      if (letters && !cell.text.empty())
        svg += "<text class=\"" +
               std::string(cell.text.size() == 1   ? "l"
                           : cell.text.size() == 2 ? "l2"
                                                   : "l3") +
               "\" x=\"" + n(x + kCell / 2) + "\" y=\"11\">" + escaped(cell.text) + "</text>";
    }
    svg += "</g>";
  }
  return svg + "</svg>";
}

// Every tag in page order with its place, alleles, MAF and pairs.
std::string tagsTable(const RunTables& tables, const std::vector<PageColumn>& columns) {
  std::string html =
      "<h2>The tags in position order</h2><table><tr><th>rank</th><th>name</th><th>position</th>"
      "<th>REF&gt;ALT</th><th>MAF</th><th>pairs told apart</th><th>by it alone</th></tr>";
  // A dash fills position and alleles for a tag the table does not place, and MAF also where the
  // place has none.
  for (const PageColumn& tag : columns) {
    const VariantPlace* place = tag.place;
    html +=
        "<tr><td class=\"n\">" + n(static_cast<std::int64_t>(tag.rank)) + "</td><td>" +
        escaped(columnName(tables, tag.column)) + "</td><td>" +
        (place ? escaped(place->chrom) + ":" + withThousands(place->position) : "&#8211;") +
        "</td><td>" + (place ? escaped(allelesText(*place, 40)) : "&#8211;") +
        "</td><td class=\"n\">" + (place && !place->maf.empty() ? escaped(place->maf) : "&#8211;") +
        "</td><td class=\"n\">" + n(static_cast<std::int64_t>(tag.pairsToldApart)) +
        "</td><td class=\"n\">" + n(static_cast<std::int64_t>(tag.pairsOnlyThis)) + "</td></tr>";
  }
  return html + "</table>";
}

// The sentence gives the full counts while the table lists only the pairs the census holds, which
// may be fewer. With 2 unseparated pairs, 300 single-tag pairs and 100 held, it adds "the first
// 100 are listed".
std::string weakPairsTable(const RunTables& tables, const TagCensus& census,
                           const PageSources& sources) {
  std::string html = "<h2>Pairs that rest on one tag or that no tag tells apart</h2>";
  const auto pairs = [](std::size_t count) {
    return n(static_cast<std::int64_t>(count)) + (count == 1 ? " pair" : " pairs");
  };
  html += "<p class=\"note\">Of the pairs of kept types, " + pairs(census.unseparatedPairs) +
          (census.unseparatedPairs == 1 ? " is" : " are") + " told apart by no tag and " +
          pairs(census.singleTagPairs) + " by a single tag only (a failed assay there loses them)";
  const std::size_t total = census.unseparatedPairs + census.singleTagPairs;
  if (census.weakPairs.size() < total)
    html += "; the first " + n(static_cast<std::int64_t>(census.weakPairs.size())) + " are listed";
  html += ".</p>";
  // Without pairs to list the sentence stands alone, with no bare header row under it.
  if (census.weakPairs.empty()) return html;
  html += "<table><tr><th>type</th><th>type</th><th>told apart by</th></tr>";
  // A negative onlyTag marks a pair that no tag separates; otherwise it is the panel column to
  // name.
  for (const WeakPair& pair : census.weakPairs)
    html += "<tr><td>" + escaped(typeName(tables.castTable.rows[pair.typeA], sources)) +
            "</td><td>" + escaped(typeName(tables.castTable.rows[pair.typeB], sources)) +
            "</td><td>" +
            (pair.onlyTag < 0 ? std::string("no tag")
                              : "only " + escaped(columnName(tables, pair.onlyTag))) +
            "</td></tr>";
  return html + "</table>";
}

// The swatches of the colours the cells use.
std::string alleleKey(const RunTables& tables, const std::vector<PageColumn>& columns,
                      CellTable& cells, std::string& css) {
  // Marked by colour key, not by panel character: a '1' that stands for the base T marks 'T', so
  // both share one swatch.
  std::array<bool, 256> used{};
  bool placedDigits = false;
  for (std::size_t type = 0; type < tables.counts.typeNum; ++type)
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const char allele = alleleAt(tables.castTable.rows[type], columns[i].column);
      const CellAllele& cell = cells.at(i, allele);
      if (cell.text.empty()) continue;
      used[static_cast<unsigned char>(cell.colourKey)] = true;
      // A digit that keeps itself as colour key at a placed column is read as an allele index. One
      // such cell switches the wording for the digits of the whole key; without a table they stay
      // plain digits.
      placedDigits = placedDigits || (columns[i].place != nullptr && cell.colourKey == allele &&
                                      allele >= '0' && allele <= '9');
    }
  std::string key;
  // The counter is an int because an unsigned char would wrap after 255 and the loop would not
  // end.
  for (int code = 0; code < 256; ++code) {
    if (!used[static_cast<std::size_t>(code)]) continue;
    const char allele = static_cast<char>(code);
    // Only colours in use get a rule. The class name comes from the same helper the matrix uses,
    // so the two cannot drift apart.
    css += "rect." + colourClass(allele) + "{fill:" + colourOf(allele) + "}\n";
    std::string what = escaped(std::string_view(&allele, 1));
    // With the flag set, '0' is shown as "REF of an indel" and '2' as "ALT 2".
    if (placedDigits && allele == '0') what = "REF of an indel";
    if (placedDigits && allele > '0' && allele <= '9') what = "ALT " + what;
    key += "<span class=\"swatch\" style=\"background:" + colourOf(allele) + "\"></span>" + what;
  }
  return key + "<span class=\"swatch\" style=\"background:#c8c8c8\"></span>- (members disagree)";
}

}  // namespace

std::string htmlPage(const RunTables& tables, const TagCensus& census,
                     const std::optional<std::vector<VariantPlace>>& places,
                     const PageSources& sources) {
  // The columns point into `places`, and the cell table refers to the columns, so both must stay
  // alive and unchanged until the page is finished.
  const std::vector<PageColumn> columns = pageColumns(census, places);
  CellTable cells(columns);
  HeadLayout layout;
  int labelWidth = static_cast<int>(kRowLabelChars) * kCharWidth;
  for (std::size_t type = 0; type < tables.counts.typeNum; ++type) {
    const auto& row = tables.castTable.rows[type];
    // Counts what a row label will hold: the name up to its cut, the member count, and 3 for the
    // space and two brackets. A name of 10 characters with 25 members takes 10 + 2 + 3 = 15.
    const auto chars = std::min<std::size_t>(typeName(row, sources).size(),
                                             static_cast<std::size_t>(kLabelChars)) +
                       std::to_string(row.memberCount).size() + 3;
    labelWidth = std::max(labelWidth, static_cast<int>(chars) * kLetterWidth);
  }
  layout.labelWidth = labelWidth + 12;
  layout.width = layout.labelWidth + static_cast<int>(columns.size()) * kCell + 20;
  // A few tags make a matrix narrower than the region track, so the page widens to fit it.
  // matrixHead draws the track under this same condition.
  if (places && !columns.empty())
    layout.width = std::max(layout.width, layout.labelWidth + kTrackWidth + 20);

  std::string css = kStyle;
  const std::string key = alleleKey(tables, columns, cells, css);
  const std::size_t types = tables.counts.typeNum;
  const std::string heading = n(static_cast<std::int64_t>(census.tags.size())) + " tag SNPs for " +
                              n(static_cast<std::int64_t>(types)) + " types";
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">";
  html += "<title>tagsnp: " + heading + "</title><style>" + css + "</style></head><body>";
  html += "<h1>" + heading + "</h1>";
  html += "<p class=\"note\">Made by <code>" + escaped(sources.commandLine) + "</code><br>" +
          escaped(sources.settings) + "</p>";
  html += "<p class=\"note\">" + escaped(sources.people) + " and " + escaped(sources.names) +
          ": one row per kept type (its label and member count), one column per tag in " +
          (places ? "position" : "column") +
          " order with its rank in the report above it, each cell the type's consensus allele; "
          "grey where its members disagree.";
  if (!places) html += " Give a variants table to place the tags along the region.";
  html += "</p><p class=\"note\">Alleles:" + key + "</p>";
  // Head and body share one scroll box, so the sticky head stays in view while the rows move under
  // it, and both scroll sideways together.
  html += "<div class=\"scroll\"><div class=\"head\">" +
          matrixHead(tables, columns, places, sources.core, layout) + "</div>" +
          matrixBody(tables, columns, cells, layout, sources) + "</div>";
  html += tagsTable(tables, columns);
  html += weakPairsTable(tables, census, sources);
  return html + "</body></html>\n";
}

}  // namespace tagsnp

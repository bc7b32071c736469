#include "outputs/html_page.h"

#include <algorithm>
#include <cstdint>

#include "shared/alleles.h"
#include "shared/html_text.h"

namespace tagsnp {
namespace {

constexpr int kCell = 16;          // matrix cell, px
constexpr int kCharWidth = 7;      // of the 12 px sans-serif text, generously
constexpr int kLabelChars = 24;    // longest type label shown whole
constexpr int kLettersUpTo = 600;  // types whose cells also show the allele letter
constexpr int kTrackWidth = 720;   // the region axis at least, px

std::string escaped(std::string_view text) { return escapedHtml(text); }

std::string shortened(std::string_view text) {
  if (text.size() <= kLabelChars) return escaped(text);
  return escaped(text.substr(0, kLabelChars - 1)) + "&#8230;";
}

std::string withThousands(std::int64_t value) {
  std::string digits = std::to_string(value);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

// A CSS class per allele character; bases and digits get fixed colours.
std::string alleleClass(char allele) {
  if (allele == kMaskCharacter) return "m";
  return "a" + std::to_string(static_cast<unsigned char>(allele));
}

std::string alleleColour(char allele) {
  switch (allele) {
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
  return kPalette[static_cast<unsigned char>(allele) % 10];
}

constexpr const char* kStyle = R"(
body{font:14px/1.4 sans-serif;margin:16px;color:#222;background:#fff}
h1{font-size:20px;margin:0 0 4px}h2{font-size:16px;margin:20px 0 6px}
.note{color:#555;margin:0 0 8px}
svg text{font:12px sans-serif;fill:#222}
svg text.small{font-size:10px}
svg text.l{font-size:10px;fill:#fff;text-anchor:middle}
svg text.rank{font-size:10px;text-anchor:middle;paint-order:stroke;stroke:#fff;stroke-width:3px}
.scroll{max-height:75vh;overflow:auto;border:1px solid #ccc;display:inline-block;max-width:100%}
.head{position:sticky;top:0;background:#fff;border-bottom:1px solid #ccc}
table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:2px 8px;text-align:left}
.swatch{display:inline-block;width:12px;height:12px;vertical-align:middle;margin:0 4px 0 12px}
rect.m{fill:#c8c8c8}
)";

struct Layout {
  int labelWidth = 0;  // row labels, px
  int headHeight = 0;  // rotated tag names, px
  int trackHeight = 0;
  int width = 0;
};

// The tags along the region: an axis, a mark per tag with its rank, the
// ranks stacked in lanes so that none overlaps, and a line from each mark
// to its matrix column.
std::string regionTrack(const TagCensus& census, const std::vector<VariantPlace>& places,
                        const Layout& layout, int& height) {
  // The tags on the first tag's chromosome, with their places.
  const std::string chrom = places[static_cast<std::size_t>(census.tags.front())].chrom;
  std::vector<int> order;
  for (std::size_t t = 0; t < census.tags.size(); ++t)
    if (places[static_cast<std::size_t>(census.tags[t])].chrom == chrom)
      order.push_back(static_cast<int>(t));
  const auto positionOf = [&](int t) {
    return places[static_cast<std::size_t>(census.tags[static_cast<std::size_t>(t)])].position;
  };
  std::int64_t low = INT64_MAX, high = 0;
  for (int t : order) {
    low = std::min(low, positionOf(t));
    high = std::max(high, positionOf(t));
  }
  const int axisLeft = layout.labelWidth;
  const int axisWidth = std::max(kTrackWidth, layout.width - layout.labelWidth - 20);
  const double span = static_cast<double>(std::max<std::int64_t>(high - low, 1));
  const auto xOf = [&](std::int64_t position) {
    return axisLeft + static_cast<int>((static_cast<double>(position - low) / span) * axisWidth);
  };
  // Lanes: each rank label goes into the first lane whose last label ends
  // before it starts.
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return positionOf(a) < positionOf(b); });
  std::vector<int> laneEnd;
  std::vector<int> laneOf(census.tags.size(), 0);
  for (int t : order) {
    const int x = xOf(positionOf(t));
    const int half = static_cast<int>(std::to_string(t + 1).size()) * kCharWidth / 2 + 2;
    std::size_t lane = 0;
    while (lane < laneEnd.size() && laneEnd[lane] > x - half) ++lane;
    if (lane == laneEnd.size()) laneEnd.push_back(0);
    laneEnd[lane] = x + half;
    laneOf[static_cast<std::size_t>(t)] = static_cast<int>(lane);
  }
  const int lanes = static_cast<int>(std::max<std::size_t>(laneEnd.size(), 1));
  const int axisY = 34 + lanes * 14;
  const int fanBottom = axisY + 60;
  height = fanBottom;
  std::string svg;
  svg += "<text x=\"" + std::to_string(axisLeft) + "\" y=\"14\">" + escaped(chrom) + ":" +
         withThousands(low) + "&#8211;" + withThousands(high) + " (" +
         withThousands(high - low + 1) + " bp)" +
         (order.size() < census.tags.size() ? "; tags on other chromosomes are not placed" : "") +
         "</text>";
  svg += "<line x1=\"" + std::to_string(axisLeft) + "\" y1=\"" + std::to_string(axisY) +
         "\" x2=\"" + std::to_string(axisLeft + axisWidth) + "\" y2=\"" + std::to_string(axisY) +
         "\" stroke=\"#222\"/>";
  // Lines first, then the ranks over them (with a white halo), so that no
  // line crosses a rank.
  std::string ranks;
  for (int t : order) {
    const int x = xOf(positionOf(t));
    const int column = layout.labelWidth + t * kCell + kCell / 2;
    const int labelY = axisY - 8 - laneOf[static_cast<std::size_t>(t)] * 14;
    svg += "<line x1=\"" + std::to_string(x) + "\" y1=\"" + std::to_string(labelY + 2) +
           "\" x2=\"" + std::to_string(x) + "\" y2=\"" + std::to_string(axisY + 6) +
           "\" stroke=\"#222\"/>";
    svg += "<line x1=\"" + std::to_string(x) + "\" y1=\"" + std::to_string(axisY + 6) + "\" x2=\"" +
           std::to_string(column) + "\" y2=\"" + std::to_string(fanBottom) + "\" stroke=\"#999\"/>";
    ranks += "<text class=\"rank\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(labelY) +
             "\">" + std::to_string(t + 1) + "</text>";
  }
  return svg + ranks;
}

std::string matrixHead(const RunTables& tables, const TagCensus& census,
                       const std::optional<std::vector<VariantPlace>>& places,
                       const Layout& layout) {
  int trackHeight = 0;
  std::string track;
  const bool placed = places && std::all_of(census.tags.begin(), census.tags.end(), [&](int c) {
                        return static_cast<std::size_t>(c) < places->size();
                      });
  if (placed && !census.tags.empty()) track = regionTrack(census, *places, layout, trackHeight);
  const int height = trackHeight + layout.headHeight;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    std::to_string(layout.width) + "\" height=\"" + std::to_string(height) + "\">" +
                    track;
  svg += "<text x=\"4\" y=\"" + std::to_string(height - 6) + "\">type (members)</text>";
  for (std::size_t t = 0; t < census.tags.size(); ++t) {
    const int x = layout.labelWidth + static_cast<int>(t) * kCell + kCell / 2 + 4;
    const int y = height - 4;
    svg += "<text transform=\"translate(" + std::to_string(x) + "," + std::to_string(y) +
           ") rotate(-90)\">" + std::to_string(t + 1) + " " +
           shortened(columnName(tables, census.tags[t])) + "</text>";
  }
  return svg + "</svg>";
}

// A type as the page names it: the legend's label for a numbered type.
std::string_view typeName(const PersonRecord& row, const PageSources& sources) {
  if (row.typeKey >= 1 && static_cast<std::size_t>(row.typeKey) <= sources.legend.size())
    return sources.legend[static_cast<std::size_t>(row.typeKey - 1)];
  return row.typeLabel;
}

std::string matrixBody(const RunTables& tables, const TagCensus& census, const Layout& layout,
                       const PageSources& sources) {
  const std::size_t types = tables.counts.typeNum;
  const bool letters = types <= static_cast<std::size_t>(kLettersUpTo);
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    std::to_string(layout.width) + "\" height=\"" +
                    std::to_string(static_cast<int>(types) * kCell + 4) + "\">";
  for (std::size_t type = 0; type < types; ++type) {
    const PersonRecord& row = tables.castTable.rows[type];
    svg += "<g transform=\"translate(0," + std::to_string(static_cast<int>(type) * kCell + 2) +
           ")\"><text x=\"4\" y=\"12\">" + shortened(typeName(row, sources)) + " (" +
           std::to_string(row.memberCount) + ")</text>";
    for (std::size_t t = 0; t < census.tags.size(); ++t) {
      const auto column = static_cast<std::size_t>(census.tags[t]);
      const char allele = column < row.haplotype.size() ? row.haplotype[column] : kMaskCharacter;
      const int x = layout.labelWidth + static_cast<int>(t) * kCell;
      svg += "<rect x=\"" + std::to_string(x) + "\" width=\"" + std::to_string(kCell - 1) +
             "\" height=\"" + std::to_string(kCell - 1) + "\" class=\"" + alleleClass(allele) +
             "\"/>";
      if (letters && allele != kMaskCharacter)
        svg += "<text class=\"l\" x=\"" + std::to_string(x + kCell / 2) + "\" y=\"11\">" +
               escaped(std::string_view(&allele, 1)) + "</text>";
    }
    svg += "</g>";
  }
  return svg + "</svg>";
}

std::string weakPairsTable(const RunTables& tables, const TagCensus& census,
                           const PageSources& sources) {
  std::string html = "<h2>Pairs that rest on one tag or that no tag tells apart</h2>";
  const auto pairs = [](std::size_t n) {
    return std::to_string(n) + (n == 1 ? " pair" : " pairs");
  };
  html += "<p class=\"note\">Of the pairs of kept types, " + pairs(census.unseparatedPairs) +
          (census.unseparatedPairs == 1 ? " is" : " are") + " told apart by no tag and " +
          pairs(census.singleTagPairs) + " by a single tag only (a failed assay there loses them)";
  const std::size_t total = census.unseparatedPairs + census.singleTagPairs;
  if (census.weakPairs.size() < total)
    html += "; the first " + std::to_string(census.weakPairs.size()) + " are listed";
  html += ".</p>";
  if (census.weakPairs.empty()) return html;
  html += "<table><tr><th>type</th><th>type</th><th>told apart by</th></tr>";
  for (const WeakPair& pair : census.weakPairs)
    html += "<tr><td>" + escaped(typeName(tables.castTable.rows[pair.typeA], sources)) +
            "</td><td>" + escaped(typeName(tables.castTable.rows[pair.typeB], sources)) +
            "</td><td>" +
            (pair.onlyTag < 0 ? std::string("no tag")
                              : "only " + escaped(columnName(tables, pair.onlyTag))) +
            "</td></tr>";
  return html + "</table>";
}

}  // namespace

std::string htmlPage(const RunTables& tables, const TagCensus& census,
                     const std::optional<std::vector<VariantPlace>>& places,
                     const PageSources& sources) {
  Layout layout;
  std::size_t labelChars = 16;
  for (std::size_t type = 0; type < tables.counts.typeNum; ++type) {
    const auto& row = tables.castTable.rows[type];
    labelChars = std::max(labelChars, std::min<std::size_t>(typeName(row, sources).size(), kLabelChars) +
                                          std::to_string(row.memberCount).size() + 3);
  }
  std::size_t nameChars = 4;
  for (int column : census.tags)
    nameChars =
        std::max(nameChars, std::min<std::size_t>(columnName(tables, column).size(), kLabelChars));
  layout.labelWidth = static_cast<int>(labelChars) * kCharWidth + 12;
  layout.headHeight = static_cast<int>(nameChars + 3) * kCharWidth + 8;
  layout.width = layout.labelWidth + static_cast<int>(census.tags.size()) * kCell + 20;
  if (places && !census.tags.empty())
    layout.width = std::max(layout.width, layout.labelWidth + kTrackWidth + 20);

  std::string css = kStyle;
  std::vector<char> alleles;
  for (std::size_t type = 0; type < tables.counts.typeNum; ++type)
    for (int column : census.tags) {
      const auto c = static_cast<std::size_t>(column);
      const auto& haplotype = tables.castTable.rows[type].haplotype;
      if (c < haplotype.size() && haplotype[c] != kMaskCharacter) alleles.push_back(haplotype[c]);
    }
  std::sort(alleles.begin(), alleles.end());
  alleles.erase(std::unique(alleles.begin(), alleles.end()), alleles.end());
  std::string legend;
  for (const char allele : alleles) {
    css += "rect." + alleleClass(allele) + "{fill:" + alleleColour(allele) + "}\n";
    legend += "<span class=\"swatch\" style=\"background:" + alleleColour(allele) + "\"></span>" +
              escaped(std::string_view(&allele, 1));
  }
  legend += "<span class=\"swatch\" style=\"background:#c8c8c8\"></span>- (members disagree)";

  const std::size_t types = tables.counts.typeNum;
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">";
  html += "<title>tagsnp: " + std::to_string(census.tags.size()) + " tag SNPs for " +
          std::to_string(types) + " types</title><style>" + css + "</style></head><body>";
  html += "<h1>" + std::to_string(census.tags.size()) + " tag SNPs for " + std::to_string(types) +
          " types</h1>";
  html += "<p class=\"note\">" + escaped(sources.people) + " and " + escaped(sources.names) +
          ": one row per kept type (its label and member count), one column per tag in report "
          "order, each cell the type's consensus allele; grey where its members disagree.";
  if (!places) html += " Give a variants table to place the tags along the region.";
  html += "</p><p class=\"note\">Alleles:" + legend + "</p>";
  html += "<div class=\"scroll\"><div class=\"head\">" +
          matrixHead(tables, census, places, layout) + "</div>" +
          matrixBody(tables, census, layout, sources) + "</div>";
  html += weakPairsTable(tables, census, sources);
  return html + "</body></html>\n";
}

}  // namespace tagsnp

/*
 * Draws the head above the matrix as one SVG: a map of the region where there is a variants table,
 * then ranks, bars and upright names. The map is drawn first and adds its height to a running top,
 * from which all rows below are measured. Column positions come from the shared layout and must
 * agree with the matrix body. On the map, genome positions turn into pixels through an axis that
 * clamps, so anything outside it lands on its nearer end.
 */
#include "outputs/page_track.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "shared/html_text.h"

namespace tagsnp {
namespace {

constexpr int kFanHeight = 60;      // from the axis down to the columns
constexpr int kPairsHeight = 28;    // the bar of a tag that tells apart the most pairs
constexpr int kMafHeight = 14;      // the bar of a MAF of 0.5
constexpr int kAlleleChars = 12;    // of a column's REF>ALT in its head
// Compared with the share of the first axis that the tags and core span, not with the number of
// tags.
constexpr double kZoomBelow = 0.4;  // zoom in where the tags and core cover less of the window

std::string n(std::int64_t value) { return std::to_string(value); }

// A stretch of a chromosome drawn from `left` over `width` px.
struct Axis {
  std::int64_t low = 0;
  std::int64_t high = 0;
  int left = 0;
  int width = 0;
  // Maps `low` to the left edge and `high` to the right one. With low 1000, high 2000, left 200
  // and width 800, position 1500 gives 200 + 400 = 600. Needs low <= high, as std::clamp does.
  int x(std::int64_t position) const {
    // An axis over a single position would divide by zero; with a span of 1 it puts everything at
    // the left edge.
    const double span = static_cast<double>(std::max<std::int64_t>(high - low, 1));
    const double at = static_cast<double>(std::clamp(position, low, high) - low) / span;
    return left + static_cast<int>(at * width);
  }
};

// Both ends belong to the stretch, hence the + 1: from 100 to 199 is 100 bp. The chromosome is
// escaped here, so callers pass it raw.
std::string stretchText(const std::string& chrom, std::int64_t first, std::int64_t last) {
  return escapedHtml(chrom) + ":" + withThousands(first) + "&#8211;" + withThousands(last) + " (" +
         withThousands(last - first + 1) + " bp)";
}

// A band over [first, last] of the axis, at least `least` px wide.
std::string band(const Axis& axis, int y, int height, std::int64_t first, std::int64_t last,
                 const char* cssClass, int least) {
  int x1 = axis.x(first), x2 = axis.x(last);
  // A narrow band is widened around its middle: from 300 to 302 with `least` 5, the middle is 301
  // and the band runs from 299 to 304. Near an axis end it may stick out a little.
  if (x2 - x1 < least) {
    const int middle = (x1 + x2) / 2;
    x1 = middle - least / 2;
    x2 = x1 + least;
  }
  return "<rect class=\"" + std::string(cssClass) + "\" x=\"" + n(x1) + "\" y=\"" +
         n(y - height / 2) + "\" width=\"" + n(x2 - x1) + "\" height=\"" + n(height) + "\"/>";
}

// An axis: the whole stretch as a thin line, the window and the core as
// bands on it, a tick per tag, and the stretch's ends written under it.
std::string axisDrawing(const Axis& axis, int y, const Stretch& window,
                        const std::optional<Stretch>& core,
                        const std::vector<std::int64_t>& tagPositions) {
  // SVG paints in document order, so the line comes first, then window and core, and the ticks
  // last to stay visible on top of the bands.
  std::string svg = "<line x1=\"" + n(axis.left) + "\" y1=\"" + n(y) + "\" x2=\"" +
                    n(axis.left + axis.width) + "\" y2=\"" + n(y) + "\" stroke=\"#222\"/>";
  // A window that misses the axis must be skipped, since clamping would squeeze it into a false
  // band at one end. The same holds for the core below.
  if (window.variants > 0 && window.last >= axis.low && window.first <= axis.high)
    svg += band(axis, y, 10, window.first, window.last, "window", 2);
  // The core stands out above and below the tags' ticks, however narrow.
  if (core && core->last >= axis.low && core->first <= axis.high) {
    svg += band(axis, y, 20, core->first, core->last, "core", 5);
    svg +=
        "<text class=\"small middle\" x=\"" +
        n((axis.x(std::max(core->first, axis.low)) + axis.x(std::min(core->last, axis.high))) / 2) +
        "\" y=\"" + n(y - 13) + "\">core</text>";
  }
  for (const std::int64_t position : tagPositions) {
    const int x = axis.x(position);
    svg += "<line x1=\"" + n(x) + "\" y1=\"" + n(y - 7) + "\" x2=\"" + n(x) + "\" y2=\"" +
           n(y + 7) + "\" stroke=\"#222\"/>";
  }
  svg += "<text class=\"small\" x=\"" + n(axis.left) + "\" y=\"" + n(y + 22) + "\">" +
         withThousands(axis.low) + "</text><text class=\"small end\" x=\"" +
         n(axis.left + axis.width) + "\" y=\"" + n(y + 22) + "\">" + withThousands(axis.high) +
         "</text>";
  return svg;
}

// The chromosome with the most placed tags (the first of those in page
// order on a tie); "" when no tag is placed.
std::string trackChromosome(const std::vector<PageColumn>& columns) {
  std::map<std::string_view, std::size_t> tagsOn;
  std::string best;
  std::size_t most = 0;
  // Unplaced tags fail the null test and are not counted. The comparison is strict, and the
  // columns come grouped by chromosome, so with 3 tags on each of two chromosomes the first stays
  // in the lead.
  for (const PageColumn& tag : columns)
    if (tag.place != nullptr && ++tagsOn[tag.place->chrom] > most) {
      most = tagsOn[tag.place->chrom];
      best = tag.place->chrom;
    }
  return best;
}

// The track: captions, the axis over the window (and core), a zoomed axis
// where the tags lie close together, and the fan to the columns. Adds its
// height to `height`.
std::string regionTrack(const std::vector<PageColumn>& columns,
                        const std::vector<VariantPlace>& places,
                        const std::optional<Stretch>& panelCore, const HeadLayout& layout,
                        int& height) {
  const std::string chrom = trackChromosome(columns);
  // No placed tag means no track: `height` is left untouched and the head starts at the top.
  if (chrom.empty()) return {};
  const Stretch window = columnsOn(places, chrom);
  // A core on another chromosome has no place on this axis and is dropped from both caption and
  // drawing.
  const std::optional<Stretch> core =
      panelCore && panelCore->chrom == chrom ? panelCore : std::nullopt;
  std::vector<std::int64_t> positions;
  // Counts tags on other chromosomes together with those the table does not place.
  std::size_t elsewhere = 0;
  for (const PageColumn& tag : columns) {
    if (tag.place != nullptr && tag.place->chrom == chrom)
      positions.push_back(tag.place->position);
    else
      ++elsewhere;
  }
  // `chrom` was taken from a placed tag, so `positions` holds at least one entry and the iterators
  // can be dereferenced.
  const std::int64_t tagLow = *std::min_element(positions.begin(), positions.end());
  const std::int64_t tagHigh = *std::max_element(positions.begin(), positions.end());

  std::string svg;
  const int left = layout.labelWidth;
  int y = 14;
  // Each caption moves y down by 16, so the axis below starts under however many were written. The
  // text goes in as it is, so callers must escape it.
  const auto caption = [&](const char* swatch, const std::string& text) {
    if (swatch != nullptr)
      svg += "<rect class=\"" + std::string(swatch) + "\" x=\"" + n(left) + "\" y=\"" + n(y - 9) +
             "\" width=\"18\" height=\"10\"/>";
    svg += "<text x=\"" + n(left + (swatch != nullptr ? 24 : 0)) + "\" y=\"" + n(y) + "\">" + text +
           "</text>";
    y += 16;
  };
  caption("window", "window: the panel's " +
                        withThousands(static_cast<std::int64_t>(window.variants)) + " columns on " +
                        escapedHtml(chrom) + ", " + stretchText(chrom, window.first, window.last));
  if (core)
    caption("core", "core: " + n(static_cast<std::int64_t>(core->variants)) + " variants, " +
                        stretchText(chrom, core->first, core->last));
  caption(nullptr, "tags: " + stretchText(chrom, tagLow, tagHigh) +
                       (elsewhere > 0 ? "; " + n(static_cast<std::int64_t>(elsewhere)) +
                                            (elsewhere == 1 ? " tag elsewhere is not placed"
                                                            : " tags elsewhere are not placed")
                                      : ""));
  // The axis fills the drawing up to 20 px from its right edge, and is at least kTrackWidth wide.
  Axis overview{std::min(window.first, tagLow), std::max(window.last, tagHigh), left,
                std::max(kTrackWidth, layout.width - left - 20)};
  // The core comes from the legend, not from the table's columns, so it may reach past the window;
  // the axis grows to show all of it.
  if (core) {
    overview.low = std::min(overview.low, core->first);
    overview.high = std::max(overview.high, core->last);
  }
  int axisY = y + 14;
  svg += axisDrawing(overview, axisY, window, core, positions);
  // Zoomed in on the tags and the core, where they cover little of it.
  std::int64_t low = tagLow, high = tagHigh;
  if (core) {
    low = std::min(low, core->first);
    high = std::max(high, core->last);
  }
  const double covered =
      static_cast<double>(high - low + 1) / static_cast<double>(overview.high - overview.low + 1);
  // Tags and core over 30,000 of 100,000 bp cover 0.3 and get a second axis; over 50,000 they
  // cover 0.5 and do not.
  if (covered < kZoomBelow) {
    // A margin of a twentieth on each side, but at least 10 bp: 1,000 bp get 50, and a single tag
    // still gets an axis with some length. The limits of the first axis cap it.
    const std::int64_t pad = std::max<std::int64_t>((high - low) / 20, 10);
    Axis zoom{std::max(overview.low, low - pad), std::min(overview.high, high + pad), left,
              overview.width};
    const int zoomY = axisY + 64;
    // Guide lines lead from the ends of the zoomed part on the first axis to the full ends of the
    // second. They need the old `overview`, so they must be drawn before it is replaced.
    for (const auto& [from, to] : {std::pair(overview.x(zoom.low), zoom.left),
                                   std::pair(overview.x(zoom.high), zoom.left + zoom.width)})
      svg += "<line class=\"zoom\" x1=\"" + n(from) + "\" y1=\"" + n(axisY + 8) + "\" x2=\"" +
             n(to) + "\" y2=\"" + n(zoomY - 8) + "\"/>";
    svg += axisDrawing(zoom, zoomY, window, core, positions);
    // The fan has to start from the lowest axis drawn, so from here on the zoomed one takes over.
    overview = zoom;
    axisY = zoomY;
  }
  // The fan: tag i of the axis to column i; both in position order, so no
  // two lines cross.
  const int fanTop = axisY + 10, fanBottom = fanTop + kFanHeight;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const PageColumn& tag = columns[i];
    // Skipped columns still count in i, so each remaining line ends at its true column.
    if (tag.place == nullptr || tag.place->chrom != chrom) continue;
    svg += "<line class=\"fan\" x1=\"" + n(overview.x(tag.place->position)) + "\" y1=\"" +
           n(fanTop) + "\" x2=\"" + n(left + static_cast<int>(i) * kCell + kCell / 2) + "\" y2=\"" +
           n(fanBottom) + "\"/>";
  }
  height += fanBottom;
  return svg;
}

// A column's whole story, for the tooltip of its head.
std::string columnTitle(const RunTables& tables, const PageColumn& tag) {
  // The title is placed into the markup as it stands, so the input texts are escaped while it is
  // put together.
  std::string title = "rank " + n(static_cast<std::int64_t>(tag.rank)) + ": " +
                      escapedHtml(columnName(tables, tag.column));
  if (tag.place != nullptr) {
    title += ", " + escapedHtml(tag.place->chrom) + ":" + withThousands(tag.place->position) + " " +
             escapedHtml(allelesText(*tag.place, 40));
    if (!tag.place->maf.empty()) title += ", MAF " + escapedHtml(tag.place->maf);
  }
  return title + "; tells apart " + n(static_cast<std::int64_t>(tag.pairsToldApart)) + " pairs, " +
         n(static_cast<std::int64_t>(tag.pairsOnlyThis)) + " of them alone";
}

}  // namespace

std::string shortenedHtml(std::string_view text) {
  if (text.size() <= kLabelChars) return escapedHtml(text);
  // Cutting comes before escaping, so that an entity such as &amp; is not split and does not count
  // as five characters. One place is given up for the ellipsis.
  return escapedHtml(text.substr(0, kLabelChars - 1)) + "&#8230;";
}

std::string withThousands(std::int64_t value) {
  std::string digits = std::to_string(value);
  // Works from the right, so positions still to come do not shift: 1234567 gets commas at 4 and
  // then 1, giving 1,234,567. With a minus sign the limit is 1, so -123456 becomes -123,456 with
  // no comma after the sign.
  for (int at = static_cast<int>(digits.size()) - 3; at > (value < 0 ? 1 : 0); at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

std::string matrixHead(const RunTables& tables, const std::vector<PageColumn>& columns,
                       const std::optional<std::vector<VariantPlace>>& places,
                       const std::optional<Stretch>& core, const HeadLayout& layout) {
  int top = 0;
  std::string svg;
  if (places && !columns.empty()) svg = regionTrack(columns, *places, core, layout, top);
  // Rank, pairs and MAF rows, then the names written upwards.
  const int rankY = top + 14;
  const int pairsTop = rankY + 6, pairsBottom = pairsTop + kPairsHeight;
  // The MAF row takes up space only if at least one tag has a value; otherwise mafBottom falls
  // back to the bottom of the pairs row.
  const bool anyMaf = std::any_of(columns.begin(), columns.end(), [](const PageColumn& tag) {
    return tag.place != nullptr && !tag.place->maf.empty();
  });
  const int mafTop = pairsBottom + 6, mafBottom = anyMaf ? mafTop + kMafHeight : pairsBottom;
  std::size_t nameChars = 4;
  for (const PageColumn& tag : columns) {
    // Has to count the label the way it is built further down: the cut name, a space and the cut
    // alleles. If one changes without the other, names may run up into the bars.
    std::size_t chars = std::min<std::size_t>(columnName(tables, tag.column).size(), kLabelChars);
    if (tag.place != nullptr)
      chars += 1 + std::min<std::size_t>(allelesText(*tag.place, 4).size(), kAlleleChars);
    nameChars = std::max(nameChars, chars);
  }
  // The names stand upright, so the longest one sets the height.
  const int height = mafBottom + static_cast<int>(nameChars) * kCharWidth + 12;
  const int right = layout.labelWidth - 6;
  const auto rowLabel = [&](int y, const std::string& text) {
    svg +=
        "<text class=\"small end\" x=\"" + n(right) + "\" y=\"" + n(y) + "\">" + text + "</text>";
  };
  if (!columns.empty()) {
    rowLabel(rankY, "report rank");
    rowLabel(pairsBottom - 2, "pairs told apart (black: alone)");
    if (anyMaf) rowLabel(mafBottom - 2, "MAF (bar full at 0.5)");
  }
  // Starting at 1 keeps the scaling below from dividing by zero when no tag tells any pair apart.
  std::size_t mostPairs = 1;
  for (const PageColumn& tag : columns) mostPairs = std::max(mostPairs, tag.pairsToldApart);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const PageColumn& tag = columns[i];
    const int x = layout.labelWidth + static_cast<int>(i) * kCell;
    const int middle = x + kCell / 2;
    // The transparent rectangle covers the column from under the track to the bottom and carries
    // the tooltip.
    svg += "<g class=\"tag\"><rect class=\"hit\" x=\"" + n(x) + "\" y=\"" + n(top) + "\" width=\"" +
           n(kCell) + "\" height=\"" + n(height - top) + "\"><title>" + columnTitle(tables, tag) +
           "</title></rect>";
    svg += "<text class=\"rank\" x=\"" + n(middle) + "\" y=\"" + n(rankY) + "\">" +
           n(static_cast<std::int64_t>(tag.rank)) + "</text>";
    const auto bar = [&](const char* cssClass, int bottom, int barHeight) {
      if (barHeight > 0)
        svg += "<rect class=\"" + std::string(cssClass) + "\" x=\"" + n(x + 2) + "\" y=\"" +
               n(bottom - barHeight) + "\" width=\"" + n(kCell - 5) + "\" height=\"" +
               n(barHeight) + "\"/>";
    };
    // Rounds down but keeps any nonzero count visible. With 1000 as the most pairs and 28 px, 500
    // gives 14 px, 3 gives 1 px instead of 0, and 0 gives no bar.
    const auto scaled = [](std::size_t part, std::size_t whole, int full) {
      const int h =
          static_cast<int>((static_cast<double>(part) / static_cast<double>(whole)) * full);
      return part > 0 ? std::max(h, 1) : 0;
    };
    bar("pairs", pairsBottom, scaled(tag.pairsToldApart, mostPairs, kPairsHeight));
    // Drawn second on the same base and scale, so the black part covers the lower end of the grey
    // bar and shows its share.
    bar("alone", pairsBottom, scaled(tag.pairsOnlyThis, mostPairs, kPairsHeight));
    if (anyMaf && tag.place != nullptr && !tag.place->maf.empty()) {
      // The MAF is text from the table; atof gives 0 where it is not a number, which leaves a bar
      // of 1 px. A value of 0.25 gives 7 of the 14 px, and larger ones stop at 0.5 so the bar
      // stays in its row.
      const double maf = std::clamp(std::atof(tag.place->maf.c_str()), 0.0, 0.5);
      bar("maf", mafBottom, std::max(1, static_cast<int>(maf / 0.5 * kMafHeight)));
    }
    std::string label = shortenedHtml(columnName(tables, tag.column));
    if (tag.place != nullptr) {
      std::string alleles = allelesText(*tag.place, 4);
      if (alleles.size() > kAlleleChars) {
        // Sizes are in bytes, and the ellipsis from allelesText takes three. Bytes inside a
        // character start with the bits 10, so the cut steps back to where one begins.
        // "TGG…(8)>T,TG" has 14 bytes and becomes "TGG…(8)>T…".
        std::size_t cut = kAlleleChars - 1;  // not inside a UTF-8 character
        while (cut > 0 && (static_cast<unsigned char>(alleles[cut]) & 0xc0) == 0x80) --cut;
        alleles = alleles.substr(0, cut) + "\xe2\x80\xa6";
      }
      label += " <tspan class=\"alleles\">" + escapedHtml(alleles) + "</tspan>";
    }
    // Turned by -90 degrees, the text runs upwards from near the bottom with its letters left of
    // the baseline; the 4 px to the right bring them back over the column's middle.
    svg += "<text transform=\"translate(" + n(middle + 4) + "," + n(height - 4) +
           ") rotate(-90)\">" + label + "</text></g>";
  }
  // Written even when there are no columns, since the rows below still carry their labels; the
  // minimum of 4 name characters leaves room for it.
  svg += "<text x=\"4\" y=\"" + n(height - 6) + "\">type (members)</text>";
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + n(layout.width) + "\" height=\"" +
         n(height) + "\">" + svg + "</svg>";
}

}  // namespace tagsnp

/*
 * Turns the census's tags into ordered page columns, works out the text and colour of a cell, and
 * reads stretches of a chromosome from the variants table or a legend's notes. Columns point into
 * the table they were given, so it must outlive them. Cell and caption texts both start from a
 * place's allele list with REF at index 0, which lets an index digit pick its allele directly.
 * Legend lines and digits that do not fit are skipped or shown as they stand, with no error
 * raised.
 */
#include "outputs/page_columns.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <tuple>

#include "shared/alleles.h"
#include "shared/text_fields.h"

namespace tagsnp {
namespace {

// The size is tested first, so allele[0] exists. 'N' counts as a base; lower-case letters do not.
bool isBase(std::string_view allele) {
  return allele.size() == 1 && std::string_view("ACGTN").find(allele[0]) != std::string_view::npos;
}

}  // namespace

std::vector<PageColumn> pageColumns(const TagCensus& census,
                                    const std::optional<std::vector<VariantPlace>>& places) {
  std::vector<PageColumn> columns;
  // The tags come in report order, so t + 1 is the rank; it has to be stored now, before the sort
  // moves the columns.
  for (std::size_t t = 0; t < census.tags.size(); ++t) {
    const auto c = static_cast<std::size_t>(census.tags[t]);
    columns.push_back({census.tags[t], t + 1,
                       places && c < places->size() ? &(*places)[c] : nullptr,
                       census.pairsToldApart[t], census.pairsOnlyThis[t]});
  }
  // Numbers the chromosomes by first appearance: emplace leaves a known name as it is, so the
  // first gets 0 and the next new one 1.
  std::map<std::string_view, std::size_t> chromOrder;
  if (places)
    for (const auto& place : *places) chromOrder.emplace(place.chrom, chromOrder.size());
  // Columns the table does not place go last, in column order.
  const auto key = [&](const PageColumn& tag) {
    // The map's size is one more than the highest number given out, which puts these after all
    // placed tags.
    if (tag.place == nullptr) return std::tuple(chromOrder.size(), std::int64_t{0}, tag.column);
    return std::tuple(chromOrder.at(tag.place->chrom), tag.place->position, tag.column);
  };
  // std::sort does not keep equal elements in order; the column at the end of the key settles tags
  // at the same position.
  std::sort(columns.begin(), columns.end(),
            [&](const PageColumn& a, const PageColumn& b) { return key(a) < key(b); });
  return columns;
}

CellAllele cellAllele(char allele, const VariantPlace* place) {
  if (allele == kMaskCharacter) return {};
  if (place == nullptr || allele < '0' || allele > '9') return {std::string(1, allele), allele};
  const std::vector<std::string> alleles = allelesOf(*place);
  const auto index = static_cast<std::size_t>(allele - '0');
  // An index beyond the alleles, such as '3' where there are only three, is shown as the digit
  // itself.
  if (index >= alleles.size()) return {std::string(1, allele), allele};
  const std::string& text = alleles[index];
  // All written out, or none: "T" beside "ref" would read as a SNP's allele.
  const bool written = std::all_of(alleles.begin(), alleles.end(), [](const std::string& a) {
    return a.size() <= kAlleleLettersUpTo;
  });
  // For TA>T, '1' gives "T" in the colour of the base T, while '0' gives "TA" and keeps the colour
  // of '0'.
  if (written) return {text, isBase(text) ? text[0] : allele};
  if (index == 0) return {"ref", allele};
  const std::size_t refLength = alleles[0].size();
  // Only lengths are compared: TGGG>T is "del", T>TGGG "ins" and ACG>TTT "alt".
  return {text.size() > refLength ? "ins" : text.size() < refLength ? "del" : "alt", allele};
}

std::string allelesText(const VariantPlace& place, std::size_t longest) {
  const auto shown = [&](std::string_view allele) {
    if (allele.size() <= longest) return std::string(allele);
    // With `longest` 4, TGGGGGGG keeps three letters and becomes "TGG…(8)". The length in brackets
    // comes on top, so the result can exceed `longest`.
    return std::string(allele.substr(0, longest > 1 ? longest - 1 : 1)) + "\xe2\x80\xa6(" +
           std::to_string(allele.size()) + ")";
  };
  const std::vector<std::string> alleles = allelesOf(place);
  std::string text = shown(alleles[0]) + ">";
  // REF alone means there is no ALT, written as "N>.".
  if (alleles.size() == 1) return text + ".";
  for (std::size_t a = 1; a < alleles.size(); ++a) text += (a > 1 ? "," : "") + shown(alleles[a]);
  return text;
}

std::optional<Stretch> coreOfLegend(std::string_view legendText) {
  std::optional<Stretch> core;
  while (!legendText.empty()) {
    const std::size_t end = legendText.find('\n');
    const std::string_view line = withoutCarriageReturn(legendText.substr(0, end));
    legendText.remove_prefix(end == std::string_view::npos ? legendText.size() : end + 1);
    if (!line.starts_with("# ")) continue;
    // "# N<TAB>NAME<TAB>CHR:POS"; other notes have no such fields.
    const auto fields = splitTabs(line.substr(2));
    if (fields.size() != 3) continue;
    const std::string_view place = fields[2];
    // The last colon splits the field, so a chromosome name may itself contain colons.
    const std::size_t colon = place.rfind(':');
    if (colon == std::string_view::npos || colon == 0) continue;
    std::int64_t position = 0;
    const std::string_view digits = place.substr(colon + 1);
    const auto [stop, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), position);
    // The whole rest must be a number: "20:x", "20:12a" and "20:" are skipped.
    if (digits.empty() || error != std::errc{} || stop != digits.data() + digits.size()) continue;
    const std::string_view chrom = place.substr(0, colon);
    // The first valid note fixes the chromosome. The count starts at 0 because this same note is
    // counted below.
    if (!core) core = Stretch{std::string(chrom), position, position, 0};
    if (chrom != core->chrom) continue;
    core->first = std::min(core->first, position);
    core->last = std::max(core->last, position);
    ++core->variants;
  }
  return core;
}

Stretch columnsOn(const std::vector<VariantPlace>& places, std::string_view chrom) {
  // Starting `first` at the maximum and `last` at 0 lets the first match set both ends.
  Stretch stretch{std::string(chrom), INT64_MAX, 0, 0};
  for (const auto& place : places) {
    if (place.chrom != chrom) continue;
    stretch.first = std::min(stretch.first, place.position);
    stretch.last = std::max(stretch.last, place.position);
    ++stretch.variants;
  }
  // Without a match `first` would still be the maximum; the empty stretch reads 0 to 0 instead.
  if (stretch.variants == 0) stretch.first = 0;
  return stretch;
}

}  // namespace tagsnp

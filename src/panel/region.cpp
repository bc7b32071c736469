/*
 * Turns region text into closed 1-based intervals and back, and does the arithmetic on them:
 * merging, containment and widening. A list is cut at its commas, and pieces that continue a
 * grouped position are glued back before parseRegion sees the items. kChromosomeEnd is the largest
 * 64-bit value and stands for an open end, so sums that could pass it are tested before they are
 * made. coveredBy needs the output of mergeRegions, since it looks for one region that holds the
 * whole inner one.
 */
#include "panel/region.h"

#include <algorithm>
#include <cctype>

namespace tagsnp::panel {

namespace {

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Digits, optionally grouped by thousands separators (1,950,000): a comma
// must follow one to three leading digits or a group, and be followed by
// exactly three digits. The value must be at least 1 and fit 64 bits.
std::optional<std::int64_t> parsePosition(std::string_view text) {
  std::int64_t value = 0;
  std::size_t groupDigits = 0;
  bool grouped = false;
  for (std::size_t index = 0; index < text.size(); ++index) {
    const char c = text[index];
    if (c == ',') {
      // The comma closes the group before it: 1,950 passes with one leading digit, 1000,000 fails
      // with four, and 1,,000 fails at its second comma with none.
      if (groupDigits == 0 || (grouped && groupDigits != 3) || (!grouped && groupDigits > 3))
        return std::nullopt;
      grouped = true;
      groupDigits = 0;
      continue;
    }
    if (!isDigit(c)) return std::nullopt;
    const int digit = c - '0';
    // Tested before multiplying, so the next line cannot overflow: with value 922337203685477580
    // the digit 7 is accepted, giving kChromosomeEnd exactly, and 8 is refused.
    if (value > (kChromosomeEnd - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
    ++groupDigits;
  }
  // No comma follows the last group to check it, so 1,00 and a trailing comma are refused here.
  if (groupDigits == 0 || (grouped && groupDigits != 3) || value < 1) return std::nullopt;
  return value;
}

// Whether `piece`, the text after a comma of a list, continues a position
// with a thousands group: three digits, then '-' or the end of the piece.
bool continuesNumber(std::string_view piece) {
  // A fourth digit fails the last test, so 20:1-5,1000 is two regions, the second being chromosome
  // 1000.
  return piece.size() >= 3 && isDigit(piece[0]) && isDigit(piece[1]) && isDigit(piece[2]) &&
         (piece.size() == 3 || piece[3] == '-');
}

// Whether `item` so far ends inside a position, after its chromosome.
bool endsInPosition(std::string_view item) {
  if (item.empty()) return false;
  // A name in braces may hold colons of its own, so the search for the one before the position
  // starts at the closing brace.
  const auto closing = item.front() == '{' ? item.find('}') : 0;
  if (closing == std::string_view::npos) return false;
  const auto colon = item.find(':', closing);
  return colon != std::string_view::npos && isDigit(item.back());
}

}  // namespace

std::string Region::text() const {
  // Without braces a name holding a colon would be split when read back: HLA-A*01:01 would become
  // position 1 of HLA-A*01.
  const bool plainName = chrom.find(':') == std::string::npos;
  const std::string name = plainName ? chrom : "{" + chrom + "}";
  if (start == 1 && end == kChromosomeEnd) return name;
  const std::string from = name + ":" + std::to_string(start) + "-";
  return end == kChromosomeEnd ? from : from + std::to_string(end);
}

std::optional<Region> parseRegion(std::string_view text) {
  Region region;
  std::string_view range;
  if (text.starts_with('{')) {
    const auto closing = text.find('}');
    if (closing == std::string_view::npos || closing == 1) return std::nullopt;
    region.chrom = text.substr(1, closing - 1);
    const auto rest = text.substr(closing + 1);
    if (rest.empty()) return region;
    if (rest.front() != ':') return std::nullopt;
    range = rest.substr(1);
  } else {
    const auto colon = text.rfind(':');
    // With no colon this takes the whole text, since substr(0, npos) runs to the end.
    region.chrom = text.substr(0, colon);
    if (region.chrom.empty()) return std::nullopt;
    if (colon == std::string_view::npos) return region;
    range = text.substr(colon + 1);
  }
  const auto dash = range.find('-');
  const auto start = parsePosition(range.substr(0, dash));
  if (!start) return std::nullopt;
  region.start = *start;
  // A single position is a region of one base. A dash with nothing after it enters neither branch,
  // so end keeps kChromosomeEnd.
  if (dash == std::string_view::npos) {
    region.end = *start;
  } else if (dash + 1 < range.size()) {
    const auto end = parsePosition(range.substr(dash + 1));
    if (!end || *end < *start) return std::nullopt;
    region.end = *end;
  }
  return region;
}

std::optional<std::vector<Region>> parseRegionList(std::string_view text) {
  std::vector<std::string> items;
  for (;;) {
    const auto comma = text.find(',');
    const auto piece = text.substr(0, comma);
    // 20:1,950,000-2 arrives as 20:1, then 950, then 000-2; each piece is glued on because the
    // item so far ends in a digit after its colon.
    if (!items.empty() && endsInPosition(items.back()) && continuesNumber(piece)) {
      items.back() += ',';
      items.back() += piece;
    } else {
      // Empty text or a trailing comma leaves an empty item here, which parseRegion refuses below.
      items.emplace_back(piece);
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  std::vector<Region> regions;
  for (const auto& item : items) {
    auto region = parseRegion(item);
    if (!region) return std::nullopt;
    regions.push_back(std::move(*region));
  }
  return regions;
}

std::vector<Region> mergeRegions(std::vector<Region> regions) {
  std::sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) {
    return a.chrom != b.chrom ? a.chrom < b.chrom : a.start < b.start;
  });
  std::vector<Region> merged;
  // In start order only the last merged region can reach the next one. An open end is tested
  // first, as adding 1 to kChromosomeEnd would overflow.
  for (auto& region : regions) {
    auto* last = merged.empty() ? nullptr : &merged.back();
    // Adjacent regions join too: positions are whole numbers.
    if (last != nullptr && last->chrom == region.chrom &&
        (last->end == kChromosomeEnd || region.start <= last->end + 1)) {
      last->end = std::max(last->end, region.end);
    } else {
      merged.push_back(std::move(region));
    }
  }
  return merged;
}

bool coveredBy(const std::vector<Region>& merged, const Region& inner) {
  return std::any_of(merged.begin(), merged.end(),
                     [&](const Region& region) { return region.contains(inner); });
}

Region widened(const Region& core, std::int64_t flank) {
  Region window = core;
  // Both ends are compared before they are computed: 100-200 with a flank of 500 becomes 1-700,
  // not -400 to 700. flank must not be negative, or the subtraction from kChromosomeEnd overflows.
  window.start = core.start > flank ? core.start - flank : 1;
  window.end = core.end > kChromosomeEnd - flank ? kChromosomeEnd : core.end + flank;
  return window;
}

std::string chromosomeNotInFile(const std::string& chrom, const std::string& of,
                                const std::string& path, const std::vector<std::string>& present) {
  std::string message =
      "chromosome " + chrom + (of.empty() ? "" : " of " + of) + " is not in " + path;
  if (present.empty()) return message + ", which has no variant";
  // A few names show a naming mismatch (chr20 and 20); a whole assembly's
  // worth would only bury it.
  constexpr std::size_t kShown = 5;
  message += "; it has ";
  for (std::size_t index = 0; index < std::min(present.size(), kShown); ++index)
    message += (index == 0 ? "" : ", ") + present[index];
  if (present.size() > kShown)
    message += " and " + std::to_string(present.size() - kShown) + " more";
  return message;
}

}  // namespace tagsnp::panel

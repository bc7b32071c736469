/*
 * Decides which tags a VCF record stands for. A tag is matched by the site its table row gives, by
 * the site its name spells out, or else by ID, and the constructor sorts the tags into lookup maps
 * accordingly. next() is then called with the records in file order, because it counts the records
 * that fit a tag to tell copies apart. Site keys are built from upper-case bases and sorted ALTs,
 * so case and ALT order do not matter.
 */
#include "panel/variant_match.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tagsnp::panel {
namespace {

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// CHROM, POS and REF in one key, REF upper-cased.
std::string placeKey(std::string_view chrom, std::int64_t position, std::string_view ref) {
  std::string key;
  key.append(chrom).append("\t").append(std::to_string(position)).append("\t").append(upper(ref));
  return key;
}

// The ALTs of a comma-joined ALT field; none for ".".
std::vector<std::string> splitAlts(std::string_view alt) {
  std::vector<std::string> alts;
  if (alt == "." || alt.empty()) return alts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = alt.find(',', start);
    // After the last comma the count is npos minus start, which substr cuts to what is left.
    alts.emplace_back(alt.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return alts;
}

std::vector<std::string> sortedUpper(std::vector<std::string> alts) {
  for (std::string& alt : alts) alt = upper(alt);
  std::sort(alts.begin(), alts.end());
  return alts;
}

// Whether two sorted lists of ALTs have one in common.
bool sharesAnAlt(const std::vector<std::string>& x, const std::vector<std::string>& y) {
  // Walks both lists in step, moving on in the one with the smaller entry; this finds a common ALT
  // only because both are sorted.
  for (auto i = x.begin(), j = y.begin(); i != x.end() && j != y.end();) {
    if (*i == *j) return true;
    if (*i < *j) ++i; else ++j;
  }
  return false;
}

// The four fields in one key, ALTs sorted: records alike in it are copies.
std::string keyOf(const VariantSite& site) {
  std::string key = placeKey(site.chrom, site.position, site.ref);
  for (const std::string& alt : sortedUpper(splitAlts(site.alt))) key.append("\t").append(alt);
  return key;
}

bool allDigits(std::string_view text) {
  // from_chars would take a minus sign for a signed number, so digits are checked separately.
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string siteKey(std::string_view chrom, std::int64_t position,
                    const std::vector<std::string>& alleles) {
  // The key must have the same form as keyOf() gives a table site. A record with REF alone matches
  // an ALT of ".", as both add nothing after REF.
  std::string key = placeKey(chrom, position, alleles.empty() ? std::string_view() : alleles[0]);
  const std::vector<std::string> alts =
      sortedUpper(alleles.empty() ? std::vector<std::string>()
                                  : std::vector<std::string>(alleles.begin() + 1, alleles.end()));
  for (const auto& alt : alts) key.append("\t").append(alt);
  return key;
}

// Takes two passes, since the total is known only after the last site. Three sites alike get copy
// 0, 1 and 2, and then copies 3 each.
void numberCopies(std::span<VariantSite> sites) {
  std::unordered_map<std::string, std::size_t> seen;
  std::vector<std::string> keys;
  keys.reserve(sites.size());
  for (VariantSite& site : sites) {
    keys.push_back(keyOf(site));
    site.copy = seen[keys.back()]++;
  }
  for (std::size_t i = 0; i < sites.size(); ++i) sites[i].copies = seen[keys[i]];
}

std::optional<VariantSite> siteOfPositionalName(std::string_view name) {
  std::size_t copy = 0;
  // "_K" ends the name of the K-th record alike in all four fields.
  const std::size_t underscore = name.rfind('_');
  // For 1:5:A:C_3 the part before the underscore is parsed as a site of its own, then given copy 2
  // and copies 3. A number below 2 or too large is no copy number, and the whole name is parsed as
  // it stands.
  if (underscore != std::string_view::npos && allDigits(name.substr(underscore + 1))) {
    const std::string_view digits = name.substr(underscore + 1);
    std::size_t k = 0;
    const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), k);
    if (error == std::errc{} && stop == digits.data() + digits.size() && k >= 2) {
      const auto plain = siteOfPositionalName(name.substr(0, underscore));
      if (plain) {
        VariantSite site = *plain;
        site.copy = k - 1;
        site.copies = k;
        return site;
      }
    }
  }
  // The colons are sought from the right so that CHROM may contain some: HLA-A*01:01:5:A:C has
  // CHROM HLA-A*01:01 and POS 5. A colon at index 0 is refused, which also keeps the next search
  // from starting at 0 - 1.
  const std::size_t altColon = name.rfind(':');
  if (altColon == std::string_view::npos || altColon == 0) return std::nullopt;
  const std::size_t refColon = name.rfind(':', altColon - 1);
  if (refColon == std::string_view::npos || refColon == 0) return std::nullopt;
  const std::size_t posColon = name.rfind(':', refColon - 1);
  if (posColon == std::string_view::npos || posColon == 0) return std::nullopt;
  const std::string_view pos = name.substr(posColon + 1, refColon - posColon - 1);
  const std::string_view ref = name.substr(refColon + 1, altColon - refColon - 1);
  const std::string_view alt = name.substr(altColon + 1);
  std::int64_t position = 0;
  const auto [stop, error] = std::from_chars(pos.data(), pos.data() + pos.size(), position);
  // A position too large for 64 bits sets error, so the name then counts as an ID.
  if (!allDigits(pos) || error != std::errc{} || stop != pos.data() + pos.size() || position < 1 ||
      ref.empty() || alt.empty())
    return std::nullopt;
  return VariantSite{std::string(name.substr(0, posColon)), position, std::string(ref),
                     std::string(alt), copy, 1};
}

std::string matchRuleText(bool withTable, std::string_view tablePath) {
  if (withTable)
    return "tags are matched by CHROM, POS, REF and ALT from the panel's variants table " +
           std::string(tablePath);
  return "without the panel's variants table, tags named CHROM:POS:REF:ALT are matched by "
         "those fields and the others by ID; give PREFIX.variants.tsv with --variants to "
         "match every tag by its place";
}

// `sites` must be empty or have an entry for each tag, as it is indexed by tag.
VariantMatcher::VariantMatcher(std::span<const std::string> tagNames,
                               std::span<const VariantSite> sites) {
  rules_.reserve(tagNames.size());
  sites_.resize(tagNames.size());
  fitted_.assign(tagNames.size(), 0);
  for (std::size_t tag = 0; tag < tagNames.size(); ++tag) {
    std::optional<VariantSite> site;
    bool ordinal = false;
    if (!sites.empty()) {
      site = sites[tag];
      rules_.push_back(MatchRule::kSite);
      // A site with one column needs no counting, so every record that fits it is reported.
      ordinal = site->copies > 1;
    } else if ((site = siteOfPositionalName(tagNames[tag]))) {
      rules_.push_back(MatchRule::kPositionalName);
      // The panel names the K-th record alike in all four fields X_K, the
      // first X: the K-th record at the site is the tag.
      ordinal = true;
    } else {
      rules_.push_back(MatchRule::kId);
      // The same name given twice leads to both tags.
      byId_[tagNames[tag]].push_back(tag);
      continue;
    }
    // ALTs stay out of the key because next() compares them by overlap. They are read here before
    // the site is moved away below.
    bySite_[placeKey(site->chrom, site->position, site->ref)].push_back(
        {tag, sortedUpper(splitAlts(site->alt)), site->copy, ordinal});
    sites_[tag] = std::move(*site);
  }
}

std::vector<std::size_t> VariantMatcher::next(std::string_view chrom, std::int64_t position,
                                              std::string_view id,
                                              std::span<const std::string> alleles) {
  std::vector<std::size_t> tags;
  if (!bySite_.empty() && !alleles.empty()) {
    const auto found = bySite_.find(placeKey(chrom, position, alleles.front()));
    if (found != bySite_.end()) {
      const std::vector<std::string> alts =
          sortedUpper(std::vector<std::string>(alleles.begin() + 1, alleles.end()));
      for (const SiteTag& site : found->second) {
        // One ALT in common is enough: a tag with C,G fits a record with G,T. A tag without ALTs
        // fits any record with its CHROM, POS and REF.
        if (!site.alts.empty() && !sharesAnAlt(alts, site.alts)) continue;
        // Counts the fit before deciding, so a record passed over still advances the number. For a
        // tag named X_2, copy is 1: the first fitting record has number 0 and is skipped, the
        // second has 1 and is taken.
        const std::size_t copy = fitted_[site.tag]++;
        if (!site.ordinal || site.copy == copy) tags.push_back(site.tag);
      }
    }
  }
  // A "." means no ID, so such a record is never looked up by it.
  if (!byId_.empty() && id != ".") {
    const auto found = byId_.find(std::string(id));
    if (found != byId_.end()) tags.insert(tags.end(), found->second.begin(), found->second.end());
  }
  std::sort(tags.begin(), tags.end());
  tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
  return tags;
}

std::vector<std::string> VariantMatcher::allelesOf(std::size_t tag) const {
  // A tag matched by ID has no site, and its entry in sites_ is an empty one.
  if (rules_[tag] == MatchRule::kId) return {};
  std::vector<std::string> alleles = {sites_[tag].ref};
  for (std::string& alt : splitAlts(sites_[tag].alt)) alleles.push_back(std::move(alt));
  return alleles;
}

}  // namespace tagsnp::panel

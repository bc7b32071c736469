/*
 * Gathers copies of the VCF records that match the tags while a reader passes records in, and
 * judges the catch at the end. The matcher decides which tags a record belongs to; visit() stores
 * a copy under those tags and counts the records at the table's sites. positions() tells
 * beforehand whether the tags can be looked up by place. chosen() belongs after the last visit,
 * since its checks compare totals, and it hands out pointers to records this object keeps.
 */
#include "panel/tag_search.h"

#include <algorithm>

#include "panel/allele_code.h"
#include "shared/diagnostics.h"

namespace tagsnp::panel {

namespace {

std::string placeOf(const VariantSite& site) {
  return site.chrom + ":" + std::to_string(site.position);
}

}  // namespace

TagSearch::TagSearch(std::vector<std::string> names, std::vector<VariantSite> sites,
                     VariantFilters filters, TagSearchFiles files)
    : names_(std::move(names)),
      sites_(std::move(sites)),
      filters_(filters),
      files_(std::move(files)),
      matcher_(names_, sites_),
      found_(names_.size()) {
  for (const auto& site : sites_) {
    sitePositions_.insert(site.position);
    std::vector<std::string> alleles = matcher_.allelesOf(&site - sites_.data());
    // The count starts at 0, and emplace leaves an existing key alone, so tags alike in all four
    // fields share one counter.
    recordsAtSite_.emplace(siteKey(site.chrom, site.position, alleles), 0);
  }
}

std::optional<std::vector<TagPosition>> TagSearch::positions() const {
  std::vector<TagPosition> places;
  for (std::size_t tag = 0; tag < names_.size(); ++tag) {
    switch (matcher_.ruleOf(tag)) {
      case MatchRule::kSite:
        places.push_back({sites_[tag].chrom, sites_[tag].position});
        break;
      case MatchRule::kPositionalName: {
        const auto site = siteOfPositionalName(names_[tag]);
        // The matcher chose this rule because the same parse succeeded, so the optional holds a
        // site here.
        places.push_back({site->chrom, site->position});
        break;
      }
      case MatchRule::kId:
        // One tag matched by ID is enough to rule out a lookup by place, whatever the other tags
        // allow.
        return std::nullopt;
    }
  }
  return places;
}

void TagSearch::visit(bcf1_t* record, const Variant& site, std::size_t order) {
  // Without the table, a name means what it meant among the panel's columns.
  if (sites_.empty() && applyFilters(filters_, site.alleles) != FilterVerdict::kKept) return;
  // A number lookup spares building the string key for a record at no table position. The same POS
  // on another chromosome may pass here; the key then sorts it out.
  if (sitePositions_.contains(site.position)) {
    const auto counted = recordsAtSite_.find(siteKey(site.chrom, site.position, site.alleles));
    if (counted != recordsAtSite_.end()) ++counted->second;
  }
  // next() counts copies as it goes, so records must arrive in file order and once each.
  for (const std::size_t tag : matcher_.next(site.chrom, site.position, site.id, site.alleles))
    found_[tag].push_back({VcfRecord(bcf_dup(record)), order, positionOf(site)});
}

bool TagSearch::allFound() const {
  return std::all_of(found_.begin(), found_.end(),
                     [](const std::vector<Found>& records) { return !records.empty(); });
}

void TagSearch::requireSiteCounts() const {
  // Records alike in CHROM, POS, REF and ALT are told apart by their order
  // only when the file has as many of them as the panel had columns.
  for (std::size_t tag = 0; tag < sites_.size(); ++tag) {
    const VariantSite& site = sites_[tag];
    const std::size_t inFile =
        recordsAtSite_.at(siteKey(site.chrom, site.position, matcher_.allelesOf(tag)));
    // A count of 0 is left to chosen(), which reports the tag as naming no variant. With 2 columns
    // but 3 records, copy numbers 0 and 1 no longer say which records are meant, so this throws.
    if (inFile > 0 && inFile != site.copies)
      throw Error({files_.tagsPath,
                   {},
                   "tag " + names_[tag] + ": " + *files_.variantsPath + " has " +
                       std::to_string(site.copies) + (site.copies == 1 ? " column" : " columns") +
                       " with its CHROM, POS, REF and ALT (" + placeOf(site) + "), " +
                       files_.vcfPath + " " + std::to_string(inFile) +
                       " records; cannot tell which is the tag"});
  }
}

std::string TagSearch::noVariantHint(std::size_t tag) const {
  switch (matcher_.ruleOf(tag)) {
    case MatchRule::kSite:
      return " with the CHROM, POS, REF and ALT its variants table gives (" + placeOf(sites_[tag]) +
             ")";
    case MatchRule::kPositionalName:
      return " with the CHROM, POS, REF and ALT its name gives";
    case MatchRule::kId:
      break;
  }
  return filters_.snpsOnly || filters_.biallelicOnly
             ? " (give the panel's variants table with --variants)"
             : " (give the panel's variants table with --variants, or its --snps-only or "
               "--biallelic-only)";
}

std::vector<const bcf1_t*> TagSearch::chosen() const {
  requireSiteCounts();
  std::vector<const Found*> chosen;
  for (std::size_t tag = 0; tag < names_.size(); ++tag) {
    const auto& found = found_[tag];
    if (found.empty())
      throw Error(
          {files_.tagsPath,
           {},
           "tag " + names_[tag] + " names no variant of " + files_.vcfPath + noVariantHint(tag)});
    if (found.size() > 1)
      throw Error({files_.tagsPath,
                   {},
                   "tag " + names_[tag] + " names " + std::to_string(found.size()) +
                       " variants of " + files_.vcfPath + " (at " + found[0].place + " and " +
                       found[1].place +
                       "); give the panel's variants table with --variants, or the "
                       "--snps-only or --biallelic-only it was made with"});
    chosen.push_back(&found[0]);
  }
  // The result follows the order visited, not the order of the tags: entry i need not belong to
  // tag i.
  std::sort(chosen.begin(), chosen.end(),
            [](const Found* a, const Found* b) { return a->order < b->order; });
  std::vector<const bcf1_t*> records;
  for (const Found* found : chosen) records.push_back(found->record.get());
  return records;
}

}  // namespace tagsnp::panel

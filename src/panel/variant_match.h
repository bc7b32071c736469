// Finding a panel's tag SNPs again among the records of a VCF/BCF, however
// its IDs were changed since the panel was built (removed, set to
// CHROM:POS:REF:ALT, or shared by the records of a split multi-allelic
// site). A tag is matched by the first rule that applies to it:
//
//  1. site: where the panel's variants table (PREFIX.variants.tsv) places
//     it, the record with the same CHROM, POS, REF and ALT, whatever its
//     ID;
//  2. positional name: a tag named as tagsnp-panel names a column whose ID
//     is missing or shared, CHROM:POS:REF:ALT (with "_K" for the K-th
//     record alike in all four), the record with those fields, whatever
//     its ID;
//  3. ID: the record whose ID is the tag's name.
//
// REF and ALT are compared base by base in either case. A record is at a
// tag's site when it has the tag's CHROM, POS and REF and shares an ALT
// with it (any ALT where the tag has none): a merged VCF may list more
// ALTs, or fewer, in any order, while the records of a split multi-allelic
// site, one ALT each, stay apart. Reading a sample's call of an allele the
// tag lacks is the caller's to refuse. A site the panel holds several
// columns at (alike in CHROM, POS, REF and ALT) matches its K-th such
// record to its K-th column; a site with one column matches every record
// there, so that a caller sees a repeated record as a tag named twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tagsnp::panel {

// Where a tag lies: CHROM, POS, REF and ALT (ALTs comma-joined, "." for
// none), and `copy`, the number of earlier panel columns with the same four
// (0 for the first); `copies` counts all such columns.
struct VariantSite {
  std::string chrom;
  std::int64_t position = 0;
  std::string ref;
  std::string alt;
  std::size_t copy = 0;
  std::size_t copies = 1;
};

// Numbers the copies of `sites` (a panel's columns, in column order): each
// site's `copy` and `copies` over the sites with the same CHROM, POS, REF
// and ALT.
void numberCopies(std::span<VariantSite> sites);

// The site a tagsnp-panel positional name gives, CHROM:POS:REF:ALT or
// CHROM:POS:REF:ALT_K (K from 2: copy K - 1), split at its last three
// colons; nothing for another name.
std::optional<VariantSite> siteOfPositionalName(std::string_view name);

// CHROM, POS, REF and the sorted ALTs (`alleles`: REF, then the ALTs) in
// one key, bases upper-cased: records with equal keys are one site to the
// matcher, whatever the case of their bases and the order of their ALTs.
std::string siteKey(std::string_view chrom, std::int64_t position,
                    const std::vector<std::string>& alleles);

// Which rule found a tag.
enum class MatchRule { kSite, kPositionalName, kId };

// One clause for messages, how tags are matched to records: "tags are
// matched by CHROM, POS, REF and ALT from the panel's variants table X",
// or, without a table, by positional name and ID, with a hint to give it.
std::string matchRuleText(bool withTable, std::string_view tablePath = {});

class VariantMatcher {
 public:
  // `tagNames` are the tags' panel names. `sites`, when not empty, holds
  // one entry per tag (from the panel's variants table, copies numbered
  // over all its columns by numberCopies); a tag with no site falls to the
  // positional name, then to its ID.
  explicit VariantMatcher(std::span<const std::string> tagNames,
                          std::span<const VariantSite> sites = {});

  // The tags that the next record of the file is, in tag order; empty for
  // most records. Call once for each record, in file order: the copies of
  // a site are counted across calls. `alleles` are REF, then the ALTs.
  std::vector<std::size_t> next(std::string_view chrom, std::int64_t position,
                                std::string_view id, std::span<const std::string> alleles);

  std::size_t tagCount() const { return rules_.size(); }
  MatchRule ruleOf(std::size_t tag) const { return rules_[tag]; }
  // A tag's alleles as the panel has them (REF, then the ALTs), from its
  // site or positional name; empty for a tag matched by ID.
  std::vector<std::string> allelesOf(std::size_t tag) const;

 private:
  struct SiteTag {
    std::size_t tag;
    std::vector<std::string> alts;  // sorted, upper-case
    std::size_t copy;
    bool ordinal;  // only the copy-th record that fits is the tag
  };
  std::vector<MatchRule> rules_;
  std::vector<VariantSite> sites_;  // per tag; empty fields for a tag matched by ID
  // CHROM, POS and upper-case REF -> the tags there.
  std::unordered_map<std::string, std::vector<SiteTag>> bySite_;
  std::unordered_map<std::string, std::vector<std::size_t>> byId_;
  std::vector<std::size_t> fitted_;  // per tag: records met that fit its site
};

}  // namespace tagsnp::panel

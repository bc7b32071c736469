// Finding the records of --extract's tags in one read of a VCF/BCF: each
// record visited goes through VariantMatcher, and what it found is checked
// at the end (every tag one record, none of them ambiguous).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "panel/hts_handles.h"
#include "panel/tag_records.h"
#include "panel/variant_match.h"
#include "panel/variant_table.h"

namespace tagsnp::panel {

struct TagSearchFiles {
  std::string tagsPath;                     // for messages
  std::string vcfPath;                      // for messages
  std::optional<std::string> variantsPath;  // the panel's variants table, when given
};

class TagSearch {
 public:
  // `sites` holds one site per name (from the variants table) or is empty;
  // without sites, `filters` leave out the records the panel left out, so
  // that an ID means what it meant among the panel's columns.
  TagSearch(std::vector<std::string> names, std::vector<VariantSite> sites, VariantFilters filters,
            TagSearchFiles files);

  // Where every tag lies, when each has a site or a positional name; none
  // when some tag is found by ID only, which any record may hold.
  std::optional<std::vector<TagPosition>> positions() const;

  // Takes one visited record.
  void visit(bcf1_t* record, const Variant& site, std::size_t order);

  // Whether every tag has a record.
  bool allFound() const;

  // The tags' records in file order, one per tag. Throws Error naming the
  // first tag that has none, more than one, or a site the file has more or
  // fewer records at than the panel had columns.
  std::vector<const bcf1_t*> chosen() const;

 private:
  struct Found {
    VcfRecord record;
    std::size_t order = 0;
    std::string place;  // CHROM:POS, for messages
  };

  std::string noVariantHint(std::size_t tag) const;
  void requireSiteCounts() const;

  std::vector<std::string> names_;
  std::vector<VariantSite> sites_;
  VariantFilters filters_;
  TagSearchFiles files_;
  VariantMatcher matcher_;
  std::vector<std::vector<Found>> found_;  // per tag
  // Records met at each table site ("CHROM\tPOS\tREF\tALTS", bases upper
  // case, ALTs sorted), so that a site with more records than the panel
  // had columns is found ambiguous.
  std::unordered_set<std::int64_t> sitePositions_;
  std::unordered_map<std::string, std::size_t> recordsAtSite_;
};

}  // namespace tagsnp::panel

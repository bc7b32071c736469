// The samples to type: haplotypes from a people-style file, or unphased
// diploid genotypes from a VCF/BCF, both reduced to the tag SNPs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "panel/variant_match.h"
#include "records.h"
#include "shared/input_file.h"
#include "type/typing.h"

namespace tagsnp::type {

struct HaplotypeSamples {
  std::vector<std::string> names;    // the line number in the file
  std::vector<std::string> alleles;  // per sample, one allele per tag
  std::vector<std::int64_t> labels;  // per sample, its label's number
};

// A file of LABEL<TAB>HAPLOTYPE lines over the panel's `columnCount`
// columns (blank lines skipped). Throws Error naming the line of a
// malformed record or of a haplotype of another length.
HaplotypeSamples readHaplotypeSamples(const InputFile& file, std::size_t columnCount,
                                      std::span<const int> tags);

struct DiploidSamples {
  std::vector<std::string> names;                // the VCF's samples
  std::vector<std::vector<Genotype>> genotypes;  // per sample, one per tag
  std::vector<std::size_t> tagsNotFound;         // tags no record of the VCF is
  // Without the panel's alleles: the tags whose record has an allele of
  // more than one base, so that its alleles were read by index.
  std::vector<std::size_t> tagsReadByIndex;
};

// The GT of every sample at the records `matcher` finds the tags at
// (panel/variant_match.h: by place, by a positional name, else by ID);
// phase is ignored, a missing call is kept as not called.
//
// `tagNames` name the tags in messages. `panelAlleles`, one entry per tag
// (or none at all), holds each tag's alleles in the panel (REF then ALTs,
// from its variants table or positional name; empty where unknown): a
// record's alleles are matched to them by sequence (bases in either case)
// and written as the panel writes its column, so the order of a record's
// ALTs does not matter. An allele the panel's column lacks is only refused
// where a sample carries it (a merged VCF may list ALTs of other samples).
// Where they are unknown, alleles are written as the panel writes a
// record's: the base when every allele is one base, else the allele's
// index digit, which is right only when the record lists them in the
// panel's order.
//
// Throws Error for an unreadable file, a call that is not diploid, a tag
// found at two records, or a call of an allele the panel's column lacks.
DiploidSamples readDiploidSamples(const std::string& path,
                                  std::span<const std::string_view> tagNames,
                                  panel::VariantMatcher& matcher,
                                  std::span<const std::vector<std::string>> panelAlleles = {});

// Which sample, and which of its two haplotypes (1 or 2), a people-file row
// is; from the samples sidecar tagsnp-panel writes beside a panel.
struct HaplotypeOrigin {
  std::string sample;
  int copy = 1;
};

// The sidecar's rows ("sample<TAB>haplotype" header, then one row per
// people-file line), one per record of `rows` by its line. Throws Error
// naming the line of a malformed row, or when a record has no row.
std::vector<HaplotypeOrigin> readHaplotypeOrigins(const InputFile& file,
                                                  std::span<const PersonRecord> rows);

}  // namespace tagsnp::type

// Many core panels from one read of a VCF: each variant goes to the panels
// of the loci whose window holds it, and all of their files are written as
// one set.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "panel/loci.h"
#include "panel/panel_builder.h"
#include "panel/variant.h"

namespace tagsnp::panel {

struct LocusPanel {
  const Locus* locus = nullptr;
  std::optional<HaplotypePanel> panel;  // none when the locus was skipped
  std::string skipReason;               // why, when it was
};

class LociBuilder {
 public:
  // One PanelBuilder per locus, typed by its core; `settings` gives what
  // every locus shares (its `core` is ignored). `loci` must outlive this.
  LociBuilder(const std::vector<Locus>& loci, const std::vector<std::string>& samples,
              const PanelSettings& settings);

  // Hands the variant to the loci whose window holds it. Throws Error as
  // PanelBuilder::add does.
  void add(const Variant& variant);

  // The panels in the order of the loci. A locus whose panel cannot be
  // made (no variant in its core, no haplotype or no column left) is
  // skipped, with the reason.
  std::vector<LocusPanel> finish();

 private:
  const std::vector<Locus>& loci_;
  std::vector<PanelBuilder> builders_;   // one per locus
  std::vector<Region> windows_;          // one per locus
  std::vector<std::size_t> variantsIn_;  // per locus, the variants its window held
  std::unordered_map<std::string, std::vector<std::size_t>> lociOn_;  // by chromosome
  std::string lastChrom_;
  const std::vector<std::size_t>* lastLoci_ = nullptr;  // lociOn_ of lastChrom_
};

// The merged windows of all loci: the regions to read.
std::vector<Region> lociWindows(const std::vector<Locus>& loci);

// Writes PREFIX.NAME.people.txt, .names.txt and the sidecars of every
// panel made, and PREFIX.loci.tsv with a line for every locus, all or
// nothing; then removes older files of skipped loci. Throws Error.
void writeLociFiles(const std::string& prefix, const std::vector<LocusPanel>& panels);

}  // namespace tagsnp::panel

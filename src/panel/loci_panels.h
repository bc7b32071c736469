// Many core panels from one read of a VCF sorted by position: each variant
// goes to the panels of the loci whose window holds it, and a locus is done
// as soon as the read has passed its window, so only the loci open at one
// place of the file take memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "panel/loci.h"
#include "panel/panel_builder.h"
#include "panel/variant.h"

namespace tagsnp::panel {

struct LocusPanel {
  std::size_t index = 0;                // of the locus in the loci file's order
  std::optional<HaplotypePanel> panel;  // none when the locus was skipped
  std::string skipReason;               // why, when it was
};

class LociBuilder {
 public:
  // `settings` gives what every locus shares (its `core` is ignored).
  // `loci` and `samples` must outlive this.
  LociBuilder(const std::vector<Locus>& loci, const std::vector<std::string>& samples,
              PanelSettings settings);

  // Hands the variant to the loci whose window holds it. Throws Error as
  // PanelBuilder::add does, and when the variant comes before the one read
  // last on its chromosome, or on a chromosome left before.
  void add(const Variant& variant);

  // The loci done since the last call. A locus whose panel cannot be made
  // (no variant in its window or its core, no haplotype or no column left)
  // is skipped, with the reason.
  std::vector<LocusPanel> takeDone();

  // Ends the read: every locus not yet taken, done. `fileChromosomes`,
  // those of the file, tell a locus on a chromosome the file lacks from one
  // without variants in its window.
  std::vector<LocusPanel> finish(const std::vector<std::string>& fileChromosomes);

 private:
  void enterChromosome(const Variant& variant);
  void leaveChromosome();
  void open(std::int64_t position);
  void close(std::size_t locus);

  const std::vector<Locus>& loci_;
  const std::vector<std::string>& samples_;
  PanelSettings settings_;
  std::vector<Region> windows_;                                       // one per locus
  std::unordered_map<std::string, std::vector<std::size_t>> lociOn_;  // by window start
  std::unordered_set<std::string> chromosomesLeft_;
  std::string chrom_;  // of the last variant
  std::int64_t lastPosition_ = 0;
  const std::vector<std::size_t>* waiting_ = nullptr;  // loci of chrom_ by window start
  std::size_t nextWaiting_ = 0;
  std::vector<std::size_t> open_;                      // loci whose window the read is in
  std::vector<std::optional<PanelBuilder>> builders_;  // per locus, from its first variant
  std::vector<bool> closed_;
  std::vector<LocusPanel> done_;
  const std::vector<std::string>* fileChromosomes_ = nullptr;  // once the read has ended
};

// The merged windows of all loci: the regions to read.
std::vector<Region> lociWindows(const std::vector<Locus>& loci);

}  // namespace tagsnp::panel

// Collects the variants of a VCF into the rows and columns of a people
// file, and decides at the end which haplotypes and variants are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "panel/haplotype_blocks.h"
#include "panel/region.h"
#include "panel/types_table.h"
#include "panel/variant.h"
#include "panel/variant_list.h"
#include "panel/variant_table.h"

namespace tagsnp::panel {

struct PanelSummary {
  std::size_t samples = 0;                // samples in the VCF
  std::size_t samplesNotChosen = 0;       // left out by -s/-S
  std::size_t samplesNotInTable = 0;      // left out because --types does not list them
  std::size_t haplotypes = 0;             // rows written
  std::size_t haplotypesWithoutCore = 0;  // left out because their core alleles are not all known
  std::size_t variantsRead = 0;
  std::size_t variantsKept = 0;
  std::size_t variantsInCore = 0;
  std::size_t coreVariantsBelowMinMaf = 0;   // in the core, left out of the types
  std::size_t coreHeterozygous = 0;          // heterozygous calls at the core variants typed by
  std::size_t coreUnphasedHeterozygous = 0;  // of those, unphased
  std::size_t variantsTooManyAlleles = 0;
  std::size_t variantsBelowMinMaf = 0;
  std::size_t variantsNotSnp = 0;        // left out by --snps-only
  std::size_t variantsNotBiallelic = 0;  // left out by --biallelic-only
  std::size_t types = 0;
  std::size_t typesWithOneHaplotype = 0;  // tagsnp drops these
};

struct HaplotypePanel {
  std::vector<std::string> labels;  // one per row
  PanelRows haplotypes;             // one per row, one character per kept variant
  VariantList variants;             // one per kept variant, with a unique name
  std::vector<std::string>
      legend;                   // legend[n - 1] is the label numbered n; empty when not numbered
  std::string numberingReason;  // why the labels were numbered, when they were
  std::vector<std::string> coreVariants;  // "NAME<TAB>CHR:POS" of each core variant, in order
  std::vector<std::string> rowSamples;    // per row: the VCF sample it comes from
  std::vector<int> rowCopies;  // per row: 1 for the sample's first haplotype, 2 for its second
  PanelSummary summary;
};

struct PanelSettings {
  std::string vcfPath;                // for error messages
  const TypesTable* types = nullptr;  // exactly one of types and core
  std::optional<Region> core;
  std::vector<bool> chosenSamples;  // per VCF sample, from -s/-S; empty: all
  double minMaf = 0.0;
  double coreMinMaf = 0.0;  // core variants less frequent than this do not define types
  VariantFilters filters;   // for the columns; the core is read whole
  std::size_t threads = 1;  // to count the columns' alleles with at the end
};

// Unphased heterozygous calls in the core: a phased file has none, as a
// phasing tool phases every call it keeps; above this share the file was
// at least partly left unphased, and each such call costs the panel both
// haplotypes of its sample.
inline constexpr double kUnphasedWarningShare = 0.01;

// Whether most heterozygous calls in the core are unphased: a file nobody
// phased, whose panel would keep only the homozygous samples.
bool mostlyUnphased(const PanelSummary& summary);

// Whether the share of unphased heterozygous calls in the core is above
// kUnphasedWarningShare.
bool partlyUnphased(const PanelSummary& summary);

class PanelBuilder {
 public:
  PanelBuilder(const std::vector<std::string>& samples, PanelSettings settings);

  // Works out what the panel makes of `variant`'s calls into
  // variant.coded. Only reads the builder, so the threads that read the
  // variants may call it at once, ahead of add().
  void code(Variant& variant) const;

  // Throws Error for a call that is not diploid.
  void add(const Variant& variant);

  // Applies --min-maf, numbers the labels and returns the panel. Throws
  // Error when the core has no variant (or none at --core-min-maf), when
  // most of its heterozygous calls are unphased, or when no haplotype or no
  // variant is left to write. Whether the core's chromosome is in the file
  // at all is for the reader to tell (a read of some regions sees only
  // those).
  HaplotypePanel finish();

 private:
  struct Slot {
    std::size_t sample;
    int copy;  // 0 for the first haplotype, 1 for the second
  };

  using Fate = VariantFate;

  Fate fateOf(const Variant& variant) const;
  void codeCalls(const Variant& variant, CodedCalls& coded) const;
  void countCorePhasing(const Variant& variant, CodedCalls& coded) const;
  [[noreturn]] void failNotDiploid(const Variant& variant, std::size_t sample) const;
  std::vector<std::size_t> writtenRows() const;

  std::vector<std::string> samples_;
  PanelSettings settings_;
  std::vector<Slot> slots_;               // candidate rows, in people-file order
  std::vector<std::string> tableLabels_;  // per slot, with --types
  std::vector<std::string> coreAlleles_;  // per slot, with --core
  HaplotypeBlocks columns_;               // per candidate variant, one code per slot
  CodedCalls scratch_;                    // the variant being added, where it was not coded
  VariantList variants_;                  // per candidate variant
  std::vector<std::string> coreVariants_;
  PanelSummary summary_;
};

}  // namespace tagsnp::panel

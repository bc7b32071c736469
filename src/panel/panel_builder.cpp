/*
 * Turns genotype calls into the rows and columns of a haplotype panel. The constructor lays out
 * the candidate rows as slots, two per sample taken. Each variant goes through codeCalls(), which
 * decides its fate and codes its calls, either ahead of time by code() or within add(). The order
 * of add() calls sets the order of the columns and of the characters in a core label. finish()
 * comes once, after the last add(): it picks the rows, then the columns by their frequency in
 * those rows.
 */
#include "panel/panel_builder.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "panel/allele_code.h"
#include "panel/labels.h"
#include "shared/diagnostics.h"

namespace tagsnp::panel {

namespace {

// Minor allele frequencies are ratios of counts; allow for rounding so that
// a frequency exactly at the threshold is kept.
constexpr double kMafTolerance = 1e-9;

}  // namespace

// Doubling the count avoids a division: 6 of 10 unphased calls give 12 > 10 and true, 5 of 10 give
// false. With no heterozygous calls it is 0 > 0, so false.
bool mostlyUnphased(const PanelSummary& summary) {
  return summary.coreUnphasedHeterozygous * 2 > summary.coreHeterozygous;
}

bool partlyUnphased(const PanelSummary& summary) {
  return static_cast<double>(summary.coreUnphasedHeterozygous) >
         kUnphasedWarningShare * static_cast<double>(summary.coreHeterozygous);
}

// Each sample taken pushes two slots, copy 0 then copy 1, so an even index and the next one share
// a sample; codeCalls() and countCorePhasing() step by two and depend on this.
PanelBuilder::PanelBuilder(const std::vector<std::string>& samples, PanelSettings settings)
    : samples_(samples), settings_(std::move(settings)) {
  summary_.samples = samples_.size();
  for (std::size_t sample = 0; sample < samples_.size(); ++sample) {
    if (!settings_.chosenSamples.empty() && !settings_.chosenSamples[sample]) {
      ++summary_.samplesNotChosen;
      continue;
    }
    const SampleTypes* row = nullptr;
    if (settings_.types != nullptr) {
      const auto it = settings_.types->rowOf.find(samples_[sample]);
      if (it == settings_.types->rowOf.end()) {
        ++summary_.samplesNotInTable;
        continue;
      }
      row = &settings_.types->rows[it->second];
    }
    for (int copy = 0; copy < 2; ++copy) {
      slots_.push_back({sample, copy});
      if (row != nullptr) tableLabels_.push_back(copy == 0 ? row->first : row->second);
    }
  }
  coreAlleles_.assign(settings_.core ? slots_.size() : 0, std::string());
  columns_ = makeHaplotypeBlocks(slots_.size());
}

namespace {

// A lone "." is how VCF writes a missing call of any ploidy.
bool diploidOrMissing(const GenotypeCall& call) {
  return call.ploidy == 2 || (call.ploidy <= 1 && call.first == kMissingAllele);
}

}  // namespace

void PanelBuilder::failNotDiploid(const Variant& variant, std::size_t sample) const {
  const int ploidy = variant.calls[sample].ploidy;
  throw Error({settings_.vcfPath, positionOf(variant),
               "sample " + samples_[sample] + " has " +
                   (ploidy == 1 ? std::string("a haploid call")
                                : "a call of " + std::to_string(ploidy) + " alleles") +
                   "; only diploid genotypes are supported"});
}

PanelBuilder::Fate PanelBuilder::fateOf(const Variant& variant) const {
  // The order of the tests matters: too many alleles excludes even a core variant, while the core
  // comes before the filters so that --snps-only and --biallelic-only cannot remove one.
  if (variant.alleles.size() > kMaxAlleles) return Fate::kTooManyAlleles;
  if (settings_.core && settings_.core->contains(variant.chrom, variant.position))
    return Fate::kCore;
  switch (applyFilters(settings_.filters, variant.alleles)) {
    case FilterVerdict::kNotSnp:
      return Fate::kNotSnp;
    case FilterVerdict::kNotBiallelic:
      return Fate::kNotBiallelic;
    case FilterVerdict::kKept:
      break;
  }
  return Fate::kColumn;
}

// Writes to nothing but `coded`, so threads can run it at once on separate variants. A call that
// is not diploid is recorded, not thrown, so that add() raises the error when the variant's turn
// comes.
void PanelBuilder::codeCalls(const Variant& variant, CodedCalls& coded) const {
  const Fate fate = fateOf(variant);
  coded.ready = true;
  coded.fate = fate;
  coded.firstNotDiploid = CodedCalls::kAllDiploid;
  coded.heterozygous = 0;
  coded.unphasedHeterozygous = 0;
  if (fate != Fate::kCore && fate != Fate::kColumn) return;
  // Slots come in pairs, a sample's two haplotypes: one call fills both,
  // in slot order, so the first sample that is not diploid is the one named.
  const AlleleCode code(variant.alleles);
  coded.characters = code.characters();
  coded.codes.resize(slots_.size());
  // Plain pointers: the byte stores would otherwise make the compiler
  // reload every vector's bounds on every call.
  std::uint8_t* codes = coded.codes.data();
  const Slot* slots = slots_.data();
  const GenotypeCall* calls = variant.calls.data();
  const std::size_t slotCount = slots_.size();
  for (std::size_t index = 0; index + 1 < slotCount; index += 2) {
    const std::size_t sample = slots[index].sample;
    const GenotypeCall& call = calls[sample];
    if (!diploidOrMissing(call)) {
      coded.firstNotDiploid = sample;
      return;
    }
    const auto [first, second] = haplotypeCodes(call, code, kMaskCode);
    codes[index] = first;
    codes[index + 1] = second;
  }
  coded.frequency = columnFrequency(coded.codes, coded.characters);
  if (fate == Fate::kCore) countCorePhasing(variant, coded);
}

void PanelBuilder::countCorePhasing(const Variant& variant, CodedCalls& coded) const {
  for (std::size_t index = 0; index + 1 < slots_.size(); index += 2) {
    const GenotypeCall& call = variant.calls[slots_[index].sample];
    // Only two known, different alleles make a call heterozygous; 0/0 and ./1 count in neither
    // number.
    if (call.first == kMissingAllele || call.second == kMissingAllele || call.first == call.second)
      continue;
    ++coded.heterozygous;
    if (!call.phased) ++coded.unphasedHeterozygous;
  }
}

void PanelBuilder::code(Variant& variant) const { codeCalls(variant, variant.coded); }

void PanelBuilder::add(const Variant& variant) {
  ++summary_.variantsRead;
  const CodedCalls* coded = &variant.coded;
  if (!coded->ready) {
    codeCalls(variant, scratch_);
    coded = &scratch_;
  }
  switch (coded->fate) {
    case Fate::kTooManyAlleles:
      ++summary_.variantsTooManyAlleles;
      return;
    case Fate::kNotSnp:
      ++summary_.variantsNotSnp;
      return;
    case Fate::kNotBiallelic:
      ++summary_.variantsNotBiallelic;
      return;
    case Fate::kCore:
    case Fate::kColumn:
      break;
  }
  // Reached only by core and column variants, so a haploid call at a variant already left out
  // stops nothing.
  if (coded->firstNotDiploid != CodedCalls::kAllDiploid)
    failNotDiploid(variant, coded->firstNotDiploid);
  if (coded->fate == Fate::kCore) {
    // Counted before the frequency test, so that finish() can tell a core without variants from
    // one whose variants were all too rare.
    ++summary_.variantsInCore;
    // This frequency covers every slot, as the written rows themselves depend on which core
    // variants are used. With a threshold of 0.05, a 0.05 that rounding left slightly low still
    // passes.
    if (coded->frequency + kMafTolerance < settings_.coreMinMaf) {
      ++summary_.coreVariantsBelowMinMaf;
      return;
    }
    summary_.coreHeterozygous += coded->heterozygous;
    summary_.coreUnphasedHeterozygous += coded->unphasedHeterozygous;
    coreVariants_.push_back(variantName(variant) + '\t' + positionOf(variant));
    for (std::size_t index = 0; index < slots_.size(); ++index)
      coreAlleles_[index] += characterOf(coded->characters, coded->codes[index]);
    return;
  }
  // Both lists grow together, so column i and variant i belong to each other; finish() relies on
  // this when it applies one mask to both.
  addColumn(columns_, coded->codes, coded->characters, coded->frequency);
  addVariant(variants_, variant);
}

std::vector<std::size_t> PanelBuilder::writtenRows() const {
  std::vector<std::size_t> rows;
  for (std::size_t index = 0; index < slots_.size(); ++index) {
    // One masked character is enough to drop a haplotype, as its type would be uncertain; without
    // a core every slot is written.
    const bool coreKnown =
        !settings_.core || coreAlleles_[index].find(kMaskCharacter) == std::string::npos;
    if (coreKnown) rows.push_back(index);
  }
  return rows;
}

HaplotypePanel PanelBuilder::finish() {
  HaplotypePanel panel;
  if (settings_.core && summary_.variantsInCore == 0) {
    throw Error({settings_.vcfPath, "",
                 "no variant lies inside the core region " + settings_.core->text()});
  }
  // With no variant in the core this would hold too, as 0 == 0, so the test above has to come
  // first.
  if (settings_.core && summary_.coreVariantsBelowMinMaf == summary_.variantsInCore) {
    throw Error({settings_.vcfPath, "",
                 "every variant of the core region " + settings_.core->text() + " (" +
                     std::to_string(summary_.variantsInCore) +
                     ") has a minor allele frequency below --core-min-maf, so none is left to "
                     "define the types"});
  }
  // Only core variants add to these counts, so settings_.core is set whenever this is true. It is
  // tested before the rows so that an unphased file gets this message, not the one about no
  // haplotype being left.
  if (mostlyUnphased(summary_)) {
    throw Error({settings_.vcfPath, "",
                 std::to_string(summary_.coreUnphasedHeterozygous) + " of the " +
                     std::to_string(summary_.coreHeterozygous) +
                     " heterozygous calls in the core " + settings_.core->text() +
                     " are unphased (0/1, not 0|1), so their haplotypes have no known type; "
                     "phase the file first (for instance with shapeit or beagle)"});
  }
  sealColumns(columns_);
  // Rows are settled before columns because --min-maf applies to the written rows alone: an allele
  // on 2 of 10 slots has frequency 0.2, but 2 of 6, about 0.33, once four slots without it are
  // dropped.
  const auto rows = writtenRows();
  summary_.haplotypes = rows.size();
  summary_.haplotypesWithoutCore = slots_.size() - rows.size();
  if (rows.empty()) throw Error({settings_.vcfPath, "", "no haplotype is left to write"});

  // The columns stay where they were read; the panel only marks the kept,
  // and the kept variants' records move down in place.
  auto frequencies = minorAlleleFrequencies(columns_, rows, settings_.threads);
  std::vector<bool> keptColumns(columns_.columns, false);
  std::size_t kept = 0;
  for (std::size_t variant = 0; variant < columns_.columns; ++variant) {
    if (frequencies[variant] + kMafTolerance < settings_.minMaf) {
      ++summary_.variantsBelowMinMaf;
      continue;
    }
    keptColumns[variant] = true;
    ++kept;
  }
  // From here the builder's data moves into the panel, so finish() cannot be run again.
  keepVariants(variants_, keptColumns, std::move(frequencies));
  panel.variants = std::move(variants_);
  panel.haplotypes.slots = rows;
  panel.haplotypes.blocks = std::move(columns_);
  keepColumns(panel.haplotypes, std::move(keptColumns));
  nameUniquely(panel.variants);
  summary_.variantsKept = kept;
  if (kept == 0) throw Error({settings_.vcfPath, "", "no variant is left to write"});

  std::vector<std::string> labels;
  labels.reserve(rows.size());
  for (const auto row : rows)
    labels.push_back(settings_.core ? coreAlleles_[row] : tableLabels_[row]);
  auto numbered = settings_.core ? numberCoreHaplotypes(labels) : numberTableLabels(labels);
  panel.labels = std::move(numbered.written);
  panel.legend = std::move(numbered.legend);
  panel.numberingReason = std::move(numbered.reason);
  panel.coreVariants = coreVariants_;
  for (const auto row : rows) {
    panel.rowSamples.push_back(samples_[slots_[row].sample]);
    panel.rowCopies.push_back(slots_[row].copy + 1);
  }
  // The written labels are distinct numbers for distinct types, so they
  // group the rows as tagsnp will.
  std::unordered_map<std::string_view, std::size_t> members;
  // The keys are views into panel.labels, which must not change while `members` is in use.
  for (const auto& label : panel.labels) ++members[label];
  summary_.types = members.size();
  summary_.typesWithOneHaplotype = static_cast<std::size_t>(std::count_if(
      members.begin(), members.end(), [](const auto& type) { return type.second == 1; }));
  panel.summary = summary_;
  return panel;
}

}  // namespace tagsnp::panel

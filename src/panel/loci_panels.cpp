#include "panel/loci_panels.h"

#include "panel/output_files.h"
#include "shared/diagnostics.h"
#include "shared/output_file.h"

namespace tagsnp::panel {

namespace {

const std::vector<std::size_t> kNoLoci;

std::string lociTableLine(const LocusPanel& entry) {
  const Locus& locus = *entry.locus;
  std::string line = locus.name + '\t' + locus.core.text() + '\t' + locus.window().text() + '\t';
  if (!entry.panel) return line + "0\t0\t0\t0\tskipped: " + entry.skipReason + '\n';
  const PanelSummary& summary = entry.panel->summary;
  return line + std::to_string(summary.haplotypes) + '\t' + std::to_string(summary.types) + '\t' +
         std::to_string(summary.typesWithOneHaplotype) + '\t' +
         std::to_string(summary.variantsKept) + "\twritten\n";
}

}  // namespace

LociBuilder::LociBuilder(const std::vector<Locus>& loci, const std::vector<std::string>& samples,
                         const PanelSettings& settings)
    : loci_(loci) {
  builders_.reserve(loci.size());
  for (std::size_t index = 0; index < loci.size(); ++index) {
    PanelSettings own = settings;
    own.core = loci[index].core;
    builders_.emplace_back(samples, std::move(own));
    windows_.push_back(loci[index].window());
    lociOn_[loci[index].core.chrom].push_back(index);
  }
  variantsIn_.assign(loci.size(), 0);
}

void LociBuilder::add(const Variant& variant) {
  if (lastLoci_ == nullptr || variant.chrom != lastChrom_) {
    const auto found = lociOn_.find(variant.chrom);
    lastLoci_ = found == lociOn_.end() ? &kNoLoci : &found->second;
    lastChrom_ = variant.chrom;
  }
  for (const auto index : *lastLoci_) {
    const Region& window = windows_[index];
    if (variant.position >= window.start && variant.position <= window.end) {
      builders_[index].add(variant);
      ++variantsIn_[index];
    }
  }
}

std::vector<LocusPanel> LociBuilder::finish() {
  std::vector<LocusPanel> panels;
  panels.reserve(loci_.size());
  for (std::size_t index = 0; index < loci_.size(); ++index) {
    LocusPanel entry{&loci_[index], std::nullopt, {}};
    try {
      // PanelBuilder would blame the chromosome, which may well be there.
      if (variantsIn_[index] == 0)
        throw Error("no variant lies in its region " + windows_[index].text());
      entry.panel = builders_[index].finish();
    } catch (const Error& error) {
      entry.skipReason = error.diagnostic.message;
    }
    panels.push_back(std::move(entry));
  }
  return panels;
}

std::vector<Region> lociWindows(const std::vector<Locus>& loci) {
  std::vector<Region> windows;
  windows.reserve(loci.size());
  for (const auto& locus : loci) windows.push_back(locus.window());
  return mergeRegions(std::move(windows));
}

void writeLociFiles(const std::string& prefix, const std::vector<LocusPanel>& panels) {
  OutputSet files;
  for (const auto& entry : panels) {
    if (entry.panel) addPanelFiles(files, prefix + '.' + entry.locus->name, *entry.panel);
  }
  OutputFile& table = files.add(prefix + ".loci.tsv", prefix + ".loci.tsv");
  table.write("name\tcore\tregion\thaplotypes\ttypes\tsingletons\tcolumns\tstatus\n");
  for (const auto& entry : panels) table.write(lociTableLine(entry));
  files.commitAll();
  for (const auto& entry : panels) {
    const std::string locusPrefix = prefix + '.' + entry.locus->name;
    if (entry.panel) {
      removeStaleSidecars(locusPrefix, *entry.panel);
      continue;
    }
    removePanelFiles(locusPrefix);
  }
}

}  // namespace tagsnp::panel

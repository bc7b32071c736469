#include "panel/loci_run.h"

#include <algorithm>
#include <iostream>

#include "panel/loci.h"
#include "panel/loci_panels.h"
#include "panel/progress.h"
#include "panel/samples.h"
#include "panel/vcf_source.h"
#include "shared/diagnostics.h"

namespace tagsnp::panel {

namespace {

void printSkipped(const std::vector<LocusPanel>& panels, const std::string& coresFile) {
  for (const auto& entry : panels) {
    if (entry.panel) continue;
    printWarning(kProgram, atLine(coresFile, entry.locus->line,
                                  "locus " + entry.locus->name + " skipped: " + entry.skipReason));
  }
}

std::size_t panelsMade(const std::vector<LocusPanel>& panels) {
  return static_cast<std::size_t>(
      std::count_if(panels.begin(), panels.end(), [](const auto& entry) { return entry.panel; }));
}

void printLociSummary(const std::vector<LocusPanel>& panels, std::size_t variantsRead, bool indexed,
                      const PanelOptions& options) {
  const auto written = panelsMade(panels);
  std::cerr << kProgram << ": " << variantsRead << " variants read"
            << (indexed ? " through the index" : "") << "; " << written << " of " << panels.size()
            << " loci written, listed in " << options.outputPrefix << ".loci.tsv\n";
}

}  // namespace

int runLoci(const PanelOptions& options) {
  const auto loci = readLociFile(*options.coresFile, options.flank);
  VcfSource vcf(options.vcfPath);
  const bool indexed = vcf.readOnlyIndexed(lociWindows(loci));
  auto chosen = chooseSamples(options.samples, options.samplesFile, vcf.samples(), options.vcfPath);
  LociBuilder builder(loci, vcf.samples(),
                      PanelSettings{options.vcfPath, nullptr, std::nullopt, std::move(chosen),
                                    options.minMaf, options.filters});
  std::size_t variantsRead = 0;
  {
    Progress progress(!options.quiet);
    Variant variant;
    while (vcf.next(variant)) {
      builder.add(variant);
      progress.variantRead(variant);
      ++variantsRead;
    }
  }
  const auto panels = builder.finish();
  if (!options.quiet) printSkipped(panels, *options.coresFile);
  if (panelsMade(panels) == 0)
    throw Error({*options.coresFile, "", "no locus has a panel to write; every one was skipped"});
  writeLociFiles(options.outputPrefix, panels);
  if (!options.quiet) printLociSummary(panels, variantsRead, indexed, options);
  return exitCode(ExitStatus::kOk);
}

}  // namespace tagsnp::panel

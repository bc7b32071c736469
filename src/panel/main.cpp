// tagsnp-panel: builds tagsnp's people and names files from a phased VCF/BCF.
#include <iostream>
#include <new>
#include <optional>

#include "panel/loci_run.h"
#include "panel/options.h"
#include "panel/output_files.h"
#include "panel/panel_builder.h"
#include "panel/progress.h"
#include "panel/region_file.h"
#include "panel/samples.h"
#include "panel/tag_extract.h"
#include "panel/types_table.h"
#include "panel/vcf_source.h"
#include "shared/diagnostics.h"
#include "shared/input_file.h"

namespace {

using namespace tagsnp::panel;
using tagsnp::ExitStatus;

void printSummary(const HaplotypePanel& panel, const PanelOptions& options, std::ostream& err) {
  const PanelSummary& summary = panel.summary;
  err << "tagsnp-panel: " << summary.samples << " samples";
  std::string leftOut;
  if (summary.samplesNotChosen > 0)
    leftOut += std::to_string(summary.samplesNotChosen) + " not chosen by -s/-S, ";
  if (summary.samplesNotInTable > 0)
    leftOut += std::to_string(summary.samplesNotInTable) + " not in the types table, ";
  if (!leftOut.empty()) err << " (" << leftOut << "left out)";
  err << ", " << summary.haplotypes << " haplotypes written";
  if (summary.haplotypesWithoutCore > 0)
    err << " (" << summary.haplotypesWithoutCore << " left out: core alleles not all known)";
  err << "\ntagsnp-panel: " << summary.variantsRead << " variants read, " << summary.variantsKept
      << " kept";
  if (options.core) err << ", " << summary.variantsInCore << " in the core";
  err << ", " << summary.variantsTooManyAlleles << " left out with more than 10 alleles, "
      << summary.variantsBelowMinMaf << " left out below --min-maf";
  if (options.filters.snpsOnly) err << ", " << summary.variantsNotSnp << " left out by --snps-only";
  if (options.filters.biallelicOnly)
    err << ", " << summary.variantsNotBiallelic << " left out by --biallelic-only";
  err << "\n"
      << "tagsnp-panel: " << summary.types << " types (";
  if (summary.typesWithOneHaplotype == 0)
    err << "none with a single haplotype)\n";
  else
    err << summary.typesWithOneHaplotype << " with a single haplotype, which tagsnp drops)\n";
  if (!panel.numberingReason.empty()) {
    err << "tagsnp-panel: labels numbered 1 to " << panel.legend.size() << " in "
        << options.outputPrefix << ".legend.tsv: " << panel.numberingReason << '\n';
  }
}

int run(const PanelOptions& options) {
  if (options.extractTags) {
    tagsnp::refuseToReplaceInputs(
        {options.outputPrefix, options.outputPrefix + ".csi", options.outputPrefix + ".tbi"},
        inputPaths(options));
    const ExtractRequest request{*options.extractTags, options.vcfPath, options.outputPrefix,
                                 options.filters, options.tabixIndex};
    const auto written = extractTags(request);
    if (!options.quiet)
      std::cerr << "tagsnp-panel: " << written
                << (written == 1 ? " tag variant written to " : " tag variants written to ")
                << options.outputPrefix << " (index " << indexPath(request) << ")\n";
    return exitCode(ExitStatus::kOk);
  }
  tagsnp::refuseToReplaceInputs(unwrittenPanelFiles(options.outputPrefix, nullptr),
                                inputPaths(options));
  auto regions = options.regions;
  if (options.regionsFile) {
    regions = readRegionsFile(*options.regionsFile);
    if (options.core && !coveredBy(mergeRegions(regions), *options.core)) {
      tagsnp::printError(kProgram, {*options.regionsFile, "",
                                    "--core " + options.core->text() +
                                        " must lie inside the regions of --regions-file"});
      return exitCode(ExitStatus::kUsage);
    }
  }
  VcfSource vcf(options.vcfPath, regions, options.regionOption);
  std::optional<TypesTable> types;
  if (options.typesPath) {
    types = readTypesTable(*options.typesPath);
    requireSamplesPresent(*types, vcf.samples(), options.vcfPath);
  }
  auto chosen = chooseSamples(options.samples, options.samplesFile, vcf.samples(), options.vcfPath);
  PanelBuilder builder(vcf.samples(),
                       PanelSettings{options.vcfPath, types ? &*types : nullptr, options.core,
                                     std::move(chosen), options.minMaf, options.filters});
  {
    Progress progress(!options.quiet);
    Variant variant;
    while (vcf.next(variant)) {
      builder.add(variant);
      progress.variantRead(variant);
    }
  }
  const HaplotypePanel panel = builder.finish();
  writePanelFiles(options.outputPrefix, panel);
  if (!options.quiet) printSummary(panel, options, std::cerr);
  return exitCode(ExitStatus::kOk);
}

ExitStatus runCommandLine(int argc, char** argv) {
  const auto parsed = parseOptions(argc, argv, std::cout, std::cerr);
  if (const auto* status = std::get_if<ExitStatus>(&parsed)) return *status;
  try {
    const auto& options = std::get<PanelOptions>(parsed);
    return static_cast<ExitStatus>(options.coresFile ? runLoci(options) : run(options));
  } catch (const tagsnp::Error& error) {
    tagsnp::printError(kProgram, error.diagnostic);
  } catch (const std::bad_alloc&) {
    std::cerr << kProgram << ": error: out of memory\n";
  } catch (const std::exception& error) {
    std::cerr << kProgram << ": error: " << error.what() << '\n';
  }
  return ExitStatus::kFailure;
}

}  // namespace

int main(int argc, char** argv) {
  // Help and version on standard output count only once written.
  return exitCode(tagsnp::closeStandardOutput(kProgram, runCommandLine(argc, argv)));
}

// tagsnp-panel: builds tagsnp's people and names files from a phased VCF/BCF.
#include <iostream>
#include <new>
#include <optional>

#include "panel/options.h"
#include "panel/output_files.h"
#include "panel/panel_builder.h"
#include "panel/types_table.h"
#include "panel/vcf_source.h"
#include "shared/diagnostics.h"

namespace {

using namespace tagsnp::panel;
using tagsnp::ExitStatus;

void printSummary(const PanelSummary& summary, bool core, std::ostream& err) {
  err << "tagsnp-panel: " << summary.samples << " samples";
  if (summary.samplesNotInTable > 0)
    err << " (" << summary.samplesNotInTable << " not in the types table, left out)";
  err << ", " << summary.haplotypes << " haplotypes written";
  if (summary.haplotypesWithoutCore > 0)
    err << " (" << summary.haplotypesWithoutCore << " left out: core alleles not all known)";
  err << "\ntagsnp-panel: " << summary.variantsRead << " variants read, " << summary.variantsKept
      << " kept";
  if (core) err << ", " << summary.variantsInCore << " in the core";
  err << ", " << summary.variantsTooManyAlleles << " left out with more than 10 alleles, "
      << summary.variantsBelowMinMaf << " left out below --min-maf\n"
      << "tagsnp-panel: " << summary.types << " types\n";
}

int run(const PanelOptions& options) {
  VcfSource vcf(options.vcfPath, options.region);
  std::optional<TypesTable> types;
  if (options.typesPath) {
    types = readTypesTable(*options.typesPath);
    requireSamplesPresent(*types, vcf.samples(), options.vcfPath);
  }
  PanelBuilder builder(vcf.samples(), PanelSettings{options.vcfPath, types ? &*types : nullptr,
                                                    options.core, options.minMaf});
  Variant variant;
  while (vcf.next(variant)) builder.add(variant);
  const HaplotypePanel panel = builder.finish();
  writePanelFiles(options.outputPrefix, panel);
  printSummary(panel.summary, options.core.has_value(), std::cerr);
  return exitCode(ExitStatus::kOk);
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = parseOptions(argc, argv, std::cout, std::cerr);
  if (const auto* status = std::get_if<ExitStatus>(&parsed)) return exitCode(*status);
  try {
    return run(std::get<PanelOptions>(parsed));
  } catch (const tagsnp::Error& error) {
    tagsnp::printError(kProgram, error.diagnostic);
  } catch (const std::bad_alloc&) {
    std::cerr << kProgram << ": error: out of memory\n";
  } catch (const std::exception& error) {
    std::cerr << kProgram << ": error: " << error.what() << '\n';
  }
  return exitCode(ExitStatus::kFailure);
}

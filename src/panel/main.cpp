// tagsnp-panel: builds tagsnp's people and names files from a phased VCF/BCF.
#include <iostream>
#include <optional>

#include "panel/options.h"
#include "panel/output_files.h"
#include "panel/panel_builder.h"
#include "panel/panel_error.h"
#include "panel/types_table.h"
#include "panel/vcf_source.h"

namespace {

using namespace tagsnp::panel;

constexpr int ioErrorExitCode = 1;

void printSummary(const PanelSummary& summary, bool core, std::ostream& err) {
  err << "tagsnp-panel: " << summary.samples << " samples";
  if (summary.samplesNotInTable > 0) {
    err << " (" << summary.samplesNotInTable << " not in the types table, left out)";
  }
  err << ", " << summary.haplotypes << " haplotypes written";
  if (summary.haplotypesWithoutCore > 0) {
    err << " (" << summary.haplotypesWithoutCore << " left out: core alleles not all known)";
  }
  err << "\ntagsnp-panel: " << summary.variantsRead << " variants read, " << summary.variantsKept
      << " kept";
  if (core) {
    err << ", " << summary.variantsInCore << " in the core";
  }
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
  while (vcf.next(variant)) {
    builder.add(variant);
  }
  const Panel panel = builder.finish();
  writePanelFiles(options.outputPrefix, panel);
  printSummary(panel.summary, options.core.has_value(), std::cerr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = parseOptions(argc, argv, std::cout, std::cerr);
  if (const auto* exitCode = std::get_if<int>(&parsed)) {
    return *exitCode;
  }
  try {
    return run(std::get<PanelOptions>(parsed));
  } catch (const PanelError& error) {
    std::cerr << "tagsnp-panel: error: " << error.location() << ": " << error.what() << '\n';
    return ioErrorExitCode;
  } catch (const std::bad_alloc&) {
    std::cerr << "tagsnp-panel: error: out of memory\n";
    return ioErrorExitCode;
  }
}

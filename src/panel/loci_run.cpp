/*
 * Joins the steps of a --cores-file run. The loci are read first, since they decide both the
 * output names and the parts of the VCF to read. Each variant then goes to the builder, and loci
 * it completes pass straight to the writer, which renames nothing before commit(). An Error thrown
 * earlier therefore leaves older outputs as they were.
 */
#include "panel/loci_run.h"

#include <iostream>

#include "panel/loci.h"
#include "panel/loci_files.h"
#include "panel/loci_panels.h"
#include "panel/output_files.h"
#include "panel/progress.h"
#include "panel/run_panel.h"
#include "panel/samples.h"
#include "panel/vcf_source.h"
#include "shared/diagnostics.h"
#include "shared/input_file.h"

namespace tagsnp::panel {

namespace {

void printSkipped(const LociWriter& writer, const std::string& coresFile) {
  for (const auto& [locus, reason] : writer.skipped())
    printWarning(kProgram,
                 atLine(coresFile, locus->line, "locus " + locus->name + " skipped: " + reason));
}

void warnOfUnphasedLocus(const LocusPanel& done, const std::vector<Locus>& loci,
                         const PanelOptions& options) {
  // A skipped locus has no summary to judge; printSkipped() reports it instead.
  if (options.quiet || !done.panel || !partlyUnphased(done.panel->summary)) return;
  const Locus& locus = loci[done.index];
  const PanelSummary& summary = done.panel->summary;
  printWarning(
      kProgram,
      atLine(*options.coresFile, locus.line,
             "locus " + locus.name + ": " + std::to_string(summary.coreUnphasedHeterozygous) +
                 " of the " + std::to_string(summary.coreHeterozygous) +
                 " heterozygous calls in its core are unphased; their samples' "
                 "haplotypes have no known type and are left out (phase the file "
                 "first, for instance with shapeit or beagle)"));
}

}  // namespace

int runLoci(const PanelOptions& options) {
  const auto loci = readLociFile(*options.coresFile, options.flank);
  // The names are collected before any variant is read, so a clash with an input file stops the
  // run before it writes anything.
  std::vector<std::string> outputs{options.outputPrefix + ".loci.tsv"};
  for (const auto& locus : loci)
    for (auto& path : unwrittenPanelFiles(options.outputPrefix + '.' + locus.name, nullptr))
      outputs.push_back(std::move(path));
  tagsnp::refuseToReplaceInputs(outputs, inputPaths(options));
  VcfSource vcf(options.vcfPath, {}, "--regions",
                threadsWithRoom(readThreads(options.threads, options.vcfPath)));
  const bool indexed = vcf.readOnly(lociWindows(loci), "--cores-file");
  auto chosen = chooseSamples(options.samples, options.samplesFile, vcf.samples(), options.vcfPath);
  // The core is left empty here; the builder fills it in for each locus from its own settings
  // copy.
  LociBuilder builder(loci, vcf.samples(),
                      PanelSettings{options.vcfPath, nullptr, std::nullopt, std::move(chosen),
                                    options.minMaf, options.coreMinMaf, options.filters});
  LociWriter writer(options.outputPrefix, loci);
  std::size_t variantsRead = 0;
  {
    Progress progress(!options.quiet);
    Variant variant;
    while (vcf.next(variant)) {
      builder.add(variant);
      // Taken after every variant, so that a finished panel is written and freed before the read
      // goes on, rather than piling up until the end.
      for (const auto& done : builder.takeDone()) {
        warnOfUnphasedLocus(done, loci, options);
        writer.add(done);
      }
      progress.variantRead(variant);
      ++variantsRead;
    }
  }
  // Loci still open at the last variant, and those never reached, come out only here; without this
  // step commit() would find lines missing.
  for (const auto& done : builder.finish(vcf.chromosomes())) {
    warnOfUnphasedLocus(done, loci, options);
    writer.add(done);
  }
  if (!options.quiet) printSkipped(writer, *options.coresFile);
  // Thrown before commit(), so a run in which every locus was skipped neither writes a table nor
  // removes older files.
  if (writer.written() == 0)
    throw Error({*options.coresFile, "", "no locus has a panel to write; every one was skipped"});
  writer.commit();
  if (!options.quiet) {
    std::cerr << kProgram << ": " << variantsRead << " variants in the loci's windows, read "
              << (indexed ? "through the index" : "as a stream") << "; " << writer.written()
              << " of " << loci.size() << " loci written, listed in " << options.outputPrefix
              << ".loci.tsv\n";
  }
  return exitCode(ExitStatus::kOk);
}

}  // namespace tagsnp::panel

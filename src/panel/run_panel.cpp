/*
 * Carries out one run of the command: a cores file goes to runLoci, --extract writes a tag VCF,
 * and otherwise one panel is built. For a panel, VcfSource delivers the variants and PanelBuilder
 * codes and gathers them, then the finished panel is written and summed up on standard error.
 * Output names, the regions file and the samples are checked before the long read, the core's
 * chromosome after it. A core outside the regions file is reported here and returned as a usage
 * status, while the other refusals written out here are thrown as Error.
 */
#include "panel/run_panel.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>

#include "panel/loci_run.h"
#include "panel/output_files.h"
#include "panel/panel_builder.h"
#include "panel/progress.h"
#include "panel/region_file.h"
#include "panel/samples.h"
#include "panel/tag_extract.h"
#include "panel/types_table.h"
#include "panel/vcf_source.h"
#include "shared/input_file.h"

namespace tagsnp::panel {
namespace {

void printSummary(const HaplotypePanel& panel, const PanelOptions& options, std::ostream& err) {
  const PanelSummary& summary = panel.summary;
  err << "tagsnp-panel: " << summary.samples << " samples";
  // Each reason ends in a comma and a space, so the closing words fit whichever were added: "(3
  // not chosen by -s/-S, left out)".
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
  if (options.core && options.coreMinMaf > 0)
    err << " (" << summary.coreVariantsBelowMinMaf
        << " of them below --core-min-maf, left out of the types)";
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

// Requires options.extractTags, which is dereferenced without a test; runOnePanel calls this only
// when it is set.
int runExtract(const PanelOptions& options) {
  const bool toStandardOutput = options.outputPrefix == "-";
  // Both index names are checked whichever index is chosen, and before extractTags writes
  // anything. Standard output has no file to protect.
  if (!toStandardOutput)
    refuseToReplaceInputs(
        {options.outputPrefix, options.outputPrefix + ".csi", options.outputPrefix + ".tbi"},
        inputPaths(options));
  const ExtractRequest request{*options.extractTags, options.vcfPath,    options.outputPrefix,
                               options.filters,      options.tabixIndex, options.variantsPath,
                               options.commandLine};
  const auto written = extractTags(request);
  if (!options.quiet) {
    std::cerr << "tagsnp-panel: " << written
              << (written == 1 ? " tag variant written to " : " tag variants written to ")
              << (toStandardOutput ? std::string("standard output")
                                   : options.outputPrefix + " (index " + indexPath(request) + ")")
              << "\n";
  }
  return exitCode(ExitStatus::kOk);
}

// A core panel without a window reads the whole file.
void warnOfWholeFileCore(const PanelOptions& options) {
  // A flank, a region or a regions file already narrows the read, so any of them silences the
  // warning.
  if (options.quiet || !options.core || options.flank || !options.regions.empty() ||
      options.regionsFile)
    return;
  printWarning(kProgram,
               {options.vcfPath, "",
                "--core without --region or --flank: the columns are every variant of the file "
                "outside the core, so the window is the whole chromosome " +
                    options.core->chrom +
                    " (and any other the file has); give --flank BP to read only the core and BP "
                    "on each side"});
}

// After a core panel: unphased heterozygous calls in the core above a few.
void warnOfUnphasedCalls(const PanelSummary& summary, const std::string& path) {
  if (!partlyUnphased(summary)) return;
  // Converted to double before dividing, or the fraction would be lost: 3 of 40 gives 7.5, where
  // whole numbers would give 0 for 3 / 40.
  const double percent = 100.0 * static_cast<double>(summary.coreUnphasedHeterozygous) /
                         static_cast<double>(summary.coreHeterozygous);
  char share[32];
  std::snprintf(share, sizeof share, "%.1f", percent);
  printWarning(
      kProgram,
      {path, "",
       std::to_string(summary.coreUnphasedHeterozygous) + " of the " +
           std::to_string(summary.coreHeterozygous) + " heterozygous calls in the core (" + share +
           " %) are unphased; their samples' haplotypes have no known type and are left "
           "out (phase the file first, for instance with shapeit or beagle)"});
}

// One panel, or the tag VCF of --extract.
int runOnePanel(const PanelOptions& options) {
  if (options.extractTags) return runExtract(options);
  // Done before any input is read, so a clash of names is found before the long read and before an
  // input could be overwritten.
  refuseToReplaceInputs(unwrittenPanelFiles(options.outputPrefix, nullptr), inputPaths(options));
  auto regions = options.regions;
  if (options.regionsFile) {
    // The regions of the file replace those of the options; they are not added to them.
    regions = readRegionsFile(*options.regionsFile);
    // Merged first because coveredBy wants a single region around the core: 1-100 and 101-200 hold
    // a core of 50-150 only once joined. The list passed to the source stays as it was read.
    if (options.core && !coveredBy(mergeRegions(regions), *options.core)) {
      printError(kProgram, {*options.regionsFile, "",
                            "--core " + options.core->text() +
                                " must lie inside the regions of --regions-file"});
      return exitCode(ExitStatus::kUsage);
    }
  }
  // The count is cut to what the address space can hold before any thread starts; the source, the
  // builder and the writing of the files all get this same number.
  const std::size_t threads = threadsWithRoom(readThreads(options.threads, options.vcfPath));
  // Declared before the source, so that they outlive its threads, which
  // code each variant for the builder until they stop.
  std::optional<TypesTable> types;
  std::optional<PanelBuilder> builder;
  VcfSource vcf(options.vcfPath, regions, options.regionOption, threads);
  warnOfWholeFileCore(options);
  // --core with --flank reads its window through the index, or skips the
  // rest of a stream.
  if (options.core && options.flank)
    vcf.readOnly({widened(*options.core, *options.flank)}, "--flank");
  if (options.typesPath) {
    types = readTypesTable(*options.typesPath);
    requireSamplesPresent(*types, vcf.samples(), options.vcfPath);
  }
  auto chosen = chooseSamples(options.samples, options.samplesFile, vcf.samples(), options.vcfPath);
  // The builder is given a pointer into types, or null without a table, so types must be filled by
  // now and must not be replaced while the builder may use it.
  builder.emplace(vcf.samples(), PanelSettings{options.vcfPath, types ? &*types : nullptr,
                                               options.core, std::move(chosen), options.minMaf,
                                               options.coreMinMaf, options.filters, threads});
  // The callback dereferences builder on the source's threads, so it is set only once builder is
  // filled, and before the first next() so that the variants reach add() already coded.
  vcf.codeWith([&builder](Variant& variant) { builder->code(variant); });
  {
    // The scope ends progress right after the loop: its destructor erases the status line, which
    // would otherwise still be there when the warnings and the summary are printed.
    Progress progress(!options.quiet);
    Variant variant;
    while (vcf.next(variant)) {
      builder->add(variant);
      progress.variantRead(variant);
    }
  }
  if (options.core) {
    // Looked up after the read but before finish(), so a core on a chromosome the file does not
    // have ends with a message naming some that it has, and no panel file is written.
    const auto chromosomes = vcf.chromosomes();
    if (std::find(chromosomes.begin(), chromosomes.end(), options.core->chrom) == chromosomes.end())
      throw Error({options.vcfPath, "",
                   chromosomeNotInFile(options.core->chrom, "--core " + options.core->text(),
                                       options.vcfPath, chromosomes)});
  }
  const HaplotypePanel panel = builder->finish();
  writePanelFiles(options.outputPrefix, panel, threads);
  if (!options.quiet) {
    warnOfUnphasedCalls(panel.summary, options.vcfPath);
    printSummary(panel, options, std::cerr);
  }
  return exitCode(ExitStatus::kOk);
}

}  // namespace

// Cuts the number of threads to what a limited address space can hold, since each new thread
// reserves a stack in it. A count of 0 or 1 comes back unchanged, and so does any count when there
// is no limit or it cannot be read.
std::size_t threadsWithRoom(std::size_t threads) {
  rlimit space{};
  if (threads <= 1 || ::getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY)
    return threads;
  // This value stays in use when the default thread attributes cannot be read.
  std::size_t stack = std::size_t{8} << 20;  // what a new thread's stack takes
  pthread_attr_t attributes;
  if (::pthread_getattr_default_np(&attributes) == 0) {
    ::pthread_attr_getstacksize(&attributes, &stack);
    ::pthread_attr_destroy(&attributes);
  }
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::size_t pages = 0;  // of address space in use now; none read, no room known
  // The first number in statm is the size of the process's address space in pages, the same
  // measure RLIMIT_AS limits.
  std::ifstream("/proc/self/statm") >> pages;
  const std::size_t used = pages * page;
  const auto limit = static_cast<std::size_t>(space.rlim_cur);
  // Tested before the unsigned subtraction below, which would wrap to a huge room once the use is
  // above the limit. Otherwise half of what is left is shared out: with 400 MB left, 8 MB stacks
  // and 4 KB pages, 200 MB hold 24 threads. The other half stays free for data.
  if (pages == 0 || used >= limit) return 1;
  // The caller's thread has its stack; each other one needs one, and a
  // guard page.
  return std::clamp<std::size_t>((limit - used) / 2 / (stack + page), 1, threads);
}

// Both branches return plain exit codes, so what they return must be values of ExitStatus for the
// cast to mean anything.
ExitStatus runPanel(const PanelOptions& options) {
  return static_cast<ExitStatus>(options.coresFile ? runLoci(options) : runOnePanel(options));
}

}  // namespace tagsnp::panel

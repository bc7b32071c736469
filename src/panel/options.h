// The command line of tagsnp-panel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "panel/region.h"
#include "panel/variant_table.h"
#include "shared/diagnostics.h"

namespace tagsnp::panel {

struct PanelOptions {
  std::string vcfPath;
  std::string outputPrefix;
  std::optional<std::string> typesPath;
  std::optional<Region> core;
  std::optional<std::string> coresFile;  // --cores-file: many loci at once
  std::optional<std::int64_t> flank;     // --flank: --core's window, or for loci without their own
  std::vector<Region> regions;           // from --region or -r/--regions
  std::optional<std::string> regionsFile;  // -R/--regions-file
  std::string regionOption;                // the option that gave the regions, for messages
  std::optional<std::string> samples;      // -s/--samples, as given
  std::optional<std::string> samplesFile;  // -S/--samples-file, as given (with any '^')
  double minMaf = 0.0;
  double coreMinMaf = 0.0;                  // --core-min-maf
  VariantFilters filters;                   // --snps-only, --biallelic-only
  std::optional<std::string> extractTags;   // --extract: -o is then the tag VCF
  std::optional<std::string> variantsPath;  // --variants, with --extract
  bool tabixIndex = false;                  // --tbi
  bool quiet = false;
  std::size_t threads = 0;  // --threads as given: 0 is automatic
  std::string commandLine;  // the arguments, for the --extract VCF's header
};

// The threads to read `path` with for --threads `requested`: itself, or
// for 0 an automatic number.
std::size_t readThreads(std::size_t requested, const std::string& path);

inline constexpr const char* kProgram = "tagsnp-panel";
inline constexpr const char* kUsageLine =
    "Usage: tagsnp-panel INPUT (--types FILE | --core REGION | --cores-file FILE) -o PREFIX "
    "[OPTIONS]\n"
    "  or:  tagsnp-panel INPUT --extract TAGS -o OUT.vcf.gz|- [--variants FILE] [--tbi] "
    "[--snps-only] [--biallelic-only]";

// The files a run reads, as given (a samples file without its '^'), so
// that no output may replace one of them.
std::vector<std::string> inputPaths(const PanelOptions& options);

// The options, or the exit status to stop with: kOk after --help or
// --version (printed to `out`), kUsage after a usage error (explained on
// `err`, every missing argument at once, then the usage line).
std::variant<PanelOptions, ExitStatus> parseOptions(int argc, const char* const* argv,
                                                    std::ostream& out, std::ostream& err);

}  // namespace tagsnp::panel

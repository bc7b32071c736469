/*
 * Turns the command line into a PanelOptions or an exit status. Single values are checked by
 * callbacks and validators while CLI11 parses, forbidden pairs by the excludes() and needs()
 * links, and rules across several options by hand after the parse, where the problems are gathered
 * so that one run shows them together. Help and version requests leave through exceptions. The two
 * functions at the end serve the run itself: one picks a thread count, the other lists the input
 * files so that outputs cannot replace them.
 */
#include "panel/options.h"

#include <htslib/hts.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <thread>

#include "panel/region_file.h"
#include "shared/about.h"
#include "shared/cli_parse.h"
#include "shared/number_option.h"
#include "shared/parallel.h"

namespace tagsnp::panel {

namespace {

constexpr const char* kRegionForms = "CHR, CHR:POS, CHR:BEG- or CHR:BEG-END";

const char* const kFooter =
    "Writes PREFIX.people.txt (LABEL<TAB>HAPLOTYPE, one line per haplotype), PREFIX.names.txt "
    "(one variant name per line), PREFIX.variants.tsv (a header, then per column: name, id, "
    "chrom, pos, ref, alt, maf, class SNP/indel/other), PREFIX.samples.tsv (sample<TAB>haplotype "
    "1 or 2 of each people-file line) and, when labels are numbered, "
    "PREFIX.legend.tsv (number<TAB>label; with --core, '#' lines first name the core "
    "variants). A name is the variant's ID, or CHROM:POS:REF:ALT where the ID is missing or "
    "names more than one column. With --extract, writes the variants TAGS names as bgzip VCF "
    "OUT.vcf.gz with the index OUT.vcf.gz.csi (.tbi with --tbi), or as VCF text to standard "
    "output with -o -, with the command line as a ##tagsnp-panelCommand= header line. Regions "
    "are "
    "CHR, CHR:POS, CHR:BEG- or CHR:BEG-END, 1-based, thousands separators allowed "
    "(20:1,950,000-2,055,000). A variant lies in a region or the core when its POS does, both "
    "ends included.";

// Parses a region option value into `target`; CLI11 reports the thrown
// text as a usage error.
CLI::Option* addRegionOption(CLI::App& app, const std::string& flag, std::optional<Region>& target,
                             const std::string& help) {
  // The callback runs during the parse, after this function has returned. It therefore copies the
  // flag but keeps a reference to `target`, which must outlive the parse.
  return app
      .add_option_function<std::string>(
          flag,
          [&target, flag](const std::string& text) {
            target = parseRegion(text);
            if (!target) {
              throw CLI::ValidationError(flag, "'" + text + "' is not a region " + kRegionForms +
                                                   " with positions from 1 and BEG <= END");
            }
          },
          help)
      ->type_name("REGION");
}

// --min-maf and --core-min-maf: a number from 0 to 0.5, told apart from
// text that is no number.
void parseMaf(const std::string& flag, const std::string& text, double& target) {
  double value = 0.0;
  const auto* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  // from_chars stops at the first character it cannot use, so the end is compared too: "5%" reads
  // as 5 with "%" left over and is refused as no number. A value too large for a double sets the
  // error and gets the same message.
  if (text.empty() || error != std::errc{} || end != last) {
    throw CLI::ValidationError(flag, "'" + text +
                                         "' is not a number (give a fraction from 0 to "
                                         "0.5, such as 0.05)");
  }
  // Written as a negated range so that NaN, which from_chars accepts as "nan", is refused: each
  // comparison with it is false. A percentage given as "5" also ends here.
  if (!(value >= 0.0 && value <= 0.5)) {
    throw CLI::ValidationError(flag, text +
                                         " is out of range: give a fraction from 0 to "
                                         "0.5 (0.05 for 5 %)");
  }
  // Assigned only after both checks, so a refused text leaves the default in place.
  target = value;
}

// The arguments as one line, each quoted where a shell would split it.
std::string commandLineOf(int argc, const char* const* argv) {
  // The program's own name stands in for argv[0], which keeps the path it was started by out of
  // the line.
  std::string line = kProgram;
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    // An empty argument needs quotes as well, or it would vanish from the line.
    const bool plain =
        !argument.empty() && argument.find_first_not_of(
                                 "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTU"
                                 "VWXYZ0123456789_-+=.,:/@%^") == std::string_view::npos;
    line += ' ';
    if (plain) {
      line += argument;
      continue;
    }
    line += '\'';
    // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
    // quote added and the string opened again: it's becomes 'it'\''s'.
    for (const char c : argument) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

// A samples file as -S gives it, without the '^' that leaves its samples out.
std::string withoutCaret(const std::string& path) {
  // Only one caret is taken off, so '^^list' names the file '^list'.
  return path.starts_with('^') ? path.substr(1) : path;
}

// --cores-file and --flank; returns --cores-file.
CLI::Option* addLociOptions(CLI::App& app, PanelOptions& options) {
  auto* coresFile =
      app.add_option("--cores-file", options.coresFile,
                     "a core panel per locus of FILE, in one read: BED (.bed, .bed.gz) with NAME "
                     "and an optional FLANK column, or lines CHR:BEG-END NAME [FLANK]; writes "
                     "PREFIX.NAME.* and PREFIX.loci.tsv")
          ->check(nonEmptyPath())
          ->type_name("FILE");
  app.add_option_function<std::string>(
         "--flank",
         [&options](const std::string& text) {
           // The option is overwritten before the test, but an empty result always throws, so no
           // run goes on with a flank that was given and lost.
           options.flank = wholeNumber(text);
           if (!options.flank)
             throw CLI::ValidationError("--flank", "'" + text + "' is not a whole number of bases");
         },
         "the columns are the variants within BP of the core (of --core, or of each locus "
         "without its own FLANK); read through the index when the file has one")
      ->type_name("BP");
  return coresFile;
}

// The required arguments a parsed command line lacks, each as a message.
std::vector<std::string> missingArguments(const CLI::Option* input, const CLI::Option* output,
                                          const CLI::Option* types, const CLI::Option* core,
                                          const CLI::Option* extract,
                                          const CLI::Option* coresFile) {
  // Messages are gathered instead of thrown, so a bare command line reports the missing input,
  // output and mode together.
  std::vector<std::string> missing;
  if (input->count() == 0) missing.emplace_back("no INPUT VCF/BCF file given");
  if (output->count() == 0)
    missing.emplace_back(extract->count() > 0 ? "-o/--output OUT.vcf.gz is required"
                                              : "-o/--output PREFIX is required");
  if (types->count() == 0 && core->count() == 0 && extract->count() == 0 && coresFile->count() == 0)
    missing.emplace_back("one of --types FILE, --core REGION and --cores-file FILE is required");
  return missing;
}

}  // namespace

std::variant<PanelOptions, ExitStatus> parseOptions(int argc, const char* const* argv,
                                                    std::ostream& out, std::ostream& err) {
  PanelOptions options;
  std::string typesPath;
  // --region has a variable of its own and is folded into the region list after the parse, so that
  // later steps handle one list whichever option gave it.
  std::optional<Region> singleRegion;
  CLI::App app{"Turns a phased VCF/BCF file into a people file and a names file for tagsnp.",
               kProgram};
  useUsage(app, kUsageLine);
  app.footer(kFooter);
  app.set_version_flag("-V,--version", [] {
    // hts_version() asks the library in use at run time, which may differ from the headers
    // compiled against.
    return versionText(kProgram, {std::string("htslib ") + hts_version()});
  });
  auto* input = app.add_option("INPUT", options.vcfPath,
                               "VCF or BCF file, plain, gzip or bgzip ('-' for standard input)")
                    ->check(nonEmptyPath())
                    ->type_name("FILE");
  auto* output = app.add_option("-o,--output", options.outputPrefix,
                                "write PREFIX.people.txt, PREFIX.names.txt, PREFIX.variants.tsv, "
                                "PREFIX.samples.tsv "
                                "and, when labels are numbered, PREFIX.legend.tsv (several "
                                "files: not '-'); with --extract OUT.vcf.gz, or '-'")
                     ->check(nonEmptyPath())
                     ->type_name("PREFIX");
  auto* types =
      app.add_option("--types", typesPath,
                     "tab-separated table: sample, type of its first haplotype, type of its second")
          ->check(nonEmptyPath())
          ->type_name("FILE");
  auto* core = addRegionOption(app, "--core", options.core,
                               "type each haplotype by its alleles at the variants in this region; "
                               "those variants are not written as columns, the others within "
                               "--flank or --region are (without either: the whole file). Most "
                               "heterozygous calls there unphased is an error");
  // excludes() works in both directions in CLI11, so each pair is linked once, from either side.
  types->excludes(core);
  auto* coresFile = addLociOptions(app, options);
  coresFile->excludes(types)->excludes(core);
  auto* region = addRegionOption(app, "--region", singleRegion,
                                 "read only this region (the file needs an index)");
  auto* regions =
      app.add_option_function<std::string>(
             "-r,--regions",
             [&options](const std::string& text) {
               auto parsed = parseRegionList(text);
               if (!parsed) {
                 throw CLI::ValidationError("--regions", "'" + text +
                                                             "' is not a comma-separated list of "
                                                             "regions " +
                                                             kRegionForms);
               }
               options.regions = std::move(*parsed);
             },
             "read only these regions, comma-separated (the file needs an index)")
          ->type_name("LIST");
  auto* regionsFile =
      app.add_option("-R,--regions-file", options.regionsFile,
                     "read only the regions of FILE: BED when named .bed or .bed.gz (0-based, "
                     "half-open), else tab-separated CHR, BEG, END (1-based, inclusive)")
          ->check(nonEmptyPath())
          ->type_name("FILE");
  // Each locus brings its own window, so none of the region options can be combined with
  // --cores-file.
  region->excludes(regions)->excludes(regionsFile)->excludes(coresFile);
  regions->excludes(coresFile);
  regionsFile->excludes(coresFile);
  regions->excludes(regionsFile);
  auto* samples = app.add_option("-s,--samples", options.samples,
                                 "only these samples, comma-separated; '^' first leaves them out")
                      ->type_name("LIST");
  auto* samplesFile =
      app.add_option("-S,--samples-file", options.samplesFile,
                     "only the samples of FILE, one a line; '^FILE' leaves them out")
          ->check(CLI::Validator(
              [](const std::string& text) { return nonEmptyPath()(withoutCaret(text)); }, ""))
          ->type_name("FILE");
  samples->excludes(samplesFile);
  app.add_option_function<std::string>(
         "--min-maf",
         [&options](const std::string& text) { parseMaf("--min-maf", text, options.minMaf); },
         "keep variants whose minor allele frequency is at least F (0 to 0.5, default 0)")
      ->type_name("F");
  auto* coreMinMaf =
      app.add_option_function<std::string>(
             "--core-min-maf",
             [&options](const std::string& text) {
               parseMaf("--core-min-maf", text, options.coreMinMaf);
             },
             "type the haplotypes only by the core variants whose minor allele frequency is at "
             "least F (0 to 0.5, default 0), so that rare ones make no types of their own")
          ->type_name("F");
  app.add_flag("--snps-only", options.filters.snpsOnly,
               "write only single-base substitutions as columns (the core is read whole)");
  app.add_flag("--biallelic-only", options.filters.biallelicOnly,
               "write only variants with exactly two alleles as columns");
  auto* extract =
      app.add_option("--extract", options.extractTags,
                     "write the variants of INPUT that TAGS names (a tagsnp report or a --list "
                     "file) as bgzip VCF -o OUT.vcf.gz with a .csi index, or as VCF text with -o "
                     "-; read through the index when every tag has a place (--variants, or a "
                     "CHROM:POS:REF:ALT name); without --variants give the panel's "
                     "--snps-only/--biallelic-only so that IDs mean the same variants")
          ->check(nonEmptyPath())
          ->type_name("TAGS");
  // These options describe how a panel is built, and --extract builds none. --snps-only and
  // --biallelic-only are absent from the list on purpose: they also decide which variant an ID
  // means when tags are looked up.
  for (auto* panelOnly :
       {types, core, coresFile, region, regions, regionsFile, samples, samplesFile, coreMinMaf})
    extract->excludes(panelOnly);
  // Linked by name because no pointer to this option was kept; the name must match the one it was
  // added under.
  extract->excludes("--min-maf");
  auto* flank = app.get_option("--flank");
  extract->excludes(flank);
  // With --types the labels come from the table, so there are no core variants for this threshold
  // to filter.
  types->excludes(coreMinMaf);
  // --core's window is either the regions or the flank.
  for (auto* readOnly : {region, regions, regionsFile}) flank->excludes(readOnly);
  // needs() works one way only: --variants demands --extract, while --extract may stand alone.
  app.add_option("--variants", options.variantsPath,
                 "with --extract: the panel's PREFIX.variants.tsv, so that each tag is the "
                 "record with the CHROM, POS, REF and ALT that panel gave it, whatever its ID, "
                 "regions, samples and filters")
      ->check(nonEmptyPath())
      ->type_name("FILE")
      ->needs(extract);
  app.add_flag("--tbi", options.tabixIndex,
               "with --extract: index the tag VCF as OUT.vcf.gz.tbi instead of .csi")
      ->needs(extract);
  app.add_flag("-q,--quiet", options.quiet, "print no summary and no warnings, only errors");
  // Kept as text until the parse is over. The initial "0" is what the conversion below reads when
  // the option is not given.
  std::string threads = "0";
  addThreadsOption(app, threads,
                   "threads to read with: they parse and decode a VCF or BCF stream, a few "
                   "decompress it (default 0: as many as help, at most 6, no more than the "
                   "cores, one per 64 kB of file); every output is the same for any N");

  std::vector<std::string> problems;
  try {
    app.parse(argc, argv);
    // Must follow the parse, since count() is zero for every option until then.
    problems = missingArguments(input, output, types, core, extract, coresFile);
    // Checked by hand because either of two options will do, whereas needs() would demand each one
    // it is given.
    if (flank->count() > 0 && core->count() == 0 && coresFile->count() == 0)
      problems.emplace_back("--flank requires --core or --cores-file");
    // --types and -S read '-' as a file of that name, the others as
    // standard input.
    try {
      // Standard input can be read only once, so two options cannot both name it, as in INPUT '-'
      // with --variants '-'. An option not given passes an empty string, which is not '-'. The
      // error is caught right here so that it joins the other problems instead of replacing them.
      requireOneStandardStream({{"INPUT", options.vcfPath},
                                {"--cores-file", options.coresFile.value_or("")},
                                {"--regions-file", options.regionsFile.value_or("")},
                                {"--extract", options.extractTags.value_or("")},
                                {"--variants", options.variantsPath.value_or("")}},
                               StandardStream::kInput);
    } catch (const CLI::ValidationError& error) {
      problems.emplace_back(error.what());
    }
    // '-' is a valid output only with --extract, which writes a single VCF; a panel is several
    // files. Even then --tbi is refused, as an index needs a file to belong to.
    if (output->count() > 0 && options.outputPrefix == "-" && extract->count() > 0) {
      if (options.tabixIndex)
        problems.emplace_back(
            "--tbi: -o - writes the tag VCF to standard output, which has no "
            "index");
    } else if (output->count() > 0 && options.outputPrefix == "-") {
      problems.emplace_back(
          "-o -: tagsnp-panel writes several files (PREFIX.people.txt, PREFIX.names.txt, "
          "PREFIX.variants.tsv and PREFIX.legend.tsv), so it cannot write to standard output; give "
          "a prefix such as -o "
          "panel");
    }
    // regionOption remembers which option was used, so that messages can name it. A regions file
    // is not read at this point, which leaves options.regions empty.
    if (singleRegion) {
      options.regions = {*singleRegion};
      options.regionOption = "--region";
    } else if (regions->count() > 0) {
      options.regionOption = "--regions";
    } else if (options.regionsFile) {
      options.regionOption = "--regions-file";
    }
    // Regions are merged first because a core may lie across two that overlap: 1:180-250 is in
    // neither 1:100-200 nor 1:150-300 alone, but is covered by their union 1:100-300. With
    // --regions-file the list is still empty here, so this test does not apply to it.
    if (options.core && !options.regions.empty() &&
        !coveredBy(mergeRegions(options.regions), *options.core)) {
      problems.push_back("--core " + options.core->text() + " must lie inside " +
                         options.regionOption);
    }
  } catch (const CLI::CallForHelp&) {
    // Help and version requests derive from ParseError in CLI11, so their handlers must come
    // before the general one, or they would be reported as usage errors.
    out << app.help();
    return ExitStatus::kOk;
  } catch (const CLI::CallForVersion&) {
    out << app.version() << '\n';
    return ExitStatus::kOk;
  } catch (const CLI::ParseError& error) {
    // A failed parse stops at its first error and leaves the options half filled, so this message
    // stands alone and the checks across options are not made.
    problems = {error.what()};
  }
  if (!problems.empty()) {
    for (const auto& problem : problems) err << kProgram << ": error: " << problem << '\n';
    err << kUsageLine << "\nRun with --help for more information.\n";
    return ExitStatus::kUsage;
  }
  // Copied only when given, so that an empty optional keeps meaning no --types; inputPaths()
  // relies on this.
  if (types->count() > 0) options.typesPath = typesPath;
  options.threads = static_cast<std::size_t>(std::stoul(threads));
  options.commandLine = commandLineOf(argc, argv);
  return options;
}

std::size_t readThreads(std::size_t requested, const std::string& path) {
  // An explicit number is taken as it is, even above the automatic limit or the number of CPUs.
  if (requested > 0) return requested;
  // Past five readers the thread that builds the panel is the slower
  // side, and more threads only wait.
  constexpr std::size_t kMostUseful = 6;
  const std::size_t threads = std::clamp<std::size_t>(availableCpus(), 1, kMostUseful);
  // Nor more than a file has pieces of this size (standard input is not
  // measured): starting threads costs more than reading a small file.
  constexpr std::uintmax_t kBytesPerThread = 64 << 10;
  std::error_code error;
  // This overload reports failure through `error` instead of throwing. A file that cannot be
  // measured gets the same count as a large one.
  const std::uintmax_t bytes = path == "-" ? 0 : std::filesystem::file_size(path, error);
  if (path == "-" || error) return threads;
  // The added 1 gives even an empty file one thread. With a limit of 6, a file of 100,000 bytes
  // gets 1 + 1 = 2 threads, and one of 1,048,576 bytes would get 17 but is held to 6.
  return static_cast<std::size_t>(std::min<std::uintmax_t>(threads, 1 + bytes / kBytesPerThread));
}

// The result is compared with the output paths before a run writes, so an option that names an
// input file has to be listed here to be protected.
std::vector<std::string> inputPaths(const PanelOptions& options) {
  std::vector<std::string> paths{options.vcfPath};
  for (const auto* path : {&options.typesPath, &options.regionsFile, &options.coresFile,
                           &options.extractTags, &options.variantsPath})
    if (*path) paths.push_back(**path);
  // The caret is an instruction and not part of the name; left on, the path would not match the
  // real file.
  if (options.samplesFile) paths.push_back(withoutCaret(*options.samplesFile));
  return paths;
}

}  // namespace tagsnp::panel

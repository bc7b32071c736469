/*
 * Turns the command line into a TypeOptions, or into an exit status when the run ends at parsing.
 * Numbers are bound as text, checked by validators while parsing, and converted afterwards, so the
 * conversions see only text that has passed or a default set here. The rules between options
 * follow in the same callback: the model decides which thresholds may be given, and --cv separates
 * cross-validation from typing given samples, each mode refusing the other's options. These rules
 * ask count(), whether an option was given, because its value cannot tell a default from a choice.
 */
#include "type/options.h"

#include <htslib/hts.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>

#include "front/selection_options.h"

#include "select/cbc_solver.h"
#include "shared/about.h"
#include "shared/cli_parse.h"
#include "shared/number_option.h"

namespace tagsnp::type {
namespace {

// The synopsis for the help text. kUsage below repeats both lines with a pointer to --help and
// goes to parseOrStop, so a change to the synopsis has to be made in both.
constexpr const char* kUsageLines =
    "Usage: tagsnp-type [OPTIONS] PEOPLE NAMES --tags FILE (--haplotypes FILE | --vcf FILE)\n"
    "  or:  tagsnp-type [OPTIONS] PEOPLE NAMES --cv K [--seed S] [SELECTION OPTIONS]";
constexpr const char* kUsage =
    "Usage: tagsnp-type [OPTIONS] PEOPLE NAMES --tags FILE (--haplotypes FILE | --vcf FILE)\n"
    "  or:  tagsnp-type [OPTIONS] PEOPLE NAMES --cv K [--seed S] [SELECTION OPTIONS]\n"
    "(tagsnp-type --help for more)";

const char* const kFooter =
    "Typing writes one tab-separated row per sample. With the posterior model (the default): "
    "sample, call, status (called: posterior at least --min-posterior; uncertain; novel: less "
    "likely under the panel than the 0.1 % least likely of its own haplotypes, each left out, "
    "so no type is called), "
    "posterior, the call and up to three alternatives best first, and their posteriors. With "
    "--model consensus: sample, call, status (unique, ambiguous or none), the candidates best "
    "first (fewest mismatches, then most frequent in the panel) and their mismatches. A "
    "haplotype sample is named by its line. A summary goes to standard error. --cv writes the "
    "figures of the folds, the outcomes for haplotypes and diploid people beside the "
    "nearest-neighbour ceiling and per-type figures; with the posterior model also the calls' "
    "reliability by posterior and the people's per-copy accuracy.";

// "2,4,8": distinct tag counts from 1 up, in any order (sorted here).
std::string sizesProblem(const std::string& text) {
  // Written for use as a CLI11 validator: an empty result means that the text is valid, and any
  // other result is the error message.
  if (text.empty()) return "expected tag counts separated by commas, such as 2,4,8";
  std::size_t start = 0;
  // The test is <= so that a trailing comma is seen: in "2,4," the last start equals the length,
  // the part is empty and is refused. For "2,4" the start after the last part is 4, past the
  // length 3, and the loop ends.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string part = text.substr(start, comma - start);
    std::size_t value = 0;
    // from_chars does not throw, skips no blanks and accepts no sign for an unsigned type. It
    // stops at the first character that does not fit, so comparing `stop` with the end refuses
    // "4x", and a number too large is reported through `error`.
    const auto [stop, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || error != std::errc{} || stop != part.data() + part.size() || value < 1 ||
        value > (1 << 20))
      return "'" + part + "' is not a tag count from 1 to 1048576";
    start = comma + 1;
  }
  return {};
}

// Expects text that sizesProblem has accepted, since stoul throws on a part without a number.
std::vector<std::size_t> sizesOf(const std::string& text) {
  std::vector<std::size_t> sizes;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    sizes.push_back(std::stoul(text.substr(start, comma - start)));
    start = comma + 1;
  }
  // unique removes only neighbours that are equal, so the sort has to come first: "8,2,8" becomes
  // 2, 8.
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  return sizes;
}

}  // namespace

std::variant<TypeOptions, ExitStatus> parseTypeOptions(int argc, const char* const* argv) {
  CLI::App app{
      "Types samples with a panel's tag SNPs, or measures by cross-validation how well tags "
      "chosen as tagsnp chooses them type held-out haplotypes and diploid people."};
  app.name(kProgram);
  useUsage(app, kUsageLines);
  app.footer(kFooter);
  // The parser keeps references to this object's fields and to the strings declared below, and
  // writes to them during app.parse, so they all have to live until the callback has run.
  TypeOptions options;
  auto* people =
      app.add_option("PEOPLE", options.peoplePath, "the panel's people file, as for tagsnp")
          ->check(nonEmptyPath())
          ->type_name("FILE");
  auto* names = app.add_option("NAMES", options.namesPath, "the panel's SNP names file")
                    ->check(nonEmptyPath())
                    ->type_name("FILE");
  app.add_option("-o,--output", options.outputPath,
                 "write the table or the figures here (default '-': standard output)")
      ->check(nonEmptyPath())
      ->type_name("FILE");
  auto* tags = app.add_option("--tags", options.tagsPath,
                              "typing: the tag SNPs, a tagSNP.out report or names one a line")
                   ->check(nonEmptyPath())
                   ->type_name("FILE");
  auto* haplotypes =
      app.add_option("--haplotypes", options.haplotypesPath,
                     "typing: haplotypes to type, LABEL<TAB>HAPLOTYPE over the panel's "
                     "columns; a label that is a panel type is the truth to score against")
          ->check(nonEmptyPath())
          ->type_name("FILE");
  auto* vcf = app.add_option("--vcf", options.vcfPath,
                             "typing: diploid samples to type, GT of a VCF/BCF matched to the "
                             "tags by name (phase ignored, missing calls allowed)")
                  ->check(nonEmptyPath())
                  ->type_name("FILE");
  auto* variants =
      app.add_option("--variants", options.variantsPath,
                     "with --vcf: the panel's PREFIX.variants.tsv, which places each tag by "
                     "CHROM, POS, REF and ALT, whatever the VCF's IDs (default: the one beside "
                     "PREFIX.names.txt, when there is one)")
          ->check(nonEmptyPath())
          ->type_name("FILE");
  auto* truth =
      app.add_option("--truth", options.truthPath,
                     "with --vcf: each sample's true pair of types, a panel's PREFIX.samples.tsv "
                     "(its PREFIX.people.txt beside it, else PEOPLE, gives the types) or lines "
                     "SAMPLE<TAB>A/B; adds the columns truth and correct to the table")
          ->check(nonEmptyPath())
          ->type_name("FILE");
  auto* concordance =
      app.add_option("--concordance", options.concordancePath,
                     "with --truth: write the concordance, per sample, per allele copy and per "
                     "type (sensitivity and PPV)")
          ->check(nonEmptyPath())
          ->type_name("FILE");
  // This text, not the default in TypeOptions, decides the model when --model is absent, because
  // the callback always converts it. The same holds for the thresholds, the seed and the threads
  // below, whose defaults are also repeated in their help texts.
  std::string model = "posterior";
  auto* modelOption =
      app.add_option("--model", model,
                     "posterior (default): each type's members' alleles at the tags and a "
                     "per-allele error rate give every sample a posterior over types; "
                     "consensus: the types whose consensus the sample matches")
          ->check(CLI::IsMember({"posterior", "consensus"}))
          ->type_name("MODEL");
  std::string minPosterior = "0.8";
  auto* minPosteriorOption =
      app.add_option("--min-posterior", minPosterior,
                     "posterior model: call a type (or pair) whose posterior is at least P "
                     "(default 0.8); below, the status is uncertain")
          ->check(numberFrom(0.0, 1.0))
          ->type_name("P");
  std::string maxMismatch = "0";
  auto* maxMismatchOption =
      app.add_option("--max-mismatch", maxMismatch,
                     "consensus model: a candidate may disagree with the sample at M tags "
                     "(default 0)")
          ->check(numberFrom(0, 1 << 20))
          ->type_name("M");
  std::string minAgreement = "1";
  app.add_option("--min-agreement", minAgreement,
                 "the consensus allele is the one at least the fraction F of a type's members "
                 "carry, as for tagsnp (default 1: all agree)")
      ->check(CLI::Validator(minAgreementProblem, ""))
      ->type_name("F");
  // Left empty on purpose of the mode test: --cv has no default number of folds, and its text is
  // converted only where the option was given, as stoi would throw on an empty string.
  std::string folds;
  auto* cv = app.add_option("--cv", folds,
                            "cross-validate with K folds stratified by type: choose tags on "
                            "the other folds, type the held-out fold")
                 ->check(numberFrom(2, 1000))
                 ->type_name("K");
  // The range is that of a full 64-bit number, hence the explicit template argument here and
  // stoull for the conversion.
  std::string seed = "1";
  auto* seedOption = app.add_option("--seed", seed, "with --cv: the seed of the folds (default 1)")
                         ->check(numberFrom<std::uint64_t>(0, UINT64_MAX))
                         ->type_name("S");
  // Holds the tag selection options shared with other code. It takes part in three steps that must
  // keep their order: add registers the options before parsing, given lists those that were used,
  // and finish writes the settings after parsing.
  SelectionOptions selection;
  selection.add(app, SelectionContext::kCrossValidation);
  // Kept as text like the numbers; sizesProblem checks it during parsing and sizesOf turns it into
  // counts only in the --cv branch.
  std::string sizes;
  auto* sizesOption =
      app.add_option("--sizes", sizes,
                     "with --cv and the posterior model: also type with the first N of each "
                     "fold's tags for every N of the list, such as 2,4,8,12 (for --curve and "
                     "--html)")
          ->check(CLI::Validator(sizesProblem, ""))
          ->type_name("N,N,...");
  auto* curve = app.add_option("--curve", options.curvePath,
                               "with --cv and the posterior model: write the accuracy curve, "
                               "one row per tag count, kind and posterior threshold")
                    ->check(nonEmptyPath())
                    ->type_name("FILE");
  auto* html = app.add_option("--html", options.htmlPath,
                              "with --cv and the posterior model: write the accuracy curve and "
                              "the calls' reliability as one self-contained HTML page")
                   ->check(nonEmptyPath())
                   ->type_name("FILE");
  std::string threads = "0";
  addThreadsOption(app, threads,
                   "threads to choose tags and type with (default 0: every CPU the process may use); every "
                   "output is the same for any N");
  app.add_flag("-q,--quiet", options.quiet, "print no warnings and no summary");
  // Passed as a function, so the library versions are put together only when --version is asked
  // for.
  app.set_version_flag("-V,--version", [] {
    return versionText(kProgram, {std::string("htslib ") + hts_version(), cbcVersion()});
  });
  // Parsing and the checks between options share one callback, and the checks throw the parser's
  // own error types, so parseOrStop can deal with both alike. Nothing after app.parse runs when
  // parsing itself throws, which it also does for --help and --version.
  if (const auto stopped = parseOrStop(app, kProgram, kUsage, [&] {
        app.parse(argc, argv);
        // The two positional arguments are not marked as required where they are added, so their
        // presence is checked here, before anything else is looked at.
        requirePeopleAndNames(*people, *names);
        options.maxMismatch = std::stoi(maxMismatch);
        options.minAgreement = std::stod(minAgreement);
        options.minPosterior = std::stod(minPosterior);
        // IsMember has let only two names through, so whatever is not consensus is posterior.
        options.model = model == "consensus" ? TypingModel::kConsensus : TypingModel::kPosterior;
        options.threads = static_cast<std::size_t>(std::stoul(threads));
        options.seed = std::stoull(seed);
        const bool posterior = options.model == TypingModel::kPosterior;
        // Giving the option is what counts, not its value: --model consensus --min-posterior 0.8
        // is refused although 0.8 is the default.
        if (!posterior && minPosteriorOption->count() > 0)
          throw CLI::ValidationError("--min-posterior", "needs --model posterior");
        if (posterior && maxMismatchOption->count() > 0)
          throw CLI::ValidationError("--max-mismatch", "needs --model consensus");
        (void)modelOption;
        // From here the two modes part. Each branch first refuses what belongs to the other, so
        // that an option without effect is an error and not silently ignored.
        if (cv->count() > 0) {
          options.folds = std::stoi(folds);
          // The sum is above 0 as soon as one of the six options for given samples appears; a
          // single message then covers the group.
          if (tags->count() + haplotypes->count() + vcf->count() + variants->count() +
                  truth->count() + concordance->count() >
              0)
            throw CLI::ValidationError(
                "--tags, --haplotypes and --vcf",
                "type given samples; --cv chooses its own tags and types the "
                "panel's held-out haplotypes");
          // These need both --cv and the posterior model. The model is tested here; the missing
          // --cv is caught in the other branch.
          for (const CLI::Option* only : {sizesOption, curve, html})
            if (!posterior && only->count() > 0)
              throw CLI::ValidationError(only->get_name(), "needs --model posterior");
          if (sizesOption->count() > 0) options.sizes = sizesOf(sizes);
        } else {
          // Collects what makes sense only with --cv: the selection options that were given, then
          // the four declared here. Only the first is named in the error, so "--tags t.txt --seed
          // 3" stops with --seed needs --cv K.
          std::vector<const CLI::Option*> only = selection.given();
          for (const CLI::Option* option : {seedOption, sizesOption, curve, html})
            if (option->count() > 0) only.push_back(option);
          if (!only.empty()) throw CLI::ValidationError(only.front()->get_name(), "needs --cv K");
          // Tested after the options that need --cv, so a user who chose, say, --curve but forgot
          // --cv is told about that and not about missing tags.
          if (tags->count() == 0)
            throw CLI::RequiredError("--tags FILE (or --cv K) is required",
                                     CLI::ExitCodes::RequiredError);
          // With the next test this leaves exactly one of the two sample inputs: both together are
          // refused here, neither below.
          if (haplotypes->count() > 0 && vcf->count() > 0)
            throw CLI::ValidationError("--haplotypes and --vcf",
                                       "type one kind of sample at a time");
          if (haplotypes->count() + vcf->count() == 0)
            throw CLI::RequiredError("--haplotypes FILE or --vcf FILE is required",
                                     CLI::ExitCodes::RequiredError);
          // Both options describe the samples of a VCF. Comparing the pointer picks the longer
          // message for --truth, since haplotypes carry their truth in their labels and need no
          // such file.
          for (const CLI::Option* option : {variants, truth})
            if (option->count() > 0 && vcf->count() == 0)
              throw CLI::ValidationError(option->get_name(),
                                         option == truth
                                             ? "needs --vcf (a haplotype's label is its truth)"
                                             : "needs --vcf");
          // --truth has already been tied to --vcf by the loop above, so asking for --truth is
          // enough to require both.
          if (concordance->count() > 0 && truth->count() == 0)
            throw CLI::ValidationError("--concordance", "needs --truth FILE");
        }
        // Runs in both modes, after the mode checks, so a selection option without --cv is
        // reported as such before its value is worked on.
        selection.finish(options.selection);
        // `selection` ends with this function, so the two paths are copied into the options that
        // are returned.
        options.includePath = selection.includePath;
        options.excludePath = selection.excludePath;
        // Standard input can be read only once, so at most one of these files may come from it. A
        // new option that reads a file belongs in this list.
        requireOneStandardStream({{"PEOPLE", options.peoplePath},
                                  {"NAMES", options.namesPath},
                                  {"--tags", options.tagsPath},
                                  {"--haplotypes", options.haplotypesPath},
                                  {"--vcf", options.vcfPath},
                                  {"--variants", options.variantsPath},
                                  {"--truth", options.truthPath},
                                  {"--include", options.includePath},
                                  {"--exclude", options.excludePath}},
                                 StandardStream::kInput);
        // Two outputs on standard output would run into each other. --output is listed with its
        // default of '-', so sending --curve or --html there calls for an --output file as well.
        requireOneStandardStream({{"--output", options.outputPath},
                                  {"--concordance", options.concordancePath},
                                  {"--curve", options.curvePath},
                                  {"--html", options.htmlPath}},
                                 StandardStream::kOutput);
      }))
    return *stopped;
  // Reached only when the callback ran to its end without an error, so the caller gets options
  // whose combinations have been checked.
  return options;
}

}  // namespace tagsnp::type

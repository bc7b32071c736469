#include "type/options.h"

#include <htslib/hts.h>

#include <CLI/CLI.hpp>
#include <map>

#include "select/cbc_solver.h"
#include "shared/about.h"
#include "shared/cli_parse.h"
#include "shared/number_option.h"

namespace tagsnp::type {
namespace {

constexpr const char* kUsage =
    "usage: tagsnp-type [OPTIONS] PEOPLE NAMES --tags FILE (--haplotypes FILE | --vcf FILE)\n"
    "       tagsnp-type [OPTIONS] PEOPLE NAMES --cv K [--seed S] [SELECTION OPTIONS]\n"
    "(tagsnp-type --help for more)";

const char* const kFooter =
    "Typing writes one tab-separated row per sample: sample, call, status (unique, ambiguous or "
    "none), the candidates best first (fewest mismatches, then most frequent in the panel) and "
    "their mismatches; a haplotype sample is named by its line. A summary goes to standard "
    "error. --cv writes the figures of the folds, the outcomes for haplotypes and diploid "
    "people beside the nearest-neighbour ceiling, and per-type sensitivity, positive "
    "predictive value and call rate.";

}  // namespace

std::variant<TypeOptions, ExitStatus> parseTypeOptions(int argc, const char* const* argv) {
  CLI::App app{
      "Types samples with a panel's tag SNPs, or measures by cross-validation how well tags "
      "chosen as tagsnp chooses them type held-out haplotypes and diploid people."};
  app.name(kProgram);
  app.get_formatter()->column_width(36);
  app.footer(kFooter);
  TypeOptions options;
  auto* people =
      app.add_option("PEOPLE", options.peoplePath, "the panel's people file, as for tagsnp")
          ->type_name("FILE");
  auto* names =
      app.add_option("NAMES", options.namesPath, "the panel's SNP names file")->type_name("FILE");
  app.add_option("-o,--output", options.outputPath,
                 "write the table or the figures here (default '-': standard output)")
      ->type_name("FILE");
  auto* tags = app.add_option("--tags", options.tagsPath,
                              "typing: the tag SNPs, a tagSNP.out report or names one a line")
                   ->type_name("FILE");
  auto* haplotypes =
      app.add_option("--haplotypes", options.haplotypesPath,
                     "typing: haplotypes to type, LABEL<TAB>HAPLOTYPE over the panel's "
                     "columns; a label that is a panel type is the truth to score against")
          ->type_name("FILE");
  auto* vcf = app.add_option("--vcf", options.vcfPath,
                             "typing: diploid samples to type, GT of a VCF/BCF matched to the "
                             "tags by name (phase ignored, missing calls allowed)")
                  ->type_name("FILE");
  std::string maxMismatch = "0";
  app.add_option("--max-mismatch", maxMismatch,
                 "a candidate may disagree with the sample at M tags (default 0)")
      ->check(numberFrom(0, 1 << 20))
      ->type_name("M");
  std::string minAgreement = "1";
  app.add_option("--min-agreement", minAgreement,
                 "the consensus allele is the one at least the fraction F of a type's members "
                 "carry, as for tagsnp (default 1: all agree)")
      ->check(CLI::Validator(minAgreementProblem, ""))
      ->type_name("F");
  std::string folds;
  auto* cv = app.add_option("--cv", folds,
                            "cross-validate with K folds stratified by type: choose tags on "
                            "the other folds, type the held-out fold")
                 ->check(numberFrom(2, 1000))
                 ->type_name("K");
  std::string seed = "1";
  auto* seedOption = app.add_option("--seed", seed, "with --cv: the seed of the folds (default 1)")
                         ->check(numberFrom<std::uint64_t>(0, UINT64_MAX))
                         ->type_name("S");
  const std::map<std::string, Method> methods = {
      {"prefix", Method::kPrefix}, {"greedy", Method::kGreedy}, {"minimal", Method::kMinimal}};
  std::string methodName = "prefix";
  auto* method = app.add_option("--method", methodName,
                                "with --cv: how tags are chosen, as for tagsnp: prefix (default), "
                                "greedy or minimal")
                     ->check(CLI::IsMember({"prefix", "greedy", "minimal"}))
                     ->type_name("METHOD");
  std::string timeLimit = "60";
  auto* timeOption =
      app.add_option("--time-limit", timeLimit, "with --cv: seconds minimal may search per fold")
          ->check(numberFrom(1e-3, 1e9))
          ->type_name("SECONDS");
  std::string minSeparation = "1";
  auto* separation =
      app.add_option("--min-separation", minSeparation,
                     "with --cv and greedy/minimal: tell each pair apart by at least K SNPs")
          ->check(numberFrom(1, 1 << 20))
          ->type_name("K");
  auto* diploid = app.add_flag("--diploid", options.selection.diploid,
                               "with --cv and greedy/minimal: choose tags that tell apart pairs "
                               "of types (diplotypes), as tagsnp --diploid does");
  auto* include = app.add_option("--include", options.includePath,
                                 "with --cv and greedy/minimal: SNP names that must be chosen")
                      ->type_name("FILE");
  auto* exclude = app.add_option("--exclude", options.excludePath,
                                 "with --cv and greedy/minimal: SNP names that may not be used")
                      ->type_name("FILE");
  app.add_flag("-q,--quiet", options.quiet, "print no warnings and no summary");
  app.set_version_flag("-V,--version", [] {
    return versionText(kProgram, {std::string("htslib ") + hts_version(), cbcVersion()});
  });
  if (const auto stopped = parseOrStop(app, kProgram, kUsage, [&] {
        app.parse(argc, argv);
        requirePeopleAndNames(*people, *names);
        options.maxMismatch = std::stoi(maxMismatch);
        options.minAgreement = std::stod(minAgreement);
        options.selection.method = methods.at(methodName);
        options.selection.timeLimitSeconds = std::stod(timeLimit);
        options.selection.minSeparation = std::stoi(minSeparation);
        options.seed = std::stoull(seed);
        if (cv->count() > 0) {
          options.folds = std::stoi(folds);
          if (tags->count() + haplotypes->count() + vcf->count() > 0)
            throw CLI::ValidationError(
                "--tags, --haplotypes and --vcf",
                "type given samples; --cv chooses its own tags and types the "
                "panel's held-out haplotypes");
          if (options.selection.method == Method::kPrefix &&
              (separation->count() + include->count() + exclude->count() > 0))
            throw CLI::ValidationError("--min-separation, --include and --exclude",
                                       "need --method greedy or --method minimal");
          if (options.selection.method == Method::kPrefix && diploid->count() > 0)
            throw CLI::ValidationError("--diploid", "needs --method greedy or --method minimal");
        } else {
          for (const CLI::Option* only :
               {seedOption, method, timeOption, separation, include, exclude, diploid})
            if (only->count() > 0) throw CLI::ValidationError(only->get_name(), "needs --cv K");
          if (tags->count() == 0)
            throw CLI::RequiredError("--tags FILE (or --cv K) is required",
                                     CLI::ExitCodes::RequiredError);
          if (haplotypes->count() > 0 && vcf->count() > 0)
            throw CLI::ValidationError("--haplotypes and --vcf",
                                       "type one kind of sample at a time");
          if (haplotypes->count() + vcf->count() == 0)
            throw CLI::RequiredError("--haplotypes FILE or --vcf FILE is required",
                                     CLI::ExitCodes::RequiredError);
        }
        const std::string inputs[] = {options.peoplePath, options.namesPath, options.tagsPath,
                                      options.haplotypesPath, options.vcfPath};
        int fromStandardInput = 0;
        for (const std::string& input : inputs) fromStandardInput += input == "-";
        if (fromStandardInput > 1)
          throw CLI::ValidationError("the inputs",
                                     "only one can be read from standard input ('-')");
      }))
    return *stopped;
  return options;
}

}  // namespace tagsnp::type

/*
 * Turns argv into a CommandLine and describes a finished one as text. parseCommandLine binds the
 * path options straight to the result's fields but takes numbers such as the seed as strings,
 * which validators check during the parse and later steps convert. Those steps, with the rules
 * that span several options, run inside parseOrStop together with the parse, so that a problem
 * they find ends as an exit status just as one found by CLI11 does. commandLineText and
 * settingsText read only the finished CommandLine.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <sstream>

#include "front/selection_options.h"
#include "select/cbc_solver.h"
#include "shared/about.h"
#include "shared/cli_parse.h"
#include "shared/number_option.h"

namespace tagsnp {
namespace {

// Goes to the help formatter, where a pointer to --help would be idle; kUsage is the one handed to
// parseOrStop.
constexpr const char* kUsageLine = "Usage: tagsnp [OPTIONS] PEOPLE NAMES";
constexpr const char* kUsage = "Usage: tagsnp [OPTIONS] PEOPLE NAMES   (tagsnp --help for more)";

// The help with PEOPLE and NAMES at the head of the options rather than
// in a block of their own, so that the manual page help2man makes of it has
// the one sentence of the description as its DESCRIPTION.
class HelpFormatter : public UsageFormatter {
 public:
  HelpFormatter(std::string usage, std::vector<const CLI::Option*> positionals)
      : UsageFormatter(std::move(usage)), positionals_(std::move(positionals)) {}
  // Returning nothing drops the separate block; make_group adds the same lines elsewhere, so the
  // two overrides have to change together or the paths are listed twice or not at all.
  std::string make_positionals(const CLI::App*) const override { return {}; }
  std::string make_group(std::string group, bool isPositional,
                         std::vector<const CLI::Option*> options) const override {
    std::string text = UsageFormatter::make_group(group, isPositional, std::move(options));
    // Has to match the heading UsageFormatter writes letter for letter. Otherwise the group is
    // returned as it came, and PEOPLE and NAMES go missing from the help without an error.
    const std::string heading = "\nOptions:\n";
    if (isPositional || !text.starts_with(heading)) return text;
    std::string lines;
    for (const CLI::Option* positional : positionals_) lines += make_option(positional, true);
    return text.insert(heading.size(), lines);
  }

 private:
  // Borrowed: the CLI::App owns its options, so this formatter must not be used after the app is
  // gone.
  std::vector<const CLI::Option*> positionals_;
};

// Throws a usage error naming every path after PEOPLE and NAMES.
void refuseExtraPaths(const std::vector<std::string>& extra) {
  if (extra.empty()) return;
  std::string named;
  // Two extra paths c and d give "unexpected arguments 'c', 'd': tagsnp reads two paths, PEOPLE
  // and NAMES". Control characters are escaped, since a path may hold any.
  for (const std::string& path : extra)
    named += (named.empty() ? "'" : ", '") + escapeControls(path) + "'";
  throw CLI::ExtrasError(
      std::string(extra.size() == 1 ? "unexpected argument " : "unexpected arguments ") + named +
          ": tagsnp reads two paths, PEOPLE and NAMES",
      static_cast<int>(CLI::ExitCodes::ExtrasError));
}

}  // namespace

std::variant<CommandLine, ExitStatus> parseCommandLine(int argc, const char* const* argv) {
  CLI::App app{
      "Chooses tag SNPs that tell the types of a haplotype panel apart and writes "
      "their names to a report (tagSNP.out)."};
  app.name(kProgram);
  CommandLine options;
  auto* people = app.add_option("PEOPLE", options.peoplePath,
                                "people file: type label, tab, haplotype per line (gzip allowed; "
                                "'-' reads standard input)")
                     ->check(nonEmptyPath())
                     ->type_name("FILE");
  auto* names = app.add_option("NAMES", options.namesPath,
                               "SNP names file: one name per line, in column order (gzip "
                               "allowed; '-' reads standard input)")
                    ->check(nonEmptyPath())
                    ->type_name("FILE");
  // Required, so that --help says so; a missing one is named by
  // requirePeopleAndNames, both at once.
  people->required();
  names->required();
  // Paths after the second, collected to be refused by name: a third path
  // is a mistake (a typo, a glob that matched more), not something to skip.
  std::vector<std::string> extra;
  // Declared after PEOPLE and NAMES so that it takes only what they leave: of a b c d, it gets c
  // and d. The empty group hides it from the help.
  app.add_option("EXTRA", extra)->group("");
  app.formatter(
      std::make_shared<HelpFormatter>(kUsageLine, std::vector<const CLI::Option*>{people, names}));
  app.add_option("-o,--output", options.outputPath,
                 "write the report here instead of tagSNP.out ('-': standard output)")
      ->capture_default_str()
      ->check(nonEmptyPath())
      ->type_name("FILE");
  SelectionOptions selection;
  selection.add(app, SelectionContext::kSelector);
  std::string threads = "0";
  addThreadsOption(app, threads,
                   "threads to read, compare and rank with, and for the minimal method's "
                   "restarts (default 0: every core; reading takes one per 8 MB of people "
                   "file); every output but a timed-out minimal search is the same for any N");
  // Kept as text until the parse is over. The validator admits the whole unsigned 64-bit range, up
  // to 18446744073709551615, which std::stoull can then read without overflow.
  std::string seed = "1";
  app.add_option("--seed", seed, "minimal: seed of the randomised restarts (default 1)")
      ->check(numberFrom<std::uint64_t>(0, std::numeric_limits<std::uint64_t>::max()))
      ->type_name("SEED");
  auto* diplotypesFrom =
      app.add_option("--diplotypes-from", options.diplotypesPath,
                     "with --diploid or --diplotype-pairs: only the diplotypes of FILE, 'a/b' of "
                     "type labels a line, or of the samples of a panel's samples.tsv")
          ->check(nonEmptyPath())
          ->type_name("FILE");
  auto* diplotypePairs =
      app.add_option("--diplotype-pairs", options.diplotypePairsPath,
                     "write the pairs of diplotypes that hang on one tag, that the tags leave "
                     "together, or that no usable SNP tells apart ('-': standard output)")
          ->check(nonEmptyPath())
          ->type_name("FILE");
  app.add_option("--pairs", options.pairsPath,
                 "write a tab-separated table of every pair of types and the SNPs that tell "
                 "it apart ('-': standard output)")
      ->check(nonEmptyPath())
      ->type_name("FILE");
  // Checked as text by minAgreementProblem and converted only after the parse; left alone, it
  // becomes 1.0.
  std::string minAgreement = "1";
  app.add_option("--min-agreement", minAgreement,
                 "a type's consensus allele at a SNP is the one at least the fraction F of its "
                 "members carry, masked where none does (default 1: all agree)")
      ->check(CLI::Validator(minAgreementProblem, ""))
      ->type_name("F");
  app.add_option("--tags", options.tagOutputs.tags,
                 "write a tab-separated table of the tags in report order: rank, name, "
                 "pairs_told_apart, pairs_only_this and, with a variants table, chrom, pos, "
                 "ref, alt ('-': standard output)")
      ->check(nonEmptyPath())
      ->type_name("FILE");
  app.add_option("--list", options.tagOutputs.list,
                 "write the tag names only, one a line, for bcftools view -i 'ID=@FILE' or "
                 "plink --extract ('-': standard output)")
      ->check(nonEmptyPath())
      ->type_name("FILE");
  app.add_option("--bed", options.tagOutputs.bed,
                 "write the tags as BED (0-based start), sorted by position; needs a variants "
                 "table ('-': standard output)")
      ->check(nonEmptyPath())
      ->type_name("FILE");
  app.add_option("--html", options.tagOutputs.html,
                 "write one self-contained HTML page: the type-by-tag allele matrix, the tags "
                 "along the region (with a variants table) and the pairs that rest on one tag "
                 "('-': standard output)")
      ->check(nonEmptyPath())
      ->type_name("FILE");
  app.add_option("--variants", options.tagOutputs.variants,
                 "the variants table of the columns (tagsnp-panel's PREFIX.variants.tsv); "
                 "default: X.variants.tsv beside a names file X.names.txt, if there")
      ->check(nonEmptyPath())
      ->type_name("FILE");
  // The pointer is kept because --quiet names this flag as excluded: giving both is a usage error.
  auto* verbose = app.add_flag("-v,--verbose", options.verbose,
                               "print a summary on standard error, with pairs no SNP tells apart");
  app.add_flag("-q,--quiet", options.quiet,
               "print no warnings and no summary (not even the line --pairs and "
               "--diplotype-pairs print)")
      ->excludes(verbose);
  // Passed as a function, so the text with the solver's version is built only when the flag is
  // given.
  app.set_version_flag("-V,--version", [] { return versionText(kProgram, {cbcVersion()}); });
  // Everything that may throw a usage error belongs inside this lambda. --help and --version leave
  // app.parse by an exception too, so the steps after it do not run for them.
  if (const auto stopped = parseOrStop(app, kProgram, kUsage, [&] {
        try {
          app.parse(argc, argv);
        } catch (const CLI::RequiredError&) {
          // Throws its own error when a path is missing. If it returns, the RequiredError was
          // about something else and goes on unchanged.
          requirePeopleAndNames(*people, *names);
          throw;
        }
        refuseExtraPaths(extra);
        // Fills options.selection, which add was never given. It has to come before the test of
        // diploid below, and before threads and seed are set, so that those assignments stand.
        selection.finish(options.selection);
        options.includePath = selection.includePath;
        options.excludePath = selection.excludePath;
        options.selection.threads = std::stoi(threads);
        options.selection.seed = std::stoull(seed);
        options.minAgreement = std::stod(minAgreement);
        // The same text is read twice, as an int for the selection and as an unsigned count here;
        // 0 stays 0 in both.
        options.threads = static_cast<std::size_t>(std::stoul(threads));
        // A list of diplotypes needs something to use it: alone it is refused, but with
        // --diplotype-pairs it is accepted even without --diploid.
        if (!options.selection.diploid && diplotypesFrom->count() > 0 &&
            diplotypePairs->count() == 0)
          throw CLI::ValidationError("--diplotypes-from", "needs --diploid or --diplotype-pairs");
        // Standard input can be read only once, so two of these may not both be '-', as in "tagsnp
        // - names.txt --include -". A new input option that accepts '-' has to be listed here.
        requireOneStandardStream({{"PEOPLE", options.peoplePath},
                                  {"NAMES", options.namesPath},
                                  {"--include", options.includePath},
                                  {"--exclude", options.excludePath},
                                  {"--diplotypes-from", options.diplotypesPath},
                                  {"--variants", options.tagOutputs.variants}},
                                 StandardStream::kInput);
        // Two outputs on standard output would run into each other, so "-o - --list -" is refused.
        // The default report path is a file and leaves '-' free for one of the others.
        requireOneStandardStream({{"--output", options.outputPath},
                                  {"--pairs", options.pairsPath},
                                  {"--diplotype-pairs", options.diplotypePairsPath},
                                  {"--tags", options.tagOutputs.tags},
                                  {"--list", options.tagOutputs.list},
                                  {"--bed", options.tagOutputs.bed},
                                  {"--html", options.tagOutputs.html}},
                                 StandardStream::kOutput);
      }))
    return *stopped;
  // Copied from argv itself, not rebuilt from the parsed options, so defaults do not appear and
  // the user's order and spelling are kept.
  for (int i = 1; i < argc; ++i) options.arguments.emplace_back(argv[i]);
  return options;
}

std::string commandLineText(const CommandLine& options) {
  // Characters that need no quoting. One outside the set, such as a space, '*' or '$', puts the
  // whole argument in quotes, so adding a character here must not change how a shell reads it.
  constexpr std::string_view kPlain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_@%+=:,./-";
  std::string text = kProgram;
  for (const std::string& argument : options.arguments) {
    text += ' ';
    // The empty argument is tested by itself because find_first_not_of finds nothing in it either;
    // unquoted it would vanish from the line, whereas it is written as ''.
    if (!argument.empty() && argument.find_first_not_of(kPlain) == std::string::npos) {
      text += argument;
      continue;
    }
    text += '\'';
    // A single quote cannot be escaped within single quotes, so each one closes the quotes, adds
    // an escaped quote and opens them again: it's becomes 'it'\''s'.
    for (const char c : argument) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    text += '\'';
  }
  return escapeControls(text);
}

std::string settingsText(const CommandLine& options) {
  const MethodOptions& method = options.selection;
  // A stream writes 1.0 as "1" and 0.2 as "0.2", where std::to_string would pad them to "1.000000"
  // and "0.200000".
  const auto number = [](double value) {
    std::ostringstream text;
    text << value;
    return text.str();
  };
  // Indexed by the value of the Method, so the names have to stay in that enum's order, and a new
  // method needs its name here.
  static constexpr const char* kNames[] = {"prefix", "greedy", "minimal", "typing"};
  std::string text = std::string("method ") + kNames[static_cast<int>(method.method)];
  if (method.method == Method::kMinimal)
    text += ", time limit " + number(method.timeLimitSeconds) + " s, seed " +
            std::to_string(method.seed);
  // A maxTags of 0 means no cap and is put into words. With 12 tags and an error rate of 0.01 the
  // text reads "method typing, at most 12 tags, error rate 0.01".
  if (method.method == Method::kTyping)
    text += (method.maxTags > 0 ? ", at most " + std::to_string(method.maxTags) + " tags"
                                : std::string(", until a tag adds too little")) +
            ", error rate " + number(method.errorRate);
  // The separation is printed for these two methods only; a prefix or typing run does not mention
  // it.
  if (method.method == Method::kGreedy || method.method == Method::kMinimal)
    text += ", min separation " + std::to_string(method.minSeparation);
  if (method.diploid)
    text += options.diplotypesPath.empty()
                ? std::string(", diploid (every diplotype)")
                : ", diploid (the diplotypes of " + options.diplotypesPath + ")";
  text += ", min agreement " + number(options.minAgreement);
  // Hangs on the path and not on the list's size, so a file that yielded no names still shows as
  // "include 0 SNPs" with its path.
  if (!options.includePath.empty())
    text += ", include " + std::to_string(method.include.size()) + " SNPs (" + options.includePath +
            ")";
  if (!options.excludePath.empty())
    text += ", exclude " + std::to_string(method.exclude.size()) + " SNPs (" + options.excludePath +
            ")";
  // The paths above come from the user; escaping the finished text keeps a newline in one of them
  // from breaking the line.
  return escapeControls(text);
}

}  // namespace tagsnp

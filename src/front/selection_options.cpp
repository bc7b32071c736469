/*
 * Registers the tag selection options with a CLI11 parser and turns their parsed texts into a
 * MethodOptions. Calls go in a fixed order: add() binds the options to this object's members, the
 * parser fills them, then finish() converts the texts and refuses combinations the chosen method
 * does not take. The option pointers kept by add() let finish() and given() tell an option that
 * was typed from one left at its default.
 */
#include "front/selection_options.h"

#include <algorithm>
#include <limits>

#include "shared/cli_parse.h"
#include "shared/number_option.h"

namespace tagsnp {
namespace {

// Longer time limits are cut to this many seconds (about 31 years).
constexpr double kLongestTimeLimit = 1e9;

}  // namespace

const char* methodName(Method method) {
  for (const MethodName& entry : kMethodNames)
    if (entry.method == method) return entry.name;
  return "?";
}

// The parser keeps references to the members bound here, so this object must stay in place until
// parsing is over.
void SelectionOptions::add(CLI::App& app, SelectionContext context) {
  context_ = context;
  const std::string with = context == SelectionContext::kCrossValidation ? "with --cv: " : "";
  // Taken from kMethodNames, so a method added to that table is accepted here and recognized by
  // finish() without another edit.
  std::vector<std::string> names;
  for (const MethodName& entry : kMethodNames) names.emplace_back(entry.name);
  methodOption_ =
      app.add_option("--method", method_,
                     with +
                         "prefix: take the SNPs ranked by pairs told apart until all are "
                         "(default); greedy: re-rank after each SNP; minimal: fewest SNPs, by "
                         "integer programming; typing: the SNPs that let the posterior typer "
                         "type the panel's own haplotypes best, left out one at a time")
          ->check(CLI::IsMember(names))
          ->type_name("METHOD");
  // The check sets no practical upper bound, because finish() cuts long limits rather than
  // refusing them.
  timeLimitOption_ =
      app.add_option("--time-limit", timeLimit_,
                     with + "seconds the minimal method may search" +
                         (context == SelectionContext::kCrossValidation ? " per fold" : "") +
                         " (default 60; longer limits are cut to 1e9)")
          ->check(numberFrom(1e-3, std::numeric_limits<double>::max()))
          ->type_name("SECONDS");
  // The upper bound of 1 << 20 keeps the later std::stoi within the range of int.
  separationOption_ =
      app.add_option("--min-separation", minSeparation_,
                     with + "greedy/minimal: tell each pair apart by at least K SNPs, or by all "
                            "that can where fewer exist (default 1)")
          ->check(numberFrom(1, 1 << 20))
          ->type_name("K");
  includeOption_ = app.add_option("--include", includePath,
                                  with + "greedy/minimal/typing: file of SNP names that must be "
                                         "chosen (typing takes them first)")
                       ->check(nonEmptyPath())
                       ->type_name("FILE");
  excludeOption_ = app.add_option("--exclude", excludePath,
                                  with + "greedy/minimal/typing: file of SNP names that may not "
                                         "be used")
                       ->check(nonEmptyPath())
                       ->type_name("FILE");
  diploidOption_ = app.add_flag("--diploid", diploid_,
                                with + "greedy/minimal: tell apart unphased diploid people, every "
                                       "pair of diplotypes (unordered pairs of types), not only "
                                       "the types");
  // The accepted range starts at 1, so the default text "0" reaches finish() only when the option
  // was not given, and there means no fixed limit.
  maxTagsOption_ = app.add_option("--max-tags", maxTags_,
                                  with + "typing: take at most N SNPs (default: until a SNP "
                                         "raises the mean log posterior by less than 0.001)")
                       ->check(numberFrom(1, 1 << 20))
                       ->type_name("N");
  errorRateOption_ =
      app.add_option("--error-rate", errorRate_,
                     context == SelectionContext::kCrossValidation
                         ? "the typer's per-allele error rate E, also for --method typing "
                           "(default 0.02)"
                         : "typing: the per-allele error rate E of the posterior typer the SNPs "
                           "are chosen for (default 0.02)")
          ->check(numberFrom(1e-9, 0.5))
          ->type_name("E");
}

// Needs add() and the parse to have run, since it reads the option pointers. The fields are filled
// before the combinations are checked, so after a throw the caller's options are already changed.
void SelectionOptions::finish(MethodOptions& options) const {
  for (const MethodName& entry : kMethodNames)
    if (method_ == entry.name) options.method = entry.method;
  // A limit of 1e12 seconds, for instance, becomes 1e9.
  options.timeLimitSeconds = std::min(std::stod(timeLimit_), kLongestTimeLimit);
  options.minSeparation = std::stoi(minSeparation_);
  options.maxTags = static_cast<std::size_t>(std::stoul(maxTags_));
  options.errorRate = std::stod(errorRate_);
  options.diploid = diploid_;
  const Method method = options.method;
  // The two methods that work from pairs to be told apart and can take a separation or diplotypes;
  // prefix and typing take neither.
  const bool cover = method == Method::kGreedy || method == Method::kMinimal;
  if (method == Method::kPrefix && includeOption_->count() + excludeOption_->count() > 0)
    throw CLI::ValidationError("--include and --exclude",
                               "need --method greedy, minimal or typing");
  // count() asks whether the option was typed, not what it holds, so --min-separation 1 is refused
  // with prefix even though 1 is the default.
  if (!cover && separationOption_->count() > 0)
    throw CLI::ValidationError("--min-separation", "needs --method greedy or --method minimal");
  if (!cover && diploid_)
    throw CLI::ValidationError("--diploid", "needs --method greedy or --method minimal");
  if (method != Method::kTyping && maxTagsOption_->count() > 0)
    throw CLI::ValidationError("--max-tags", "needs --method typing");
  // In cross-validation the rate also serves the typer, so there it is accepted with every method.
  if (context_ == SelectionContext::kSelector && method != Method::kTyping &&
      errorRateOption_->count() > 0)
    throw CLI::ValidationError("--error-rate", "needs --method typing");
}

// Leaves out --error-rate, which in cross-validation has a use of its own and so does not show
// that a selection option was given. The pointers are those add() received from the app and are
// null before it runs.
std::vector<const CLI::Option*> SelectionOptions::given() const {
  std::vector<const CLI::Option*> options;
  for (const CLI::Option* option :
       {methodOption_, timeLimitOption_, separationOption_, includeOption_, excludeOption_,
        diploidOption_, maxTagsOption_})
    if (option->count() > 0) options.push_back(option);
  return options;
}

}  // namespace tagsnp

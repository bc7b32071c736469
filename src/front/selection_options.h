// The selection options both tagsnp and tagsnp-type --cv take, defined once:
// the method names, --method, --time-limit, --min-separation, --include,
// --exclude, --diploid, --max-tags and --error-rate, with one set of checks.
// Header for tools that parse with CLI11.
#pragma once

#include <CLI/CLI.hpp>
#include <span>
#include <string>
#include <string_view>

#include "select/tag_choice.h"

namespace tagsnp {

struct MethodName {
  const char* name;
  Method method;
};
// Every method by its name on the command line.
inline constexpr MethodName kMethodNames[] = {{"prefix", Method::kPrefix},
                                              {"greedy", Method::kGreedy},
                                              {"minimal", Method::kMinimal},
                                              {"typing", Method::kTyping}};

const char* methodName(Method method);

// Where the options are read: by tagsnp itself, or by tagsnp-type for the
// folds of a cross-validation (there --error-rate is also the typer's).
enum class SelectionContext { kSelector, kCrossValidation };

// The options' texts, as parsed; finish() checks them together and fills a
// MethodOptions (include and exclude stay paths, read later by the caller).
class SelectionOptions {
 public:
  void add(CLI::App& app, SelectionContext context);

  // Throws CLI::ValidationError for a combination the method does not take.
  void finish(MethodOptions& options) const;

  // The options of the list that were given, for a tool to refuse them.
  std::vector<const CLI::Option*> given() const;

  std::string includePath;
  std::string excludePath;

 private:
  SelectionContext context_ = SelectionContext::kSelector;
  std::string method_ = "prefix";
  std::string timeLimit_ = "60";
  std::string minSeparation_ = "1";
  std::string maxTags_ = "0";
  std::string errorRate_ = "0.02";
  bool diploid_ = false;
  CLI::Option* methodOption_ = nullptr;
  CLI::Option* timeLimitOption_ = nullptr;
  CLI::Option* separationOption_ = nullptr;
  CLI::Option* includeOption_ = nullptr;
  CLI::Option* excludeOption_ = nullptr;
  CLI::Option* diploidOption_ = nullptr;
  CLI::Option* maxTagsOption_ = nullptr;
  CLI::Option* errorRateOption_ = nullptr;
};

}  // namespace tagsnp

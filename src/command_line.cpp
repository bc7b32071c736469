#include "command_line.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <iostream>
#include <map>

#include "select/cbc_solver.h"
#include "shared/about.h"

namespace tagsnp {
namespace {

constexpr const char* kUsage = "usage: tagsnp [OPTIONS] PEOPLE NAMES   (tagsnp --help for more)";

// Reads a whole number or a decimal number from an option's text, with a
// message that says which of "not a number" and "out of range" it is.
template <typename Number>
CLI::Validator numberFrom(Number low, Number high) {
  return CLI::Validator(
      [low, high](std::string& text) -> std::string {
        Number value{};
        const char* end = text.data() + text.size();
        auto [stop, error] = std::from_chars(text.data(), end, value);
        if (text.empty() || error == std::errc::invalid_argument || stop != end)
          return "'" + text + "' is not a number";
        if (error == std::errc::result_out_of_range || value < low || value > high)
          return "'" + text + "' is out of range (" + CLI::detail::to_string(low) + " to " +
                 CLI::detail::to_string(high) + ")";
        return {};
      },
      "NUMBER");
}

}  // namespace

std::string minAgreementProblem(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error == std::errc::invalid_argument || stop != end)
    return "'" + text + "' is not a number";
  if (error == std::errc::result_out_of_range || !(value > 0.5 && value <= 1))
    return "'" + text + "' is out of range (above 0.5, at most 1)";
  return {};
}

std::variant<CommandLine, ExitStatus> parseCommandLine(int argc, const char* const* argv) {
  CLI::App app{
      "Chooses tag SNPs that tell the types of a haplotype panel apart and writes "
      "their names to a report (tagSNP.out)."};
  app.name(kProgram);
  app.get_formatter()->column_width(36);
  CommandLine options;
  std::vector<std::string> ignored;
  auto* people = app.add_option("PEOPLE", options.peoplePath,
                                "people file: type label, tab, haplotype per line (gzip allowed; "
                                "'-' reads standard input)")
                     ->type_name("FILE");
  auto* names = app.add_option("NAMES", options.namesPath,
                               "SNP names file: one name per line, in column order (gzip "
                               "allowed; '-' reads standard input)")
                    ->type_name("FILE");
  app.add_option("IGNORED", ignored, "further paths are ignored")->group("");
  app.add_option("-o,--output", options.outputPath,
                 "write the report here instead of tagSNP.out ('-': standard output)")
      ->capture_default_str()
      ->type_name("FILE");
  const std::map<std::string, Method> methods = {
      {"prefix", Method::kPrefix}, {"greedy", Method::kGreedy}, {"minimal", Method::kMinimal}};
  std::string methodName = "prefix";
  app.add_option("--method", methodName,
                 "prefix: take the SNPs ranked by pairs told apart until all are (default); "
                 "greedy: re-rank after each SNP; minimal: fewest SNPs, by integer programming")
      ->check(CLI::IsMember({"prefix", "greedy", "minimal"}))
      ->type_name("METHOD");
  std::string timeLimit = "60";
  app.add_option("--time-limit", timeLimit, "seconds the minimal method may search (default 60)")
      ->check(numberFrom(1e-3, 1e9))
      ->type_name("SECONDS");
  std::string minSeparation = "1";
  app.add_option("--min-separation", minSeparation,
                 "greedy/minimal: tell each pair apart by at least K SNPs, or "
                 "by all that can where fewer exist (default 1)")
      ->check(numberFrom(1, 1 << 20))
      ->type_name("K");
  auto* include = app.add_option("--include", options.includePath,
                                 "greedy/minimal: file of SNP names that must be chosen")
                      ->type_name("FILE");
  auto* exclude = app.add_option("--exclude", options.excludePath,
                                 "greedy/minimal: file of SNP names that may not be used")
                      ->type_name("FILE");
  app.add_option("--pairs", options.pairsPath,
                 "write a tab-separated table of every pair of types and the SNPs that tell "
                 "it apart ('-': standard output)")
      ->type_name("FILE");
  std::string minAgreement = "1";
  app.add_option("--min-agreement", minAgreement,
                 "a type's consensus allele at a SNP is the one at least the fraction F of its "
                 "members carry, masked where none does (default 1: all agree)")
      ->check(CLI::Validator(minAgreementProblem, "F"))
      ->type_name("F");
  std::string threads = "0";
  app.add_option("--threads", threads,
                 "threads to read and compare with (default: every core, fewer for a small "
                 "file); every output is the same for any number")
      ->check(numberFrom(1, 4096))
      ->type_name("N");
  app.add_flag("-v,--verbose", options.verbose,
               "print a summary on standard error, with pairs no SNP tells apart");
  app.add_flag("-q,--quiet", options.quiet, "print no warnings");
  app.set_version_flag("-V,--version", [] { return versionText(kProgram, {cbcVersion()}); });
  try {
    app.parse(argc, argv);
    std::vector<std::string> missing;
    if (people->count() == 0) missing.push_back("PEOPLE");
    if (names->count() == 0) missing.push_back("NAMES");
    if (!missing.empty())
      throw CLI::RequiredError(
          missing.size() == 1 ? missing[0] + " is required" : "PEOPLE and NAMES are required",
          CLI::ExitCodes::RequiredError);
    options.selection.method = methods.at(methodName);
    options.selection.timeLimitSeconds = std::stod(timeLimit);
    options.selection.minSeparation = std::stoi(minSeparation);
    options.minAgreement = std::stod(minAgreement);
    options.threads = static_cast<std::size_t>(std::stoul(threads));
    if (options.selection.method == Method::kPrefix &&
        (options.selection.minSeparation > 1 || include->count() > 0 || exclude->count() > 0))
      throw CLI::ValidationError("--min-separation, --include and --exclude",
                                 "need --method greedy or --method minimal");
    if (options.peoplePath == kStandardStream && options.namesPath == kStandardStream)
      throw CLI::ValidationError("PEOPLE and NAMES",
                                 "cannot both be read from standard input ('-')");
    if (options.outputPath == kStandardStream && options.pairsPath == kStandardStream)
      throw CLI::ValidationError("--output and --pairs",
                                 "cannot both write to standard output ('-')");
  } catch (const CLI::CallForHelp& e) {
    app.exit(e);
    return ExitStatus::kOk;
  } catch (const CLI::CallForVersion& e) {
    app.exit(e);
    return ExitStatus::kOk;
  } catch (const CLI::ParseError& e) {
    std::cerr << kProgram << ": error: " << e.what() << "\n" << kUsage << "\n";
    return ExitStatus::kUsage;
  }
  return options;
}

}  // namespace tagsnp

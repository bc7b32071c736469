// tagsnp: chooses tag SNPs that tell the types of a haplotype panel apart.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <new>

#include "select/cbc_solver.h"
#include "select/pairs_report.h"
#include "select/snp_lists.h"
#include "select/tag_choice.h"
#include "shared/about.h"
#include "shared/diagnostics.h"
#include "shared/output_file.h"

namespace {

using tagsnp::ExitStatus;

constexpr const char* kProgram = "tagsnp";
constexpr const char* kUsage = "usage: tagsnp [OPTIONS] PEOPLE NAMES   (tagsnp --help for more)";

struct Options {
  std::string peoplePath;
  std::string namesPath;
  std::string outputPath = "tagSNP.out";
  std::string includePath;
  std::string excludePath;
  std::string pairsPath;
  bool verbose = false;
  tagsnp::MethodOptions selection;
};

// Loads one input; a file that cannot be read is reported and left out.
std::optional<tagsnp::InputFile> loadInput(const std::string& path) {
  std::string reason;
  auto file = tagsnp::loadFile(path, reason);
  if (!file) {
    std::fputs("File could not be opened\n", stdout);
    std::fflush(stdout);
    tagsnp::printWarning(kProgram, {path, {}, reason});
  }
  return file;
}

// A list of SNP names that must be readable; its columns.
std::vector<int> namedColumns(const std::string& path, const tagsnp::RunTables& tables) {
  std::string reason;
  auto file = tagsnp::loadFile(path, reason);
  if (!file) throw tagsnp::Error({path, {}, "cannot read the SNP name list: " + reason});
  return tagsnp::columnsNamed(*file, tables);
}

void printSummary(const Options& options, const tagsnp::RunTables& tables,
                  const tagsnp::Selection& selection) {
  std::cerr << "tagsnp: " << tables.counts.typeNum << " types kept, " << selection.pairsToSeparate
            << " pairs to tell apart, " << selection.pairsSeparable << " separable, "
            << selection.pairsSeparated << " separated by " << tables.tagNum << " tag SNPs";
  if (options.selection.method == tagsnp::Method::kMinimal)
    std::cerr << (selection.optimal ? ", minimum proven" : ", minimum not proven");
  std::cerr << "\n";
}

int run(Options& options) {
  auto people = loadInput(options.peoplePath);
  auto names = loadInput(options.namesPath);
  tagsnp::RunTables tables;
  tagsnp::runStages(people ? &*people : nullptr, names ? &*names : nullptr, tables);
  for (const auto& warning : tables.warnings) tagsnp::printWarning(kProgram, warning);
  if (tables.counts.typeNum == 0)
    std::cerr << "tagsnp: warning: no type has two or more members, so no tag SNP is chosen\n";
  if (!options.includePath.empty())
    options.selection.include = namedColumns(options.includePath, tables);
  if (!options.excludePath.empty())
    options.selection.exclude = namedColumns(options.excludePath, tables);
  for (int column : options.selection.include)
    if (std::binary_search(options.selection.exclude.begin(), options.selection.exclude.end(),
                           column))
      throw tagsnp::Error({options.excludePath,
                           {},
                           "SNP '" +
                               std::string(tables.snpNames[static_cast<std::size_t>(column)]) +
                               "' is both included and excluded"});
  tagsnp::Selection selection = tagsnp::chooseTags(options.selection, tables);
  if (options.selection.method == tagsnp::Method::kMinimal && !selection.optimal)
    std::cerr << "tagsnp: warning: the search stopped (time limit or problem size) before the "
                 "minimum was proven: "
              << tables.tagNum << " tag SNPs found, at least "
              << static_cast<long long>(std::ceil(selection.bound - 1e-6)) << " needed\n";
  if (selection.pairsSeparable < selection.pairsToSeparate)
    std::cerr << "tagsnp: warning: " << selection.pairsToSeparate - selection.pairsSeparable
              << " pairs of types can be told apart only by excluded SNPs\n";
  if (!options.pairsPath.empty())
    tagsnp::replaceFile(options.pairsPath, tagsnp::pairsTable(tables, options.selection.exclude));
  if (!options.pairsPath.empty() || options.verbose) printSummary(options, tables, selection);
  std::string report = tagsnp::writeFile(tables.snpNames, tables.tagNum, tables.snpTable);
  tagsnp::replaceFile(options.outputPath, report);
  return exitCode(ExitStatus::kOk);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Chooses tag SNPs that tell the types of a haplotype panel apart and writes "
      "their names to a report (tagSNP.out)."};
  app.name(kProgram);
  app.get_formatter()->column_width(36);
  Options options;
  std::vector<std::string> ignored;
  app.add_option("PEOPLE", options.peoplePath,
                 "people file: type label, tab, haplotype per line (gzip allowed)")
      ->required()
      ->type_name("FILE");
  app.add_option("NAMES", options.namesPath,
                 "SNP names file: one name per line, in column order (gzip allowed)")
      ->required()
      ->type_name("FILE");
  app.add_option("IGNORED", ignored, "further paths are ignored")->group("");
  app.add_option("-o,--output", options.outputPath, "write the report here instead of tagSNP.out")
      ->capture_default_str()
      ->type_name("FILE");
  const std::map<std::string, tagsnp::Method> methods = {{"prefix", tagsnp::Method::kPrefix},
                                                         {"greedy", tagsnp::Method::kGreedy},
                                                         {"minimal", tagsnp::Method::kMinimal}};
  std::string methodName = "prefix";
  app.add_option("--method", methodName,
                 "prefix: take the SNPs ranked by pairs told apart until all are (default); "
                 "greedy: re-rank after each SNP; minimal: fewest SNPs, by integer programming")
      ->check(CLI::IsMember({"prefix", "greedy", "minimal"}));
  app.add_option("--time-limit", options.selection.timeLimitSeconds,
                 "seconds the minimal method may search (default 60)")
      ->check(CLI::PositiveNumber);
  app.add_option("--min-separation", options.selection.minSeparation,
                 "greedy/minimal: tell each pair apart by at least K SNPs, or by all that "
                 "can where fewer exist (default 1)")
      ->check(CLI::Range(1, 1 << 20));
  auto* include = app.add_option("--include", options.includePath,
                                 "greedy/minimal: file of SNP names that must be chosen")
                      ->type_name("FILE");
  auto* exclude = app.add_option("--exclude", options.excludePath,
                                 "greedy/minimal: file of SNP names that may not be used")
                      ->type_name("FILE");
  app.add_option("--pairs", options.pairsPath,
                 "write a tab-separated table of every pair of types and the SNPs that tell "
                 "it apart")
      ->type_name("FILE");
  app.add_flag("-v,--verbose", options.verbose, "print a summary on standard error");
  app.set_version_flag("-V,--version",
                       [] { return tagsnp::versionText(kProgram, {tagsnp::cbcVersion()}); });
  try {
    app.parse(argc, argv);
    options.selection.method = methods.at(methodName);
    if (options.selection.method == tagsnp::Method::kPrefix &&
        (options.selection.minSeparation > 1 || include->count() || exclude->count()))
      throw CLI::ValidationError("--min-separation, --include and --exclude",
                                 "need --method greedy or --method minimal");
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "tagsnp: error: " << e.what() << "\n" << kUsage << "\n";
    return exitCode(ExitStatus::kUsage);
  }
  try {
    return run(options);
  } catch (const tagsnp::Error& e) {
    tagsnp::printError(kProgram, e.diagnostic);
  } catch (const std::bad_alloc&) {
    std::fputs("Not inserted. Nomemory available.\n", stdout);
    std::cerr << "tagsnp: error: out of memory; no report was written\n";
  } catch (const std::exception& e) {
    std::cerr << "tagsnp: error: " << e.what() << "\n";
  }
  return exitCode(ExitStatus::kFailure);
}

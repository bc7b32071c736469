#include "run.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>

#include "pipeline.h"
#include "select/pairs_report.h"
#include "select/snp_lists.h"
#include "shared/output_file.h"
#include "shared/parallel.h"

namespace tagsnp {
namespace {

// Pairs of kept types no SNP tells apart that the summary names.
constexpr std::size_t kPairsNamed = 10;

// Loads an input, or reports it with "File could not be opened" on standard
// output (scripts look for it) and the reason on standard error.
std::optional<InputFile> loadOrReport(const std::string& path, const std::string& what) {
  std::string reason;
  auto file = loadFile(path, reason);
  if (!file) {
    std::fputs("File could not be opened\n", stdout);
    std::fflush(stdout);
    printError(kProgram, {path == kStandardStream ? std::string(kStandardInputName) : path,
                          {},
                          what.empty() ? reason : what + ": " + reason});
  }
  return file;
}

std::string_view labelOf(const RunTables& tables, std::size_t type) {
  return tables.castTable.rows[type].typeLabel;
}

// "N pairs of kept types cannot be told apart by any SNP: a/b, c/d, ...".
void printInseparablePairs(const RunTables& tables, const Selection& selection) {
  const std::size_t n = tables.counts.typeNum;
  const std::size_t inseparable = tables.pairTable.pairCount() - selection.pairsToSeparate;
  if (inseparable == 0) return;
  std::cerr << kProgram << ": " << inseparable
            << (inseparable == 1 ? " pair of kept types cannot" : " pairs of kept types cannot")
            << " be told apart by any SNP:";
  std::size_t named = 0;
  for (std::size_t a = 0; a < n && named < kPairsNamed; ++a)
    for (std::size_t b = a + 1; b < n && named < kPairsNamed; ++b)
      if (!tables.pairTable.consensusDiffers.test(a, b))
        std::cerr << (named++ == 0 ? " " : ", ") << labelOf(tables, a) << "/" << labelOf(tables, b);
  if (inseparable > named) std::cerr << ", ... (--pairs lists them all)";
  std::cerr << "\n";
}

void printSummary(const CommandLine& options, const RunTables& tables, const Selection& selection) {
  std::cerr << kProgram << ": " << tables.counts.typeNum << " types kept, "
            << selection.pairsToSeparate << " pairs to tell apart, " << selection.pairsSeparable
            << " separable, " << selection.pairsSeparated << " separated by " << tables.tagNum
            << " tag SNPs";
  if (options.selection.method == Method::kMinimal)
    std::cerr << (selection.optimal ? ", minimum proven" : ", minimum not proven");
  std::cerr << "\n";
  if (options.verbose) printInseparablePairs(tables, selection);
}

// A line on a terminal that the next one overwrites.
void showMinimalProgress(std::size_t best, double bound, double seconds) {
  std::fprintf(stderr, "\r%s: minimal search: best %zu tag SNPs, at least %lld, %.0f s   ",
               kProgram, best, static_cast<long long>(std::ceil(bound - 1e-6)), seconds);
  std::fflush(stderr);
}

}  // namespace

ExitStatus runTagsnp(CommandLine& options) {
  const auto warn = [&](const Diagnostic& diagnostic) {
    if (!options.quiet) printWarning(kProgram, diagnostic);
  };
  auto people = loadOrReport(options.peoplePath, "");
  auto names = loadOrReport(options.namesPath, "");
  if (!people || !names) return ExitStatus::kFailure;
  RunTables tables;
  tables.minAgreement = options.minAgreement;
  // By default every core, but no more threads than the people file has
  // pieces worth one: starting a thread costs more than reading a small file.
  constexpr std::size_t kBytesPerThread = std::size_t{8} << 20;
  tables.threads = options.threads > 0
                       ? options.threads
                       : std::min(threadsFor(0), std::max<std::size_t>(
                                                     1, people->text().size() / kBytesPerThread));
  runStages(*people, *names, tables);
  for (const auto& warning : tables.warnings) warn(warning);
  if (tables.counts.typeNum == 0)
    warn({{}, {}, "no type has two or more members, so no tag SNP is chosen"});
  std::vector<const InputFile*> inputs = {&*people, &*names};
  std::optional<InputFile> lists[2];
  for (int i = 0; i < 2; ++i) {
    const std::string& path = i == 0 ? options.includePath : options.excludePath;
    if (path.empty()) continue;
    lists[i] = loadOrReport(path, "cannot read the SNP name list");
    if (!lists[i]) return ExitStatus::kFailure;
    (i == 0 ? options.selection.include : options.selection.exclude) =
        columnsNamed(*lists[i], tables);
    inputs.push_back(&*lists[i]);
  }
  for (int column : options.selection.include)
    if (std::binary_search(options.selection.exclude.begin(), options.selection.exclude.end(),
                           column))
      throw Error({options.excludePath,
                   {},
                   "SNP '" + std::string(tables.snpNames[static_cast<std::size_t>(column)]) +
                       "' is both included and excluded"});
  const bool showProgress = !options.quiet && ::isatty(STDERR_FILENO) == 1;
  if (showProgress && options.selection.method == Method::kMinimal)
    options.selection.progress = showMinimalProgress;
  Selection selection = chooseTags(options.selection, tables);
  if (showProgress && options.selection.method == Method::kMinimal) std::fputs("\n", stderr);
  if (options.selection.method == Method::kMinimal && !selection.optimal)
    warn({{},
          {},
          "the search stopped (time limit or problem size) before the minimum was proven: " +
              std::to_string(tables.tagNum) + " tag SNPs found, at least " +
              std::to_string(static_cast<long long>(std::ceil(selection.bound - 1e-6))) +
              " needed"});
  if (selection.pairsSeparable < selection.pairsToSeparate)
    warn({{},
          {},
          std::to_string(selection.pairsToSeparate - selection.pairsSeparable) +
              " pairs of types can be told apart only by excluded SNPs"});
  // Every output is finished before any replaces its target.
  OutputSet outputs;
  const auto output = [&](const std::string& path, const std::string& what) -> OutputFile& {
    for (const InputFile* input : inputs)
      if (isSameFile(*input, path))
        throw Error(what + " " + path + " is the input " + input->path +
                    "; refusing to replace it");
    return outputs.add(path, what);
  };
  if (!options.pairsPath.empty())
    writePairsTable(tables, options.selection.exclude, tables.threads,
                    output(options.pairsPath, "--pairs"));
  output(options.outputPath, "the report")
      .write(writeFile(tables.snpNames, tables.tagNum, tables.snpTable));
  outputs.commitAll();
  if (!options.pairsPath.empty() || options.verbose) printSummary(options, tables, selection);
  return ExitStatus::kOk;
}

}  // namespace tagsnp

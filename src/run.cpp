/*
 * Carries one command-line run from its input files to its committed outputs, with notes on
 * standard error. The panel goes through the stages first, because the name lists, the diplotype
 * list and the variants table are matched against the tables those stages fill. Tags are then
 * chosen, and the outputs are written into one set that is committed at the end. The loaded files
 * must outlive the tables, which view their bytes. They are also gathered in a list, against which
 * each output path is checked.
 */
#include "run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

#include "front/panel_inputs.h"
#include "inputs/diplotype_list.h"
#include "inputs/snp_lists.h"
#include "outputs/diplotype_report.h"
#include "outputs/page_columns.h"
#include "outputs/pairs_report.h"
#include "pipeline.h"
#include "shared/output_file.h"
#include "shared/panel_files.h"
#include "shared/parallel.h"

namespace tagsnp {
namespace {

// Pairs of kept types no SNP tells apart that the summary names.
constexpr std::size_t kPairsNamed = 10;


// Loads an input, or reports it with "File could not be opened" (scripts
// look for it on standard output; on standard error where standard output
// carries an output, which the line would spoil) and the reason on standard
// error.
std::optional<InputFile> loadOrReport(const std::string& path, const std::string& what,
                                      bool noticeToStandardError) {
  // An empty result means the failure has been reported already, so the caller only has to return
  // its exit status.
  std::string reason;
  auto file = loadFile(path, reason);
  if (!file) {
    std::FILE* notice = noticeToStandardError ? stderr : stdout;
    std::fputs("File could not be opened\n", notice);
    // Standard output may be buffered; the flush puts the notice out before the reason goes to
    // standard error.
    std::fflush(notice);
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
  // Five kept types make 10 pairs; with 8 to separate, 2 are inseparable. This holds only while
  // the selection counts pairs of types, so diploid runs don't call it.
  const std::size_t n = tables.counts.typeNum;
  const std::size_t inseparable = tables.pairTable.pairCount() - selection.pairsToSeparate;
  if (inseparable == 0) return;
  std::cerr << kProgram << ": " << inseparable
            << (inseparable == 1 ? " pair of kept types cannot" : " pairs of kept types cannot")
            << " be told apart by any SNP:";
  // Both loops test the count, so the scan of the pairs ends as soon as the tenth is named.
  std::size_t named = 0;
  for (std::size_t a = 0; a < n && named < kPairsNamed; ++a)
    for (std::size_t b = a + 1; b < n && named < kPairsNamed; ++b)
      if (!tables.pairTable.consensusDiffers.test(a, b))
        std::cerr << (named++ == 0 ? " " : ", ") << labelOf(tables, a) << "/" << labelOf(tables, b);
  if (inseparable > named) std::cerr << ", ... (--pairs lists them all)";
  std::cerr << "\n";
}

// A bound as a whole number of tag SNPs.
long long roundedUp(double bound) { return static_cast<long long>(std::ceil(bound - 1e-6)); }

// "D diplotypes, P pairs of diplotypes to tell apart, S separable, X separated".
void printDiplotypeCounts(const DiploidFigures& figures) {
  std::cerr << figures.diplotypes << " diplotypes, " << figures.toSeparate
            << " pairs of diplotypes to tell apart, " << figures.separable << " separable, "
            << figures.separated << " separated";
}

// The first line is printed on each call and the rest only when verbose. `diploid` may be null:
// runTagsnp computes the figures for each diploid run that gets here, but for other runs only when
// the diplotype pairs table was asked for.
void printSummary(const CommandLine& options, const RunTables& tables, const Selection& selection,
                  const DiploidFigures* diploid) {
  std::cerr << kProgram << ": " << tables.counts.typeNum << " types kept, ";
  if (options.selection.diploid && diploid != nullptr)
    printDiplotypeCounts(*diploid);
  else
    std::cerr << selection.pairsToSeparate << " pairs to tell apart, " << selection.pairsSeparable
              << " separable, " << selection.pairsSeparated << " separated";
  std::cerr << " by " << tables.tags.size() << " tag SNPs";
  if (options.selection.method == Method::kMinimal)
    std::cerr << (selection.optimal ? ", minimum proven" : ", minimum not proven");
  std::cerr << "\n";
  if (!options.verbose) return;
  if (options.selection.method == Method::kMinimal && !options.selection.diploid) {
    // The LP and solver bounds are fractional. roundedUp takes off 1e-6 before rounding, so
    // 11.0000004 counts as 11 and not 12, while 11.2 gives 12.
    const SearchFigures& search = selection.search;
    std::cerr << kProgram << ": minimal search: greedy " << search.greedySize << ", improved "
              << search.improvedSize << "; lower bounds: separable types "
              << search.combinatorialBound << ", LP " << roundedUp(search.lpBound) << ", solver "
              << roundedUp(search.solverBound)
              << "; reductions of the last program: " << search.impliedPairs << " implied pairs, "
              << search.duplicateColumns << " duplicate columns, " << search.dominatedColumns
              << " dominated columns\n";
  }
  // In a diploid run pairsToSeparate counts pairs of diplotypes, which can't be subtracted from
  // the number of type pairs.
  if (!options.selection.diploid) printInseparablePairs(tables, selection);
  if (diploid == nullptr) return;
  // The tags were chosen for types here, so the first line gave type pairs and the diplotype
  // counts get a line of their own.
  if (!options.selection.diploid) {
    std::cerr << kProgram << ": as diploid people: ";
    printDiplotypeCounts(*diploid);
    std::cerr << "\n";
  }
  std::cerr << diploidSummary(kProgram, tables, diplotypesOf(options.selection, tables), *diploid,
                              !options.diplotypePairsPath.empty());
}

// A line on a terminal that the next one overwrites.
void showMinimalProgress(std::size_t best, double bound, double seconds) {
  // The carriage return goes back to the start of the line, and the trailing spaces cover what a
  // longer earlier line left. No newline is written; runTagsnp adds one after the search.
  std::fprintf(stderr, "\r%s: minimal search: best %zu tag SNPs, at least %lld, %.0f s   ",
               kProgram, best, roundedUp(bound), seconds);
  std::fflush(stderr);
}

}  // namespace

// Whether an output of the run goes to standard output: "-", or a path
// naming the file standard output writes to (/dev/stdout and the like).
bool outputsToStandardOutput(const CommandLine& options) {
  // If standard output is closed, fstat fails and only the path "-" can match.
  struct stat standardOutput {};
  const bool stdoutKnown = ::fstat(STDOUT_FILENO, &standardOutput) == 0;
  const TagOutputPaths& tags = options.tagOutputs;
  // These are the paths of all outputs runTagsnp writes. A new kind of output has to be added
  // here, or the notice could land in the middle of it.
  for (const std::string* path :
       {&options.outputPath, &options.pairsPath, &options.diplotypePairsPath, &tags.tags,
        &tags.list, &tags.bed, &tags.html}) {
    if (path->empty()) continue;
    if (*path == kStandardStream) return true;
    // A file or a pipe that standard output writes to; not /dev/null.
    struct stat named {};
    // Device and inode together identify a file, and stat follows links, so another name for the
    // same file matches too. Character devices, terminals among them, don't count.
    if (stdoutKnown && ::stat(path->c_str(), &named) == 0 &&
        (S_ISREG(named.st_mode) || S_ISFIFO(named.st_mode) || S_ISSOCK(named.st_mode)) &&
        named.st_dev == standardOutput.st_dev && named.st_ino == standardOutput.st_ino)
      return true;
  }
  return false;
}

// Fills in `options` as it goes: the included and excluded columns, the diplotypes and the
// progress callback. Returns kFailure when an input can't be loaded; an Error thrown by a stage
// passes through to the caller.
ExitStatus runTagsnp(CommandLine& options) {
  const auto warn = [&](const Diagnostic& diagnostic) {
    if (!options.quiet) printWarning(kProgram, diagnostic);
  };
  // Settled before the first load, since that load may already have to print the notice.
  const bool noticeToStandardError = outputsToStandardOutput(options);
  const auto loadOrReport = [&](const std::string& path, const std::string& what) {
    return tagsnp::loadOrReport(path, what, noticeToStandardError);
  };
  // The panel, with the samples file beside it and, for the page, its legend.
  const auto panel =
      loadPanelInputs(options.peoplePath, options.namesPath, !options.tagOutputs.html.empty(),
                      [&](const std::string& path, PanelFile file) {
                        // The role changes only the words of the message. The people and names
                        // files take the default, where the reason stands alone.
                        switch (file) {
                          case PanelFile::kSamples:
                            return loadOrReport(path, "cannot read the samples sidecar");
                          case PanelFile::kLegend:
                            return loadOrReport(path, "cannot read the panel's legend");
                          default:
                            return loadOrReport(path, "");
                        }
                      });
  if (!panel) return ExitStatus::kFailure;
  const InputFile* people = &panel->people;
  const InputFile* names = &panel->names;
  RunTables tables;
  tables.minAgreement = options.minAgreement;
  // Must be set before runStages, which copies the rows just before it drops the types with a
  // single member.
  tables.keepEveryRow = options.selection.method == Method::kTyping;
  // By default every core, but no more threads than the people file has
  // pieces worth one: starting a thread costs more than reading a small file.
  constexpr std::size_t kBytesPerThread = std::size_t{8} << 20;
  // A 20 MiB people file gets at most two threads and one under 16 MiB gets one. A number given by
  // the user is taken without this cap.
  tables.threads = options.threads > 0
                       ? options.threads
                       : std::min(threadsFor(0), std::max<std::size_t>(
                                                     1, people->text().size() / kBytesPerThread));
  runStages(*people, *names, tables);
  for (const auto& warning : tables.warnings) warn(warning);
  // Only a warning: the run goes on with no types and still writes its outputs.
  if (tables.counts.typeNum == 0)
    warn({{}, {}, "no type has two or more members, so no tag SNP is chosen"});
  // Collects each file the run reads, so that no output is written over one of them.
  std::vector<const InputFile*> inputs = panel->files();
  // A fixed array keeps both lists in place, so the pointers put into `inputs` stay valid.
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
  std::optional<InputFile> diplotypeFile;
  if (!options.diplotypesPath.empty()) {
    diplotypeFile = loadOrReport(options.diplotypesPath, "cannot read the diplotype list");
    if (!diplotypeFile) return ExitStatus::kFailure;
    // Needs the tables of runStages, as the list is matched against them.
    DiplotypeList list = diplotypesNamed(*diplotypeFile, tables, options.peoplePath);
    if (list.leftOut) warn(*list.leftOut);
    options.selection.diplotypes = std::move(list.diplotypes);
    inputs.push_back(&*diplotypeFile);
  }
  // Both lists are columns by now, and a conflict comes to light before time goes into the search.
  requireIncludedNotExcluded(options.selection.include, options.selection.exclude, tables,
                             options.excludePath);
  std::optional<InputFile> variants;
  if (const auto path = variantsPathFor(options.tagOutputs, options.namesPath)) {
    variants = loadOrReport(*path, "cannot read the variants table");
    if (!variants) return ExitStatus::kFailure;
    inputs.push_back(&*variants);
  }
  const auto places =
      placesFor(options.tagOutputs, variants ? &*variants : nullptr, tables, options.namesPath);
  // Has to follow runStages, which counts the records.
  requirePanelFits(*panel, tables.counts.peopleNum);
  const PageSources sources{options.peoplePath,
                            options.namesPath,
                            panel->labels,
                            panel->legend ? coreOfLegend(panel->legend->text()) : std::nullopt,
                            commandLineText(options),
                            settingsText(options)};
  // Progress lines overwrite each other, which makes sense on a terminal but would clutter a log
  // file.
  const bool showProgress = !options.quiet && ::isatty(STDERR_FILENO) == 1;
  if (showProgress && options.selection.method == Method::kMinimal)
    options.selection.progress = showMinimalProgress;
  // Sets tables.tags, which the warnings, the outputs and the summary below read.
  Selection selection = chooseTags(options.selection, tables);
  // Leaves the progress line, so that the next message doesn't run on behind it.
  if (showProgress && options.selection.method == Method::kMinimal) std::fputs("\n", stderr);
  if (options.selection.method == Method::kMinimal && !selection.optimal)
    warn({{},
          {},
          "the search stopped (time limit or problem size) before the minimum was proven: " +
              std::to_string(tables.tags.size()) + " tag SNPs found, at least " +
              std::to_string(roundedUp(selection.bound)) + " needed"});
  // With 40 pairs to separate and 38 separable, the warning names 2. The test also keeps the
  // unsigned subtraction from wrapping.
  if (selection.pairsSeparable < selection.pairsToSeparate)
    warn({{},
          {},
          std::to_string(selection.pairsToSeparate - selection.pairsSeparable) +
              (options.selection.diploid ? " pairs of diplotypes" : " pairs of types") +
              " can be told apart only by excluded SNPs"});
  std::optional<DiploidFigures> diploid;
  // The figures are computed only where something shows them: the diplotype pairs table, or the
  // summary of a diploid run.
  const bool diploidNotes =
      !options.diplotypePairsPath.empty() ||
      (options.selection.diploid && (options.verbose || !options.pairsPath.empty()));
  if (diploidNotes) diploid = diploidRunFigures(options.selection, tables, kDiplotypePairRows);
  if (diploid && !options.diplotypePairsPath.empty())
    if (const auto capped = pairsLeftOutOfTheTable(*diploid)) warn(*capped);
  // Every output is finished before any replaces its target.
  OutputSet outputs;
  // The path is checked before it joins the set, so a report path that names the people file, say,
  // is caught ahead of any writing to it.
  const auto output = [&](const std::string& path, const std::string& what) -> OutputFile& {
    refuseToReplaceInput(path, inputs, {}, what);
    return outputs.add(path, what);
  };
  if (!options.pairsPath.empty())
    writePairsTable(tables, options.selection.exclude, tables.threads,
                    output(options.pairsPath, "--pairs"));
  writeTagOutputs(options.tagOutputs, tables, places, sources, output);
  if (diploid && !options.diplotypePairsPath.empty())
    output(options.diplotypePairsPath, "--diplotype-pairs")
        .write(diplotypePairsTable(tables, diplotypesOf(options.selection, tables), *diploid));
  output(options.outputPath, "the report").write(reportOf(tables));
  // Nothing may be added to the set after this; the summary follows so that it describes outputs
  // already in place.
  outputs.commitAll();
  if (!options.quiet &&
      (!options.pairsPath.empty() || !options.diplotypePairsPath.empty() || options.verbose))
    printSummary(options, tables, selection, diploid ? &*diploid : nullptr);
  return ExitStatus::kOk;
}

}  // namespace tagsnp

/*
 * Carries out one run of the typer: it either types given samples against a panel or, when a fold
 * count is set, cross-validates tag selection on the panel itself. Both paths put the panel's rows
 * in file order, send the whole panel through the stages that fill a RunTables, and build their
 * results from the rows and those tables. Loaded files stay alive in the calling function while a
 * list of pointers to them grows, because that list is what output paths are checked against.
 * Output goes through an OutputSet that is committed last, and the summary is printed after the
 * commit. Bad input surfaces as a thrown Error.
 */
#include "type/run.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>

#include "shared/panel_files.h"
#include "front/panel_inputs.h"
#include "front/selection_options.h"
#include "io.h"
#include "inputs/snp_lists.h"
#include "outputs/variants_file.h"
#include "panel/variant_match.h"
#include "shared/output_file.h"
#include "shared/parallel.h"
#include "type/cross_validation.h"
#include "type/cv_report.h"
#include "type/panel_model.h"
#include "type/posterior.h"
#include "type/posterior_report.h"
#include "type/samples_input.h"
#include "type/tag_list.h"
#include "type/truth.h"
#include "type/truth_report.h"
#include "type/truth_rows.h"
#include "type/typing_report.h"

namespace tagsnp::type {
namespace {

// Turns a failed read into an Error whose text is `what` followed by the reason, so callers can
// use the result without checking it. A path of "-" is reported under the name of standard input.
InputFile load(const std::string& path, const std::string& what) {
  std::string reason;
  auto file = loadFile(path, reason);
  if (!file)
    throw Error({path == "-" ? std::string(kStandardInputName) : path, {}, what + ": " + reason});
  return std::move(*file);
}

// The panel's records in file order; throws Error on a malformed line or
// when there is none.
PeopleTable panelRows(const InputFile& people) {
  PeopleTable rows;
  RunCounts counts;
  readFile(people, rows, counts);
  // readFile lays the rows out by type key; the typer keeps file order.
  std::ranges::sort(rows, {}, &PersonRecord::line);
  // columnCountOf reads the first row without checking, so it depends on this refusal of an empty
  // panel.
  if (rows.empty()) throw Error({people.path, {}, "the panel holds no haplotype"});
  return rows;
}

// Takes the panel's width from its first row, which must exist. A trailing carriage return is
// dropped first, or a file with Windows line ends would count one column too many.
std::size_t columnCountOf(const PeopleTable& rows) {
  return withoutCarriageReturn(rows.front().haplotype).size();
}

// Writes each (path, text) of `outputs`, all or none; none may replace an input.
void writeOutputs(const std::vector<std::pair<std::string, std::string>>& outputs,
                  const std::vector<const InputFile*>& inputs) {
  // Each path is checked and its text written before anything is committed, so an Error on the
  // second output leaves the first one's old file in place.
  OutputSet files;
  for (const auto& [path, text] : outputs) {
    refuseToReplaceInput(path, inputs, {}, "the output");
    files.add(path, "the output").write(text);
  }
  files.commitAll();
}

// Carries the quiet flag for both warnings and summaries. Errors are thrown instead of passing
// through here, so quiet does not hide them.
class Reporter {
 public:
  explicit Reporter(bool quiet) : quiet_(quiet) {}
  void warn(const Diagnostic& diagnostic) const {
    if (!quiet_) printWarning(kProgram, diagnostic);
  }
  void say(const std::string& lines) const {
    if (quiet_) return;
    // Splitting the text lets each line carry the program's name. A final newline adds no blank
    // line, and an empty text prints nothing.
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) std::cerr << kProgram << ": " << line << "\n";
  }

 private:
  bool quiet_;
};

// Runs the whole panel through tagsnp's stages, with its warnings.
void runWholePanel(const InputFile& people, const InputFile& names, const TypeOptions& options,
                   const Reporter& reporter, RunTables& tables) {
  // Fills `tables`, which both kinds of run read afterwards, so this has to come before any use of
  // the SNP names or a model.
  runTypeStages(people, names, options.minAgreement, tables);
  for (const Diagnostic& warning : tables.warnings) reporter.warn(warning);
  // A panel without such a type only earns a warning: the run goes on and still writes its output.
  if (tables.counts.typeNum == 0)
    reporter.warn({{}, {}, "no type has two or more members, so no sample can be typed"});
}

// Samples typed at a time: their calls are written, then dropped, so the
// typer's memory does not grow with the samples beyond their genotypes.
constexpr std::size_t kSamplesPerBatch = 1 << 15;

// The tags' places from the panel's variants table (--variants, else
// PREFIX.variants.tsv beside PREFIX.names.txt when there is one), with
// the copies of a place numbered over all the panel's columns; nothing
// without a table.
struct PanelPlaces {
  // Kept beside the parsed places so that runTyping can add the table to the inputs no output may
  // replace, and can name its path in messages.
  std::optional<InputFile> file;
  std::vector<VariantPlace> columns;  // per column
};

// A table named by the user must load, or load throws. The sibling file is optional, and its
// absence gives an empty result that makes runTyping match tags without places.
PanelPlaces panelPlaces(const TypeOptions& options, const RunTables& tables) {
  PanelPlaces places;
  std::optional<std::string> path;
  if (!options.variantsPath.empty()) {
    path = options.variantsPath;
  } else {
    path = siblingVariantsPath(options.namesPath);
    std::error_code error;
    // With the error_code overload, a path that cannot be examined counts as absent instead of
    // throwing.
    if (path && !std::filesystem::is_regular_file(*path, error)) path.reset();
  }
  if (!path) return places;
  places.file = load(*path, "cannot read the panel's variants table");
  places.columns = readVariantsTable(*places.file, tables.snpNames, options.namesPath);
  return places;
}

// The truth of --truth: a samples file with the people file beside it
// (X.people.txt for X.samples.tsv, else PEOPLE), or labels.
TruthTable readTruth(const TypeOptions& options, const PanelInputs& panel, const PeopleTable& rows,
                     std::vector<InputFile>& loaded) {
  // The caller owns the loaded files through `loaded`, so they outlive this function and can be
  // listed among the inputs.
  loaded.push_back(load(options.truthPath, "cannot read the truth"));
  // This reference must survive the second push_back below, which holds only because runTyping
  // reserves room for two files. Adding a third file here means raising that reserve.
  const InputFile& truthFile = loaded.back();
  if (!isSamplesFile(truthFile)) return truthOfLabels(truthFile, panel.labels);
  // The truth's samples need the people file they describe. When there is no sibling, or the
  // sibling is the panel's own people file, the rows already read are used and nothing is loaded
  // twice.
  const std::optional<std::string> sibling =
      panelSibling(options.truthPath, PanelFile::kSamples, PanelFile::kPeople);
  std::error_code error;
  if (!sibling || !std::filesystem::is_regular_file(*sibling, error) ||
      std::filesystem::equivalent(*sibling, options.peoplePath, error))
    return truthOfSamples(truthFile, rows, options.peoplePath);
  loaded.push_back(load(*sibling, "cannot read the people file of the truth"));
  return truthOfSamples(truthFile, panelRows(loaded.back()), *sibling);
}

// The first ten of `listed`, by name.
std::string firstNames(const std::vector<std::size_t>& listed,
                       std::span<const std::string_view> names) {
  // `listed` holds indices into `names`. Ten entries are printed in full; with eleven, the first
  // ten are followed by ", ...".
  std::string text;
  for (std::size_t i = 0; i < listed.size() && i < 10; ++i)
    text += (i == 0 ? "" : ", ") + std::string(names[listed[i]]);
  return listed.size() > 10 ? text + ", ..." : text;
}

// Reads the tags, builds the model, reads the truth and then the samples, and writes one table row
// per sample. Each sample gets its call from one of four paths, by model (posterior or consensus)
// and by input (haplotypes or diploid genotypes), and all four end in the same written.add.
ExitStatus runTyping(const TypeOptions& options, const PanelInputs& panel,
                     const Reporter& reporter) {
  const InputFile& people = panel.people;
  const InputFile& names = panel.names;
  const PeopleTable rows = panelRows(people);
  requirePanelFits(panel, rows.size());
  RunTables tables;
  runWholePanel(people, names, options, reporter, tables);
  // A tag's index is used both on the names and on the haplotype strings, so the names are cut to
  // the shorter of the two. With 500 columns and 498 names, 498 can be chosen as tags.
  const std::size_t columns = std::min(columnCountOf(rows), tables.snpNames.size());
  const std::vector<std::string_view> columnNames(
      tables.snpNames.begin(), tables.snpNames.begin() + static_cast<std::ptrdiff_t>(columns));
  const InputFile tagsFile = load(options.tagsPath, "cannot read the tags");
  const std::vector<int> tags = readTags(tagsFile, columnNames);
  std::vector<const InputFile*> inputs = panel.files();
  inputs.push_back(&tagsFile);
  const TypeModel model = modelAt(tables, tags);
  const bool posterior = options.model == TypingModel::kPosterior;
  PosteriorModel posteriorModel;
  if (posterior) {
    posteriorModel = posteriorModelOf(rows, tags, options.selection.errorRate);
    useLegendLabels(posteriorModel.labels, posteriorModel.keys, panel.labels);
  }
  std::vector<InputFile> truthFiles;
  // readTruth adds at most two files. Reserving both places up front keeps its reference to the
  // first one valid, and the pointers taken below are safe from moves because nothing is added
  // after it returns.
  truthFiles.reserve(2);
  std::optional<TruthTable> truth;
  if (!options.truthPath.empty()) truth = readTruth(options, panel, rows, truthFiles);
  for (const InputFile& file : truthFiles) inputs.push_back(&file);
  // Labels must come from the same model that makes the calls, since the keys handed to labelOf
  // are that model's.
  const LabelOf labelOf = posterior
                              ? labelsFor(posteriorModel.keys, posteriorModel.labels, panel.labels)
                              : labelsFor(model.keys, model.labels, panel.labels);

  // The samples: haplotypes, or the VCF's people at the tags.
  std::optional<InputFile> haplotypesFile;
  // Only one of these two is filled, depending on whether a haplotypes path was given; `haploid`
  // below records which.
  HaplotypeSamples haplotypes;
  DiploidSamples diploids;
  PanelPlaces places;
  std::vector<std::string_view> tagNames;
  for (int tag : tags)
    tagNames.push_back(withoutCarriageReturn(columnNames[static_cast<std::size_t>(tag)]));
  if (!options.haplotypesPath.empty()) {
    haplotypesFile = load(options.haplotypesPath, "cannot read the haplotypes");
    inputs.push_back(&*haplotypesFile);
    // The width passed is that of the panel's haplotypes and not `columns`, which may have been
    // cut to the number of names.
    haplotypes = readHaplotypeSamples(*haplotypesFile, columnCountOf(rows), tags);
  } else {
    // With the panel's variants table, each tag's record is found by its
    // place and its alleles are read by sequence, whatever the VCF's IDs
    // and ALT order.
    places = panelPlaces(options, tables);
    if (places.file) inputs.push_back(&*places.file);
    std::vector<panel::VariantSite> sites;
    for (const VariantPlace& place : places.columns)
      sites.push_back({place.chrom, place.position, place.ref, place.alt});
    // Copies are numbered over all columns before the tags are picked out. If two columns share a
    // place and only the second is a tag, it must still be known as the second copy, which
    // numbering the tags alone would lose.
    panel::numberCopies(sites);
    std::vector<panel::VariantSite> tagSites;
    std::vector<std::string> tagNameTexts;
    for (std::size_t t = 0; t < tags.size(); ++t) {
      tagNameTexts.emplace_back(tagNames[t]);
      // tagSites ends up with one entry per tag or, without a variants table, with none at all.
      if (!sites.empty()) tagSites.push_back(sites[static_cast<std::size_t>(tags[t])]);
    }
    panel::VariantMatcher matcher(tagNameTexts, tagSites);
    std::vector<std::vector<std::string>> tagAlleles;
    // The alleles are collected before the VCF is read, because readDiploidSamples needs them to
    // translate each record as it passes.
    for (std::size_t t = 0; t < tags.size(); ++t) tagAlleles.push_back(matcher.allelesOf(t));
    diploids = readDiploidSamples(options.vcfPath, tagNames, matcher, tagAlleles);
    const std::string rule =
        panel::matchRuleText(places.file.has_value(), places.file ? places.file->path : "");
    // Without the check for empty tags, zero tags would satisfy 0 == 0 and be reported as a failed
    // match. Finding none of the tags stops the run, while missing some of them only warns.
    if (!tags.empty() && diploids.tagsNotFound.size() == tags.size())
      throw Error({options.vcfPath, {},
                   "no tag SNP was found in the file (" +
                       firstNames(diploids.tagsNotFound, tagNames) + "); " + rule});
    if (!diploids.tagsNotFound.empty())
      reporter.warn({options.vcfPath,
                     {},
                     std::to_string(diploids.tagsNotFound.size()) +
                         " tag SNPs are in no record and count as not called: " +
                         firstNames(diploids.tagsNotFound, tagNames)});
    // Tags land in this list only where the panel's alleles were unknown, so a run in which the
    // table supplied them all does not warn here.
    if (!diploids.tagsReadByIndex.empty())
      reporter.warn({options.vcfPath,
                     {},
                     "the panel's variants table (" +
                         siblingVariantsPath(options.namesPath)
                             .value_or("PREFIX.variants.tsv beside PREFIX.names.txt") +
                         ") is missing, so the alleles of " +
                         std::to_string(diploids.tagsReadByIndex.size()) +
                         " tag SNPs with alleles of more than one base are read by their index, "
                         "which is right only where the VCF lists them in the panel's order: " +
                         firstNames(diploids.tagsReadByIndex, tagNames)});
  }
  const bool haploid = !options.haplotypesPath.empty();
  const std::vector<std::string>& samples = haploid ? haplotypes.names : diploids.names;
  // The type keys the panel really holds. A haplotype's label counts as its truth only if it is
  // among them.
  std::set<std::int64_t> known;
  for (const PersonRecord& row : rows) known.insert(row.typeKey);
  // Gives the summaries a sample's true key, or an empty list when there is none to compare with:
  // for diploid samples, and for a haplotype whose label is not a type of the panel.
  const auto truthOf = [&](std::size_t s) {
    return haploid && known.contains(haplotypes.labels[s])
               ? std::vector<std::int64_t>{haplotypes.labels[s]}
               : std::vector<std::int64_t>{};
  };

  // The table, batch by batch, into a file that replaces the output only
  // once whole.
  refuseToReplaceInput(options.outputPath, inputs, {}, "the output");
  // The VCF is not in `inputs`, since it is not loaded as an InputFile, so its path is passed
  // separately. For the main output, runTyper has already made that check.
  if (!options.concordancePath.empty())
    refuseToReplaceInput(options.concordancePath, inputs,
                         options.vcfPath.empty() ? std::vector<std::string>{}
                                                 : std::vector<std::string>{options.vcfPath},
                         "--concordance");
  OutputSet files;
  OutputFile& table = files.add(options.outputPath, "the output");
  // Each add passes on the row, whether the sample was called and the called keys. The concordance
  // read back after the loop is therefore complete only once the last batch has been added.
  TypedRows written(table, truth, labelOf);
  PosteriorSummary posteriorSummary;
  TypingSummary typingSummary;
  written.header(posterior ? posteriorHeader() : typingHeader());
  // With 70000 samples the batches start at 0, 32768 and 65536, and the last one ends at 70000.
  // With no samples the table holds just its header.
  for (std::size_t begin = 0; begin < samples.size(); begin += kSamplesPerBatch) {
    const std::size_t end = std::min(samples.size(), begin + kSamplesPerBatch);
    std::vector<PosteriorCall> posteriorCalls;
    // Only diploid posterior calls are computed for a batch at once, with threads; the other three
    // paths call sample by sample in the loop below.
    if (posterior && !haploid)
      posteriorCalls = posteriorDiploids(
          posteriorModel,
          std::span(diploids.genotypes).subspan(begin, end - begin), options.threads);
    for (std::size_t s = begin; s < end; ++s) {
      const std::vector<std::int64_t> sampleTruth = truthOf(s);
      if (posterior) {
        // posteriorCalls covers this batch alone, hence the index s - begin. Each entry is used
        // once, so it can be moved out.
        const PosteriorCall call = haploid
                                       ? posteriorHaplotype(posteriorModel, haplotypes.alleles[s])
                                       : std::move(posteriorCalls[s - begin]);
        posteriorSummary.add(posteriorModel, call, sampleTruth, options.minPosterior);
        // The best-ranked entry is read only for a called sample; the rest pass an empty key list.
        const bool called = call.status(options.minPosterior) == PosteriorStatus::kCalled;
        written.add(samples[s], posteriorRow(posteriorModel, samples[s], call, options.minPosterior),
                    called,
                    called ? keysOf(posteriorModel, call.ranked.front()) : std::vector<std::int64_t>{});
      } else {
        const TypingCall call =
            haploid ? typeHaplotype(model, haplotypes.alleles[s], options.maxMismatch)
                    : typeDiploid(model, diploids.genotypes[s], options.maxMismatch);
        typingSummary.add(model, call, sampleTruth);
        // Only a unique result counts as called. With any other status no key is passed on, and
        // candidates.front() is not touched.
        const bool called = call.status() == CallStatus::kUnique;
        written.add(samples[s], typingRow(model, samples[s], call), called,
                    called ? keysOf(model, call.candidates.front()) : std::vector<std::int64_t>{});
      }
    }
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity. The names stay, as `samples` refers to them.
    if (!haploid)  // typed: the genotypes are not needed again
      for (std::size_t s = begin; s < end; ++s) std::vector<Genotype>().swap(diploids.genotypes[s]);
  }
  if (!options.concordancePath.empty())
    files.add(options.concordancePath, "--concordance")
        .write(written.concordance().report(
            options.truthPath, labelOf,
            [&](std::int64_t key) {
              // The binary search needs posteriorModel.keys in ascending order. The consensus keys
              // are searched one by one and need no order.
              return posterior ? std::ranges::binary_search(posteriorModel.keys, key)
                               : std::ranges::find(model.keys, key) != model.keys.end();
            },
            written.truthOnly()));
  // Commits the table and the concordance together. The summaries come after it, so a commit that
  // throws prints none.
  files.commitAll();
  const std::string samplesWord = haploid ? "haplotypes" : "diploid samples";
  reporter.say(posterior ? posteriorSummary.text(tags.size(), samplesWord)
                         : typingSummary.text(tags.size(), samplesWord));
  if (truth) reporter.say(written.concordance().summary(options.truthPath));
  return ExitStatus::kOk;
}

// Stream formatting drops trailing zeros: 0.95 stays "0.95", where std::to_string would give
// "0.950000". It keeps six significant digits, so 0.00001 reads "1e-05".
std::string numberText(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Needs no tags file or samples: it copies the options into CvSettings, hands the rows to
// crossValidate, and then describes and writes the result.
ExitStatus runCrossValidation(const TypeOptions& options, const PanelInputs& panel,
                              const Reporter& reporter) {
  const InputFile& people = panel.people;
  const InputFile& names = panel.names;
  const PeopleTable rows = panelRows(people);
  RunTables tables;
  runWholePanel(people, names, options, reporter, tables);
  CvSettings settings;
  settings.folds = options.folds;
  settings.seed = options.seed;
  settings.selection = options.selection;
  settings.minAgreement = options.minAgreement;
  settings.maxMismatch = options.maxMismatch;
  settings.posterior = options.model == TypingModel::kPosterior;
  settings.minPosterior = options.minPosterior;
  settings.sizes = options.sizes;
  settings.threads = threadsFor(options.threads);
  std::vector<const InputFile*> inputs = panel.files();
  // The lists live in this array until the outputs are written, because `inputs` holds pointers to
  // them. Entry 0 is the include list and entry 1 the exclude list; an empty path leaves its entry
  // and its setting unfilled.
  std::optional<InputFile> lists[2];
  for (int i = 0; i < 2; ++i) {
    const std::string& path = i == 0 ? options.includePath : options.excludePath;
    if (path.empty()) continue;
    lists[i] = load(path, "cannot read the SNP name list");
    (i == 0 ? settings.selection.include : settings.selection.exclude) =
        columnsNamed(*lists[i], tables);
    inputs.push_back(&*lists[i]);
  }
  // Must follow the loop, as it compares both finished lists.
  requireIncludedNotExcluded(settings.selection.include, settings.selection.exclude, tables,
                             options.excludePath);
  const std::optional<InputFile>& sidecar = panel.samples;
  std::vector<HaplotypeOrigin> origins;
  // Gives one origin per row, in the order of `rows`. Without a sidecar the list stays empty, and
  // the report then speaks of random pairs of haplotypes.
  if (sidecar) origins = readHaplotypeOrigins(*sidecar, rows);
  requirePanelFits(panel, rows.size());
  const CvResult result = crossValidate(rows, origins, names, settings);

  CvDescription description;
  description.posterior = settings.posterior;
  // Rebuilds the settings as command-line text for the report and the HTML page. Options left at a
  // value without effect are omitted, such as a separation of 1 or a tag limit of 0.
  description.settings = "--cv " + std::to_string(options.folds) + " --seed " +
                         std::to_string(options.seed) + " --method " +
                         methodName(options.selection.method);
  // Each model lists its own thresholds: --max-mismatch appears only for the consensus model,
  // --error-rate and --min-posterior only for the posterior one.
  if (settings.posterior)
    description.settings += " --model posterior --error-rate " +
                            numberText(options.selection.errorRate) + " --min-posterior " +
                            numberText(options.minPosterior) + " --min-agreement " +
                            numberText(options.minAgreement);
  else
    description.settings += " --min-agreement " + numberText(options.minAgreement) +
                            " --max-mismatch " + std::to_string(options.maxMismatch);
  if (options.selection.minSeparation > 1)
    description.settings += " --min-separation " + std::to_string(options.selection.minSeparation);
  if (options.selection.maxTags > 0)
    description.settings += " --max-tags " + std::to_string(options.selection.maxTags);
  if (options.selection.diploid) description.settings += " --diploid";
  if (!options.sizes.empty()) {
    // Sizes 5, 10 and 20 come out as "--sizes 5,10,20".
    description.settings += " --sizes ";
    for (std::size_t i = 0; i < options.sizes.size(); ++i)
      description.settings += (i == 0 ? "" : ",") + std::to_string(options.sizes[i]);
  }
  description.people = sidecar ? "the panel's people (" + sidecar->path + ")"
                               : "random pairs of held-out haplotypes";
  // Collects a label and a member count per type key, in ascending key order. Keys count from 1,
  // so key 1 takes the legend's label at index 0; a key of 0 or one past the legend's end keeps
  // the label from its row.
  std::map<std::int64_t, PanelType> types;
  for (const PersonRecord& row : rows) {
    // emplace does nothing for a key already present, so the label is that of the type's first row
    // in the file. The count starts at 0 because the first row is counted by the increment as
    // well.
    auto [it, added] = types.emplace(row.typeKey, PanelType{std::string(row.typeLabel), 0});
    ++it->second.members;
  }
  // A legend label holding a tab would split its row: the number stands for it.
  for (auto& [key, type] : types)
    if (key >= 1 && static_cast<std::size_t>(key) <= panel.labels.size() &&
        panel.labels[static_cast<std::size_t>(key - 1)].find('\t') == std::string::npos)
      type.label = panel.labels[static_cast<std::size_t>(key - 1)];
  // All texts are built before writeOutputs runs, so a failure while making the curve or the page
  // leaves no report behind.
  std::vector<std::pair<std::string, std::string>> outputs = {
      {options.outputPath, cvReport(result, description, types)}};
  if (!options.curvePath.empty()) outputs.push_back({options.curvePath, curveTable(result)});
  if (!options.htmlPath.empty())
    outputs.push_back(
        {options.htmlPath,
         curvePage(curvePageData(result, "Typing accuracy: " + options.peoplePath,
                                 "tagsnp-type " + description.settings))});
  writeOutputs(outputs, inputs);
  reporter.say(cvSummary(result, settings.posterior));
  return ExitStatus::kOk;
}

}  // namespace

ExitStatus runTyper(const TypeOptions& options) {
  const Reporter reporter(options.quiet);
  // The VCF is read by htslib, not loaded: checked first.
  if (!options.vcfPath.empty())
    refuseToReplaceInput(options.outputPath, {}, {options.vcfPath}, "the output");
  // The legend names the posterior model's types; the consensus model's
  // output stays as it was.
  const std::optional<PanelInputs> panel = loadPanelInputs(
      options.peoplePath, options.namesPath, options.model == TypingModel::kPosterior,
      [](const std::string& path, PanelFile file) -> std::optional<InputFile> {
        // The file's role only selects the wording of the error. load returns a file or throws, so
        // this callback does not hand back an empty optional.
        switch (file) {
          case PanelFile::kPeople:
            return load(path, "cannot read the people file");
          case PanelFile::kNames:
            return load(path, "cannot read the names file");
          case PanelFile::kSamples:
            return load(path, "cannot read the panel's samples");
          default:
            return load(path, "cannot read the panel's legend");
        }
      });
  // A fold count of zero or less means typing.
  return options.folds > 0 ? runCrossValidation(options, *panel, reporter)
                           : runTyping(options, *panel, reporter);
}

}  // namespace tagsnp::type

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
#include "shared/output_file.h"
#include "shared/parallel.h"
#include "type/cross_validation.h"
#include "type/cv_report.h"
#include "type/panel_model.h"
#include "type/posterior.h"
#include "type/posterior_report.h"
#include "type/samples_input.h"
#include "type/tag_list.h"
#include "type/typing_report.h"

namespace tagsnp::type {
namespace {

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
  PeopleTable copy;
  RunCounts counts;
  readFile(people, rows, copy, counts);
  // readFile lays the rows out by type key; the typer keeps file order.
  std::ranges::sort(rows, {}, &PersonRecord::line);
  if (rows.empty()) throw Error({people.path, {}, "the panel holds no haplotype"});
  return rows;
}

std::size_t columnCountOf(const PeopleTable& rows) {
  return withoutCarriageReturn(rows.front().haplotype).size();
}

// Writes each (path, text) of `outputs`, all or none; none may replace an input.
void writeOutputs(const std::vector<std::pair<std::string, std::string>>& outputs,
                  const std::vector<const InputFile*>& inputs) {
  OutputSet files;
  for (const auto& [path, text] : outputs) {
    refuseToReplaceInput(path, inputs, {}, "the output");
    files.add(path, "the output").write(text);
  }
  files.commitAll();
}

void writeOutput(const TypeOptions& options, const std::vector<const InputFile*>& inputs,
                 const std::string& text) {
  writeOutputs({{options.outputPath, text}}, inputs);
}

class Reporter {
 public:
  explicit Reporter(bool quiet) : quiet_(quiet) {}
  void warn(const Diagnostic& diagnostic) const {
    if (!quiet_) printWarning(kProgram, diagnostic);
  }
  void say(const std::string& lines) const {
    if (quiet_) return;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) std::cerr << kProgram << ": " << line << "\n";
  }

 private:
  bool quiet_;
};

// Runs the whole panel through tagsnp's stages, with its warnings.
void runWholePanel(const InputFile& people, const InputFile& names, const TypeOptions& options,
                   const Reporter& reporter, RunTables& tables) {
  runTypeStages(people, names, options.minAgreement, tables);
  for (const Diagnostic& warning : tables.warnings) reporter.warn(warning);
  if (tables.counts.typeNum == 0)
    reporter.warn({{}, {}, "no type has two or more members, so no sample can be typed"});
}

ExitStatus runTyping(const TypeOptions& options, const PanelInputs& panel,
                     const Reporter& reporter) {
  const InputFile& people = panel.people;
  const InputFile& names = panel.names;
  const PeopleTable rows = panelRows(people);
  requirePanelFits(panel, rows.size());
  RunTables tables;
  runWholePanel(people, names, options, reporter, tables);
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
  std::vector<std::string> samples;
  std::vector<TypingCall> calls;
  std::vector<PosteriorCall> posteriorCalls;
  std::vector<std::vector<std::int64_t>> truths;
  std::optional<InputFile> haplotypesFile;
  std::optional<InputFile> variantsFile;
  std::string samplesWord = "diploid samples";
  if (!options.haplotypesPath.empty()) {
    haplotypesFile = load(options.haplotypesPath, "cannot read the haplotypes");
    inputs.push_back(&*haplotypesFile);
    HaplotypeSamples haplotypes = readHaplotypeSamples(*haplotypesFile, columnCountOf(rows), tags);
    std::set<std::int64_t> known;
    for (const PersonRecord& row : rows) known.insert(row.typeKey);
    for (std::size_t s = 0; s < haplotypes.names.size(); ++s) {
      if (posterior)
        posteriorCalls.push_back(posteriorHaplotype(posteriorModel, haplotypes.alleles[s]));
      else
        calls.push_back(typeHaplotype(model, haplotypes.alleles[s], options.maxMismatch));
      truths.push_back(known.contains(haplotypes.labels[s])
                           ? std::vector<std::int64_t>{haplotypes.labels[s]}
                           : std::vector<std::int64_t>{});
    }
    samples = std::move(haplotypes.names);
    samplesWord = "haplotypes";
  } else {
    std::vector<std::string_view> tagNames;
    for (int tag : tags)
      tagNames.push_back(withoutCarriageReturn(columnNames[static_cast<std::size_t>(tag)]));
    // The tags' alleles in the panel, from the variants table tagsnp-panel
    // writes beside PREFIX.names.txt: a record's alleles are then read by
    // sequence, whatever their order in the VCF.
    const std::optional<std::string> variantsPath = siblingVariantsPath(options.namesPath);
    std::error_code error;
    std::vector<std::vector<std::string>> tagAlleles;
    if (variantsPath && std::filesystem::is_regular_file(*variantsPath, error)) {
      variantsFile = load(*variantsPath, "cannot read the panel's variants table");
      inputs.push_back(&*variantsFile);
      const std::vector<VariantPlace> places =
          readVariantsTable(*variantsFile, tables.snpNames, options.namesPath);
      for (int tag : tags) tagAlleles.push_back(allelesOf(places[static_cast<std::size_t>(tag)]));
    }
    DiploidSamples diploids = readDiploidSamples(options.vcfPath, tagNames, tagAlleles);
    // The first ten of `listed`, by name.
    const auto named = [&](const std::vector<std::size_t>& listed) {
      std::string names;
      for (std::size_t i = 0; i < listed.size() && i < 10; ++i)
        names += (i == 0 ? "" : ", ") + std::string(tagNames[listed[i]]);
      return listed.size() > 10 ? names + ", ..." : names;
    };
    if (!diploids.tagsNotFound.empty())
      reporter.warn({options.vcfPath,
                     {},
                     std::to_string(diploids.tagsNotFound.size()) +
                         " tag SNPs are in no record and count as not called: " +
                         named(diploids.tagsNotFound)});
    if (!diploids.tagsReadByIndex.empty())
      reporter.warn({options.vcfPath,
                     {},
                     "the panel's variants table (" +
                         variantsPath.value_or("PREFIX.variants.tsv beside PREFIX.names.txt") +
                         ") is missing, so the alleles of " +
                         std::to_string(diploids.tagsReadByIndex.size()) +
                         " tag SNPs with alleles of more than one base are read by their index, "
                         "which is right only where the VCF lists them in the panel's order: " +
                         named(diploids.tagsReadByIndex)});
    if (posterior)
      posteriorCalls = posteriorDiploids(posteriorModel, diploids.genotypes, options.threads);
    else
      for (const std::vector<Genotype>& genotypes : diploids.genotypes)
        calls.push_back(typeDiploid(model, genotypes, options.maxMismatch));
    truths.resize(diploids.names.size());
    samples = std::move(diploids.names);
  }
  if (posterior) {
    writeOutput(options, inputs,
                posteriorTable(posteriorModel, samples, posteriorCalls, options.minPosterior));
    reporter.say(posteriorSummary(posteriorModel, tags.size(), samplesWord, posteriorCalls, truths,
                                  options.minPosterior));
    return ExitStatus::kOk;
  }
  writeOutput(options, inputs, typingTable(model, samples, calls));
  reporter.say(typingSummary(model, tags.size(), samplesWord, calls, truths));
  return ExitStatus::kOk;
}

std::string numberText(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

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
  std::optional<InputFile> lists[2];
  for (int i = 0; i < 2; ++i) {
    const std::string& path = i == 0 ? options.includePath : options.excludePath;
    if (path.empty()) continue;
    lists[i] = load(path, "cannot read the SNP name list");
    (i == 0 ? settings.selection.include : settings.selection.exclude) =
        columnsNamed(*lists[i], tables);
    inputs.push_back(&*lists[i]);
  }
  requireIncludedNotExcluded(settings.selection.include, settings.selection.exclude, tables,
                             options.excludePath);
  const std::optional<InputFile>& sidecar = panel.samples;
  std::vector<HaplotypeOrigin> origins;
  if (sidecar) origins = readHaplotypeOrigins(*sidecar, rows);
  requirePanelFits(panel, rows.size());
  const CvResult result = crossValidate(rows, origins, names, settings);

  CvDescription description;
  description.posterior = settings.posterior;
  description.settings = "--cv " + std::to_string(options.folds) + " --seed " +
                         std::to_string(options.seed) + " --method " +
                         methodName(options.selection.method);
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
    description.settings += " --sizes ";
    for (std::size_t i = 0; i < options.sizes.size(); ++i)
      description.settings += (i == 0 ? "" : ",") + std::to_string(options.sizes[i]);
  }
  description.people = sidecar ? "the panel's people (" + sidecar->path + ")"
                               : "random pairs of held-out haplotypes";
  std::map<std::int64_t, PanelType> types;
  for (const PersonRecord& row : rows) {
    auto [it, added] = types.emplace(row.typeKey, PanelType{std::string(row.typeLabel), 0});
    ++it->second.members;
  }
  // A legend label holding a tab would split its row: the number stands for it.
  for (auto& [key, type] : types)
    if (key >= 1 && static_cast<std::size_t>(key) <= panel.labels.size() &&
        panel.labels[static_cast<std::size_t>(key - 1)].find('\t') == std::string::npos)
      type.label = panel.labels[static_cast<std::size_t>(key - 1)];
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
  return options.folds > 0 ? runCrossValidation(options, *panel, reporter)
                           : runTyping(options, *panel, reporter);
}

}  // namespace tagsnp::type

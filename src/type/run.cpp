#include "type/run.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>

#include "io.h"
#include "select/snp_lists.h"
#include "shared/output_file.h"
#include "type/cross_validation.h"
#include "type/cv_report.h"
#include "type/panel_model.h"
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

// Writes `text` to the output, which may not replace an input.
void writeOutput(const TypeOptions& options, const std::vector<const InputFile*>& inputs,
                 const std::string& text) {
  OutputSet outputs;
  for (const InputFile* input : inputs)
    if (isSameFile(*input, options.outputPath))
      throw Error("the output " + options.outputPath + " is the input " + input->path +
                  "; refusing to replace it");
  outputs.add(options.outputPath, "the output").write(text);
  outputs.commitAll();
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
  runPanel(people, names, options.minAgreement, tables);
  for (const Diagnostic& warning : tables.warnings) reporter.warn(warning);
  if (tables.counts.typeNum == 0)
    reporter.warn({{}, {}, "no type has two or more members, so no sample can be typed"});
}

ExitStatus runTyping(const TypeOptions& options, const InputFile& people, const InputFile& names,
                     const Reporter& reporter) {
  const PeopleTable rows = panelRows(people);
  RunTables tables;
  runWholePanel(people, names, options, reporter, tables);
  const std::size_t columns = std::min(columnCountOf(rows), tables.snpNames.size());
  const std::vector<std::string_view> columnNames(
      tables.snpNames.begin(), tables.snpNames.begin() + static_cast<std::ptrdiff_t>(columns));
  const InputFile tagsFile = load(options.tagsPath, "cannot read the tags");
  const std::vector<int> tags = readTags(tagsFile, columnNames);
  const TypeModel model = modelAt(tables, tags);
  std::vector<std::string> samples;
  std::vector<TypingCall> calls;
  std::vector<std::vector<std::int64_t>> truths;
  std::vector<const InputFile*> inputs = {&people, &names, &tagsFile};
  std::optional<InputFile> haplotypesFile;
  std::string samplesWord = "diploid samples";
  if (!options.haplotypesPath.empty()) {
    haplotypesFile = load(options.haplotypesPath, "cannot read the haplotypes");
    inputs.push_back(&*haplotypesFile);
    HaplotypeSamples haplotypes = readHaplotypeSamples(*haplotypesFile, columnCountOf(rows), tags);
    std::set<std::int64_t> known;
    for (const PersonRecord& row : rows) known.insert(row.typeKey);
    for (std::size_t s = 0; s < haplotypes.names.size(); ++s) {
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
    DiploidSamples diploids = readDiploidSamples(options.vcfPath, tagNames);
    if (!diploids.tagsNotFound.empty()) {
      std::string named;
      for (std::size_t i = 0; i < diploids.tagsNotFound.size() && i < 10; ++i)
        named += (i == 0 ? "" : ", ") + std::string(tagNames[diploids.tagsNotFound[i]]);
      if (diploids.tagsNotFound.size() > 10) named += ", ...";
      reporter.warn({options.vcfPath,
                     {},
                     std::to_string(diploids.tagsNotFound.size()) +
                         " tag SNPs are in no record and count as not called: " + named});
    }
    for (const std::vector<Genotype>& genotypes : diploids.genotypes)
      calls.push_back(typeDiploid(model, genotypes, options.maxMismatch));
    truths.resize(calls.size());
    samples = std::move(diploids.names);
  }
  writeOutput(options, inputs, typingTable(model, samples, calls));
  reporter.say(typingSummary(model, tags.size(), samplesWord, calls, truths));
  return ExitStatus::kOk;
}

// PREFIX.samples.tsv beside a panel PREFIX.people.txt, when there is one.
std::optional<InputFile> samplesSidecar(const std::string& peoplePath) {
  constexpr std::string_view kPeople = ".people.txt";
  if (!peoplePath.ends_with(kPeople)) return std::nullopt;
  const std::string path =
      peoplePath.substr(0, peoplePath.size() - kPeople.size()) + ".samples.tsv";
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return std::nullopt;
  return load(path, "cannot read the panel's samples");
}

std::string numberText(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

ExitStatus runCrossValidation(const TypeOptions& options, const InputFile& people,
                              const InputFile& names, const Reporter& reporter) {
  const PeopleTable rows = panelRows(people);
  RunTables tables;
  runWholePanel(people, names, options, reporter, tables);
  CvSettings settings;
  settings.folds = options.folds;
  settings.seed = options.seed;
  settings.selection = options.selection;
  settings.minAgreement = options.minAgreement;
  settings.maxMismatch = options.maxMismatch;
  std::vector<const InputFile*> inputs = {&people, &names};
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
  const std::optional<InputFile> sidecar = samplesSidecar(options.peoplePath);
  std::vector<HaplotypeOrigin> origins;
  if (sidecar) {
    origins = readHaplotypeOrigins(*sidecar, rows);
    inputs.push_back(&*sidecar);
  }
  const CvResult result = crossValidate(rows, origins, names, settings);

  const char* methodNames[] = {"prefix", "greedy", "minimal"};
  CvDescription description;
  description.settings =
      "--cv " + std::to_string(options.folds) + " --seed " + std::to_string(options.seed) +
      " --method " + methodNames[static_cast<int>(options.selection.method)] + " --min-agreement " +
      numberText(options.minAgreement) + " --max-mismatch " + std::to_string(options.maxMismatch);
  if (options.selection.minSeparation > 1)
    description.settings += " --min-separation " + std::to_string(options.selection.minSeparation);
  if (options.selection.diploid) description.settings += " --diploid";
  description.people = sidecar ? "the panel's people (" + sidecar->path + ")"
                               : "random pairs of held-out haplotypes";
  std::map<std::int64_t, PanelType> types;
  for (const PersonRecord& row : rows) {
    auto [it, added] = types.emplace(row.typeKey, PanelType{std::string(row.typeLabel), 0});
    ++it->second.members;
  }
  writeOutput(options, inputs, cvReport(result, description, types));
  reporter.say(cvSummary(result));
  return ExitStatus::kOk;
}

}  // namespace

ExitStatus runTyper(const TypeOptions& options) {
  const Reporter reporter(options.quiet);
  std::error_code error;  // the VCF is read by htslib, not loaded: checked first
  if (!options.vcfPath.empty() &&
      std::filesystem::equivalent(options.vcfPath, options.outputPath, error))
    throw Error("the output " + options.outputPath + " is the input " + options.vcfPath +
                "; refusing to replace it");
  const InputFile people = load(options.peoplePath, "cannot read the people file");
  const InputFile names = load(options.namesPath, "cannot read the names file");
  return options.folds > 0 ? runCrossValidation(options, people, names, reporter)
                           : runTyping(options, people, names, reporter);
}

}  // namespace tagsnp::type

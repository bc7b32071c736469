/*
 * Runs one fuzz input as a tagsnp-type command and judges what it leaves on disk. runTypeChecked
 * cuts the input into options and files, has runAmong write the files and call runProgram among
 * them, then compares the directory with what it wrote. The exit status and whether the options
 * parsed decide which checks follow: nothing may have changed after a failure, while after a
 * success the inputs must be intact and the output a well-formed table. The first check that fails
 * ends the run's judgement.
 */
#include "type_harness.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <new>
#include <string_view>
#include <vector>

#include "scratch_run.h"
#include "shared/text_fields.h"
#include "type/options.h"
#include "type/run.h"

namespace tagsnp::fuzz {
namespace {

namespace fs = std::filesystem;

// Has one field where a typing table has five or six, so a run that reports success but leaves it
// in place fails checkTypingTable's width check.
const std::string kOldTable = "an earlier table\n";

// The options of the input, with the output and, for --cv, a short time
// limit of its own.
std::vector<std::string> optionsOf(std::string_view text) {
  std::vector<std::string> options = optionLines(text, {"-o", "--output", "--time-limit"});
  options.insert(options.end(), {"-o", "out.tsv"});
  if (std::find(options.begin(), options.end(), "--cv") != options.end())
    options.insert(options.end(), {"--time-limit", "0.2"});
  return options;
}

// Sets `used` only once the options have parsed, so the caller can tell a run that typed something
// from an early stop that also ends with 0, as after --help.
int runProgram(const std::vector<std::string>& options, std::optional<type::TypeOptions>& used) {
  std::vector<const char*> argv{type::kProgram};
  for (const auto& option : options) argv.push_back(option.c_str());
  auto parsed = type::parseTypeOptions(static_cast<int>(argv.size()), argv.data());
  if (const auto* status = std::get_if<ExitStatus>(&parsed)) return exitCode(*status);
  used = std::get<type::TypeOptions>(parsed);
  // Only these two exceptions count as an ordinary failure; another kind passes on to the caller
  // instead of being turned into an exit status.
  try {
    return exitCode(type::runTyper(*used));
  } catch (const Error&) {
  } catch (const std::bad_alloc&) {
  }
  return exitCode(ExitStatus::kFailure);
}

// A typing table: the header, then rows of five fields (the consensus
// model) or six (the posterior model).
std::string checkTypingTable(const std::string& table, bool posterior) {
  const std::size_t width = posterior ? 6 : 5;
  std::size_t start = 0;
  bool header = true;
  while (start < table.size()) {
    const std::size_t end = table.find('\n', start);
    if (end == std::string::npos) return "the table does not end with a newline";
    const auto fields = splitTabs(std::string_view(table).substr(start, end - start));
    start = end + 1;
    // Comes before any field is looked at, so that the indexes below, up to fields[5] in the
    // posterior model, are in range.
    if (fields.size() != width) return "a table row with another number of fields";
    if (header) {
      if (fields[0] != "sample" || fields[2] != "status") return "the table's header is wrong";
      header = false;
      continue;
    }
    if (posterior) {
      const bool novel = fields[2] == "novel";
      if (!novel && fields[2] != "called" && fields[2] != "uncertain")
        return "a row with an unknown status";
      // Holds both ways: a "novel" row must have "-" as its call, and "-" under "called" or
      // "uncertain" is refused too.
      if ((fields[1] == "-") != novel) return "a row whose call does not fit its status";
      const auto commas = [](std::string_view text) {
        return std::count(text.begin(), text.end(), ',');
      };
      // Equal commas mean equally long lists: "a,b" fits "0.7,0.3" with one comma each, but not
      // "0.7".
      if (commas(fields[4]) != commas(fields[5])) return "candidates without their posteriors";
      continue;
    }
    const bool several = fields[3].find(',') != std::string_view::npos;
    // A unique row breaks the rule if it has a comma, an ambiguous one if it has none; any status
    // left must be "none", whose candidates are not looked at.
    if (fields[2] == "unique" ? several : fields[2] == "ambiguous" ? !several : fields[2] != "none")
      return "a row whose status does not fit its candidates";
  }
  return {};
}

}  // namespace

TypeResult runTypeChecked(std::span<const std::uint8_t> input) {
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  const InputParts part(text);
  // Made once per process and emptied by runAmong for each input, so two calls must not overlap.
  static const fs::path directory = makeScratchDirectory("tagsnp_fuzz_type");
  // Serves twice: as what runAmong writes and as the reference the files are compared with
  // afterwards.
  const std::map<std::string, std::string> files{{"people.txt", std::string(part[1])},
                                                 {"names.txt", std::string(part[2])},
                                                 {"tags.txt", std::string(part[3])},
                                                 {"haplotypes.txt", std::string(part[4])},
                                                 {"in.vcf", std::string(part[5])},
                                                 {"list.txt", std::string(part[6])},
                                                 {"out.tsv", kOldTable}};
  TypeResult result;
  std::optional<type::TypeOptions> used;
  result.status = runAmong(directory, files, [&] { return runProgram(optionsOf(part[0]), used); });
  if (const std::string left = leftTemporary(directory); !left.empty())
    result.brokenInvariant = "a temporary was left: " + left;
  if (!result.brokenInvariant.empty()) return result;
  // No table was written here, so out.tsv is compared as well and must still hold kOldTable.
  if (result.status != 0 || !used) {
    if (const std::string changed = firstChanged(directory, files); !changed.empty())
      result.brokenInvariant = "a run that wrote no table changed " + changed;
    return result;
  }
  // A successful run may replace out.tsv, so that name alone is passed over.
  for (const auto& [name, content] : files)
    if (name != "out.tsv" && readFile(directory / name) != content)
      result.brokenInvariant = "a run changed its input " + name;
  if (result.brokenInvariant.empty() && used->folds == 0)
    result.brokenInvariant = checkTypingTable(readFile(directory / "out.tsv"),
                                              used->model == type::TypingModel::kPosterior);
  return result;
}

}  // namespace tagsnp::fuzz

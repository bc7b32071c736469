/*
 * Reads a loci file into a list of named regions, each with a flank, from either BED lines or
 * lines that give the region as CHR:BEG-END. Each line is parsed into a fresh locus, given the
 * default flank if it has none, checked for a name already used, and only then appended. Problems
 * are passed back as text, an empty string meaning success, so the first one found ends the work
 * on that line.
 */
#include "panel/loci.h"

#include <cctype>
#include <unordered_map>

#include "panel/region_file.h"
#include "shared/diagnostics.h"
#include "shared/text_fields.h"

namespace tagsnp::panel {

namespace {

// The fields of a line between runs of blanks (spaces or tabs).
std::vector<std::string_view> splitBlanks(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (start < line.size()) {
    if (line[start] == ' ' || line[start] == '\t') {
      ++start;
      continue;
    }
    const auto end = line.find_first_of(" \t", start);
    // On a last field that runs to the end of the line `end` is npos, and substr cuts the
    // oversized count to what is left.
    fields.push_back(line.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end;
  }
  return fields;
}

// The core of a BED line: 0-based START, half-open END.
std::string readBedCore(const std::vector<std::string_view>& fields, Region& core) {
  const auto start = wholeNumber(fields[1]);
  const auto end = wholeNumber(fields[2]);
  if (!start || !end) return "START and END must be whole numbers";
  if (*end <= *start) return "END must be greater than START";
  // Adding 1 makes the 0-based START 1-based. END stays, since an excluded 0-based end is the same
  // number as an included 1-based one: 99 and 200 give 100 to 200.
  core = {std::string(fields[0]), *start + 1, *end};
  return {};
}

// One locus line into `locus`, or what is wrong with it.
std::string readLocus(std::string_view line, bool bed, Locus& locus) {
  const auto fields = bed ? splitTabs(line) : splitBlanks(line);
  const std::size_t nameColumn = bed ? 3 : 1;
  // A BED line needs 4 or 5 fields, any other 2 or 3. The counts are tested first, so fields[0]
  // and the indexing further down stay in range.
  if (fields.size() < nameColumn + 1 || fields.size() > nameColumn + 2 || fields[0].empty()) {
    return bed ? "expected CHR, START, END, NAME and an optional FLANK separated by tabs"
               : "expected CHR:BEG-END, NAME and an optional FLANK";
  }
  if (bed) {
    auto problem = readBedCore(fields, locus.core);
    if (!problem.empty()) return problem;
  } else {
    const auto core = parseRegion(fields[0]);
    if (!core) {
      return "'" + std::string(fields[0]) +
             "' is not a region CHR:BEG-END (1-based, both ends included)";
    }
    locus.core = *core;
  }
  locus.name = fields[nameColumn];
  if (auto reason = unsafeNameReason(locus.name); !reason.empty()) return reason;
  // Without a FLANK field, locus.flank stays as the caller set it; readLociFile sets -1 beforehand
  // to recognise this case.
  if (fields.size() == nameColumn + 2) {
    const auto flank = wholeNumber(fields[nameColumn + 1]);
    if (!flank) {
      return "the flank '" + std::string(fields[nameColumn + 1]) +
             "' is not a whole number of bases";
    }
    locus.flank = *flank;
  }
  return {};
}

}  // namespace

Region Locus::window() const { return widened(core, flank); }

// Tests run from the specific to the general, so a slash, a leading dot or a blank gets its own
// message before the last loop refuses whatever else is outside the allowed set. A dot is thus
// accepted inside a name but not at its start.
std::string unsafeNameReason(const std::string& name) {
  const std::string quotedName = "locus name '" + name + "'";
  if (name.empty()) return "the locus name is empty";
  if (name.find('/') != std::string::npos)
    return quotedName + " holds '/', which would put its files in another directory";
  if (name.starts_with('.'))
    return quotedName + " starts with '.', which would hide its files or leave the directory";
  for (const char c : name) {
    if (std::isspace(static_cast<unsigned char>(c)) != 0 ||
        std::iscntrl(static_cast<unsigned char>(c)) != 0)
      return quotedName + " holds a blank or control character; give one word";
  }
  // The name becomes file names and workflow jobs: only characters that no
  // shell reads as anything but themselves.
  for (const char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '.' && c != '_' && c != '-')
      return quotedName + " holds '" + std::string(1, c) +
             "'; a locus name is letters, digits, '.', '_' and '-'";
  return {};
}

std::vector<Locus> readLociFile(const std::string& path, std::optional<std::int64_t> defaultFlank) {
  const bool bed = isBedFile(path);
  std::vector<Locus> loci;
  std::unordered_map<std::string, std::size_t> lineOfName;
  forEachDataLine(path, bed, "loci file", [&](std::string_view line, std::size_t number) {
    Locus locus;
    locus.line = number;
    locus.flank = -1;
    auto problem = readLocus(line, bed, locus);
    if (!problem.empty()) return problem;
    if (locus.flank < 0) {
      // The default matters only to a line without its own flank, so a file that gives one on each
      // line can be read without it.
      if (!defaultFlank) return std::string("no flank: give --flank BP or a FLANK column");
      locus.flank = *defaultFlank;
    }
    // emplace leaves an existing entry alone, so the message names the line that used the name
    // first. The key is a copy, which stays valid when the locus is moved below.
    const auto [seen, added] = lineOfName.emplace(locus.name, number);
    if (!added) {
      return "locus name '" + locus.name + "' is already used on line " +
             std::to_string(seen->second);
    }
    loci.push_back(std::move(locus));
    return std::string();
  });
  if (loci.empty()) throw Error({path, "", "the loci file holds no locus"});
  return loci;
}

}  // namespace tagsnp::panel
